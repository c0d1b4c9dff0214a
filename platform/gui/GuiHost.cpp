#include "platform/gui/GuiHost.h"

#include <GL/gl.h>
#include <imgui.h>
#include <imgui_impl_glut.h>
#include <imgui_impl_opengl2.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/NumberText.h"
#include "platform/gui/GlutWindow.h"
#include "platform/gui/GuiFonts.h"
#include "platform/gui/GuiImages.h"
#include "platform/gui/PngFile.h"
#include "platform/gui/WindowPainter.h"

namespace vq {
namespace {

// Frames while the user works. Otherwise a frame is drawn only when something changed (see
// FrameDue); the loop still wakes this often, so that a caller waiting for something outside the
// window (a child process) looks again.
constexpr double kActiveFrameSeconds = 1.0 / 60;
constexpr double kIdleWakeSeconds = 0.1;
constexpr double kActiveAfterInputSeconds = 0.5;
// Frames drawn after a change made by code, until ImGui has placed and focused what changed.
constexpr int kSettleFrames = 3;

// A long operation pumps often; its frames come at most this often, a few times a second,
// enough for its progress window, and each costs the operation the drawing of the whole window.
// The first comes this long after the operation began.
constexpr double kBusyFrameSeconds = 1.0 / 4;
// Meanwhile the 3-D area shows its changes at most this often from the operation's start.
constexpr double kBusySceneSeconds = 0.5;
// And neither a frame nor the scene is drawn again before the operation has had this many times
// the time the last drawing took: on a slow display (a software renderer, a remote X server) a
// frame or a large work map can take longer than a step of the operation, which is what the user
// waits for.
constexpr double kBusyDrawShare = 4.0;

// Pushes a scope of the input gate for a block, also when a handler throws.
class GateScope {
public:
    GateScope(InputGate& gate, const Dialog* modal) : gate_(gate) {
        modal ? gate_.PushModal(*modal) : gate_.PushBusy();
    }
    ~GateScope() { gate_.Pop(); }
    GateScope(const GateScope&) = delete;
    GateScope& operator=(const GateScope&) = delete;

private:
    InputGate& gate_;
};

void ApplyStyle(float scale) {
    ImGui::StyleColorsLight();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowRounding = 0;
    style.ChildRounding = 0;
    style.FrameRounding = 0;
    style.PopupRounding = 0;
    style.GrabRounding = 0;
    style.TabRounding = 0;
    style.ScrollbarRounding = 0;
    style.WindowBorderSize = 1;
    style.FrameBorderSize = 1;
    style.FramePadding = ImVec2(4, 3);
    style.ItemSpacing = ImVec2(6, 4);
    style.DisplaySafeAreaPadding = ImVec2(0, 0);
    style.WindowTitleAlign = ImVec2(0, 0.5f);
    ImVec4* colors = style.Colors;
    const ImVec4 face(0.94f, 0.94f, 0.94f, 1.0f);
    colors[ImGuiCol_WindowBg] = face;
    colors[ImGuiCol_PopupBg] = ImVec4(1, 1, 1, 1);
    colors[ImGuiCol_MenuBarBg] = face;
    colors[ImGuiCol_FrameBg] = ImVec4(1, 1, 1, 1);
    colors[ImGuiCol_Button] = ImVec4(0.88f, 0.88f, 0.88f, 1.0f);
    colors[ImGuiCol_Border] = ImVec4(0.55f, 0.55f, 0.55f, 1.0f);
    colors[ImGuiCol_TitleBg] = ImVec4(0.80f, 0.84f, 0.90f, 1.0f);
    colors[ImGuiCol_TitleBgActive] = ImVec4(0.60f, 0.72f, 0.90f, 1.0f);
    style.ScaleAllSizes(scale);
}

std::pair<int, std::string> ParseSnapshotRequest(const char* value) {
    const std::string text(value);
    const std::size_t colon = text.find(':');
    int frames = 0;
    if (colon == std::string::npos || !ScanInt(text.substr(0, colon), frames) || frames <= 0 ||
        colon + 1 == text.size()) {
        throw std::invalid_argument("VARNQUIL_GUI_SNAPSHOT must be frames:path, not \"" + text +
                                    "\"");
    }
    return {frames, text.substr(colon + 1)};
}

}  // namespace

GuiHost::GuiHost(AppContext& context, GuiHostOptions options)
    : context_(context),
      previousMessages_(&context.Messages()),
      previousPump_(context.Pump()),
      previousHost_(context.Find<WindowHost>()),
      previousClipboard_(context.Find<ClipboardService>()),
      previousImages_(context.Find<PictureImageService>()),
      previousChoosers_(context.Find<ChooserService>()),
      previousWidth_(context.screenWidth),
      previousHeight_(context.screenHeight),
      previousDpi_(context.screenDpi),
      previousBaseUnits_(context.dialogBaseUnits),
      messages_(*this),
      title_(options.title) {
    std::pair<int, std::string> snapshot{-1, {}};
    if (const char* request = std::getenv("VARNQUIL_GUI_SNAPSHOT")) {
        snapshot = ParseSnapshotRequest(request);
    }
    glut_ = std::make_unique<GlutWindow>(options.title, options.width, options.height,
                                         options.arguments);
    dpi_ = glut_->ScreenDpi();
    // Tests look at the windows as a screen of another resolution shows them.
    if (const char* dpi = std::getenv("VARNQUIL_GUI_DPI"); dpi && std::atoi(dpi) > 0) {
        dpi_ = std::atoi(dpi);
    }
    // A 9-point font in whole pixels, 12 at 96 dots per inch. Dialog units follow what it
    // measures (the context's dialogBaseUnits, below), not the resolution: a font a pixel larger
    // than the resolution asks for would otherwise outgrow the fields laid out for its captions.
    fonts_ = std::make_unique<GuiFonts>(GuiFonts::FindFontFile(), std::round(12.0f * dpi_ / 96));
    images_ = std::make_unique<GuiImages>();
    painter_ = std::make_unique<WindowPainter>(*fonts_, *images_, dpi_);
    messages_.SetDefaultCaption(title_);
    SetUpImGui();
    if (snapshot.first > 0) RequestSnapshot(snapshot.first, snapshot.second);

    context_.SetMessages(&messages_);
    context_.SetPump([this] { Pump(); });
    context_.Provide<WindowHost>(this);
    context_.Provide<ClipboardService>(this);
    context_.Provide<PictureImageService>(this);
    context_.Provide<ChooserService>(&choosers_);
    context_.screenWidth = glut_->Width();
    context_.screenHeight = glut_->Height();
    context_.screenDpi = dpi_;
    context_.dialogBaseUnits = {fonts_->AverageCharWidth(), fonts_->CellHeight()};
    placedWork_ = WorkArea();
}

GuiHost::~GuiHost() {
    context_.SetMessages(previousMessages_);
    context_.SetPump(previousPump_);
    context_.Provide<WindowHost>(previousHost_);
    context_.Provide<ClipboardService>(previousClipboard_);
    context_.Provide<PictureImageService>(previousImages_);
    context_.Provide<ChooserService>(previousChoosers_);
    context_.screenWidth = previousWidth_;
    context_.screenHeight = previousHeight_;
    context_.screenDpi = previousDpi_;
    context_.dialogBaseUnits = previousBaseUnits_;
    if (viewTexture_ != 0) glDeleteTextures(1, &viewTexture_);
    ImGui_ImplOpenGL2_Shutdown();
    ImGui_ImplGLUT_Shutdown();
    ImGui::DestroyContext();
    images_.reset();
    glut_.reset();
}

void GuiHost::SetUpImGui() {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Nothing of ImGui's own is stored: window places belong to the program's settings.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // The system's double-click time.
    io.MouseDoubleClickTime = 0.5f;
    // A steady caret: a blinking one would need frames while the window waits.
    io.ConfigInputTextCursorBlink = false;
    io.DisplaySize =
        ImVec2(static_cast<float>(glut_->Width()), static_cast<float>(glut_->Height()));
    ApplyStyle(dpi_ / 96.0f);
    ImGui_ImplGLUT_Init();
    ImGui_ImplOpenGL2_Init();
    fonts_->Build();
}

void GuiHost::SetTitle(const std::string& title) {
    title_ = title;
    glut_->SetTitle(title);
    messages_.SetDefaultCaption(title);
}

void GuiHost::Minimize() {
    glut_->Iconify();
}

void GuiHost::SetMenu(std::vector<MenuItem> headings, std::function<void(int)> onCommand) {
    menu_ = std::move(headings);
    onCommand_ = std::move(onCommand);
}

void GuiHost::SetStatusPanes(std::vector<int> widths) {
    paneWidths_ = std::move(widths);
    paneTexts_.resize(paneWidths_.size());
}

void GuiHost::SetPaneText(int pane, const std::string& text) {
    if (pane >= 0 && pane < static_cast<int>(paneTexts_.size())) paneTexts_[pane] = text;
}

std::string GuiHost::PaneText(int pane) const {
    return pane >= 0 && pane < static_cast<int>(paneTexts_.size()) ? paneTexts_[pane]
                                                                   : std::string();
}

void GuiHost::SetPanelColumn(int width) {
    panelColumn_ = std::max(width, 0);
}

float GuiHost::BarHeight() const {
    return ImGui::GetStyle().FramePadding.y * 2 + fonts_->PixelSize();
}

Rect GuiHost::WorkArea() const {
    const int top = menu_.empty() ? 0 : static_cast<int>(BarHeight());
    const int bottom = paneWidths_.empty() ? 0 : static_cast<int>(BarHeight()) + 2;
    return {0, top, glut_->Width(), std::max(glut_->Height() - top - bottom, 1)};
}

Rect GuiHost::ViewArea() const {
    Rect area = WorkArea();
    area.width = std::max(area.width - panelColumn_, 1);
    return area;
}

void GuiHost::SetViewHandlers(ViewHandlers handlers) {
    view_ = std::move(handlers);
    reportedView_ = {};
}

Rect GuiHost::WindowArea() const {
    return {0, 0, glut_->Width(), glut_->Height()};
}

void GuiHost::InvalidateView() {
    viewDirty_ = true;
}

void GuiHost::WantFrames() {
    framesWanted_ = std::max(framesWanted_, kSettleFrames);
}

void GuiHost::DrawViewNow() {
    viewDirty_ = true;
    PaintView(ViewArea(), false);
}

bool GuiHost::SceneWaits() const {
    const double since = glut_->Seconds() - std::max(lastSceneDraw_, busySince_);
    return since < std::max(kBusySceneSeconds, kBusyDrawShare * sceneSeconds_);
}

void GuiHost::CopyToClipboard(const std::string& text) {
    glut_->SetClipboardText(text);
    ImGui::SetClipboardText(text.c_str());
}

std::string GuiHost::ClipboardText() const {
    return glut_->ClipboardText();
}

void GuiHost::SetKeyHook(KeyHook hook) {
    keyHook_ = std::move(hook);
}

void GuiHost::SetCloseHandler(std::function<void()> onClose) {
    onClose_ = std::move(onClose);
}

void GuiHost::SetDropHandler(std::function<void(const std::vector<std::string>&)> onDrop) {
    onDrop_ = std::move(onDrop);
}

void GuiHost::SetResizeHandler(std::function<void(const Rect&)> onResize) {
    onResize_ = std::move(onResize);
}

void GuiHost::FocusView() {
    viewFocus_ = true;
    keyboardDialog_ = {};
    unfocusRequest_ = true;
}

bool GuiHost::ViewHasFocus() const {
    return viewFocus_;
}

Dialog* GuiHost::KeyboardDialog() const {
    Window* window = keyboardDialog_.Get(registry_);
    return window && window->IsVisible() ? dynamic_cast<Dialog*>(window) : nullptr;
}

void GuiHost::SetImage(int number, int width, int height, const std::vector<std::uint32_t>& rgba) {
    images_->Set(number, width, height, rgba);
}

void GuiHost::AddGlyphs(std::string_view text) {
    fonts_->Want(text);
}

bool GuiHost::HasGlyph(char32_t c) const {
    return fonts_->HasGlyph(c);
}

unsigned long GuiHost::NativeWindow() const {
    return glut_->NativeWindow();
}

void GuiHost::WindowCreated(Window& window) {
    registry_.Add(window);
    WantFrames();
}

void GuiHost::WindowDestroyed(Window& window) {
    painter_->Forget(window);
    registry_.Remove(window);
    WantFrames();
}

void GuiHost::ActivateWindow(Window& window) {
    Window* top = &window;
    while (top->Parent()) top = top->Parent();
    focusRequest_ = WindowRef(registry_, top);
    unfocusRequest_ = false;
    if (auto* dialog = dynamic_cast<Dialog*>(&window)) {
        keyboardDialog_ = WindowRef(registry_, dialog);
        viewFocus_ = false;
    }
}

void GuiHost::RunModal(Dialog& dialog) {
    if (quitting_) return;
    const Rect& p = dialog.Placement();
    if (p.x == 0 && p.y == 0) {
        // Centred on its owner, or on the work area.
        Rect around = WorkArea();
        if (Window* owner = dialog.Owner();
            owner && registry_.Serial(owner) && owner->IsVisible()) {
            around = owner->ScreenRect();
        }
        dialog.MoveTo(around.x + (around.width - p.width) / 2,
                      around.y + (around.height - p.height) / 2);
    }
    const WindowRef previous = keyboardDialog_;
    const bool previousView = viewFocus_;
    {
        GateScope scope(gate_, &dialog);
        ActivateWindow(dialog);
        RunUntil([&] { return dialog.HasEnded(); });
    }
    if (Window* back = previous.Get(registry_); back && back->IsVisible()) {
        ActivateWindow(*back);
    } else if (previousView) {
        FocusView();
    }
}

int GuiHost::Run() {
    RunUntil([] { return false; });
    return exitCode_;
}

void GuiHost::RunUntil(const std::function<bool()>& done) {
    // The caller may have changed windows before (code outside the loop tells nobody).
    WantFrames();
    while (!quitting_ && !done()) Frame(false);
}

void GuiHost::CatchUpWithServer() {
    glut_->SyncWithServer();
    // The first frame takes in what the round trip read; then frames run while input still
    // waits for the windows (a button's press and release reach them a frame apart) or
    // actions do. A frame that draws nothing leaves input waiting, so frames are bounded.
    constexpr int kMostFrames = 100;
    int frames = 0;
    RunUntil([&] {
        ++frames;
        const bool settled = glut_->Input().Empty() && holdFrames_ == 0 && actions_.Empty();
        return frames > kMostFrames || (frames > 1 && settled);
    });
}

void GuiHost::Pump() {
    if (inFrame_ || quitting_) return;
    GateScope scope(gate_, nullptr);
    Frame(true);
}

void GuiHost::Post(std::function<void()> action) {
    actions_.Add(std::move(action));
}

void GuiHost::Quit(int code) {
    if (quitting_) return;
    quitting_ = true;
    exitCode_ = code;
}

void GuiHost::RequestSnapshot(int frames, std::string pngPath) {
    snapshotFrames_ = std::max(frames, 1);
    snapshotPath_ = std::move(pngPath);
}

bool GuiHost::UserActive(double now) const {
    return mouseActive_ || now - lastInput_ < kActiveAfterInputSeconds;
}

bool GuiHost::HoverWaits() const {
    return !hoverShown_ && hoverId_ != 0 && hoverDialog_.Get(registry_) != nullptr;
}

// An idle window draws nothing: a frame is due only while the user works, when something asked
// for one, when the 3-D area is out of date, or when a hint's hover time is up. The caret does
// not blink (see SetUpImGui), so a focused edit needs no frames either.
bool GuiHost::FrameDue() const {
    if (framesWanted_ > 0 || holdFrames_ > 0 || snapshotFrames_ > 0 || !actions_.Empty() ||
        unfocusRequest_ || closePopups_ || focusRequest_.Get(registry_) != nullptr) {
        return true;
    }
    if (viewDirty_ && view_.draw) return true;
    const double now = glut_->Seconds();
    return UserActive(now) || (HoverWaits() && now >= hoverSince_ + kHoverSeconds);
}

int GuiHost::WaitTime() const {
    if (!glut_->Input().Empty()) return 0;
    const double now = glut_->Seconds();
    double due = now + kIdleWakeSeconds;
    if (UserActive(now)) {
        due = std::min(due, lastFrame_ + kActiveFrameSeconds);
    } else if (FrameDue()) {
        return 0;
    } else if (HoverWaits()) {
        due = std::min(due, hoverSince_ + kHoverSeconds);
    }
    const int frame = std::max(0, static_cast<int>(std::ceil((due - now) * 1000)));
    const int timer = timers_.MillisecondsToNext();
    return timer < 0 ? frame : std::min(frame, timer);
}

void GuiHost::Frame(bool busy) {
    if (inFrame_) return;
    if (!busy) {
        busySince_ = -1;
    } else if (busySince_ < 0) {
        busySince_ = glut_->Seconds();
    }
    if (busy) {
        glut_->ProcessEvents(0);
        // Counted from the operation's start too: a short one ends before its first frame, and
        // a long one shows its progress window a moment after it began.
        const double since = glut_->Seconds() - std::max(lastFrame_ + frameSeconds_, busySince_);
        if (!glut_->CloseRequested() &&
            since < std::max(kBusyFrameSeconds - frameSeconds_, kBusyDrawShare * frameSeconds_)) {
            return;
        }
    } else {
        glut_->ProcessEvents(WaitTime());
    }
    // Uncovered or mapped again: the double buffer's picture is gone.
    if (glut_->TakeExposed()) WantFrames();
    // The close box is asked about at once, also in a frame of a long operation (the handler
    // may stop it), and before the input that came with it: a key the user pressed for the
    // question answers it rather than pressing a button behind it.
    if (glut_->TakeCloseRequest() && (gate_.MainOpen() || gate_.IsBusy())) {
        WantFrames();
        onClose_ ? onClose_() : Quit(0);
        if (quitting_) return;
    }
    for (std::vector<std::string> drop = glut_->TakeDrop(); !drop.empty();
         drop = glut_->TakeDrop()) {
        if (!gate_.MainOpen()) continue;
        actions_.Add([this, drop = std::move(drop)] {
            if (onDrop_) onDrop_(drop);
        });
    }
    if (glut_->TakeResized()) {
        WantFrames();
        ImGui::GetIO().DisplaySize =
            ImVec2(static_cast<float>(glut_->Width()), static_cast<float>(glut_->Height()));
        context_.screenWidth = glut_->Width();
        context_.screenHeight = glut_->Height();
    }
    if (!(WorkArea() == placedWork_)) {
        FollowResize(placedWork_, WorkArea());
        placedWork_ = WorkArea();
    }
    PrepareFont();
    ApplyInput();
    if (busy || FrameDue()) {
        inFrame_ = true;
        try {
            RenderFrame(busy);
        } catch (...) {
            inFrame_ = false;
            throw;
        }
        inFrame_ = false;
    }
    // What actions and timers change is drawn in the frames after them (a long operation an
    // action ran may have used up the frames asked for before).
    std::vector<std::function<void()>> actions = actions_.Take();
    if (!actions.empty()) {
        RunActions(std::move(actions));
        WantFrames();
    }
    // Timers wait while a long operation runs: their ticks must not start work of their own
    // in the middle of it.
    if (!busy && !quitting_ && timers_.MillisecondsToNext() == 0) {
        timers_.RunDue();
        WantFrames();
    }
}

void GuiHost::RunActions(std::vector<std::function<void()>> actions) {
    for (std::function<void()>& action : actions) {
        if (quitting_) return;
        action();
    }
}

void GuiHost::RenderFrame(bool busy) {
    lastFrame_ = glut_->Seconds();
    ++framesDrawn_;
    if (framesWanted_ > 0) --framesWanted_;
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplGLUT_NewFrame();
    if (unfocusRequest_) {
        ImGui::FocusWindow(nullptr);
        unfocusRequest_ = false;
    }
    if (closePopups_ && PopupOpen()) ImGui::ClosePopupToLevel(0, true);
    closePopups_ = false;
    DrawMenuBar();
    DrawStatusBar();

    PaintFrame frame{gate_, registry_, actions_, WorkArea()};
    frame.keyboardDialog = KeyboardDialog();
    frame.mouseActive = mouseActive_;
    Window* focusRequest = focusRequest_.Get(registry_);
    focusRequest_ = {};
    painter_->Draw(TopLevelInDrawOrder(), focusRequest, frame);

    if (frame.pressed) {
        keyboardDialog_ = WindowRef(registry_, frame.pressed);
        viewFocus_ = false;
    } else if (frame.focusedTop) {
        Window* top = keyboardDialog_.Get(registry_);
        while (top && top->Parent()) top = top->Parent();
        if (top != frame.focusedTop) keyboardDialog_ = WindowRef(registry_, frame.focusedTop);
        viewFocus_ = false;
    } else if (!focusRequest) {
        viewFocus_ = true;
        keyboardDialog_ = {};
    }
    UpdateHover(frame.hoverDialog, frame.hoverId);

    const Rect view = ViewArea();
    if (view.width != reportedView_.width || view.height != reportedView_.height) {
        reportedView_ = view;
        actions_.Add([this, view] {
            if (view_.reshape) view_.reshape(view.width, view.height);
        });
    }

    DrawOverlay(view);
    ImGui::Render();
    glViewport(0, 0, glut_->Width(), glut_->Height());
    glClearColor(0.94f, 0.94f, 0.94f, 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    PaintView(view, busy);
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    if (snapshotFrames_ > 0 && --snapshotFrames_ == 0) TakeSnapshot();
    glut_->SwapBuffers();
    frameSeconds_ = glut_->Seconds() - lastFrame_;
}

namespace {

// The overlay on ImGui's background list: over the 3-D area's picture, under every window.
class ImGuiOverlay : public ViewOverlay {
public:
    ImGuiOverlay(ImDrawList& list, const Rect& area) : list_(list), area_(area) {}
    void Rectangle(int x0, int y0, int x1, int y1, std::uint32_t color) override {
        // ImGui strokes half a pixel inside the corners it is given: these cover both end pixels.
        // Without smoothing the line is whole pixels of the colour.
        const ImDrawListFlags flags = list_.Flags;
        list_.Flags &= ~ImDrawListFlags_AntiAliasedLines;
        list_.AddRect(At(std::min(x0, x1), std::min(y0, y1), 0.0f),
                      At(std::max(x0, x1), std::max(y0, y1), 1.0f), Opaque(color), 0.0f, 0, 1.0f);
        list_.Flags = flags;
    }
    void Text(int x, int y, std::string_view text, std::uint32_t color) override {
        ImVec2 at = At(x, y, 0.0f);
        at.y -= ImGui::GetFontSize();
        list_.AddText(at, Opaque(color), text.data(), text.data() + text.size());
    }

private:
    ImVec2 At(int x, int y, float shift) const {
        return {static_cast<float>(area_.x + x) + shift, static_cast<float>(area_.y + y) + shift};
    }
    // ImGui packs red in the low byte too; the overlay is opaque.
    static ImU32 Opaque(std::uint32_t color) { return (color & 0xFFFFFFu) | 0xFF000000u; }

    ImDrawList& list_;
    Rect area_;
};

}  // namespace

void GuiHost::DrawOverlay(const Rect& view) {
    if (!view_.overlay || view.IsEmpty()) return;
    ImDrawList& list = *ImGui::GetBackgroundDrawList();
    list.PushClipRect(ImVec2(static_cast<float>(view.x), static_cast<float>(view.y)),
                      ImVec2(static_cast<float>(view.Right()), static_cast<float>(view.Bottom())),
                      true);
    ImGuiOverlay overlay(list, view);
    view_.overlay(overlay);
    list.PopClipRect();
}

// The scene is drawn only when it changed; other frames copy its last picture back, so that an
// idle window with a large work map costs one textured quad a frame.
void GuiHost::PaintView(const Rect& view, bool busy) {
    if (!view_.draw || view.IsEmpty()) return;
    const int bottomUp = glut_->Height() - view.Bottom();
    glViewport(view.x, bottomUp, view.width, view.height);
    glScissor(view.x, bottomUp, view.width, view.height);
    glEnable(GL_SCISSOR_TEST);
    const bool changed = viewDirty_ || !(pictureArea_ == view);
    if (viewTexture_ == 0 || (changed && !(busy && SceneWaits()))) {
        const double start = glut_->Seconds();
        view_.draw(view.width, view.height);
        ++viewDraws_;
        if (viewTexture_ == 0) glGenTextures(1, &viewTexture_);
        glPushAttrib(GL_TEXTURE_BIT);
        glBindTexture(GL_TEXTURE_2D, viewTexture_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, view.x, bottomUp, view.width, view.height, 0);
        glPopAttrib();
        pictureArea_ = view;
        viewDirty_ = false;
        // The copy waited for the drawing: the time is the scene's.
        lastSceneDraw_ = glut_->Seconds();
        sceneSeconds_ = lastSceneDraw_ - start;
    } else {
        DrawViewPicture(view);
    }
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, glut_->Width(), glut_->Height());
}

void GuiHost::DrawViewPicture(const Rect&) {
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT | GL_TRANSFORM_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, viewTexture_);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(1, -1);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
}

void GuiHost::TakeSnapshot() {
    const bool written =
        WritePng(snapshotPath_, glut_->Width(), glut_->Height(), glut_->ReadPixels());
    if (!written) std::fprintf(stderr, "cannot write the picture %s\n", snapshotPath_.c_str());
    if (snapshotGoesOn_) {
        snapshotWritten_ = written;
        return;
    }
    Quit(written ? 0 : 1);
}

bool GuiHost::SnapshotNow(const std::string& pngPath) {
    RequestSnapshot(2, pngPath);
    snapshotGoesOn_ = true;
    snapshotWritten_ = false;
    RunUntil([this] { return snapshotFrames_ == 0; });
    snapshotGoesOn_ = false;
    return snapshotWritten_;
}

bool GuiHost::SetClipboardText(const std::string& text) {
    return glut_->SetClipboardText(text);
}

int GuiHost::Modifiers() const {
    return modifiers_;
}

}  // namespace vq
