#pragma once

// The drawing of the 3-D area: the display callback over the view, the display state, the
// project's shapes and programs, the axes, the pick highlight and the measure line; and the
// OpenGL calls that the drawable objects compile their lists with.

#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "foundation/KvGLCalls.h"
#include "shell/view/KvDisplayState.h"
#include "shell/view/KvSelect.h"
#include "shell/view/KvView.h"

class KvParam;
class KvProject;

// KvGLCalls on the current OpenGL context.
class KvOpenGLCalls : public KvGLCalls {
public:
    bool IsList(unsigned id) override;
    unsigned GenList() override;
    void DeleteList(unsigned id) override;
    void NewList(unsigned id) override;
    void EndList() override;
    void CallList(unsigned id) override;
    void Begin(int mode) override;
    void End() override;
    void Vertex3d(double x, double y, double z) override;
    void Vertex3fv(const float* xyz) override;
    void Normal3fv(const float* xyz) override;
    void Color3fv(const float* rgb) override;
    void Materialfv(int face, int pname, const float* params) override;
    void Enable(int cap) override;
    void Disable(int cap) override;
    void LineStipple(int factor, unsigned short pattern) override;
    void LineWidth(float width) override;
    void DrawArrays(const KvGLArrays& arrays) override;
};

class VarnquilScene {
public:
    VarnquilScene(KvParam& settings, KvView& view, KvDisplayState& state, KvProject& project,
                  KvSelect& select, KvTempGeom& measure);

    // Once the GL context exists: the axes' list and the lights.
    void CreateAxisList();
    void SetLight(double scale, const double ambient[3], const double diffuse[3],
                  const double direction[3]);
    // Draws a frame in the current viewport. An exception while drawing drops the rest of the
    // frame and its text goes to the report (set with SetErrorReport).
    void DisplayCallback();
    void SetErrorReport(std::function<void(const std::string&)> report) {
        report_ = std::move(report);
    }
    // Draws the tool window's tool and holder preview while the tool preview flag is on.
    void SetToolPreview(std::function<void()> draw) { toolPreview_ = std::move(draw); }

private:
    KvParam& settings_;
    KvView& view_;
    KvDisplayState& state_;
    KvProject& project_;
    KvSelect& select_;
    KvTempGeom& measure_;
    void DrawFrame();

    unsigned axisList_ = 0;
    std::function<void(const std::string&)> report_;
    std::function<void()> toolPreview_;
};

// The text that reports a failure of the drawing layer: file and memory failures by name,
// everything else as another error.
std::string DrawingErrorText(std::exception_ptr error);
