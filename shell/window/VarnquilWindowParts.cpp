#include "shell/window/VarnquilWindowParts.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <vector>

#include "foundation/KvBusyGate.h"
#include "foundation/KvDialogBase.h"
#include "foundation/KvRunningDlg.h"
#include "platform/Dialog.h"
#include "platform/Path.h"
#include "platform/gui/GuiHost.h"
#include "shell/app/VarnquilGL.h"
#include "shell/menu/KvGLMenu.h"
#include "shell/menu/KvMainMenu.h"
#include "shell/menu/KvMenu32.h"
#include "shell/panels/KvAboutDlg.h"
#include "shell/panels/KvCalcDlg.h"
#include "shell/window/VarnquilGuiView.h"

namespace {

constexpr int kIconSize = 32;
// Pixels between the tool bar and the edges of the 3-D area, and those the panels keep from the
// window's right edge.
constexpr int kToolBarMargin = 4;
constexpr int kPanelMargin = 5;
constexpr int kStartPictureImage = 153;
constexpr int kStartPictureWidth = 240;
constexpr int kStartPictureHeight = 120;
// How often a close waiting for a calculation to stop looks whether it has.
constexpr int kQuitPollMs = 100;

// The start picture: a milled pocket seen from above, in the program's colours.
std::vector<std::uint32_t> StartPicturePixels() {
    std::vector<std::uint32_t> pixels(kStartPictureWidth * kStartPictureHeight);
    for (int y = 0; y < kStartPictureHeight; ++y) {
        for (int x = 0; x < kStartPictureWidth; ++x) {
            const bool pocket = x > 40 && x < 200 && y > 25 && y < 95;
            const bool path = pocket && (y - 25) % 14 == 7;
            const std::uint32_t r = path ? 230 : pocket ? 90 : 40;
            const std::uint32_t g = path ? 60 : pocket ? 110 : 70 + y / 4;
            const std::uint32_t b = path ? 40 : pocket ? 140 : 120 + y / 2;
            pixels[static_cast<std::size_t>(y * kStartPictureWidth + x)] =
                r | (g << 8) | (b << 16) | (0xFFu << 24);
        }
    }
    return pixels;
}

// The program's icon: the start picture's pocket.
std::vector<std::uint32_t> IconPixels() {
    const std::vector<std::uint32_t> picture = StartPicturePixels();
    std::vector<std::uint32_t> icon(kIconSize * kIconSize);
    for (int y = 0; y < kIconSize; ++y) {
        for (int x = 0; x < kIconSize; ++x) {
            const int px = 30 + x * 180 / kIconSize;
            const int py = 15 + y * 90 / kIconSize;
            icon[static_cast<std::size_t>(y * kIconSize + x)] =
                picture[static_cast<std::size_t>(py * kStartPictureWidth + px)];
        }
    }
    return icon;
}

}  // namespace

VarnquilWindowParts::VarnquilWindowParts(vq::AppContext& context) : context_(context) {}

VarnquilWindowParts::~VarnquilWindowParts() = default;

VarnquilView* VarnquilWindowParts::OpenWindow(VarnquilGL& main, const std::string& title, int width,
                                              int height,
                                              const std::vector<std::string>& glutArguments) {
    try {
        host_ = std::make_unique<vq::GuiHost>(
            context_, vq::GuiHostOptions{title, width, height, glutArguments});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Varnquil: %s\n", e.what());
        return nullptr;
    }
    host_->SetStatusPanes({0, 120, 160});
    host_->SetImage(kStartPictureImage, kStartPictureWidth, kStartPictureHeight,
                    StartPicturePixels());
    host_->SetImage(KvAboutDlg::kIconImage, kIconSize, kIconSize, IconPixels());
    view_ = std::make_unique<VarnquilGuiView>(*host_, main);
    CreateMenus(main);
    return view_.get();
}

void VarnquilWindowParts::ShowStartPicture() {
    using vq::ControlKind;
    const vq::DialogTemplate picture{
        152,
        "",
        170,
        110,
        {
            {kStartPictureImage, ControlKind::Picture, "", {5, 5, 160, 80}, 0, kStartPictureImage},
            {vq::IdOk, ControlKind::PushButton, "OK", {60, 90, 50, 14}, vq::DefaultButton},
        }};
    vq::Dialog dialog(picture);
    dialog.DoModal();
}

int VarnquilWindowParts::RunMainLoop(VarnquilGL&) {
    return host_->Run();
}

void VarnquilWindowParts::CloseWindow() {
    if (quitTimer_ != 0) host_->Timers().KillTimer(quitTimer_);
    quitTimer_ = 0;
    if (view_) {
        view_->Pick().SetPanels(nullptr);
        view_->Pick().SetEditRange(nullptr);
    }
    toolBar_.reset();
    menu_.reset();
}

void VarnquilWindowParts::CreateMenus(VarnquilGL& main) {
    KvGLMenuEnv env;
    env.focusMainWindow = [this] { host_->FocusView(); };
    env.menuChanged = [this, &main] { UpdateMenu(main); };
    env.view = &view_->View();
    env.programPath = vq::RunningProgramPath();
    env.setPickMode = [this](int mode) { view_->Pick().SetPickMode(mode); };
    env.forgetPicks = [this] { view_->Pick().ForgetPicks(); };
    env.display = &view_->State();
    env.textMeasure = host_.get();
    env.gl = view_->GL();
    env.markProgramLine = [this](int slot, int index) {
        return view_->Pick().MarkProgramLine(slot, index);
    };
    env.markSegment = [this](const Vec3d& from, const Vec3d& to) {
        view_->Pick().MarkSegment(from, to);
    };
    menu_ = std::make_unique<KvGLMenu>(main, main.Settings(), env);
    menu_->SetPanelFrame({host_->TitleBarPixels(), host_->ScrollBarPixels()});
    // The view is made before the manager, so its picks learn of the panels only now.
    view_->Pick().SetPanels(&menu_->PickPanels());
    view_->Pick().SetEditRange(menu_->WorkEditRange());
    UpdateMenu(main);
    host_->SetKeyHook([this](const vq::KeyEvent& key) { return menu_->OnKey(key); });
    host_->SetCloseHandler([this, &main] { OnCloseRequest(main); });
    host_->SetDropHandler(
        [this](const std::vector<std::string>& paths) { menu_->OnDropFiles(paths); });

    for (const KvMenu32::Button& button : KvMenu32::kButtons) {
        host_->SetImage(button.control, KvMenu32::kPictureSize, KvMenu32::kPictureSize,
                        KvMenu32::ButtonPicture(button.control));
    }
    host_->SetImage(KvMenu32Close::kUnfold, KvMenu32::kPictureSize, KvMenu32::kPictureSize,
                    KvMenu32::ButtonPicture(KvMenu32Close::kUnfold));
    toolBar_ = std::make_unique<KvMenu32>(
        *menu_, main.Settings(),
        KvMenu32Env{[this] { return host_->Modifiers(); }, [this] { host_->FocusView(); }});
    toolBar_->CreateBar();
    const vq::Rect view = host_->ViewArea();
    toolBar_->MoveTo(view.x + kToolBarMargin, view.y + kToolBarMargin);
    toolBar_->RestoreWindow().MoveTo(view.x + kToolBarMargin, view.y + kToolBarMargin);
    FitToolBar();
    LineUpPanels();
    host_->SetResizeHandler([this](const vq::Rect&) {
        // The host kept the panels at their distance from the right edge; a tool bar that wraps
        // into other rows changes the room beside and under it, and the panels line up anew.
        // With the bar as it was, a narrower or lower window may have brought a panel over it:
        // that one lines up anew.
        const vq::Rect before = toolBar_->Placement();
        FitToolBar();
        if (!(toolBar_->Placement() == before)) {
            LineUpPanels();
        } else {
            menu_->KeepPanelsClear(host_->WorkArea().Right(), host_->WorkArea(), BarRoom());
        }
    });
}

vq::Rect VarnquilWindowParts::BarRoom() const {
    vq::Rect room = toolBar_->Placement();
    room.height += kPanelMargin + host_->TitleBarPixels();
    return room;
}

void VarnquilWindowParts::LineUpPanels() {
    // The panels float over the 3-D area against the window's right edge, where the user may
    // move them; the area keeps the whole width. Those that reach over the tool bar's columns
    // start under it, their title bars included, and scroll in the room below it when they are
    // larger.
    menu_->MoveAllWnd(host_->WorkArea().Right(), host_->WorkArea(), BarRoom());
}

void VarnquilWindowParts::OnCloseRequest(VarnquilGL& main) {
    if (!main.BusyGate().IsBusy()) {
        main.ConfirmQuit();
        return;
    }
    // A calculation runs: the same question. Yes stops it at its next step, as its own stop
    // button would, and the program ends once it has stopped, with its outputs and report whole.
    if (quitTimer_ != 0 || !main.AskToQuit()) return;
    if (KvCalcDlg* calc = menu_->CalcPanel()) calc->ProgressDialog().RequestCancel();
    quitTimer_ = host_->Timers().SetTimer(kQuitPollMs, [this, &main] {
        // Timers also tick in a question's loop inside the run: the run must have ended.
        if (main.BusyGate().IsBusy()) return;
        host_->Timers().KillTimer(quitTimer_);
        quitTimer_ = 0;
        main.Quit();
    });
}

void VarnquilWindowParts::FitToolBar() {
    // The strip's buttons keep their places whatever panel is on show: it wraps by the window's
    // size alone. It leaves the calculation panel's column free at the right edge (the widest
    // of the panels kept open beside the work), so that the panels stand at the top beside it and
    // only a wider one under it. A wider panel too tall to stand whole under it would have to
    // scroll in the room below it: the strip then leaves that panel's column free, the narrowest
    // that lets every panel stand whole beside or under it. In a window too low for the strip
    // that takes, it wraps into the whole width, and the panels that have no room below it
    // scroll there.
    const vq::Rect view = host_->ViewArea();
    const vq::Rect work = host_->WorkArea();
    const int width = view.width - 2 * kToolBarMargin;
    const auto fitsTheView = [&] {
        return toolBar_->Placement().height <= view.height - 2 * kToolBarMargin;
    };
    if (const KvDialogBase* calc = menu_->Panel(KvPanel::kCalc)) {
        const int calcColumn = calc->Placement().width;
        std::vector<int> columns{calcColumn};
        for (const vq::Rect& size : menu_->PanelSizes()) {
            if (size.width > calcColumn) columns.push_back(size.width);
        }
        std::ranges::sort(columns);
        for (const int column : columns) {
            toolBar_->FitWidth(width - column - kPanelMargin);
            // A wider column only makes the strip taller.
            if (!fitsTheView()) break;
            if (menu_->PanelsStandClear(work.Right(), work, BarRoom())) {
                return;
            }
        }
        toolBar_->FitWidth(width - calcColumn - kPanelMargin);
        if (fitsTheView()) return;
    }
    toolBar_->FitWidth(width);
}

void VarnquilWindowParts::UpdateMenu(VarnquilGL& main) {
    host_->SetMenu(BuildMainMenu(main.Settings(),
                                 [this](int command) { return menu_->IsCommandEnabled(command); }),
                   [this](int command) { menu_->OnMenuCommand(command); });
}
