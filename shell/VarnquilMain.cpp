// The main program. Until the main window and the batch run exist it only tells its version.

#include <cstdio>
#include <cstring>

#include "foundation/KvVersionInfo.h"
#include "platform/AppContext.h"
#include "platform/Path.h"

int main(int argc, char** argv) {
    // The run's context carries the version into the header of every file the run writes.
    vq::AppContext context;
    vq::ScopedContext installed(context);
    InstallProgramVersion(context, vq::RunningProgramPath());

    KvVersionInfo version;
    version.Load(vq::RunningProgramPath());
    std::printf("%s %s\n", version.GetString("ProductName").c_str(),
                version.GetString("FileVersion").c_str());
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) return 0;
    std::fprintf(stderr, "Varnquil: the main window and the batch run are not available yet.\n");
    return 1;
}
