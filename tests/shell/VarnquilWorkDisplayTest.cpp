// The work display through the main object with a view that draws: the reverse side compared on
// the work the last process left, and a failure while the surface is built told to the user with
// the display list closed.

#include <gtest/gtest.h>

#include <cstdio>
#include <ios>
#include <new>
#include <string>
#include <vector>

#include "foundation/KvGLHandle.h"
#include "foundation/KvPalette.h"
#include "geometry/KvZmap2.h"
#include "project/KvProject.h"
#include "shell/view/KvZmapMeshBuilder.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/RecordingGLCalls.h"

namespace {

using vqtest::ShellFixture;

// The main object's view as far as the work display reaches it: a GL context that records its
// calls and the program's own Z-map mesh builder.
class DrawingView : public VarnquilView {
public:
    DrawingView(vqtest::RecordingGLCalls& gl, KvWorkMeshBuilder& meshes)
        : context_(gl), meshes_(meshes) {}
    void SetPaneText(int, const std::string&) override {}
    void SetTitle(const std::string&) override {}
    void Redraw() override {}
    void FitView() override {}
    KvGLHandle GL() override { return context_.MakeHandle(); }
    KvWorkMeshBuilder* Meshes() override { return &meshes_; }
    void SetToolMode(int, bool) override {}
    void SetNcMode(int) override {}
    void HidePicks() override {}

private:
    KvGLContext context_;
    KvWorkMeshBuilder& meshes_;
};

// A 4 x 3 box of 10 mm cells at the height given.
void WriteBox(const std::string& path, float height) {
    KvZmap2 map;
    ASSERT_EQ(map.CreateBox(1, 40, 30, height, 10, 0, 0, 0, 0), 1);
    ASSERT_EQ(map.Save(path), 1);
}

// The material calls that send the colour.
int MaterialsOf(const vqtest::RecordingGLCalls& gl, const float* rgba) {
    char colour[96];
    std::snprintf(colour, sizeof colour, " %g %g %g", rgba[0], rgba[1], rgba[2]);
    int count = 0;
    for (const std::string& call : gl.calls) {
        count += call.rfind("Material ", 0) == 0 && call.ends_with(colour);
    }
    return count;
}

// With ALTER-LAST the reverse side is compared only on the numbered work of the last process:
// the comparison mesh takes the alteration colour, any other work the stock's.
TEST(VarnquilWorkDisplay, TheReverseSideIsComparedOnTheWorkTheLastProcessLeft) {
    ShellFixture f;
    VarnquilGL& main = f.Main();
    vqtest::RecordingGLCalls gl;
    KvZmapMeshBuilder meshes;
    DrawingView view(gl, meshes);
    main.SetView(&view);
    KvProject& project = main.Project();
    project.workPath = f.folder.File("work.zmp");
    for (const char* name : {"a.nc", "b.nc"}) {
        const std::string nc = f.Write(name, {"G00X0Y0Z50", "G01Z10F100", "G01X30", "M30"});
        ASSERT_EQ(main.OpenFile(nc, false, VarnquilGL::kReportCheck, false), 1) << name;
    }
    constexpr int kAlterColour = 3;
    project.alter.view = 1;
    project.alter.last = 1;
    project.alter.color = kAlterColour;
    project.alter.zmpFile = f.folder.File("reverse.zmp");
    WriteBox(project.alter.zmpFile, 15);
    const std::string last = f.folder.File("work-02.zmp");
    const std::string earlier = f.folder.File("work-01.zmp");
    WriteBox(last, 20);
    WriteBox(earlier, 20);
    const float* alterColour = GetPaletteMaterial(kAlterColour - 1);

    ASSERT_EQ(main.OpenFile(earlier, false, VarnquilGL::kReportCheck, false), 1);
    project.WorkDisplay().Draw();
    EXPECT_EQ(MaterialsOf(gl, alterColour), 0) << "the work of the first process is not compared";

    gl.calls.clear();
    ASSERT_EQ(main.OpenFile(last, false, VarnquilGL::kReportCheck, false), 1);
    project.WorkDisplay().Draw();
    EXPECT_GT(MaterialsOf(gl, alterColour), 0) << "the last work is compared";
    main.SetView(nullptr);
}

// Hands out no mesh: its memory runs out.
class ExhaustedMeshes : public KvZmapMeshBuilder {
public:
    std::span<const KvWorkItem> BuildMesh(KvZmap2&, const KvMeshWindow&, bool) override {
        throw std::bad_alloc();
    }
};

// Hands out no mesh: its file cannot be read.
class UnreadableMeshes : public KvZmapMeshBuilder {
public:
    std::span<const KvWorkItem> BuildMesh(KvZmap2&, const KvMeshWindow&, bool) override {
        throw std::ios_base::failure("the mesh file cannot be read");
    }
};

TEST(VarnquilWorkDisplay, AFailureWhileTheSurfaceIsBuiltIsToldAndTheListClosed) {
    struct Case {
        const char* what;
        bool outOfMemory;
        const char* message;
    };
    const Case cases[] = {
        {"a file error", false, "OpenGL のファイルエラー"},
        {"memory running out", true, "OpenGL のメモリーエラー：Varnquil を再起動してください。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShellFixture f;
        VarnquilGL& main = f.Main();
        vqtest::RecordingGLCalls gl;
        ExhaustedMeshes exhausted;
        UnreadableMeshes unreadable;
        DrawingView view(gl,
                         c.outOfMemory ? static_cast<KvWorkMeshBuilder&>(exhausted) : unreadable);
        main.SetView(&view);
        const std::string work = f.folder.File("work.zmp");
        WriteBox(work, 20);
        f.ctx.Messages().Expect(c.message, vq::IdOk);
        EXPECT_EQ(main.OpenFile(work, false, VarnquilGL::kReportCheck, false), 1);
        EXPECT_TRUE(f.ctx.Messages().AllAnswered());
        const KvWorkData& display = main.Project().WorkDisplay();
        EXPECT_EQ(display.IsValid(), 1) << "the load finishes";
        EXPECT_EQ(display.FilePath(), work);
        // Every list opened is closed, and no primitive is left open after it.
        EXPECT_EQ(gl.Count("NewList"), gl.Count("EndList"));
        EXPECT_EQ(gl.Count("Begin"), gl.Count("End") - gl.Count("EndList"));
        main.SetView(nullptr);
    }
}

}  // namespace
