/*
 * Decides whether a request is the one a test chose to fail. The choice is read from the
 * environment once, and a counter shared by the threads then picks out the request.
 */
#include "platform/TestFaults.h"

#if defined(VARNQUIL_TEST_FAULTS)
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#endif

namespace vq {

#if defined(VARNQUIL_TEST_FAULTS)

namespace {

// Indexed by the value of TestFault, so the order must follow the enumerators.
constexpr const char* kPlaceNames[] = {"triangles", "pieces", "workers", "grids"};

struct Fault {
    int place = -1;
    long request = 0;
};

// The variable as the run found it at the first request; no fault when it names none.
Fault ReadFault() {
    Fault fault;
    const char* text = std::getenv("VARNQUIL_TEST_FAULT");
    const char* colon = text ? std::strchr(text, ':') : nullptr;
    if (!colon) return fault;
    for (int place = 0; place < static_cast<int>(std::size(kPlaceNames)); ++place) {
        const char* name = kPlaceNames[place];
        // The lengths must agree too, or "pieces2:1" would pass for "pieces".
        if (std::strlen(name) == static_cast<std::size_t>(colon - text) &&
            std::strncmp(text, name, std::strlen(name)) == 0) {
            fault.place = place;
        }
    }
    char* end = nullptr;
    fault.request = std::strtol(colon + 1, &end, 10);
    // "pieces:", "pieces:0" and "pieces:3x" all end here as no fault.
    if (*end != '\0' || fault.request < 1) fault.place = -1;
    return fault;
}

}  // namespace

bool FailsForTest(TestFault place) {
    static const Fault fault = ReadFault();
    static std::atomic<long> requests{0};
    const int index = static_cast<int>(place);
    // Only requests at the chosen place are counted. With "pieces:3" the counter gives 1, 2, 3,
    // and the third call alone returns true.
    if (index != fault.place || requests.fetch_add(1) + 1 != fault.request) return false;
    std::fprintf(stderr, "Varnquil test fault: %s:%ld\n", kPlaceNames[index], fault.request);
    std::fflush(stderr);
    return true;
}

#else

bool FailsForTest(TestFault) {
    return false;
}

#endif

}  // namespace vq
