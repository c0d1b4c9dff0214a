#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "foundation/KvBase.h"
#include "tests/support/RecordingGLCalls.h"
#include "tests/support/TestContext.h"

namespace {

using Calls = std::vector<std::string>;

// A drawable that compiles an empty list the way derived classes do.
class Drawable : public KvBase {
public:
    void Build(const KvGLHandle& handle) {
        const unsigned id = NewDisplayList(handle);
        handle.Get()->NewList(id);
        handle.Get()->EndList();
        SetValid(1);
        SetVisible(1);
    }
};

TEST(KvBase, FlagsFromConstructionToClear) {
    vqtest::TestContext ctx;
    KvBase base;
    EXPECT_EQ(base.IsVisible(), 0);
    EXPECT_EQ(base.IsValid(), 0);
    EXPECT_EQ(base.DisplayList(), 0u);
    EXPECT_EQ(base.ToggleVisible(), 1);
    EXPECT_EQ(base.ToggleVisible(), 0);

    base.SetFileName("/work/a.nc");
    base.SetValid(1);
    base.ExtendBox(1, 2, 3);
    base.Clear();
    EXPECT_EQ(base.IsVisible(), 1);
    EXPECT_EQ(base.IsValid(), 0);
    EXPECT_EQ(base.FilePath(), "");
    EXPECT_EQ(base.BoxMin()[0], KvBase::kEmptyMin);
    EXPECT_EQ(base.BoxMax()[2], KvBase::kEmptyMax);
}

TEST(KvBase, BoxGrowsWithEveryPointAndMergesOnlyWhenValid) {
    vqtest::TestContext ctx;
    KvBase base;
    // The first point moves both corners.
    base.ExtendBox(5, -1, 2);
    EXPECT_EQ(base.BoxMin(), (std::array<double, 3>{5, -1, 2}));
    EXPECT_EQ(base.BoxMax(), (std::array<double, 3>{5, -1, 2}));
    base.ExtendBox(-3, 4, 2);
    EXPECT_EQ(base.BoxMin(), (std::array<double, 3>{-3, -1, 2}));
    EXPECT_EQ(base.BoxMax(), (std::array<double, 3>{5, 4, 2}));

    std::array<double, 6> shown{0, 0, 0, 1, 1, 1};
    base.MergeBoxInto(shown);
    EXPECT_EQ(shown, (std::array<double, 6>{0, 0, 0, 1, 1, 1}));  // invalid: untouched

    base.SetValid(1);
    base.MergeBoxInto(shown);
    EXPECT_EQ(shown, (std::array<double, 6>{-3, -1, 0, 5, 4, 2}));

    base.ResetBox();
    EXPECT_EQ(base.BoxMin()[1], KvBase::kEmptyMin);
}

TEST(KvBase, FileNamesAreGivenOnlyWhileValid) {
    vqtest::TestContext ctx;
    KvBase base;
    base.SetFileName("/data/jobs/part.nc");
    EXPECT_EQ(base.GetFileName(), "");
    EXPECT_EQ(base.GetNumberedPath(3), "");
    EXPECT_TRUE(base.IsFileName("/data/jobs/part.nc"));
    EXPECT_FALSE(base.IsFileName("/data/jobs/PART.nc"));

    base.SetValid(1);
    EXPECT_EQ(base.GetFileName(), "part.nc");
    EXPECT_EQ(base.GetNumberedPath(3), "/data/jobs/part-03.nc");
}

TEST(KvBase, PathHelpers) {
    struct Case {
        const char* path;
        int number;
        const char* numbered;
    } cases[] = {
        {"/w/work.zmp", 0, "/w/work-00.zmp"},
        {"/w/work.zmp", 7, "/w/work-07.zmp"},
        {"/w/work.zmp", 123, "/w/work-123.zmp"},
        {"/w/work.zmp", -1, "/w/work.zmp"},
        {"/w/work", 5, "/w/work-05"},
        {"/w.v/a.b.zmp", 1, "/w.v/a.b-01.zmp"},
        {"C:\\jobs\\work.zmp", 2, "C:/jobs/work-02.zmp"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MakeNumberedPath(c.path, c.number), c.numbered) << c.path << " " << c.number;
    }
    EXPECT_EQ(GetFileNameExt("C:\\jobs\\part.nc"), "part.nc");
    EXPECT_EQ(GetFileNameExt("part"), "part");
    EXPECT_EQ(GetFileNameExt("/jobs/"), "");
}

TEST(KvBox2D, WidthAndHeight) {
    KvBox2D box;
    EXPECT_EQ(box.GetWidth(), 0.0);
    EXPECT_EQ(box.GetHeight(), 0.0);
    box.Add(2, 3);
    EXPECT_EQ(box.count, 1);
    EXPECT_EQ(box.GetWidth(), 0.0);
    box.Add(-1, 7);
    EXPECT_EQ(box.GetWidth(), 3.0);
    EXPECT_EQ(box.GetHeight(), 4.0);
    box.Reset();
    EXPECT_EQ(box.count, 0);
    EXPECT_EQ(box.GetHeight(), 0.0);
}

TEST(KvBase, DisplayListsNeedAGLContext) {
    vqtest::TestContext ctx;
    Drawable drawable;
    EXPECT_EQ(drawable.NewDisplayList(KvGLHandle{}), 0u);
    drawable.SetValid(1);
    drawable.SetVisible(1);
    drawable.Draw();  // nothing to call and no crash
    drawable.Begin(KvBase::kLineStrip);
    drawable.Vertex(1, 2, 3);
    drawable.End();
}

TEST(KvBase, DisplayListLifecycle) {
    vqtest::TestContext ctx;
    vqtest::RecordingGLCalls gl;
    const KvGLContext glContext(gl);
    const KvGLHandle handle = glContext.MakeHandle();
    {
        Drawable drawable;
        // An id that was never compiled is handed out again.
        const unsigned first = drawable.NewDisplayList(handle);
        EXPECT_EQ(drawable.NewDisplayList(handle), first);
        EXPECT_EQ(gl.calls, (Calls{"GenList 1"}));

        drawable.Draw();  // not valid yet
        EXPECT_EQ(gl.calls.size(), 1u);

        drawable.Build(handle);
        drawable.Draw();
        EXPECT_EQ(gl.calls.back(), "CallList 1");
        drawable.SetVisible(0);
        gl.calls.clear();
        drawable.Draw();
        EXPECT_TRUE(gl.calls.empty());

        // A compiled list is deleted before a new id is made.
        EXPECT_EQ(drawable.NewDisplayList(handle), 2u);
        EXPECT_EQ(gl.calls, (Calls{"DeleteList 1", "GenList 2"}));

        // Clear keeps an id that is not a list...
        gl.calls.clear();
        drawable.Clear();
        EXPECT_EQ(drawable.DisplayList(), 2u);
        EXPECT_TRUE(gl.calls.empty());
        // ...and deletes one that is.
        drawable.Build(handle);
        drawable.Clear();
        EXPECT_EQ(drawable.DisplayList(), 0u);
        EXPECT_FALSE(gl.IsList(2));

        drawable.Build(handle);
        EXPECT_TRUE(gl.IsList(3));
    }
    // The destructor takes the list with it.
    EXPECT_TRUE(gl.lists.empty());
    EXPECT_EQ(gl.calls.back(), "DeleteList 3");
}

TEST(KvBase, AnObjectThatOutlivesItsContextCallsItNoMore) {
    vqtest::TestContext ctx;
    Drawable drawable;
    {
        auto gl = std::make_unique<vqtest::RecordingGLCalls>();
        const KvGLContext glContext(*gl);
        drawable.Build(glContext.MakeHandle());
        ASSERT_NE(drawable.DisplayList(), 0u);
    }
    // The calls are freed: drawing, primitives and deleting the list must not reach them (the
    // address sanitizer reports it if they do), and the list's id stays.
    drawable.Draw();
    drawable.Begin(KvBase::kLineStrip);
    drawable.Vertex(1, 2, 3);
    drawable.End();
    drawable.Clear();
    EXPECT_NE(drawable.DisplayList(), 0u);
    EXPECT_EQ(drawable.NewDisplayList(KvGLHandle{}), 0u);
}

TEST(KvBase, PrimitivesOpenOnceAndColourRestartsALineStrip) {
    vqtest::TestContext ctx;
    vqtest::RecordingGLCalls gl;
    const KvGLContext glContext(gl);
    KvBase base;
    // The primitives go to the context the object was compiled with.
    base.NewDisplayList(glContext.MakeHandle());
    gl.calls.clear();
    const float red[3] = {1, 0, 0};

    base.ResetPrimitive();
    base.End();  // nothing open: nothing issued
    base.Begin(KvBase::kLineStrip);
    base.Begin(1);  // already open, whatever the mode
    base.Vertex(0, 0, 0);
    base.Vertex(1, 2, 3);
    base.SetColor(red);
    base.Vertex(4, 5, 6);
    base.End();
    base.End();
    EXPECT_EQ(gl.calls, (Calls{"Begin 3", "Vertex 0 0 0", "Vertex 1 2 3", "End", "Color 1 0 0",
                               "Begin 3", "Vertex 1 2 3", "Vertex 4 5 6", "End"}));

    // A line list (mode 1) is not ended by a colour change.
    gl.calls.clear();
    base.ResetPrimitive();
    base.Begin(1);
    base.Vertex(0, 0, 0);
    base.SetColor(red);
    base.Vertex(1, 1, 1);
    base.End();
    EXPECT_EQ(gl.calls, (Calls{"Begin 1", "Vertex 0 0 0", "Color 1 0 0", "Vertex 1 1 1", "End"}));

    // A new strip without a vertex yet restarts without one; ResetPrimitive forgets the last.
    gl.calls.clear();
    base.ResetPrimitive();
    base.Begin(KvBase::kLineStrip);
    base.SetColor(red);
    EXPECT_EQ(gl.calls, (Calls{"Begin 3", "End", "Color 1 0 0", "Begin 3"}));

    // Outside a primitive only the colour is set.
    gl.calls.clear();
    base.ResetPrimitive();
    base.SetColor(red);
    EXPECT_EQ(gl.calls, (Calls{"Color 1 0 0"}));
}

TEST(KvBase, ThinWrappersPassTheirArguments) {
    vqtest::TestContext ctx;
    vqtest::RecordingGLCalls gl;
    const KvGLContext glContext(gl);
    KvBase base;
    // The primitives go to the context the object was compiled with.
    base.NewDisplayList(glContext.MakeHandle());
    gl.calls.clear();
    const float v[3] = {1, 2, 3};
    base.VertexF(v);
    base.Normal(v);
    base.Material(1028, 5634, v);
    base.Enable(2852);
    base.LineStipple(2, 0x1F0F0F);  // only the low 16 bits are a pattern
    EXPECT_EQ(gl.calls, (Calls{"VertexF 1 2 3", "Normal 1 2 3", "Material 1028 5634 1 2 3",
                               "Enable 2852", "LineStipple 2 3855"}));
}

}  // namespace
