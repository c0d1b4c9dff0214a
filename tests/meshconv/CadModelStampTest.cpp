// A user with only an IGES or a STEP file: the main program's model converter runs the real
// Meshconv on it, and the STL it makes stamps the same map as an STL of the same box.

#include <gtest/gtest.h>

#include <BRepPrimAPI_MakeBox.hxx>
#include <IGESControl_Controller.hxx>
#include <IGESControl_Writer.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <STEPControl_Writer.hxx>
#include <memory>
#include <string>

#include "foundation/KvParam.h"
#include "geometry/KvStlMesh.h"
#include "geometry/KvZmap2.h"
#include "platform/MessageService.h"
#include "project/KvModelConverter.h"
#include "project/KvModelStamp.h"
#include "tests/support/StlBoxFiles.h"
#include "tests/support/TempFolder.h"

namespace {

// The surface fineness in micrometres, and so how far the mesh may lie from the box in millimetres.
constexpr double kSurfaceMicrons = 4;

std::unique_ptr<KvZmap2> Stamped(const std::string& stl) {
    KvStlMesh mesh;
    EXPECT_EQ(mesh.ReadFile(stl), KvStlMesh::kRead);
    KvStampFields fields;
    SetSizeFromBounds(mesh.GetBounds(), fields);
    fields.pitch = 1;
    auto map = std::make_unique<KvZmap2>();
    EXPECT_EQ(StampModel(mesh, fields, 0, *map), KvStampResult::kStamped);
    return map;
}

TEST(CadModelStamp, IgesAndStepBoxesStampTheMapOfTheSameStlBox) {
    Message::DefaultMessenger()->ChangePrinters().Clear();
    vqtest::TempFolder folder;
    const vqtest::StlPoint lo{-4, 2, 0}, hi{26, 17, 12};
    ASSERT_TRUE(vqtest::WriteBinaryStlBox(folder.File("reference.stl"), lo, hi));
    const std::unique_ptr<KvZmap2> reference = Stamped(folder.File("reference.stl"));

    const TopoDS_Shape box =
        BRepPrimAPI_MakeBox(gp_Pnt(lo[0], lo[1], lo[2]), gp_Pnt(hi[0], hi[1], hi[2])).Shape();
    STEPControl_Writer step;
    ASSERT_EQ(step.Transfer(box, STEPControl_AsIs), IFSelect_RetDone);
    ASSERT_EQ(step.Write(folder.File("box.step").c_str()), IFSelect_RetDone);
    IGESControl_Controller::Init();
    IGESControl_Writer iges("MM", 0);
    ASSERT_TRUE(iges.AddShape(box));
    ASSERT_TRUE(iges.Write(folder.File("box.igs").c_str()));

    vq::ScriptedMessageService messages([](const std::string& text) { ADD_FAILURE() << text; });
    KvParam settings{KvParam::DefaultsOnly{}};
    settings.transUse = 1;
    settings.transExe = VARNQUIL_MESHCONV_PROGRAM;
    settings.transSrf = kSurfaceMicrons;
    settings.projectFolder = 0;
    for (const char* name : {"box.step", "box.igs"}) {
        SCOPED_TRACE(name);
        KvModelConverter converter(settings, messages, folder.File("Varnquil"));
        std::string stl;
        ASSERT_EQ(converter.RunConverter(folder.File(name), {}, stl), 1);
        const std::unique_ptr<KvZmap2> map = Stamped(stl);
        ASSERT_EQ(map->Header().nx, reference->Header().nx);
        ASSERT_EQ(map->Header().ny, reference->Header().ny);
        EXPECT_FLOAT_EQ(map->Header().originX, reference->Header().originX);
        for (std::size_t i = 0; i < map->Codes().size(); ++i) {
            ASSERT_EQ(map->Codes()[i], reference->Codes()[i]) << i;
            ASSERT_NEAR(map->Heights()[i], reference->Heights()[i], kSurfaceMicrons / 1000) << i;
        }
    }
}

}  // namespace
