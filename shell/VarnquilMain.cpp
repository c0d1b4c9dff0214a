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
#include "nc/KvNCState.h"
#include "platform/AppContext.h"
#include "platform/Dialog.h"
#include "platform/Path.h"
#include "platform/gui/GuiHost.h"
#include "shell/KvDisplayState.h"
#include "shell/KvSelect.h"
#include "shell/KvView.h"
#include "shell/KvViewInput.h"
#include "shell/KvZmapMeshBuilder.h"
#include "shell/VarnquilCommandLine.h"
#include "shell/VarnquilPick.h"
#include "shell/VarnquilScene.h"
#include "shell/VarnquilStartup.h"

namespace {

constexpr int kQuitCommand = 32784;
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

// The 3-D area of the window: its view, what it shows, the mouse and keys, picking, the drawing.
class GuiView : public VarnquilView, public KvViewActions {
public:
    GuiView(vq::GuiHost& host, VarnquilGL& main)
        : host_(host),
          main_(main),
          view_(main.Settings(), [this] { host_.InvalidateView(); }),
          state_(main.Settings(),
                 [this](int pane, const std::string& text) { host_.SetPaneText(pane, text); }),
          input_(view_, main.Settings(), *this),
          scene_(main.Settings(), view_, state_, main.Project(), select_, measure_),
          pick_(VarnquilPickEnv{
              .settings = main.Settings(),
              .view = view_,
              .state = state_,
              .project = main.Project(),
              .nc = main.NCState(),
              .select = select_,
              .measure = measure_,
              .meshes = meshes_,
              .work = main.WorkMap(),
              .product = main.ProductMap(),
              .reference = main.ReferenceMap(),
              .pane = [this](int pane, const std::string& text) { host_.SetPaneText(pane, text); },
              .clipboard = [this](const std::string& text) { host_.CopyToClipboard(text); },
              .redisplay = [this] { host_.InvalidateView(); },
          }) {
        vq::Context().Provide<KvGLCalls>(&gl_);
        vq::Context().Provide<KvWorkMeshBuilder>(&meshes_);
        scene_.CreateAxisList();
        const double ambient[3] = {0.9, 0.9, 0.9};
        const double diffuse[3] = {0.1, 0.1, 0.1};
        const double direction[3] = {-1, 1, 1};
        scene_.SetLight(100, ambient, diffuse, direction);
        // A report may open a message box: never inside the frame that is being drawn.
        scene_.SetErrorReport([this](const std::string& text) {
            host_.Post([this, text] { main_.Project().ReportError(text, vq::MbOk); });
        });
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
            .overlay = [this](vq::ViewOverlay& overlay) { DrawOverlay(overlay); },
        });
    }
    ~GuiView() override {
        vq::Context().Provide<KvWorkMeshBuilder>(nullptr);
        vq::Context().Provide<KvGLCalls>(nullptr);
    }

    void SetPaneText(int pane, const std::string& text) override { host_.SetPaneText(pane, text); }
    void SetTitle(const std::string& title) override { host_.SetTitle(title); }
    void Redraw() override { host_.InvalidateView(); }
    void FitView() override {
        view_.FitView(GetDisplayBounds(state_, main_.Project()));
        host_.InvalidateView();
    }

    // What the mouse and keys ask.
    void Redisplay() override { host_.InvalidateView(); }
    void DrawNow() override { host_.DrawViewNow(); }
    void TrackMotion(bool on) override { tracking_ = on; }
    int Modifiers() override { return modifiers_; }
    int WorkVisible() override { return main_.Project().WorkDisplay().IsVisible(); }
    int OutlineVisible() override { return main_.Project().WorkDisplay().outline.IsVisible(); }
    void SetShapeVisibility(int shapes, int outline) override {
        main_.Project().WorkDisplay().SetVisible(shapes);
        main_.Project().ProductDisplay().SetVisible(shapes);
        main_.Project().WorkDisplay().outline.SetVisible(outline);
    }
    int PickMode() override { return pick_.PickMode(); }
    bool PickPoint(int x, int y, int kind) override { return pick_.PickPoint(x, y, kind) != 0; }
    void StoreFirstPick() override { select_.StoreFirstPick(); }
    bool HasFirstPick() override { return select_.HasFirstPick(); }
    void MeasureBetweenPicks() override { pick_.MeasureBetweenPicks(); }
    void SetMeasureLine(const Vec3d& from, const Vec3d& to) override {
        measure_.SetLine(from, to, main_.Settings().infoColor);
    }
    void HideMeasureLine() override { measure_.SetVisible(0); }
    void RefreshZMapEditRange() override { pick_.RefreshZMapEditRange(); }
    void SetPaneText(int pane, const char* text) override { host_.SetPaneText(pane, text); }
    void DrawRubberBand(int x0, int y0, int x1, int y1) override { band_ = {x0, y0, x1, y1}; }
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
    static constexpr std::uint32_t kBandColor = 0xFFFFFF;

    // Over the scene's picture: the box zoom's band while it is drawn, and the measure line's
    // length at its end.
    void DrawOverlay(vq::ViewOverlay& overlay) {
        if (view_.drag.kind == KvDragState::kZoom && main_.Settings().mouse2pZoom && band_) {
            const auto& b = *band_;
            overlay.Rectangle(b[0], b[1], b[2], b[3], kBandColor);
        } else {
            band_.reset();
        }
        if (measure_.IsVisible() && measure_.IsValid() && !measure_.LabelText().empty()) {
            const auto at = view_.ToWindow(measure_.LabelPosition());
            overlay.Text(static_cast<int>(at[0]), static_cast<int>(at[1]), measure_.LabelText(),
                         static_cast<std::uint32_t>(measure_.LabelColor()));
        }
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
    VarnquilPick pick_;
    std::optional<std::array<int, 4>> band_;
    bool tracking_ = false;
    int modifiers_ = 0;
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
        host_->SetMenu(
            {vq::MenuItem::Submenu("ファイル(F)", {vq::MenuItem::Command("終了", kQuitCommand)})},
            [&main](int command) {
                if (command == kQuitCommand) main.ConfirmQuit();
            });
        host_->SetCloseHandler([&main] { main.ConfirmQuit(); });
        host_->SetDropHandler([&main](const std::vector<std::string>& paths) {
            for (const std::string& path : paths) {
                main.OpenFile(path, true, VarnquilGL::kReportCheck, false);
            }
        });
        host_->SetStatusPanes({0, 180, 220});
        host_->SetImage(kStartPictureImage, kStartPictureWidth, kStartPictureHeight,
                        StartPicturePixels());
        view_ = std::make_unique<GuiView>(*host_, main);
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
    vq::AppContext& context_;
    std::unique_ptr<vq::GuiHost> host_;
    std::unique_ptr<GuiView> view_;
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
