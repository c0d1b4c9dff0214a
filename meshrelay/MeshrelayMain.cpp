// Meshrelay: the conversion server. It watches the shared folder named in its settings for
// request files and converts their CAD models to STL through the outside converter. It takes no
// arguments and needs a display for its window; it ends when its window is closed.

#include <cstdio>
#include <exception>
#include <memory>

#include "foundation/KvVersionInfo.h"
#include "meshrelay/MeshrelayAbout.h"
#include "meshrelay/MeshrelayDlg.h"
#include "meshrelay/MeshrelayServer.h"
#include "platform/AppContext.h"
#include "platform/MessageService.h"
#include "platform/Path.h"
#include "platform/ProgramFailure.h"
#include "platform/gui/GuiHost.h"

namespace {

// The window the list and the dialogs are shown in, in pixels.
constexpr int kWindowWidth = 800;
constexpr int kWindowHeight = 520;

int RunProgram(int, char** argv) {
    vq::AppContext context;
    vq::ScopedContext scope(context);
    InstallProgramVersion(context, vq::RunningProgramPath());
    std::unique_ptr<vq::GuiHost> host;
    try {
        host = std::make_unique<vq::GuiHost>(
            context, vq::GuiHostOptions{"Meshrelay", kWindowWidth, kWindowHeight, {argv[0]}});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Meshrelay: %s\n", e.what());
        return 1;
    }
    host->SetMenu({vq::MenuItem::Command(MenuLabel(kAboutMenuText), kAboutCommand)},
                  [](int command) {
                      if (command == kAboutCommand) ShowMeshrelayAbout();
                  });

    MeshrelayServer server(vq::RunningProgramPath());
    vq::GuiHost& window = *host;
    // The window stays modeless, so that the menu with the about box works beside it.
    MeshrelayDlg dialog(server, window.Timers(), [&window] { window.Minimize(); });
    const vq::Rect area = host->WorkArea();
    dialog.MoveTo(area.x, area.y);
    host->SetCloseHandler([&dialog] { dialog.UserCommand(vq::IdCancel); });
    dialog.Create();
    dialog.Show(true);
    dialog.Activate();
    host->RunUntil([&dialog] { return !dialog.IsVisible(); });
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return vq::RunCatchingFailures("Meshrelay", "the server",
                                   [&] { return RunProgram(argc, argv); });
}
