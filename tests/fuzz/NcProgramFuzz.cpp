// NC programs are outside input: the loaders, the interpreter with its arcs, compensation and
// cycles, the splitter and the merger must take any bytes.
//
// The programs are made once and emptied for every input: a new program reserves its block
// array, which cost more than interpreting most inputs. Their limits are low: with the real ones
// every large arc or long move became 10,000 pieces, and inputs that grow without end (sub-
// programs calling each other, thousands of such moves) filled hundreds of megabytes before
// they were refused. Now they reach the refusals within a few thousand pieces.

#include <string>
#include <vector>

#include "nc/KvNCData.h"
#include "nc/KvNCLimits.h"
#include "nc/KvNCLoad.h"
#include "nc/KvNCMerger.h"
#include "nc/KvNCRunEnv.h"
#include "nc/KvNCSplitter.h"
#include "nc/KvNCState.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

constexpr KvNCLimits kFuzzLimits{
    .maxMovePieces = 200, .maxPieces = 2000, .maxMergedBytes = 16 * 1024};

struct Programs {
    Programs() {
        for (KvNCData* p : {&program, &sub, &text, &plot}) p->limits = kFuzzLimits;
    }
    // Every input starts from empty programs with default calculation blocks (tool comments
    // change them), as fresh ones would.
    void Clear() {
        for (KvNCData* p : {&program, &sub, &text, &plot}) {
            p->ClearProgram(false);
            p->calc = KvCalcSetData{};
        }
    }

    KvCalcSetData defaults;
    KvNCData program{0, defaults};
    KvNCData sub{1, defaults};
    KvNCData text{2, defaults};
    KvNCData plot{3, defaults};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vqfuzz::QuietContext quiet;
    // Default machine and settings, no project: what a fresh run state meets with nothing set.
    KvNCState state;
    const KvNCRunEnv env{.state = state};
    const std::string path = vqfuzz::WriteInput(data, size, "program.nc");
    static Programs programs;
    programs.Clear();

    LoadProgram(programs.program, env, path, 0, -1, 10, 1);
    state.subProgramMode = 1;
    LoadProgram(programs.sub, env, path, 1, 0, 6, 0);
    std::vector<KvSubprogramEntry> entries;
    ListSubprograms(programs.sub, 256, entries);
    std::string merged;
    WriteMergedProgram(programs.program, merged, 0, 0, entries, 0, kFuzzLimits.maxMergedBytes);
    // The merge as the calculation panel makes it: measured first, then written.
    KvNCData* const both[] = {&programs.program, &programs.sub};
    MergeSubprograms(vqfuzz::WriteInput(nullptr, 0, "Merge.ncd"), both);

    LoadProgramText(programs.text, path);
    LoadPlotProgram(programs.plot, env, path, 3);
    std::vector<KvNCPart> parts;
    SplitNcFile(env, path, 0, parts);
    return 0;
}
