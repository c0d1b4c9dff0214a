#pragma once

// The base of everything the 3-D view draws from a display list (NC programs, work and product
// shapes, the pick indicator, the measurement line; the tool and holder previews use it as it
// stands): a bounding box, the name of the file the object came from, one display list, the
// visible and valid flags, and thin wrappers around immediate-mode primitives that remember
// enough to change colour in the middle of a line strip.
//
// OpenGL is reached through the handle the object was last compiled with; without a context
// no display list is made and no primitive is issued, and the rest works the same.
//
// A fresh object is neither visible nor valid. A derived class builds its data, extends the box,
// compiles into NewDisplayList(gl) and then sets valid and visible; Clear() returns the object to
// "no data" (visible, invalid, no list, empty box, no name).

#include <array>
#include <string>
#include <string_view>

#include "foundation/KvGLHandle.h"

class KvBase {
public:
    // The corners of an empty box: the first point moves both.
    static constexpr double kEmptyMin = 1e10;
    static constexpr double kEmptyMax = -1e10;
    // OpenGL's line strip mode, the one primitive SetColor restarts.
    static constexpr int kLineStrip = 3;

    KvBase();
    // Runs the base Clear (not an override), so the display list goes with the object.
    virtual ~KvBase();
    // The object owns its display list: copies would delete it twice.
    KvBase(const KvBase&) = delete;
    KvBase& operator=(const KvBase&) = delete;

    virtual void SetVisible(int visible);
    virtual void SetValid(int valid);
    // Flips the visible flag; returns the new value.
    virtual int ToggleVisible();
    // A display-list id ready to be compiled into (KvGLLists::NewList): the current id again
    // when it is not (or no longer) a list, else a new one after deleting the old list; 0 when
    // there is no GL context. The object keeps the handle to call, draw and delete the list,
    // and for its primitives.
    unsigned NewDisplayList(const KvGLHandle& gl);
    // Deletes the display list (an id that is not a list stays), for an object drawn otherwise
    // from now on.
    void DeleteDisplayList();
    // Calls the display list when valid and visible.
    virtual void Draw();
    // Empties the name, makes the object visible and invalid, deletes its display list (an id
    // that is not a list stays) and empties the box.
    virtual void Clear();

    void ResetBox();
    // Widens the box to the point; both tests are made on every axis.
    void ExtendBox(double x, double y, double z);
    // Only when valid: widens the caller's box {min x, min y, min z, max x, max y, max z} by
    // this object's box.
    void MergeBoxInto(std::array<double, 6>& box) const;

    void SetFileName(std::string_view name) { fileName_ = name; }
    // The stored path as it is.
    const std::string& FilePath() const { return fileName_; }
    // The stored name without its folder when valid, else empty.
    std::string GetFileName() const;
    // MakeNumberedPath of the stored name when valid, else empty.
    std::string GetNumberedPath(int number) const;
    // True when the stored name equals the text exactly (case-sensitive).
    bool IsFileName(std::string_view name) const { return fileName_ == name; }

    // The GL calls of the last compile; null when there is no context.
    KvGLCalls* GL() const { return gl_.Get(); }
    int IsVisible() const { return visible_; }
    int IsValid() const { return valid_; }
    unsigned DisplayList() const { return displayList_; }
    const std::array<double, 3>& BoxMin() const { return boxMin_; }
    const std::array<double, 3>& BoxMax() const { return boxMax_; }

    // Primitives. Begin does nothing while a primitive is open (whatever the mode); End only
    // closes an open one. Every drawing sequence starts with ResetPrimitive, which forgets the
    // open primitive and the last vertex without calling OpenGL.
    void Begin(int mode);
    void End();
    void ResetPrimitive();
    // Remembers the point before sending it.
    void Vertex(double x, double y, double z);
    // Not remembered.
    void VertexF(const float* xyz);
    void Normal(const float* xyz);
    void Material(int face, int pname, const float* params);
    void Enable(int cap);
    void Disable(int cap);
    // The pattern is taken as 16 bits.
    void LineStipple(int factor, int pattern);
    // Inside a line strip the strip is ended, the colour set and a new strip begun from the last
    // vertex, so the path goes on unbroken in the new colour; otherwise only the colour is set.
    void SetColor(const float* rgb);

protected:
    std::array<double, 3> boxMin_;
    std::array<double, 3> boxMax_;
    std::string fileName_;
    unsigned displayList_ = 0;
    int visible_ = 0;
    int valid_ = 0;

private:
    KvGLHandle gl_;
    int primitiveOpen_ = 0;
    int primitiveMode_ = 0;
    int hasLastVertex_ = 0;
    std::array<double, 3> lastVertex_{0, 0, 0};
};

// The 2-D box of a set of points, with the count of points added.
struct KvBox2D {
    KvBox2D() { Reset(); }
    void Reset();
    void Add(double x, double y);
    // max - min; 0 when no point was added.
    double GetWidth() const;
    double GetHeight() const;

    int count;
    double minX, minY, maxX, maxY;
};

// The file name of a path without its folder: name and extension.
std::string GetFileNameExt(std::string_view path);
// The path of a numbered output file: "-NN" (at least two digits) right before the extension;
// number -1 gives the path rebuilt from its parts unchanged.
std::string MakeNumberedPath(std::string_view path, int number);
