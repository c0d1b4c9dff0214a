// What the real program keeps in its application context, and nothing else: the main object
// provides the catalogue and the panels' settings (a batch run has nothing else), the dialog
// manager adds nothing, and every other service is handed to its user when that is made. The
// GUI host provides the window's own services (window, clipboard, pictures, choosers), which only
// exist with a display; the GUI tests check them (WindowServiceProvidersTest).

#include <gtest/gtest.h>

#include <memory>

#include "foundation/KvMsgSource.h"
#include "foundation/KvPanelSettings.h"
#include "platform/AppContext.h"
#include "platform/TextCatalog.h"
#include "project/KvProject.h"
#include "shell/app/VarnquilGL.h"
#include "shell/menu/KvGLMenu.h"
#include "tests/support/TempFolder.h"

namespace {

struct Service {
    const char* name;
    bool (*provided)(const vq::AppContext& context);
};

template <class Interface>
bool Provided(const vq::AppContext& context) {
    return context.Find<Interface>() != nullptr;
}

// Looked up by the panels and by every message: the whole of what the main object provides.
const Service kMainServices[] = {
    {"KvMsgSource", &Provided<KvMsgSource>},
    {"vq::TextCatalog", &Provided<vq::TextCatalog>},
    {"KvPanelSettings", &Provided<KvPanelSettings>},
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
    void ExpectOnlyTheMainServices() const {
        for (const Service& service : kMainServices) {
            EXPECT_TRUE(service.provided(context_)) << service.name;
        }
        EXPECT_EQ(context_.ProvidedCount(), std::size(kMainServices))
            << "a service is provided that nothing looks up";
    }

    vqtest::TempFolder folder_;
    vqtest::ScopedEnv registry_{"VARNQUIL_REGISTRY_DIR", folder_.File("registry")};
    vq::AppContext context_;
    vq::ScopedContext installed_{context_};
};

TEST_F(ServiceProviders, TheMainObjectProvidesOnlyWhatIsLookedUp) {
    VarnquilGL main(context_, Env(), true);
    ExpectOnlyTheMainServices();
}

TEST_F(ServiceProviders, TheDialogManagerHandsItsServicesToThePanelsAndProvidesNone) {
    {
        VarnquilGL main(context_, Env(), false);
        auto menu = std::make_unique<KvGLMenu>(main, main.Settings(), KvGLMenuEnv{});
        ExpectOnlyTheMainServices();
        // The error list reaches the reports through the project, and goes with the manager.
        EXPECT_NE(main.Project().ErrorList(), nullptr);
        menu.reset();
        EXPECT_EQ(main.Project().ErrorList(), nullptr);
        ExpectOnlyTheMainServices();
    }
    EXPECT_EQ(context_.ProvidedCount(), 0u) << "the main object took back what it provided";
}

}  // namespace
