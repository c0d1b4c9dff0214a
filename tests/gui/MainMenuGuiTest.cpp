// The main menu, the floating tool bar and the clipboard in a real window: clicks with real X
// input reach the dialog manager, and the snapshot shows the opened menu and the pictures.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/KvParam.h"
#include "platform/AppContext.h"
#include "platform/Clipboard.h"
#include "platform/FileChooserDialog.h"
#include "platform/MessageService.h"
#include "platform/Timer.h"
#include "platform/gui/GuiHost.h"
#include "shell/app/KvAgreement.h"
#include "shell/app/KvConfirmDlg.h"
#include "shell/app/KvDocumentOpener.h"
#include "shell/app/VarnquilGL.h"
#include "shell/menu/KvGLMenu.h"
#include "shell/menu/KvMainMenu.h"
#include "shell/menu/KvMenu32.h"
#include "shell/panels/KvNCErrorDlg.h"
#include "shell/view/KvView.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

constexpr vq::ColorRef kViewColor = 0x503010;

class MainMenuGui : public testing::Test {
protected:
    MainMenuGui() : main(context, Env(), false), host(context, {"menu", 1100, 720}), x(host) {
        vq::ViewHandlers handlers;
        handlers.draw = [](int, int) {
            glClearColor(0x10 / 255.0f, 0x30 / 255.0f, 0x50 / 255.0f, 1);
            glClear(GL_COLOR_BUFFER_BIT);
        };
        host.SetViewHandlers(handlers);
        // The machine panel tells of the missing machine file; nothing is to cover the window.
        vq::MessageService& shown = context.Messages();
        context.SetMessages(&quiet);
        KvGLMenuEnv env;
        env.focusMainWindow = [this] { host.FocusView(); };
        env.view = &view;
        menu = std::make_unique<KvGLMenu>(main, main.Settings(), env);
        context.SetMessages(&shown);
        host.SetMenu(BuildMainMenu(main.Settings(),
                                   [this](int command) { return menu->IsCommandEnabled(command); }),
                     [this](int command) { menu->OnMenuCommand(command); });
        host.SetStatusPanes({0, 120, 160});
        for (const KvMenu32::Button& button : KvMenu32::kButtons) {
            host.SetImage(button.control, KvMenu32::kPictureSize, KvMenu32::kPictureSize,
                          KvMenu32::ButtonPicture(button.control));
        }
        bar = std::make_unique<KvMenu32>(
            *menu, main.Settings(),
            KvMenu32Env{[this] { return host.Modifiers(); }, [this] { host.FocusView(); }});
        bar->CreateBar();
        bar->MoveTo(host.ViewArea().x + 4, host.ViewArea().y + 4);
        int frames = 0;
        vqtest::RunUntil(host, [&] { return ++frames > 5; });
    }

    VarnquilEnv Env() {
        VarnquilEnv env;
        env.exitProgram = [](int) {};
        env.settingsFile = folder.File("Varnquil.ini");
        env.programFolder = folder.Path();
        return env;
    }

    // A picture pixel of the button as it lies on the screen.
    vq::Rect ButtonPictureOrigin(int control) const {
        const vq::Rect r = bar->ItemScreenRect(control);
        return {r.x + (r.width - KvMenu32::kPictureSize) / 2,
                r.y + (r.height - KvMenu32::kPictureSize) / 2, 0, 0};
    }

    vqtest::TempFolder folder;
    vqtest::ScopedEnv registry{"VARNQUIL_REGISTRY_DIR", folder.File("registry")};
    vq::AppContext context;
    vq::ScopedContext scope{context};
    vq::BatchMessageService quiet;
    VarnquilGL main;
    vq::GuiHost host;
    vqtest::XInput x;
    KvView view{main.Settings()};
    std::unique_ptr<KvGLMenu> menu;
    std::unique_ptr<KvMenu32> bar;
};

TEST_F(MainMenuGui, ToolBarClicksReachTheManagerWithShiftAndTheSnapshotShowsMenuAndPictures) {
    // A click on Top/Bottom shows the top view; with Shift held the bottom view.
    const vq::Rect topButton = bar->ItemScreenRect(1423);
    ASSERT_TRUE(x.ClickCentre(topButton));
    EXPECT_TRUE(vqtest::RunUntil(host, [&] { return view.angleX == 0 && view.angleZ == 0; }));
    const std::string cx = std::to_string(topButton.x + topButton.width / 2);
    const std::string cy = std::to_string(topButton.y + topButton.height / 2);
    ASSERT_TRUE(x.Run({"mousemove", "--window", "%w", cx, cy, "keydown", "shift", "sleep", "0.3",
                       "click", "1", "sleep", "0.3", "keyup", "shift"}));
    EXPECT_TRUE(vqtest::RunUntil(host, [&] { return view.angleX == 180 && view.angleZ == 180; }));

    // The file menu opened from its heading.
    const int barHeight = host.WorkArea().y;
    ASSERT_TRUE(x.Click(20, barHeight / 2));
    const std::string png = folder.File("menu.png");
    host.RequestSnapshot(4, png);
    ASSERT_EQ(host.Run(), 0);
    const vqtest::Picture picture(png);
    ASSERT_TRUE(picture.Loaded());

    // The opened popup lies below the heading, over where the tool bar is, with its texts;
    // without it that place shows the tool bar's pictures or the view.
    const vq::Rect popup{8, barHeight + 4, 180, 200};
    EXPECT_NE(picture.At(popup.x + 4, popup.y + 150), vqtest::RgbOf(kViewColor));
    EXPECT_GT(picture.DarkPixels(popup, 200), 200) << "the file menu's entries";

    // Pictures of the tool bar right of the popup, each in its family's colour (the face's
    // bottom-left, inside the cut corner) with its white label; a disabled button's picture is
    // drawn faded towards the button face.
    const struct {
        int control;
        vqtest::Rgb colour;
        bool enabled;
    } probes[] = {
        {1423, {0x70, 0x30, 0x90}, true},  // view
        {1426, {0x70, 0x30, 0x90}, true},  // view
        {1421, {0xB8, 0x28, 0x28}, true},  // calculation
        {1422, {0xB8, 0x28, 0x28}, true},  // load graph
        {1418, {0xA0, 0x60, 0x20}, true},  // model conversion
        {1417, {0xA0, 0x60, 0x20}, true},  // work editing
    };
    for (const auto& probe : probes) {
        const vq::Rect origin = ButtonPictureOrigin(probe.control);
        const vqtest::Rgb c = picture.At(origin.x + 3, origin.y + KvMenu32::kPictureSize - 4);
        if (probe.enabled) {
            EXPECT_EQ(c, probe.colour) << probe.control;
        } else {
            EXPECT_GT(c.r, probe.colour.r) << probe.control;
            EXPECT_GT(c.g, probe.colour.g) << probe.control;
            EXPECT_GT(c.b, probe.colour.b) << probe.control;
            EXPECT_LT(c.r, 0xF0) << probe.control << ": still its picture, not the bare face";
        }
        int light = 0;
        for (int y = 0; y < KvMenu32::kPictureSize; ++y) {
            for (int xx = 0; xx < KvMenu32::kPictureSize; ++xx) {
                const vqtest::Rgb p = picture.At(origin.x + xx, origin.y + y);
                light += p.r > 0xE0 && p.g > 0xE0 && p.b > 0xE0;
            }
        }
        EXPECT_GT(light, 8) << probe.control << ": the label";
    }
}

// The NC error list has its entry at the end of the calculation menu: a real click on it shows
// the list.
TEST_F(MainMenuGui, TheCalculationMenuOpensTheErrorList) {
    KvNCErrorDlg* errors = menu->ErrorPanel();
    ASSERT_NE(errors, nullptr);
    ASSERT_NE(menu->Active(), errors);
    const int barHeight = host.WorkArea().y;
    ASSERT_TRUE(x.Click(95, barHeight / 2));
    // The third entry, one text line apart from the second: "計算", "グラフ表示", "エラー表示".
    ASSERT_TRUE(x.Click(100, 64));
    EXPECT_TRUE(vqtest::RunUntil(host, [&] { return menu->Active() == errors; }));
}

TEST_F(MainMenuGui, TheClipboardGivesOtherProgramsTheTextAsUtf8) {
    EXPECT_TRUE(vq::SetClipboardText("距離 12.500 mm"));
    EXPECT_EQ(vqtest::ReadClipboard(host, "UTF8_STRING"), "距離 12.500 mm");
    EXPECT_EQ(vqtest::ReadClipboard(host, "image/png"), std::nullopt) << "refused";
    EXPECT_TRUE(vq::SetClipboardText("second"));
    EXPECT_EQ(vqtest::ReadClipboard(host, "text/plain;charset=utf-8"), "second");
}

// The window's file choices run the framework's chooser dialog, the host's chooser service: the
// open command waits in it until it is cancelled and then opens nothing.
TEST_F(MainMenuGui, TheOpenCommandChoosesInTheFrameworksFileChooser) {
    int shown = 0;
    const int timer = host.Timers().SetTimer(100, [&] {
        for (vq::Window* window : host.Windows()) {
            auto* chooser = dynamic_cast<vq::FileChooserDialog*>(window);
            if (!chooser || !chooser->IsVisible() || chooser->HasEnded()) continue;
            ++shown;
            chooser->UserCommand(vq::IdCancel);
        }
    });
    EXPECT_EQ(menu->OpenNCFiles(), 0);
    host.Timers().KillTimer(timer);
    EXPECT_EQ(shown, 1);
}

// The start-up's question with real clicks on its buttons: each button gives its answer.
TEST(AgreementGui, EachButtonOfTheAgreementGivesItsAnswer) {
    vqtest::TempFolder folder;
    vqtest::ScopedEnv registry("VARNQUIL_REGISTRY_DIR", folder.File("registry"));
    vq::AppContext context;
    vq::ScopedContext scope(context);
    vq::GuiHost host(context, {"agreement", 1024, 720});
    KvDesktopOpener documents;
    const struct {
        int button;
        AgreementAnswer answer;
    } cases[] = {{vq::IdOk, AgreementAnswer::kAccepted},
                 {KvConfirmDlg::kDecline, AgreementAnswer::kDeclined},
                 {vq::IdCancel, AgreementAnswer::kLater}};
    for (const auto& c : cases) {
        vqtest::XInput x(host);
        // Once the dialog is on show (inside its modal loop), click the button.
        const int timer = host.Timers().SetTimer(100, [&] {
            if (x.Started()) return;
            for (vq::Window* window : host.Windows()) {
                auto* dialog = dynamic_cast<KvConfirmDlg*>(window);
                if (!dialog || !dialog->IsVisible()) continue;
                EXPECT_FALSE(dialog->Item(KvConfirmDlg::kClose).IsVisible());
                const vq::Rect r = dialog->ItemScreenRect(c.button);
                x.Start({"mousemove", "--window", "%w", std::to_string(r.x + r.width / 2),
                         std::to_string(r.y + r.height / 2), "click", "1"});
            }
        });
        EXPECT_EQ(AskAgreement(documents), c.answer) << c.button;
        host.Timers().KillTimer(timer);
        EXPECT_TRUE(x.Started());
        EXPECT_TRUE(x.Finish());
    }
    EXPECT_FALSE(IsAgreementAccepted()) << "the question itself stores nothing";
}

}  // namespace
