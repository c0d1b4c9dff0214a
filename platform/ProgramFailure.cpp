#include "platform/ProgramFailure.h"

#include <cstdio>
#include <exception>
#include <new>

namespace vq {

namespace {

constexpr const char* kOutOfMemoryText = "out of memory";
constexpr const char* kUnknownText = "an exception of an unknown kind";

// The text without allocating: short of memory a string may not be made any more.
const char* CurrentExceptionWords() {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return kOutOfMemoryText;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return kUnknownText;
    }
}

}  // namespace

std::string CurrentExceptionText() {
    return CurrentExceptionWords();
}

int RunCatchingFailures(const char* program, const char* what, const std::function<int()>& body) {
    try {
        return body();
    } catch (...) {
        std::fprintf(stderr, "%s: %s failed: %s\n", program, what, CurrentExceptionWords());
        std::fflush(stderr);
        return kExitAfterFailure;
    }
}

}  // namespace vq
