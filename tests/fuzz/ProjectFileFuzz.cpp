// A project file (.prj, and .prb for batch runs, the same format) read into a project as the
// main program opens one: the keys, the blocks, the processes, the STL blocks (no model
// conversion here: they are reported) and the re-split of split NC files, which may only write
// inside the project's folder, the scratch folder.

#include "foundation/KvParam.h"
#include "geometry/KvZmap2.h"
#include "nc/program/KvNCState.h"
#include "project/KvProject.h"
#include "project/KvStlConversion.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// The main program cannot convert models yet either; it answers the same.
class NoModelConversion : public KvStlConverter {
public:
    KvStlResult ConvertStl(const KvStlRequest&) override { return KvStlResult::kUnavailable; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vqfuzz::QuietContext quiet;
    NoModelConversion conversion;
    KvNCState state;
    KvParam settings{KvParam::DefaultsOnly{}};
    KvZmap2 work, product, reference, variant;
    KvWorkMaps maps{&work, &product, &reference, &variant};
    KvProjectEnv env{.ncState = state, .stlConverter = conversion};
    env.settings = &settings;
    env.maps = &maps;
    // A batch run would end here; the fuzzing goes on.
    env.exitProgram = [](int) {};
    KvProject project(env);
    project.Reset();
    if (project.ReadFile(vqfuzz::WriteInput(data, size, "in.prj")) == 1) {
        project.NcListLines();
        project.CountValidPrograms();
    }
    return 0;
}
