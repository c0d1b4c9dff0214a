// The callers with the suite's converter: Meshrelay with Meshconv named in its settings turns a
// STEP model in the shared folder into the STL of the model; and a conversion Meshconv stops at
// its limit, or a model file cut short that it refuses, reaches Meshrelay and the main program as
// no STL written, with Meshconv's exit code.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <IGESControl_Controller.hxx>
#include <IGESControl_Writer.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <STEPControl_Writer.hxx>
#include <string>

#include "foundation/KvCadConverter.h"
#include "foundation/KvParam.h"
#include "geometry/KvStlMesh.h"
#include "meshconv/MeshconvConverter.h"
#include "meshrelay/MeshrelayServer.h"
#include "platform/FileIo.h"
#include "platform/MessageService.h"
#include "project/KvModelConverter.h"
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

// Meshrelay and the main program run the converter on the model in the shared folder, whose STL
// goes beside it: both tell that no STL was written, with the converter's exit code.
void ExpectNoStlFromTheCallers(const vqtest::TempFolder& program, const vqtest::TempFolder& share,
                               const std::string& converter, const std::string& model,
                               int exitCode) {
    const std::string reason = std::string(kNoStlText) + " (" + ExitCodeText(exitCode) + ")";
    const std::string stlBeside = model.substr(0, model.rfind('.')) + ".stl";

    // Meshrelay: the request ends as an error with the reason in its history.
    vqtest::WriteClientFile(
        program.File("Meshrelay.ini"),
        "CHECK-FOLDER = " + share.Path() + "\nTRANS-APPR = " + converter + "\n");
    vqtest::WriteClientFile(share.File("job1.req"), "FILE = " + model + "\n");
    MeshrelayServer server(program.File("Meshrelay"));
    server.SetConverterLimits({240'000, 10});
    server.Queue().SetClock(vqtest::SettlingClock());
    ASSERT_TRUE(server.Start());
    server.Check();
    ASSERT_EQ(server.History().Count(), 1u);
    EXPECT_EQ(server.History().At(0).status, KvConvRequest::kFailed);
    EXPECT_EQ(server.History().At(0).reason, reason);
    EXPECT_FALSE(vq::FileExists(stlBeside));

    // The main program: the user is told, and there is no STL to stamp.
    vq::ScriptedMessageService messages([](const std::string& text) { ADD_FAILURE() << text; });
    messages.Expect(reason, vq::IdOk);
    KvParam settings{KvParam::DefaultsOnly{}};
    settings.transUse = 1;
    settings.transExe = converter;
    settings.projectFolder = 0;
    KvModelConverter main(settings, messages, program.File("Varnquil"));
    main.SetTimeout(240'000, 10);
    std::string stl;
    EXPECT_EQ(main.RunConverter(model, {}, stl), 0);
    EXPECT_TRUE(stl.empty());
    EXPECT_TRUE(messages.AllAnswered());
    EXPECT_FALSE(vq::FileExists(stlBeside));
}

// The callers write a fixed command line and give no limits; a user who wants other bounds than
// Meshconv's defaults names a script that adds them, as this one adds a one-second time limit.
// The model, a torus's one curved face, takes the mesher most of a minute.
TEST(CallersWithMeshconv, ConversionStoppedAtItsLimitIsNoStlWritten) {
    Message::DefaultMessenger()->ChangePrinters().Clear();
    vqtest::TestContext ctx;
    vqtest::TempFolder program;
    vqtest::TempFolder share;
    const std::string converter = program.File("meshconv-1s");
    ASSERT_TRUE(vq::WriteFileAtomically(
        converter,
        std::string("#!/bin/sh\nexec '") + VARNQUIL_MESHCONV_PROGRAM + "' \"$@\" -time_limit 1\n"));
    ASSERT_EQ(::chmod(converter.c_str(), 0755), 0);
    const std::string model = share.File("torus.igs");
    IGESControl_Controller::Init();
    IGESControl_Writer iges("MM", 0);
    ASSERT_TRUE(iges.AddShape(BRepPrimAPI_MakeTorus(50, 20).Shape()));
    ASSERT_TRUE(iges.Write(model.c_str()));
    ExpectNoStlFromTheCallers(program, share, converter, model, kMeshconvTimeLimit);
}

// An IGES model of solids cut at nine tenths of its bytes, which Open CASCADE's reader faulted
// on: Meshconv refuses it before reading, and the callers tell its exit code, not a crash.
TEST(CallersWithMeshconv, ModelFileCutShortIsNoStlWrittenWithMeshconvsCode) {
    Message::DefaultMessenger()->ChangePrinters().Clear();
    vqtest::TestContext ctx;
    vqtest::TempFolder program;
    vqtest::TempFolder share;
    ASSERT_EQ(::symlink(VARNQUIL_MESHCONV_PROGRAM, program.File("Meshconv").c_str()), 0);
    const std::string model = share.File("block.igs");
    IGESControl_Controller::Init();
    IGESControl_Writer iges("MM", 1);
    ASSERT_TRUE(iges.AddShape(BRepPrimAPI_MakeBox(30, 20, 10).Shape()));
    ASSERT_TRUE(iges.Write(model.c_str()));
    const std::string whole = vq::ReadWholeFile(model).value_or("");
    ASSERT_FALSE(whole.empty());
    ASSERT_TRUE(vq::WriteFileAtomically(model, whole.substr(0, whole.size() * 9 / 10)));
    ExpectNoStlFromTheCallers(program, share, program.File("Meshconv"), model, kMeshconvUnreadable);
}

}  // namespace
