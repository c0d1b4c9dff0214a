// The dialog manager's environment window: made at start-up, loaded from the settings and
// shown by the environment command.

#include "foundation/KvMachineDlg.h"
#include "platform/AppContext.h"
#include "shell/app/VarnquilGL.h"
#include "shell/menu/KvGLMenu.h"
#include "shell/panels/KvEnvDlg.h"

void KvGLMenu::CreateEnvironmentPanel() {
    KvEnvDlgEnv env;
    env.mainProgram = env_.programPath;
    env.pump = [] {
        if (const auto& pump = vq::Context().Pump()) pump();
    };
    // Another tool and machine folder: the run's tools and holders, the machine panel and the
    // calculation panel's tool texts follow it.
    env.hooks.reloadTools = [this] {
        main_.ReloadToolLibrary();
        if (auto* machine = dynamic_cast<KvMachineDlg*>(Panel(KvPanel::kMachine))) {
            machine->ReloadFile();
        }
        main_.RefreshCalcDialog();
    };
    env.hooks.redisplay = [this] { main_.RedrawView(); };
    InstallPanel(KvPanel::kEnvironment,
                 std::make_unique<KvEnvDlg>(settings_, main_.Materials(), std::move(env)));
}

// The pages show the settings as they are now; the window keeps the page the user left on show.
void KvGLMenu::OnEnvironment(int) {
    if (auto* window = dynamic_cast<KvEnvDlg*>(Panel(KvPanel::kEnvironment))) {
        window->LoadPages(settings_);
    }
    ActivateSlot(KvPanel::kEnvironment);
}
