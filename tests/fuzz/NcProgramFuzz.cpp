// NC programs are outside input: the loaders, the interpreter with its arcs, compensation and
// cycles, the splitter and the merger must take any bytes.

#include <string>
#include <vector>

#include "nc/KvNCData.h"
#include "nc/KvNCSplitter.h"
#include "nc/KvNCState.h"
#include "platform/AppContext.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vqfuzz::QuietContext quiet;
    KvNCState& state = InstallNCState(vq::Context());
    const std::string path = vqfuzz::WriteInput(data, size, "program.nc");

    KvNCData program(0);
    program.LoadFile(path, 0, -1, 10, 1);
    state.subProgramMode = 1;
    KvNCData sub(1);
    sub.LoadFile(path, 1, 0, 6, 0);
    std::vector<KvSubprogramEntry> entries;
    sub.ListSubprograms(256, entries);
    std::string merged;
    program.WriteMergedProgram(merged, 0, 0, entries, 0, program.limits.maxMergedBytes);

    KvNCData text(2);
    text.LoadText(path);
    KvNCData plot(3);
    plot.LoadPlotFile(3, path);
    std::vector<KvNCPart> parts;
    SplitNcFile(path, 0, parts);
    return 0;
}
