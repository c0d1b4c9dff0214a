// The sample project calculated from the main window as a user starts it: a real click on the
// calculation panel's "開始". While the run goes on, the view is drawn again at most twice a
// second; afterwards it shows the cut stock shaded face by face, with its edges.
//
// The README's picture of the window is this test's snapshot: with VARNQUIL_KEEP_PICTURE=FILE
// the test copies it there (docs/sample-after-run.png).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/AppContext.h"
#include "platform/gui/GuiHost.h"
#include "shell/app/VarnquilGL.h"
#include "shell/menu/KvGLMenu.h"
#include "shell/menu/KvMenuCommands.h"
#include "shell/panels/KvCalcDlg.h"
#include "shell/window/VarnquilGuiView.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/SampleWindowParts.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

class SampleWindowRun : public testing::Test {
protected:
    SampleWindowRun()
        : project(vqtest::PrepareSampleRunFolder(folder)),
          main(context, Env(), false),
          host(context, {"sample", 1280, 800}),
          view(host, main),
          x(host) {
        main.SetView(&view);
        KvGLMenuEnv env;
        env.focusMainWindow = [this] { host.FocusView(); };
        env.view = &view.View();
        env.display = &view.State();
        menu = std::make_unique<KvGLMenu>(main, main.Settings(), env);
        menu->MoveAllWnd(host.WorkArea().Right(), host.WorkArea());
    }
    ~SampleWindowRun() override {
        menu.reset();
        main.SetView(nullptr);
    }
    static VarnquilEnv Env() {
        VarnquilEnv env;
        env.exitProgram = [](int code) { ADD_FAILURE() << "exit " << code; };
        return env;
    }
    void Frames(int count) {
        int frames = 0;
        host.RunUntil([&] { return ++frames > count; });
    }

    vqtest::TempFolder folder;
    vqtest::ScopedEnv registry{"VARNQUIL_REGISTRY_DIR", folder.File("registry")};
    std::string project;
    vq::AppContext context;
    vq::ScopedContext scope{context};
    VarnquilGL main;
    vq::GuiHost host;
    VarnquilGuiView view;
    std::unique_ptr<KvGLMenu> menu;
    vqtest::XInput x;
};

TEST_F(SampleWindowRun, TheViewFollowsTheRunSparinglyAndShowsTheCutStockShaded) {
    ASSERT_EQ(main.OpenFile(project, true, VarnquilGL::kReportCheck, false), 1);
    menu->OnMenuCommand(KvCmd::kCalc);
    Frames(5);
    KvCalcDlg* panel = menu->CalcPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->IsVisible());

    const int drawsBefore = host.ViewDraws();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(x.ClickCentre(panel->ItemScreenRect(vq::IdOk)));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(fs::exists(folder.File("sample/nc/pocket-rough-OPT.nc"))) << "the run ran";
    // The first change is drawn at once, the others at most twice a second.
    EXPECT_LE(host.ViewDraws() - drawsBefore, 1 + static_cast<int>(2 * seconds)) << seconds << " s";

    const std::string png = folder.File("sample.png");
    host.RequestSnapshot(4, png);
    host.Run();
    const vqtest::Picture picture(png);
    ASSERT_TRUE(picture.Loaded());
    auto at = [&](const Vec3d& model) {
        const auto p = view.View().ToWindow(model);
        const vq::Rect area = host.ViewArea();
        return picture.At(area.x + static_cast<int>(p[0]), area.y + static_cast<int>(p[1]));
    };
    // The block's top left of the pocket (the panels cover the part behind it), its front and its
    // right side: each lit its own way.
    const vqtest::Rgb top = at({5, 45, 40});
    const vqtest::Rgb front = at({50, 0, 10});
    const vqtest::Rgb right = at({100, 40, 10});
    EXPECT_GT(top.b, front.b) << top << front;
    EXPECT_GT(front.b, right.b) << front << right;
    if (const char* keep = std::getenv("VARNQUIL_KEEP_PICTURE")) {
        fs::copy_file(png, keep, fs::copy_options::overwrite_existing);
    }
}

}  // namespace
