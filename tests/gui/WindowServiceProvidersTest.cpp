// The window as the main program composes it (VarnquilWindowParts on the main object): the GUI
// host provides the dialog framework's services, and what the 3-D view hands out by construction
// (its GL context, meshes, display state, the panels that follow picks) is not looked up in the
// context at all. The project draws with the view's context, and its programs and shapes call no
// context once the window is gone.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/KvGLCalls.h"
#include "foundation/KvMachineSettings.h"
#include "foundation/KvMsgCatalog.h"
#include "geometry/KvZmap2.h"
#include "platform/AppContext.h"
#include "platform/Choosers.h"
#include "platform/Clipboard.h"
#include "platform/FileIo.h"
#include "platform/PictureImages.h"
#include "platform/TextCatalog.h"
#include "platform/TextMeasure.h"
#include "platform/Timer.h"
#include "platform/Window.h"
#include "project/KvProject.h"
#include "project/KvStlConversion.h"
#include "project/KvWorkData.h"
#include "shell/app/KvSubProShellServices.h"
#include "shell/app/VarnquilGL.h"
#include "shell/view/KvDisplayState.h"
#include "shell/view/VarnquilPick.h"
#include "shell/window/VarnquilGuiView.h"
#include "shell/window/VarnquilWindowParts.h"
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

// What the dialog framework reaches in every dialog: the window's host.
const Service kHostServices[] = {
    {"vq::WindowHost", &Provided<vq::WindowHost>},
    {"vq::ClipboardService", &Provided<vq::ClipboardService>},
    {"vq::PictureImageService", &Provided<vq::PictureImageService>},
    {"vq::ChooserService", &Provided<vq::ChooserService>},
    {"vq::TextCatalog", &Provided<vq::TextCatalog>},
};

// Handed to their users when they are built: none of them may be looked up.
const Service kPassedServices[] = {
    {"vq::TextMeasure", &Provided<vq::TextMeasure>},
    {"vq::TimerService", &Provided<vq::TimerService>},
    {"KvGLCalls", &Provided<KvGLCalls>},
    {"KvWorkMeshBuilder", &Provided<KvWorkMeshBuilder>},
    {"KvDisplayState", &Provided<KvDisplayState>},
    {"KvPickPanels", &Provided<KvPickPanels>},
    {"KvZMapEditRange", &Provided<KvZMapEditRange>},
    {"KvStlConverter", &Provided<KvStlConverter>},
    {"KvSubProShellServices", &Provided<KvSubProShellServices>},
};

class WindowServiceProviders : public ::testing::Test {
protected:
    // The machine file in the tool folder, so that no message of the machine panel covers the
    // window.
    VarnquilEnv Env() {
        EXPECT_EQ(KvMachineSettings().SaveFile(folder.File("default.mcn")), 1);
        EXPECT_TRUE(vq::WriteFileAtomically(
            folder.File("Varnquil.ini"),
            "#\r\n# Parameter File\r\n#\r\nTOOL-FOLDER = " + folder.Path() + "\r\n"));
        VarnquilEnv env;
        env.exitProgram = [](int code) { ADD_FAILURE() << "exit " << code; };
        env.settingsFile = folder.File("Varnquil.ini");
        env.programFolder = folder.Path();
        return env;
    }
    // A work map of 20 x 20 one-millimetre cells of stock at Z 5.
    std::string WorkFile() {
        KvZmap2 map;
        KvZmapHeader& h = map.Header();
        h.nx = h.ny = 21;
        h.pitchX = h.pitchY = 1.0f;
        EXPECT_TRUE(map.Allocate(1, ZmapCode::kStock, 5.0f));
        map.UpdateMinMax();
        const std::string path = folder.File("work.zmp");
        EXPECT_EQ(map.Save(path), 1);
        return path;
    }
    VarnquilView* Open(VarnquilGL& main, VarnquilWindowParts& window) {
        VarnquilView* view = window.OpenWindow(main, "services", 800, 600, {});
        if (view) main.SetView(view);
        return view;
    }

    vqtest::TempFolder folder;
    vqtest::ScopedEnv registry{"VARNQUIL_REGISTRY_DIR", folder.File("registry")};
    vq::AppContext context;
    vq::ScopedContext scope{context};
};

TEST_F(WindowServiceProviders, TheWindowProvidesTheHostAndHandsTheRestToItsUsers) {
    // In the program's order: the window side outlives the main object.
    VarnquilWindowParts window(context);
    {
        VarnquilGL main(context, Env(), false);
        ASSERT_NE(Open(main, window), nullptr);
        for (const Service& service : kHostServices) {
            EXPECT_TRUE(service.provided(context)) << service.name;
        }
        for (const Service& service : kPassedServices) {
            EXPECT_FALSE(service.provided(context)) << service.name;
        }

        // The work opened through the main object is built with the view's mesh builder and
        // its outline compiled in the view's GL context.
        ASSERT_EQ(main.OpenFile(WorkFile(), false, VarnquilGL::kReportCheck, false), 1);
        const KvWorkData& work = main.Project().WorkDisplay();
        EXPECT_GT(work.polygonCount, 0);
        EXPECT_NE(work.outline.DisplayList(), 0u);
        window.CloseWindow();
    }
}

TEST_F(WindowServiceProviders, ShapesThatOutliveTheWindowCallNoGoneContext) {
    VarnquilGL main(context, Env(), false);
    {
        VarnquilWindowParts window(context);
        ASSERT_NE(Open(main, window), nullptr);
        ASSERT_EQ(main.OpenFile(WorkFile(), false, VarnquilGL::kReportCheck, false), 1);
        ASSERT_NE(main.Project().WorkDisplay().outline.DisplayList(), 0u);
        ASSERT_GT(main.Project().WorkDisplay().polygonCount, 0);
        window.CloseWindow();
        main.SetView(nullptr);
    }
    // The view and its GL calls are gone: drawing the surface's arrays and deleting the lists
    // must not reach them (the address sanitizer reports a call into the freed view).
    main.Project().WorkDisplay().Draw();
    main.Project().WorkDisplay().ClearAll();
    EXPECT_EQ(main.OpenFile(WorkFile(), false, VarnquilGL::kReportCheck, false), 1);
    EXPECT_EQ(main.Project().WorkDisplay().polygonCount, 0) << "no context: no mesh";
}

}  // namespace
