// The main program. With a .prb (or .PRB) project it runs the project without a window: no X
// connection, no GL, message boxes on standard error, the exit code the run's outcome.
// Otherwise it opens its window in the GUI host.

#include <X11/Xlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/KvVersionInfo.h"
#include "platform/AppContext.h"
#include "platform/Dialog.h"
#include "platform/Path.h"
#include "platform/gui/GuiHost.h"
#include "shell/KvAboutDlg.h"
#include "shell/KvDisplayState.h"
#include "shell/KvGLMenu.h"
#include "shell/KvMainMenu.h"
#include "shell/KvMenu32.h"
#include "shell/KvSelect.h"
#include "shell/KvView.h"
#include "shell/KvViewInput.h"
#include "shell/KvZmapMeshBuilder.h"
#include "shell/VarnquilCommandLine.h"
#include "shell/VarnquilScene.h"
#include "shell/VarnquilStartup.h"

namespace {

constexpr int kIconSize = 32;
constexpr int kStartPictureImage = 153;
constexpr int kStartPictureWidth = 240;
constexpr int kStartPictureHeight = 120;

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

// The 3-D area of the window: its view, what it shows, the mouse and keys, the drawing.
class GuiView : public VarnquilView, public KvViewActions {
public:
    GuiView(vq::GuiHost& host, VarnquilGL& main)
        : host_(host),
          main_(main),
          view_(main.Settings(), [] {}),
          state_(main.Settings(),
                 [this](int pane, const std::string& text) { host_.SetPaneText(pane, text); }),
          input_(view_, main.Settings(), *this),
          scene_(main.Settings(), view_, state_, main.Project(), select_, measure_) {
        vq::Context().Provide<KvGLCalls>(&gl_);
        vq::Context().Provide<KvWorkMeshBuilder>(&meshes_);
        scene_.CreateAxisList();
        const double ambient[3] = {0.9, 0.9, 0.9};
        const double diffuse[3] = {0.1, 0.1, 0.1};
        const double direction[3] = {-1, 1, 1};
        scene_.SetLight(100, ambient, diffuse, direction);
        state_.SetToolMode(KvDisplayState::kWork | KvDisplayState::kNcPaths, true);
        state_.SetNcMode(13);
        host_.SetViewHandlers({
            .draw = [this](int, int) { scene_.DisplayCallback(); },
            .reshape = [this](int w, int h) { view_.Reshape(w, h); },
            .mouse =
                [this](const vq::MouseEvent& e) {
                    modifiers_ = e.modifiers;
                    input_.Mouse(e.button, e.down ? KvViewInput::kDown : KvViewInput::kUp, e.x,
                                 e.y);
                },
            .motion =
                [this](int x, int y, int buttons) {
                    if (tracking_) input_.Motion(x, y);
                    input_.OnMouseMove(buttons);
                },
            .wheel = [this](int delta, int, int) { input_.Wheel(delta); },
            .key =
                [this](const vq::KeyEvent& key) {
                    if (key.down && !key.special)
                        input_.Keyboard(static_cast<unsigned char>(key.key));
                },
        });
    }
    ~GuiView() override {
        vq::Context().Provide<KvWorkMeshBuilder>(nullptr);
        vq::Context().Provide<KvGLCalls>(nullptr);
    }

    KvView& View() { return view_; }
    void SetPaneText(int pane, const std::string& text) override { host_.SetPaneText(pane, text); }
    void SetTitle(const std::string& title) override { host_.SetTitle(title); }
    // Every frame draws the view anew.
    void Redraw() override {}
    void FitView() override { view_.FitView(DisplayBounds()); }

    // What the mouse and keys ask.
    void Redisplay() override {}
    void DrawNow() override {}
    void TrackMotion(bool on) override { tracking_ = on; }
    int Modifiers() override { return modifiers_; }
    int WorkVisible() override { return main_.Project().WorkDisplay().IsVisible(); }
    int OutlineVisible() override { return main_.Project().WorkDisplay().outline.IsVisible(); }
    void SetShapeVisibility(int shapes, int outline) override {
        main_.Project().WorkDisplay().SetVisible(shapes);
        main_.Project().ProductDisplay().SetVisible(shapes);
        main_.Project().WorkDisplay().outline.SetVisible(outline);
    }
    int PickMode() override { return pickMode_; }
    bool PickPoint(int, int, int) override {
        select_.SetVisible(0);
        host_.SetPaneText(0, {});
        view_.CenterViewOnPick(std::nullopt, DisplayBounds());
        return false;
    }
    void StoreFirstPick() override { select_.StoreFirstPick(); }
    bool HasFirstPick() override { return select_.HasFirstPick(); }
    void MeasureBetweenPicks() override {
        std::array<Vec3d, 2> pair{};
        double distance = 0;
        if (select_.MinDistance(pair, distance)) {
            measure_.SetLine(pair[0], pair[1], main_.Settings().infoColor);
        }
        select_.ResetPicks();
    }
    void SetMeasureLine(const Vec3d& from, const Vec3d& to) override {
        measure_.SetLine(from, to, main_.Settings().infoColor);
    }
    void HideMeasureLine() override { measure_.SetVisible(0); }
    void RefreshZMapEditRange() override {}
    void SetPaneText(int pane, const char* text) override { host_.SetPaneText(pane, text); }
    void DrawRubberBand(int, int, int, int) override {}
    void ConfirmQuit() override { main_.ConfirmQuit(); }
    void SetAllProgramsVisible(bool visible) override {
        for (int i = 0; i < KvProject::kMaxProcesses; ++i) {
            main_.Project().Process(i).SetVisible(visible ? 1 : 0);
            if (main_.Project().Optimized(i).IsValid()) {
                main_.Project().Optimized(i).SetVisible(visible ? 1 : 0);
            }
        }
    }
    void ToggleProgram(int index) override {
        main_.Project().Process(index).ToggleVisible();
        if (main_.Project().Optimized(index).IsValid()) {
            main_.Project().Optimized(index).ToggleVisible();
        }
    }
    void ToggleErrorDisplay() override { state_.ToggleErrors(); }
    void CycleNcDisplay(int kind) override { state_.CycleNcDisplay(kind); }
    void CycleWorkDisplay() override { state_.CycleWorkDisplay(); }
    void ToggleOutline() override { main_.Project().WorkDisplay().outline.ToggleVisible(); }

private:
    // The box of what is shown; none when nothing is.
    std::optional<KvDisplayBounds> DisplayBounds() {
        std::array<double, 6> box{KvBase::kEmptyMin, KvBase::kEmptyMin, KvBase::kEmptyMin,
                                  KvBase::kEmptyMax, KvBase::kEmptyMax, KvBase::kEmptyMax};
        KvProject& project = main_.Project();
        if (state_.flags & (KvDisplayState::kWork | KvDisplayState::kProduct)) {
            project.WorkDisplay().MergeBoxInto(box);
        }
        if (state_.flags & KvDisplayState::kNcPaths) {
            for (int i = 0; i < KvProject::kMaxProcesses; ++i) project.Process(i).MergeBoxInto(box);
        }
        if (!(box[3] - box[0] > 0)) return std::nullopt;
        KvDisplayBounds bounds;
        double size = 0;
        for (int i = 0; i < 3; ++i) {
            bounds.centre[i] = static_cast<float>((box[i] + box[i + 3]) / 2);
            size = std::max(size, box[i + 3] - box[i]);
        }
        bounds.size = size;
        return bounds;
    }

    vq::GuiHost& host_;
    VarnquilGL& main_;
    KvOpenGLCalls gl_;
    KvZmapMeshBuilder meshes_;
    KvView view_;
    KvDisplayState state_;
    KvSelect select_;
    KvTempGeom measure_;
    KvViewInput input_;
    VarnquilScene scene_;
    bool tracking_ = false;
    int modifiers_ = 0;
    int pickMode_ = 0;
};

class GuiWindowSide : public VarnquilWindowSide {
public:
    explicit GuiWindowSide(vq::AppContext& context) : context_(context) {}

    VarnquilView* OpenWindow(VarnquilGL& main, const std::string& title, int width, int height,
                             const std::vector<std::string>& glutArguments) override {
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
        view_ = std::make_unique<GuiView>(*host_, main);
        CreateMenus(main);
        return view_.get();
    }

    void ShowStartPicture() override {
        using vq::ControlKind;
        const vq::DialogTemplate picture{
            152,
            "",
            170,
            110,
            {
                {kStartPictureImage,
                 ControlKind::Picture,
                 "",
                 {5, 5, 160, 80},
                 0,
                 kStartPictureImage},
                {vq::IdOk, ControlKind::PushButton, "OK", {60, 90, 50, 14}, vq::DefaultButton},
            }};
        vq::Dialog dialog(picture);
        dialog.DoModal();
    }

    int RunMainLoop(VarnquilGL&) override { return host_->Run(); }

private:
    // The dialog manager with its panels, the main menu, the tool bar over the 3-D area, and the
    // window's own events.
    void CreateMenus(VarnquilGL& main) {
        KvGLMenuEnv env;
        env.focusMainWindow = [this] { host_->FocusView(); };
        env.menuChanged = [this, &main] { UpdateMenu(main); };
        env.view = &view_->View();
        env.programPath = vq::RunningProgramPath();
        menu_ = std::make_unique<KvGLMenu>(main, main.Settings(), env);
        // The panels float over the 3-D area against the window's right edge, where the user
        // may move them; the area keeps the whole width.
        menu_->MoveAllWnd(host_->WorkArea().Right(), host_->WorkArea());
        UpdateMenu(main);
        host_->SetKeyHook([this](const vq::KeyEvent& key) { return menu_->OnKey(key); });
        host_->SetCloseHandler([&main] { main.ConfirmQuit(); });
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
        toolBar_->MoveTo(view.x + 4, view.y + 4);
        toolBar_->RestoreWindow().MoveTo(view.x + 4, view.y + 4);
    }

    void UpdateMenu(VarnquilGL& main) {
        host_->SetMenu(
            BuildMainMenu(main.Settings(),
                          [this](int command) { return menu_->IsCommandEnabled(command); }),
            [this](int command) { menu_->OnMenuCommand(command); });
    }

    vq::AppContext& context_;
    std::unique_ptr<vq::GuiHost> host_;
    std::unique_ptr<GuiView> view_;
    std::unique_ptr<KvGLMenu> menu_;
    std::unique_ptr<KvMenu32> toolBar_;
};

// The primary screen's size, read once before the window is made so that it can be clamped to
// it; 0 x 0 when there is no display.
void ReadScreenSize(vq::AppContext& context) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    const int screen = DefaultScreen(display);
    context.screenWidth = DisplayWidth(display, screen);
    context.screenHeight = DisplayHeight(display, screen);
    XCloseDisplay(display);
}

}  // namespace

int main(int argc, char** argv) {
    vq::AppContext context;
    vq::ScopedContext installed(context);
    InstallProgramVersion(context, vq::RunningProgramPath());
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        KvVersionInfo version;
        version.Load(vq::RunningProgramPath());
        std::printf("%s %s\n", version.GetString("ProductName").c_str(),
                    version.GetString("FileVersion").c_str());
        return 0;
    }

    const std::vector<std::string> args(argv, argv + argc);
    VarnquilStartup startup;
    startup.env.programFolder = vq::FolderOf(vq::RunningProgramPath());
    GuiWindowSide window(context);
    if (!ParseVarnquilCommand(args).batchRequested) {
        ReadScreenSize(context);
        startup.window = &window;
    }
    return RunVarnquil(context, args, startup);
}
