/*
 * Draws the 3-D area with fixed-function OpenGL and wraps the GL calls that drawable objects use
 * for their display lists. DisplayCallback draws one frame inside a guard that restores the
 * matrices, and turns an exception into a report text. Within a frame the shaded faces come first
 * and the unlit lines after them, with the display state deciding which shapes and programs take
 * part. The GL calls need a current context; the axis list and the light values are set up
 * beforehand and used by later frames.
 */
#include "shell/view/VarnquilScene.h"

#include <GL/gl.h>

#include <cstddef>
#include <filesystem>
#include <ios>
#include <new>

#include "foundation/KvParam.h"
#include "nc/program/KvNCData.h"
#include "project/KvProject.h"

bool KvOpenGLCalls::IsList(unsigned id) {
    return glIsList(id) == GL_TRUE;
}
unsigned KvOpenGLCalls::GenList() {
    return glGenLists(1);
}
void KvOpenGLCalls::DeleteList(unsigned id) {
    glDeleteLists(id, 1);
}
void KvOpenGLCalls::NewList(unsigned id) {
    // GL_COMPILE only records: nothing shows until the list is called.
    glNewList(id, GL_COMPILE);
}
void KvOpenGLCalls::EndList() {
    glEndList();
}
void KvOpenGLCalls::CallList(unsigned id) {
    glCallList(id);
}
void KvOpenGLCalls::Begin(int mode) {
    glBegin(static_cast<GLenum>(mode));
}
void KvOpenGLCalls::End() {
    glEnd();
}
void KvOpenGLCalls::Vertex3d(double x, double y, double z) {
    glVertex3d(x, y, z);
}
void KvOpenGLCalls::Vertex3fv(const float* xyz) {
    glVertex3fv(xyz);
}
void KvOpenGLCalls::Normal3fv(const float* xyz) {
    glNormal3fv(xyz);
}
void KvOpenGLCalls::Color3fv(const float* rgb) {
    glColor3fv(rgb);
}
void KvOpenGLCalls::Materialfv(int face, int pname, const float* params) {
    glMaterialfv(static_cast<GLenum>(face), static_cast<GLenum>(pname), params);
}
void KvOpenGLCalls::DrawArrays(const KvGLArrays& arrays) {
    // Nothing to draw changes nothing, not even the material set at the end.
    if (arrays.count <= 0 || !arrays.xyz) return;
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    // The colour array moves the current colour and normal; lines drawn after keep theirs.
    glPushAttrib(GL_CURRENT_BIT | GL_ENABLE_BIT | GL_LIGHTING_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, arrays.xyz);
    if (arrays.normals) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, 0, arrays.normals);
    }
    if (arrays.rgba) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_FLOAT, 0, arrays.rgba);
        // The tracked properties are chosen before tracking is enabled, because enabling it copies
        // the current colour into the material at once.
        glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        glEnable(GL_COLOR_MATERIAL);
    }
    const auto mode = static_cast<GLenum>(arrays.mode);
    if (arrays.indices) {
        // Here first counts entries of the index array; in the other branch it counts vertices.
        glDrawElements(mode, arrays.count, GL_UNSIGNED_INT, arrays.indices + arrays.first);
    } else {
        glDrawArrays(mode, arrays.first, arrays.count);
    }
    glPopAttrib();
    glPopClientAttrib();
    // The material of the last vertex stays, as it would after the same faces sent one by one.
    if (arrays.rgba) {
        // The pop above has restored the old material, so the last vertex's is set again. With
        // first 6 and count 3 that is vertex 8, or the vertex that indices[8] names; for vertex 8
        // the four floats start at rgba + 32.
        const std::ptrdiff_t last = arrays.indices ? arrays.indices[arrays.first + arrays.count - 1]
                                                   : arrays.first + arrays.count - 1;
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, arrays.rgba + 4 * last);
    }
}
void KvOpenGLCalls::Enable(int cap) {
    glEnable(static_cast<GLenum>(cap));
}
void KvOpenGLCalls::Disable(int cap) {
    glDisable(static_cast<GLenum>(cap));
}
void KvOpenGLCalls::LineStipple(int factor, unsigned short pattern) {
    glLineStipple(factor, pattern);
}
void KvOpenGLCalls::LineWidth(float width) {
    glLineWidth(width);
}

// Only references are kept, so all six objects have to outlive the scene.
VarnquilScene::VarnquilScene(KvParam& settings, KvView& view, KvDisplayState& state,
                             KvProject& project, KvSelect& select, KvTempGeom& measure)
    : settings_(settings),
      view_(view),
      state_(state),
      project_(project),
      select_(select),
      measure_(measure) {}

void VarnquilScene::CreateAxisList() {
    constexpr double kLength = 0.01;
    constexpr double kHeadBase = 0.0083333;
    constexpr double kHeadWidth = 0.00083333;
    axisList_ = glGenLists(1);
    glNewList(axisList_, GL_COMPILE);
    glDisable(GL_LINE_STIPPLE);
    glBegin(GL_LINES);
    // Axis 0 is red, 1 green and 2 blue, each from the origin to 0.01, with its arrow head
    // starting at five sixths of that length.
    for (int axis = 0; axis < 3; ++axis) {
        float color[3] = {0, 0, 0};
        color[axis] = 1;
        glColor3fv(color);
        double tip[3] = {0, 0, 0};
        tip[axis] = kLength;
        glVertex3d(0, 0, 0);
        glVertex3dv(tip);
        // Four strokes of the arrow head, across in each of the other two directions.
        for (int across = 1; across <= 2; ++across) {
            for (double sign : {1.0, -1.0}) {
                double p[3] = {0, 0, 0};
                p[axis] = kHeadBase;
                // The remainder wraps round to the other two axes: for axis 2, across 1 and 2 give
                // 0 and 1.
                p[(axis + across) % 3] = sign * kHeadWidth;
                glVertex3dv(tip);
                glVertex3dv(p);
            }
        }
    }
    glEnd();
    glEndList();
}

void VarnquilScene::SetLight(double scale, const double ambient[3], const double diffuse[3],
                             const double direction[3]) {
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    glEnable(GL_LIGHT2);
    const float a[4] = {static_cast<float>(ambient[0]), static_cast<float>(ambient[1]),
                        static_cast<float>(ambient[2]), 1.0f};
    const float d[4] = {static_cast<float>(diffuse[0]), static_cast<float>(diffuse[1]),
                        static_cast<float>(diffuse[2]), 1.0f};
    float p1[4], p2[4];
    for (int i = 0; i < 3; ++i) {
        p1[i] = static_cast<float>(direction[i] * scale);
        p2[i] = -p1[i];
    }
    // With w = 1 these are positions, not directions: two lights on opposite sides of the origin,
    // at direction times scale. GL transforms them by the model-view matrix current at this call,
    // so later changes of that matrix leave them where they are.
    p1[3] = p2[3] = 1.0f;
    // The three lights alone light the scene, light 0 with its ambient light only: GL's own
    // ambient and light 0's default white light from the viewer would take every face past full
    // brightness, and all faces of a colour would look the same.
    const float none[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
    glLightfv(GL_LIGHT0, GL_AMBIENT, a);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, none);
    glLightfv(GL_LIGHT0, GL_SPECULAR, none);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, d);
    glLightfv(GL_LIGHT1, GL_POSITION, p1);
    glLightfv(GL_LIGHT2, GL_DIFFUSE, d);
    glLightfv(GL_LIGHT2, GL_POSITION, p2);
}

// The exception is thrown again only to sort it by type, so the pointer must not be null.
std::string DrawingErrorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return "OpenGL ドライバー ... メモリーエラー";
    } catch (const std::ios_base::failure&) {
        return "OpenGL ドライバー ... ファイルエラー";
    } catch (const std::filesystem::filesystem_error&) {
        return "OpenGL ドライバー ... ファイルエラー";
    } catch (...) {
        return "OpenGL ドライバー ... その他のエラー";
    }
}

namespace {

// The projection and model-view matrices as the frame found them, also when drawing fails.
class MatrixScope {
public:
    MatrixScope() {
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
    }
    // During unwinding this runs before the handler in DisplayCallback, so the report is made with
    // the matrices restored. The matrix mode ends as model-view and the depth test is off, whether
    // drawing failed or not.
    ~MatrixScope() {
        glDisable(GL_DEPTH_TEST);
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
    }
    MatrixScope(const MatrixScope&) = delete;
    MatrixScope& operator=(const MatrixScope&) = delete;
};

}  // namespace

void VarnquilScene::DisplayCallback() {
    try {
        MatrixScope scope;
        DrawFrame();
    } catch (...) {
        const std::string text = DrawingErrorText(std::current_exception());
        if (report_) report_(text);
    }
}

void VarnquilScene::DrawFrame() {
    const auto bg = ColorOf(settings_.bgColor);
    glClearColor(bg[0], bg[1], bg[2], 0.0f);
    GLbitfield clear = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
    if (settings_.openglCol != 0) clear |= GL_STENCIL_BUFFER_BIT;
    glClear(clear);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    glEnable(GL_LIGHT2);
    // Back faces are lit with their normals reversed, so the inside of an open shape is not dark.
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    glShadeModel(GL_FLAT);

    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(&view_.SetProjection().m[0][0]);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(&view_.SetModelView().m[0][0]);

    const int flags = state_.flags;
    // Drawn before the polygon offset is switched on, so the preview's faces are not pushed back
    // by it.
    if ((flags & KvDisplayState::kToolPreview) && toolPreview_) toolPreview_();
    // The faces lie a little behind their own edges and the paths on them, so that the lines are
    // not lost in the faces' depth.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 1.0f);
    if (flags & KvDisplayState::kWork) project_.WorkDisplay().Draw();
    if (flags & KvDisplayState::kProduct) project_.ProductDisplay().Draw();
    glDisable(GL_POLYGON_OFFSET_FILL);
    glFlush();
    // From here on lines take the colour set by glColor instead of the lights' shading.
    glDisable(GL_LIGHTING);

    // 0 means that the list was not created, and the axes are left out.
    if (axisList_ != 0) glCallList(axisList_);
    select_.Draw();
    measure_.Draw();
    if (flags & KvDisplayState::kWork) project_.WorkDisplay().DrawSubList();

    if (flags & KvDisplayState::kNcPaths) {
        const int programs = state_.Programs();
        const int filter = state_.MoveFilter();
        if (programs != 0 && state_.errors) {
            for (int i = 0; i < KvProject::kMaxProcesses; ++i) project_.Process(i).DrawErrorList();
        }
        for (int i = 0; i < KvProject::kMaxProcesses; ++i) {
            // The value is a bit set: 1 draws the originals, 2 the optimised programs and 3 both;
            // an optimised program also has to be valid.
            if (programs & 1) project_.Process(i).DrawPath(filter);
            if ((programs & 2) && project_.Optimized(i).IsValid()) {
                project_.Optimized(i).DrawPath(filter);
            }
            if (state_.errors) project_.Process(i).DrawErrorList();
        }
    }
}
