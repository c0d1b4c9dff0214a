/*
 * Connects the 3-D area to the GUI host. The host's mouse, wheel and key events enter through the
 * handlers set at the end of the constructor and go to input_, which calls back through the
 * interfaces this class implements. Those calls change the view, the display state, the picks or
 * the project's shapes, and scene_ and pick_ work on the same objects by reference. A change
 * becomes visible when the host draws its next frame, which InvalidateView asks for; the overlay
 * then goes over the scene.
 */
#include "shell/window/VarnquilGuiView.h"

#include "foundation/KvParam.h"
#include "nc/program/KvNCData.h"
#include "nc/program/KvNCState.h"
#include "project/KvProject.h"
#include "tooling/KvToolDlg.h"

// Members are built in the order the class declares them, not in the order of this list. view_,
// state_, select_ and measure_ must stay declared before input_, scene_ and pick_, which are
// handed references to them.
VarnquilGuiView::VarnquilGuiView(vq::GuiHost& host, VarnquilGL& main)
    : host_(host),
      main_(main),
      view_(main.Settings(), [this] { host_.InvalidateView(); }),
      state_(main.Settings(),
             [this](int pane, const std::string& text) { host_.SetPaneText(pane, text); }),
      select_(glContext_.MakeHandle()),
      measure_(glContext_.MakeHandle()),
      input_(view_, main.Settings(), {*this, *this, *this, *this}),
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
          .toolWindow = [this]() -> const KvToolDlg* { return main_.ToolWindow(); },
      }) {
    scene_.CreateAxisList();
    // The tool window is looked up at each preview, so a null one simply draws nothing.
    scene_.SetToolPreview([this] {
        if (KvToolDlg* tools = main_.ToolWindow()) tools->DrawPreview();
    });
    const double ambient[3] = {0.9, 0.9, 0.9};
    const double diffuse[3] = {0.1, 0.1, 0.1};
    const double direction[3] = {-1, 1, 1};
    scene_.SetLight(100, ambient, diffuse, direction);
    // A report may open a message box: never inside the frame that is being drawn.
    scene_.SetErrorReport([this](const std::string& text) {
        // The text is captured by value because the posted call runs after this callback, when the
        // referenced string may be gone.
        host_.Post([this, text] { main_.Project().ReportError(text, vq::MbOk); });
    });
    state_.SetToolMode(KvDisplayState::kWork | KvDisplayState::kNcPaths, true);
    state_.SetNcMode(13);
    host_.SetViewHandlers({
        .draw = [this](int, int) { scene_.DisplayCallback(); },
        .reshape = [this](int w, int h) { Reshape(w, h); },
        .mouse =
            [this](const vq::MouseEvent& e) {
                // Stored before the event is passed on, so that a Modifiers() call made while
                // input_ handles it gets this event's keys.
                modifiers_ = e.modifiers;
                input_.Mouse(e.button, e.down ? KvViewInput::kDown : KvViewInput::kUp, e.x, e.y);
            },
        .motion =
            [this](int x, int y, int buttons) {
                // Motion is passed on only between TrackMotion(true) and TrackMotion(false);
                // OnMouseMove gets each move with its buttons.
                if (tracking_) input_.Motion(x, y);
                input_.OnMouseMove(buttons);
            },
        .wheel = [this](int delta, int, int) { input_.Wheel(delta); },
        .key =
            [this](const vq::KeyEvent& key) {
                if (key.down && !key.special) input_.Keyboard(static_cast<unsigned char>(key.key));
            },
        .overlay = [this](vq::ViewOverlay& overlay) { DrawOverlay(overlay); },
    });
}

VarnquilGuiView::~VarnquilGuiView() {}

void VarnquilGuiView::Reshape(int width, int height) {
    view_.Reshape(width, height);
    // What is shown fills the new area as it filled the old one; the frame that noticed the new
    // size drew the scene with the old one.
    FitView();
    // The settings keep the window's size, which the next start opens with; the 3-D area is
    // only its part left of the panels and between the bars. A minimised window keeps the last.
    const vq::Rect window = host_.WindowArea();
    if (window.width > 0 && window.height > 0) {
        main_.Settings().windowWidth = window.width;
        main_.Settings().windowHeight = window.height;
    }
}

void VarnquilGuiView::FitView() {
    view_.FitView(GetDisplayBounds(state_, main_.Project(), main_.ToolWindow()));
    host_.InvalidateView();
}

int VarnquilGuiView::WorkVisible() {
    return main_.Project().WorkDisplay().IsVisible();
}

int VarnquilGuiView::OutlineVisible() {
    return main_.Project().WorkDisplay().outline.IsVisible();
}

// The product takes the work's flag, while the outline flag goes to the work alone. Saving
// WorkVisible() and handing it back here therefore gives the product the work's visibility,
// whatever its own was.
void VarnquilGuiView::SetShapeVisibility(int shapes, int outline) {
    main_.Project().WorkDisplay().SetVisible(shapes);
    main_.Project().ProductDisplay().SetVisible(shapes);
    main_.Project().WorkDisplay().outline.SetVisible(outline);
}

void VarnquilGuiView::SetMeasureLine(const Vec3d& from, const Vec3d& to) {
    measure_.SetLine(from, to, main_.Settings().infoColor);
}

void VarnquilGuiView::HidePicks() {
    select_.SetVisible(0);
    measure_.SetVisible(0);
    host_.InvalidateView();
}

void VarnquilGuiView::SetAllProgramsVisible(bool visible) {
    for (int i = 0; i < KvProject::kMaxProcesses; ++i) {
        main_.Project().Process(i).SetVisible(visible ? 1 : 0);
        // An optimized program is touched only where the slot holds a valid one.
        if (main_.Project().Optimized(i).IsValid()) {
            main_.Project().Optimized(i).SetVisible(visible ? 1 : 0);
        }
    }
}

// Each of the two flips its own flag, so they are not brought into step: with one shown and the
// other hidden, they swap. SetAllProgramsVisible gives both the same state.
void VarnquilGuiView::ToggleProgram(int index) {
    main_.Project().Process(index).ToggleVisible();
    if (main_.Project().Optimized(index).IsValid())
        main_.Project().Optimized(index).ToggleVisible();
}

void VarnquilGuiView::ToggleOutline() {
    main_.Project().WorkDisplay().outline.ToggleVisible();
}

void VarnquilGuiView::DrawOverlay(vq::ViewOverlay& overlay) {
    // DrawRubberBand only stores the corners; they are drawn here in each frame while the zoom
    // drag lasts. Otherwise they are dropped, so that the next drag does not start with the old
    // band.
    if (view_.drag.kind == KvDragState::kZoom && main_.Settings().mouse2pZoom && band_) {
        const auto& b = *band_;
        overlay.Rectangle(b[0], b[1], b[2], b[3], kBandColor);
    } else {
        band_.reset();
    }
    if (measure_.IsVisible() && measure_.IsValid() && !measure_.LabelText().empty()) {
        // The label's place is projected again in each frame, so it follows the line when the view
        // turns or zooms.
        const auto at = view_.ToWindow(measure_.LabelPosition());
        overlay.Text(static_cast<int>(at[0]), static_cast<int>(at[1]), measure_.LabelText(),
                     static_cast<std::uint32_t>(measure_.LabelColor()));
    }
}
