#pragma once

// The OpenGL calls that drawable objects make, declared here so that the foundation links no GL.
// The 3-D view implements them on its context and hands them out as a KvGLHandle
// (foundation/KvGLHandle.h); without one (batch mode, tests without a window) drawable objects
// build no display lists and issue no primitives; everything else about them (boxes, names,
// flags) works the same. Modes, capabilities and parameter names are the OpenGL enumeration
// values. Each part is named by the code that uses only it.

// Display lists.
class KvGLLists {
public:
    virtual ~KvGLLists() = default;
    virtual bool IsList(unsigned id) = 0;
    virtual unsigned GenList() = 0;
    virtual void DeleteList(unsigned id) = 0;
    // Compiles what follows into the list (compile mode, not executed) up to EndList.
    virtual void NewList(unsigned id) = 0;
    virtual void EndList() = 0;
    virtual void CallList(unsigned id) = 0;
};

// Immediate-mode lines and their state.
class KvGLLines {
public:
    virtual ~KvGLLines() = default;
    virtual void Begin(int mode) = 0;
    virtual void End() = 0;
    virtual void Vertex3d(double x, double y, double z) = 0;
    virtual void Color3fv(const float* rgb) = 0;
    virtual void Enable(int cap) = 0;
    virtual void Disable(int cap) = 0;
    virtual void LineStipple(int factor, unsigned short pattern) = 0;
    virtual void LineWidth(float width) = 0;
};

// Lit faces.
class KvGLFaces {
public:
    virtual ~KvGLFaces() = default;
    virtual void Vertex3fv(const float* xyz) = 0;
    virtual void Normal3fv(const float* xyz) = 0;
    virtual void Materialfv(int face, int pname, const float* params) = 0;
};

// Primitives drawn at once from arrays in the caller's memory (not compiled into a list): a
// surface of a million faces is ready as soon as its arrays are filled, where compiling it into
// a list would cost the driver more than the whole drawing.
struct KvGLArrays {
    int mode = 0;
    // Of the indices when there are any, else of the vertices (not of floats).
    int first = 0;
    int count = 0;
    const float* xyz = nullptr;      // three a vertex
    const float* normals = nullptr;  // three a vertex; null: the current normal
    // Four a vertex, each the ambient and diffuse material of its front and back faces, which
    // keep the last of them after the call; null: the material in force.
    const float* rgba = nullptr;
    // The vertices of the primitives in their order; null: the vertices in theirs.
    const unsigned* indices = nullptr;
};
class KvGLArrayDraws {
public:
    virtual ~KvGLArrayDraws() = default;
    virtual void DrawArrays(const KvGLArrays& arrays) = 0;
};

// All of them, as a context implements them.
class KvGLCalls : public KvGLLists, public KvGLLines, public KvGLFaces, public KvGLArrayDraws {};
