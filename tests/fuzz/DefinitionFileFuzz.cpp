#include <unistd.h>

#include "platform/Path.h"
#include "setup/KvPackageBuilder.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// The files the seeds list ("P ." and names of the scratch folder), made once; the scratch folder
// becomes the working folder so that the reader gets past its P and F lines to measuring them.
bool MakeListedFiles() {
    const std::string definition = vqfuzz::WriteInput(nullptr, 0, "Varnquil.def");
    static const std::uint8_t kBytes[] = {'d', 'a', 't', 'a'};
    for (const char* name : {"Varnquil", "Varnquil.ini", "Varnquil.mes"}) {
        vqfuzz::WriteInput(kBytes, sizeof kBytes, name);
    }
    return ::chdir(vq::FolderOf(definition).c_str()) == 0;
}

}  // namespace

// setup's package definition: read, its files measured, and the build stopped at the date
// dialog, which a run without a window cancels; nothing is written.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = MakeListedFiles();
    static vqfuzz::QuietContext quiet;
    if (ready) BuildPackage(vqfuzz::WriteInput(data, size, "Varnquil.def"));
    return 0;
}
