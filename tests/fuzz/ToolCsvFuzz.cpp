// A tool CSV file imported into the tool window's libraries: tools, their holders built from
// the holder columns, the limits of a small library.

#include "foundation/KvParam.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tooling/KvHolderLibrary.h"
#include "tooling/KvToolDlg.h"
#include "tooling/KvToolLibrary.h"
#include "tooling/KvToolShellServices.h"

namespace {

class NoShell : public KvToolShellServices {
public:
    void ActivatePrevious() override {}
    void RefreshCalcDialogs(int) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vqfuzz::QuietContext quiet;
    NoShell shell;
    KvParam settings{KvParam::DefaultsOnly{}};
    // A small capacity reaches the limit paths with small inputs too; existing tools reach the
    // overwrite paths.
    settings.koralToolOw = size % 2;
    KvToolLibrary tools(8);
    KvHolderLibrary holders;
    KvToolDlg window(settings, {.shell = shell}, {nullptr, vqfuzz::ScratchFile("")}, tools,
                     holders);
    const std::string path = vqfuzz::WriteInput(data, size, "in.csv");
    window.ImportToolCsv(path);
    window.ImportToolCsv(path);
    return 0;
}
