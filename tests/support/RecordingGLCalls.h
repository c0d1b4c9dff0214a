#pragma once

// A stand-in for the GL context of drawable objects: records every call as a short text line
// and keeps display lists as a set of compiled ids. A draw from arrays is recorded as the
// primitive it draws: "DrawArrays <mode> <count>", each vertex as "VertexF", a vertex whose
// colour differs from the one before as the "Material" it sets first, and "ArraysDone".

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "foundation/KvGLHandle.h"

namespace vqtest {

class RecordingGLCalls : public KvGLCalls {
public:
    std::vector<std::string> calls;
    std::set<unsigned> lists;  // ids that are display lists
    // Each vertex drawn from arrays, in the order drawn, with the primitive mode of its draw:
    // what the faces of the draws are, beside the log of the calls.
    struct ArrayVertex {
        int mode = 0;
        std::array<float, 3> xyz{};
        std::array<float, 3> normal{};
        std::array<float, 4> rgba{};  // zero: the material in force
    };
    std::vector<ArrayVertex> arrayVertices;
    unsigned nextId = 1;

    bool IsList(unsigned id) override { return lists.count(id) > 0; }
    unsigned GenList() override {
        Log("GenList " + std::to_string(nextId));
        return nextId++;
    }
    void DeleteList(unsigned id) override {
        lists.erase(id);
        Log("DeleteList " + std::to_string(id));
    }
    void NewList(unsigned id) override {
        lists.insert(id);
        Log("NewList " + std::to_string(id));
    }
    void EndList() override { Log("EndList"); }
    void CallList(unsigned id) override { Log("CallList " + std::to_string(id)); }
    void Begin(int mode) override { Log("Begin " + std::to_string(mode)); }
    void End() override { Log("End"); }
    void Vertex3d(double x, double y, double z) override { Log("Vertex " + Xyz(x, y, z)); }
    void Vertex3fv(const float* v) override { Log("VertexF " + Xyz(v[0], v[1], v[2])); }
    void Normal3fv(const float* v) override { Log("Normal " + Xyz(v[0], v[1], v[2])); }
    void Color3fv(const float* c) override { Log("Color " + Xyz(c[0], c[1], c[2])); }
    void Materialfv(int face, int pname, const float* p) override {
        Log("Material " + std::to_string(face) + " " + std::to_string(pname) + " " +
            Xyz(p[0], p[1], p[2]));
    }
    void Enable(int cap) override { Log("Enable " + std::to_string(cap)); }
    void Disable(int cap) override { Log("Disable " + std::to_string(cap)); }
    void LineStipple(int factor, unsigned short pattern) override {
        Log("LineStipple " + std::to_string(factor) + " " + std::to_string(pattern));
    }
    void DrawArrays(const KvGLArrays& a) override {
        Log("DrawArrays " + std::to_string(a.mode) + " " + std::to_string(a.count));
        const float* colour = nullptr;
        for (int i = a.first; i < a.first + a.count; ++i) {
            const auto at = static_cast<std::size_t>(a.indices ? a.indices[i] : i);
            if (a.rgba && (!colour || !std::equal(colour, colour + 4, a.rgba + 4 * at))) {
                colour = a.rgba + 4 * at;
                Materialfv(kFrontAndBack, kAmbientAndDiffuse, colour);
            }
            const float* p = a.xyz + 3 * at;
            Log("VertexF " + Xyz(p[0], p[1], p[2]));
            ArrayVertex& v = arrayVertices.emplace_back();
            v.mode = a.mode;
            std::copy_n(p, 3, v.xyz.begin());
            if (a.normals) std::copy_n(a.normals + 3 * at, 3, v.normal.begin());
            if (a.rgba) std::copy_n(a.rgba + 4 * at, 4, v.rgba.begin());
        }
        Log("ArraysDone");
    }
    void LineWidth(float width) override {
        char text[32];
        std::snprintf(text, sizeof text, "LineWidth %g", width);
        Log(text);
    }

    // The calls that begin with the prefix.
    int Count(const std::string& prefix) const {
        int count = 0;
        for (const std::string& call : calls) count += call.rfind(prefix, 0) == 0;
        return count;
    }
    // The vertices (either kind) sent inside the primitives of the mode, one by one or from
    // arrays.
    int VerticesIn(int mode) const {
        int count = 0;
        bool inside = false;
        const std::string drawn = "DrawArrays " + std::to_string(mode) + " ";
        for (const std::string& call : calls) {
            if (call.rfind("Begin ", 0) == 0) inside = call == "Begin " + std::to_string(mode);
            if (call.rfind("DrawArrays ", 0) == 0) inside = call.rfind(drawn, 0) == 0;
            if (call == "End" || call == "ArraysDone") inside = false;
            count += inside && call.rfind("Vertex", 0) == 0;
        }
        return count;
    }

private:
    static constexpr int kFrontAndBack = 0x0408;
    static constexpr int kAmbientAndDiffuse = 0x1602;

    void Log(std::string line) { calls.push_back(std::move(line)); }
    static std::string Xyz(double x, double y, double z) {
        char text[96];
        std::snprintf(text, sizeof text, "%g %g %g", x, y, z);
        return text;
    }
};

}  // namespace vqtest
