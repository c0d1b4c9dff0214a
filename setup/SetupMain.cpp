// setup: the installer and the package builder of the suite (see CZVKInstApp).

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "foundation/KvVersionInfo.h"
#include "platform/AppContext.h"
#include "platform/Path.h"
#include "platform/ProgramFailure.h"
#include "platform/gui/GuiHost.h"
#include "setup/CZVKInstApp.h"

namespace {

// The context is created first and outlives the host and the application, which are destroyed
// before the catch block runs. A standard exception from them becomes a line on stderr and exit
// code 1; one thrown earlier, or of another type, leaves for RunCatchingFailures in main.
int RunProgram(int argc, char** argv) {
    vq::AppContext context;
    vq::ScopedContext scope(context);
    // The compiled-in version, before anything is written.
    InstallProgramVersion(context, vq::RunningProgramPath());

    // The program's own name is left out.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    try {
        vq::GuiHost host(context, {"Varnquil インストーラ", 800, 600, {argv[0]}});
        CZVKInstApp app(SetupEnvironment::FromSystem());
        return app.InitInstance(arguments);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "setup: %s\n", e.what());
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    return vq::RunCatchingFailures("setup", "the installer",
                                   [&] { return RunProgram(argc, argv); });
}
