// Meshrelay with the suite's converter named in its settings: a STEP model in the shared folder
// comes back as the STL of the model.

#include <gtest/gtest.h>
#include <unistd.h>

#include <BRepPrimAPI_MakeBox.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <STEPControl_Writer.hxx>
#include <string>

#include "geometry/KvStlMesh.h"
#include "meshrelay/MeshrelayServer.h"
#include "tests/meshrelay/MeshrelayTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"

namespace {

TEST(MeshrelayWithMeshconv, StepModelOfARequestBecomesItsStl) {
    Message::DefaultMessenger()->ChangePrinters().Clear();
    vqtest::TestContext ctx;
    vqtest::TempFolder program;
    vqtest::TempFolder share;
    ASSERT_EQ(::symlink(VARNQUIL_MESHCONV_PROGRAM, program.File("Meshconv").c_str()), 0);
    vqtest::WriteClientFile(
        program.File("Meshrelay.ini"),
        "CHECK-FOLDER = " + share.Path() + "\nTRANS-APPR = " + program.File("Meshconv") + "\n");

    STEPControl_Writer step;
    ASSERT_EQ(
        step.Transfer(BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), 30, 20, 10).Shape(), STEPControl_AsIs),
        IFSelect_RetDone);
    ASSERT_EQ(step.Write(share.File("block.stp").c_str()), IFSelect_RetDone);
    vqtest::WriteClientFile(share.File("job1.req"),
                            "FILE = " + share.File("block.stp") + "\nCPU = PC01\n");

    MeshrelayServer server(program.File("Meshrelay"));
    server.SetConverterLimits({60'000, 10});
    server.Queue().SetClock(vqtest::SettlingClock());
    ASSERT_TRUE(server.Start());
    server.Check();
    ASSERT_EQ(server.History().Count(), 1u);
    EXPECT_EQ(server.History().At(0).status, KvConvRequest::kConverted)
        << server.History().At(0).reason;

    KvStlMesh mesh;
    ASSERT_EQ(mesh.ReadFile(share.File("block.stl")), KvStlMesh::kRead);
    const KvStlBox bounds = mesh.GetBounds();
    const KvStlBox expected{0, 0, 0, 30, 20, 10};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(bounds[i], expected[i], 1e-4) << i;
}

}  // namespace
