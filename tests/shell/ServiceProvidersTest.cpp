// Every service that the lower layers declare and look up has a provider in the real program:
// the main object provides what every run needs (a batch run has nothing else), and the dialog
// manager what the panels reach. The GUI host provides the window's own services (window,
// clipboard, pictures, timers), which only exist with a display; the GUI tests run them
// (WindowServiceProvidersTest).

#include <gtest/gtest.h>

#include <memory>

#include "foundation/KvBusyGate.h"
#include "foundation/KvMachineSettings.h"
#include "foundation/KvMsgSource.h"
#include "foundation/KvPanelSettings.h"
#include "nc/KvCalcRunServices.h"
#include "nc/KvErrorFile.h"
#include "nc/KvNCProjectServices.h"
#include "nc/KvNCState.h"
#include "nc/KvSubProDlg.h"
#include "platform/AppContext.h"
#include "platform/TextCatalog.h"
#include "project/KvStlConversion.h"
#include "shell/KvGLMenu.h"
#include "shell/VarnquilGL.h"
#include "tests/support/TempFolder.h"
#include "tooling/KvToolLibrary.h"

namespace {

struct Service {
    const char* name;
    bool (*provided)(const vq::AppContext& context);
};

template <class Interface>
bool Provided(const vq::AppContext& context) {
    return context.Find<Interface>() != nullptr;
}

// Reached by every run, a batch run included.
const Service kMainServices[] = {
    {"KvMsgSource", &Provided<KvMsgSource>},
    {"vq::TextCatalog", &Provided<vq::TextCatalog>},
    {"KvBusyGate", &Provided<KvBusyGate>},
    {"KvPanelSettings", &Provided<KvPanelSettings>},
    {"KvMachineSettings", &Provided<KvMachineSettings>},
    {"KvNCState", &Provided<KvNCState>},
    {"KvNCProjectServices", &Provided<KvNCProjectServices>},
    {"KvCalcRunMessages", &Provided<KvCalcRunMessages>},
    {"KvToolLibrary", &Provided<KvToolLibrary>},
};

// Reached by the panels of the window.
const Service kPanelServices[] = {
    {"KvNCErrorList", &Provided<KvNCErrorList>},
};

// The program's own context, as its main function makes it: the services in it are the ones the
// program provides (a test context would hold fakes of some).
class ServiceProviders : public testing::Test {
protected:
    VarnquilEnv Env() {
        VarnquilEnv env;
        env.exitProgram = [](int) {};
        env.settingsFile = folder_.File("Varnquil.ini");
        env.programFolder = folder_.Path();
        return env;
    }
    bool IsProvided(const Service& service) const { return service.provided(context_); }

    vqtest::TempFolder folder_;
    vqtest::ScopedEnv registry_{"VARNQUIL_REGISTRY_DIR", folder_.File("registry")};
    vq::AppContext context_;
    vq::ScopedContext installed_{context_};
};

TEST_F(ServiceProviders, TheMainObjectProvidesWhatEveryRunReaches) {
    VarnquilGL main(context_, Env(), true);
    for (const Service& service : kMainServices) EXPECT_TRUE(IsProvided(service)) << service.name;
}

TEST_F(ServiceProviders, TheDialogManagerProvidesWhatThePanelsReach) {
    VarnquilGL main(context_, Env(), false);
    auto menu = std::make_unique<KvGLMenu>(main, main.Settings(), KvGLMenuEnv{});
    for (const Service& service : kMainServices) EXPECT_TRUE(IsProvided(service)) << service.name;
    for (const Service& service : kPanelServices) EXPECT_TRUE(IsProvided(service)) << service.name;
    // Each goes with the manager: nothing reaches a panel that is gone.
    menu.reset();
    for (const Service& service : kPanelServices) EXPECT_FALSE(IsProvided(service)) << service.name;
}

}  // namespace
