// An instruction sheet (CSV) imported into a project as the main program opens one, for every
// sheet variant that needs no dialog: the header cells, the step rows, the NC names and folders
// taken from cells, and the variants' own rules.

#include <array>

#include "foundation/KvParam.h"
#include "geometry/KvZmap2.h"
#include "nc/program/KvNCState.h"
#include "project/KvProject.h"
#include "project/KvStlConversion.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

class NoModelConversion : public KvStlConverter {
public:
    KvStlResult ConvertStl(const KvStlRequest&) override { return KvStlResult::kUnavailable; }
};

// Variants 5 and 10 ask the user first (a folder, the mirroring options).
constexpr std::array<int, 6> kVariants{0, 1, 2, 3, 4, 9};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vqfuzz::QuietContext quiet;
    const std::string sheet = vqfuzz::WriteInput(data, size, "sheet.csv");
    const std::string folder = sheet.substr(0, sheet.rfind('/') + 1);
    for (const int variant : kVariants) {
        NoModelConversion conversion;
        KvNCState state;
        KvParam settings{KvParam::DefaultsOnly{}};
        settings.csvNoPos = 0;
        settings.csvNcPos = 1;
        settings.csvToolPos = 2;
        KvZmap2 work, product, reference, shapeVariant;
        KvWorkMaps maps{&work, &product, &reference, &shapeVariant};
        KvProjectEnv env{.ncState = state, .stlConverter = conversion};
        env.settings = &settings;
        env.maps = &maps;
        env.exitProgram = [](int) {};
        KvProject project(env);
        project.Reset();
        KvSheetNames names{"sheet", "sheet", ""};
        if (project.ImportSheet(sheet, variant, folder, names) == 1) project.NcListLines();
    }
    return 0;
}
