#pragma once

// The 3-D area of the main window: its view, what it shows, the mouse and keys, picking and the
// drawing, bound to the GUI host. Its scene is drawn only when something changed; the box zoom's
// band and the measure line's label are drawn over the picture every frame.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/gui/GuiHost.h"
#include "shell/app/VarnquilGL.h"
#include "shell/view/KvDisplayState.h"
#include "shell/view/KvSelect.h"
#include "shell/view/KvView.h"
#include "shell/view/KvViewInput.h"
#include "shell/view/KvZmapMeshBuilder.h"
#include "shell/view/VarnquilPick.h"
#include "shell/view/VarnquilScene.h"

class VarnquilGuiView : public VarnquilView,
                        public KvViewSurface,
                        public KvViewShapes,
                        public KvViewPicks,
                        public KvViewKeys {
public:
    // Its GL context lives as long as it does; the main object's project draws with it once
    // the view is set there.
    VarnquilGuiView(vq::GuiHost& host, VarnquilGL& main);
    ~VarnquilGuiView() override;
    VarnquilGuiView(const VarnquilGuiView&) = delete;
    VarnquilGuiView& operator=(const VarnquilGuiView&) = delete;

    void SetPaneText(int pane, const std::string& text) override { host_.SetPaneText(pane, text); }
    void SetTitle(const std::string& title) override { host_.SetTitle(title); }
    void Redraw() override { host_.InvalidateView(); }
    void FitView() override;
    KvGLHandle GL() override { return glContext_.MakeHandle(); }
    KvWorkMeshBuilder* Meshes() override { return &meshes_; }
    void SetToolMode(int bit, bool on) override { state_.SetToolMode(bit, on); }
    void SetNcMode(int mode) override { state_.SetNcMode(mode); }
    void HidePicks() override;

    // What the mouse and keys ask.
    void Redisplay() override { host_.InvalidateView(); }
    void DrawNow() override { host_.DrawViewNow(); }
    void TrackMotion(bool on) override { tracking_ = on; }
    int Modifiers() override { return modifiers_; }
    int WorkVisible() override;
    int OutlineVisible() override;
    void SetShapeVisibility(int shapes, int outline) override;
    int PickMode() override { return pick_.PickMode(); }
    bool PickPoint(int x, int y, int kind) override { return pick_.PickPoint(x, y, kind) != 0; }
    void StoreFirstPick() override { select_.StoreFirstPick(); }
    bool HasFirstPick() override { return select_.HasFirstPick(); }
    void MeasureBetweenPicks() override { pick_.MeasureBetweenPicks(); }
    void SetMeasureLine(const Vec3d& from, const Vec3d& to) override;
    void HideMeasureLine() override { measure_.SetVisible(0); }
    void RefreshZMapEditRange() override { pick_.RefreshZMapEditRange(); }
    void SetPaneText(int pane, const char* text) override { host_.SetPaneText(pane, text); }
    void DrawRubberBand(int x0, int y0, int x1, int y1) override { band_ = {x0, y0, x1, y1}; }
    void ConfirmQuit() override { main_.ConfirmQuit(); }
    void SetAllProgramsVisible(bool visible) override;
    void ToggleProgram(int index) override;
    void ToggleErrorDisplay() override { state_.ToggleErrors(); }
    void CycleNcDisplay(int kind) override { state_.CycleNcDisplay(kind); }
    void CycleWorkDisplay() override { state_.CycleWorkDisplay(); }
    void ToggleOutline() override;

    KvView& View() { return view_; }
    KvDisplayState& State() { return state_; }
    KvSelect& Select() { return select_; }
    KvTempGeom& Measure() { return measure_; }
    VarnquilPick& Pick() { return pick_; }
    KvViewInput& Input() { return input_; }

private:
    static constexpr std::uint32_t kBandColor = 0xFFFFFF;

    void Reshape(int width, int height);
    // Over the scene's picture: the box zoom's band while it is drawn, and the measure line's
    // length at its end.
    void DrawOverlay(vq::ViewOverlay& overlay);

    vq::GuiHost& host_;
    VarnquilGL& main_;
    KvOpenGLCalls gl_;
    KvGLContext glContext_{gl_};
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
