#include <cstdlib>
#include <optional>
#include <string>

#include "platform/Path.h"
#include "platform/RegistryStore.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// The names the suite reads; the seeds hold them.
const char* const kNames[] = {"Folder", "System", "Confirm"};

struct Values {
    std::optional<std::string> text[3];
    std::optional<std::uint32_t> number[3];
    bool operator==(const Values&) const = default;
};

Values Read(const vq::RegistryStore& store) {
    Values values;
    for (int i = 0; i < 3; ++i) {
        values.text[i] = store.GetString(kNames[i]);
        values.number[i] = store.GetInt(kNames[i]);
    }
    return values;
}

// The store's root is the scratch folder, whatever the environment said.
bool UseScratchRoot() {
    const std::string file = vqfuzz::WriteInput(nullptr, 0, "Fuzz.reg");
    return ::setenv("VARNQUIL_REGISTRY_DIR", vq::FolderOf(file).c_str(), 1) == 0;
}

}  // namespace

// The registry store's file as anything may have left it: what it reads must survive being
// written back, as the next value set rewrites the whole file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = UseScratchRoot();
    if (!ready) return 0;
    vqfuzz::WriteInput(data, size, "Fuzz.reg");
    vq::RegistryStore store({"Fuzz"});
    if (!store.Load()) return 0;
    const Values before = Read(store);
    if (!store.SetInt("Fuzzed", 1)) return 0;
    vq::RegistryStore again({"Fuzz"});
    if (!again.Load() || !(Read(again) == before)) std::abort();
    return 0;
}
