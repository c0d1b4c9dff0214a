/*
 * Holds the state shared by drawable objects and guards each OpenGL call with a check for a
 * context. NewDisplayList stores the handle that drawing, deleting and the primitive wrappers then
 * use, so it has to come before them. Draw and the box and name queries depend on the valid flag,
 * which a derived class sets once its data is ready. The primitive wrappers track the open
 * primitive and last vertex even without a context, and SetColor relies on that record. A small
 * 2-D box and two path helpers complete the file.
 */
#include "foundation/KvBase.h"

#include <cstdio>

#include "platform/Path.h"

// The box corners have no initializers of their own, so they must be filled here before ExtendBox
// compares against them.
KvBase::KvBase() {
    ResetBox();
}

KvBase::~KvBase() {
    KvBase::Clear();
}

void KvBase::SetVisible(int visible) {
    visible_ = visible;
}

void KvBase::SetValid(int valid) {
    valid_ = valid;
}

// Expects the flag to be 0 or 1; SetVisible stores its argument unchecked.
int KvBase::ToggleVisible() {
    visible_ = 1 - visible_;
    return visible_;
}

unsigned KvBase::NewDisplayList(const KvGLHandle& handle) {
    gl_ = handle;
    KvGLCalls* gl = GL();
    if (!gl) return 0;
    if (displayList_ != 0) {
        // An id that was never compiled (or was deleted behind our back) is used again.
        if (!gl->IsList(displayList_)) return displayList_;
        // GenList follows the deletion, so the object never holds more than one list.
        gl->DeleteList(displayList_);
    }
    displayList_ = gl->GenList();
    return displayList_;
}

void KvBase::Draw() {
    if (!valid_ || !visible_) return;
    if (KvGLCalls* gl = GL()) gl->CallList(displayList_);
}

void KvBase::DeleteDisplayList() {
    if (displayList_ == 0) return;
    KvGLCalls* gl = GL();
    if (gl && gl->IsList(displayList_)) {
        gl->DeleteList(displayList_);
        displayList_ = 0;
    }
}

void KvBase::Clear() {
    fileName_.clear();
    visible_ = 1;
    valid_ = 0;
    // Works through the stored handle, which Clear leaves in place.
    DeleteDisplayList();
    ResetBox();
}

void KvBase::ResetBox() {
    boxMin_.fill(kEmptyMin);
    boxMax_.fill(kEmptyMax);
}

void KvBase::ExtendBox(double x, double y, double z) {
    const double v[3] = {x, y, z};
    for (int axis = 0; axis < 3; ++axis) {
        // Two separate tests, because a first point at 5 must bring the minimum down from 1e10 and
        // the maximum up from -1e10. An else would leave the maximum unset. A NaN fails both and
        // changes nothing.
        if (boxMin_[axis] > v[axis]) boxMin_[axis] = v[axis];
        if (v[axis] > boxMax_[axis]) boxMax_[axis] = v[axis];
    }
}

void KvBase::MergeBoxInto(std::array<double, 6>& box) const {
    if (!valid_) return;
    for (int axis = 0; axis < 3; ++axis) {
        if (box[axis] > boxMin_[axis]) box[axis] = boxMin_[axis];
        if (box[axis + 3] < boxMax_[axis]) box[axis + 3] = boxMax_[axis];
    }
}

std::string KvBase::GetFileName() const {
    return valid_ ? GetFileNameExt(fileName_) : std::string();
}

std::string KvBase::GetNumberedPath(int number) const {
    return valid_ ? MakeNumberedPath(fileName_, number) : std::string();
}

void KvBase::Begin(int mode) {
    if (primitiveOpen_) return;
    primitiveOpen_ = 1;
    primitiveMode_ = mode;
    if (KvGLCalls* gl = GL()) gl->Begin(mode);
}

void KvBase::End() {
    if (!primitiveOpen_) return;
    primitiveOpen_ = 0;
    if (KvGLCalls* gl = GL()) gl->End();
}

void KvBase::ResetPrimitive() {
    primitiveOpen_ = 0;
    hasLastVertex_ = 0;
    lastVertex_ = {0, 0, 0};
}

// A strip that changes colour midway must be fed through this method, not VertexF, since SetColor
// resumes from the point stored here.
void KvBase::Vertex(double x, double y, double z) {
    lastVertex_ = {x, y, z};
    hasLastVertex_ = 1;
    if (KvGLCalls* gl = GL()) gl->Vertex3d(x, y, z);
}

void KvBase::VertexF(const float* xyz) {
    if (KvGLCalls* gl = GL()) gl->Vertex3fv(xyz);
}

void KvBase::Normal(const float* xyz) {
    if (KvGLCalls* gl = GL()) gl->Normal3fv(xyz);
}

void KvBase::Material(int face, int pname, const float* params) {
    if (KvGLCalls* gl = GL()) gl->Materialfv(face, pname, params);
}

void KvBase::Enable(int cap) {
    if (KvGLCalls* gl = GL()) gl->Enable(cap);
}

void KvBase::Disable(int cap) {
    if (KvGLCalls* gl = GL()) gl->Disable(cap);
}

void KvBase::LineStipple(int factor, int pattern) {
    if (KvGLCalls* gl = GL()) gl->LineStipple(factor, static_cast<unsigned short>(pattern));
}

void KvBase::SetColor(const float* rgb) {
    KvGLCalls* gl = GL();
    if (!primitiveOpen_ || primitiveMode_ != kLineStrip) {
        if (gl) gl->Color3fv(rgb);
        return;
    }
    // A colour change inside a strip takes effect at the next vertex only, and the segment to it
    // would blend the two colours: restart the strip at the last vertex instead.
    if (gl) {
        // OpenGL is called directly rather than through End and Begin, so the open flag and mode
        // stay as they are for the caller's own End.
        gl->End();
        gl->Color3fv(rgb);
        gl->Begin(kLineStrip);
    }
    // Repeats the last point as the first of the new strip; before any vertex there is nothing to
    // repeat.
    if (hasLastVertex_) Vertex(lastVertex_[0], lastVertex_[1], lastVertex_[2]);
}

void KvBox2D::Reset() {
    count = 0;
    minX = minY = KvBase::kEmptyMin;
    maxX = maxY = KvBase::kEmptyMax;
}

void KvBox2D::Add(double x, double y) {
    if (minX > x) minX = x;
    if (x > maxX) maxX = x;
    if (minY > y) minY = y;
    if (y > maxY) maxY = y;
    ++count;
}

double KvBox2D::GetWidth() const {
    // Without the count test an empty box would give -1e10 - 1e10, a width of -2e10.
    return count > 0 ? maxX - minX : 0.0;
}

double KvBox2D::GetHeight() const {
    return count > 0 ? maxY - minY : 0.0;
}

std::string GetFileNameExt(std::string_view path) {
    const vq::PathParts parts = vq::SplitPath(path);
    return parts.name + parts.ext;
}

std::string MakeNumberedPath(std::string_view path, int number) {
    const vq::PathParts parts = vq::SplitPath(path);
    std::string out = parts.drive + parts.folder + parts.name;
    if (number != -1) {
        char suffix[16];
        // Number 7 turns "part.nc" into "part-07.nc", and 123 gives "part-123.nc". The buffer
        // holds the longest int with its dash and terminator.
        std::snprintf(suffix, sizeof suffix, "-%2.2d", number);
        out += suffix;
    }
    return out + parts.ext;
}
