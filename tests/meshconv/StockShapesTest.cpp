// An IGES shape set beside an instruction sheet, written by Open CASCADE and converted by the
// real Meshconv through the model panel, united into the project's work maps.

#include <gtest/gtest.h>

#include <BRepPrimAPI_MakeBox.hxx>
#include <IGESControl_Controller.hxx>
#include <IGESControl_Writer.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/KvCalcSetData.h"
#include "foundation/KvMaterialConvTable.h"
#include "foundation/KvMaterialTable.h"
#include "foundation/KvParam.h"
#include "geometry/KvZmap2.h"
#include "nc/program/KvNCData.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "project/KvProject.h"
#include "shell/app/VarnquilGL.h"
#include "shell/menu/KvGLMenu.h"
#include "shell/panels/KvStockShapes.h"
#include "shell/panels/KvZMapSTLDlg.h"
#include "tests/shell/ShellTestSupport.h"

namespace {

bool WriteIgesBox(const std::string& path, const gp_Pnt& lo, const gp_Pnt& hi) {
    IGESControl_Controller::Init();
    IGESControl_Writer iges("MM", 0);
    return iges.AddShape(BRepPrimAPI_MakeBox(lo, hi).Shape()) && iges.Write(path.c_str());
}

struct Extent {
    double minX = 1e9, maxX = -1e9, top = -1e9;
    int jig = 0;
};

Extent MaterialExtent(const std::string& path) {
    KvZmap2 map;
    EXPECT_EQ(map.Load(path), 1) << path;
    Extent e;
    const KvZmapHeader& h = map.Header();
    for (int iy = 0; iy < h.ny; ++iy) {
        for (int ix = 0; ix < h.nx; ++ix) {
            const std::size_t i = static_cast<std::size_t>(iy) * h.nx + ix;
            if (map.Codes()[i] == ZmapCode::kEmpty) continue;
            const double x = h.originX + ix * h.pitchX;
            e.minX = std::min(e.minX, x);
            e.maxX = std::max(e.maxX, x);
            e.top = std::max(e.top, static_cast<double>(map.Heights()[i]));
            e.jig += map.Codes()[i] == ZmapCode::kJig;
        }
    }
    return e;
}

class StockShapes : public testing::Test {
protected:
    StockShapes() {
        Message::DefaultMessenger()->ChangePrinters().Clear();
        KvParam& settings = f.Main().Settings();
        settings.transUse = 1;
        settings.transExe = VARNQUIL_MESHCONV_PROGRAM;
        settings.projectFolder = 0;
        settings.stlExpand = 0;
        f.Main().Materials().ChangeOrAdd({"S50C", {0.8, 1, 1, 1, 1, 1}});
        f.ctx.Messages().Expect("加工機ファイルが見つかりません。\n[ ./default.mcn ]", vq::IdOk);
        menu = std::make_unique<KvGLMenu>(f.Main(), settings, KvGLMenuEnv{});
        std::filesystem::create_directory(f.folder.File("set"));
        EXPECT_TRUE(vq::WriteFileAtomically(f.folder.File("Varnquil.mtb"),
                                            vq::Utf8ToCp932Lenient("鋼材=S50C\r\n")));
    }
    ~StockShapes() override { EXPECT_TRUE(f.ctx.Messages().AllAnswered()); }

    std::string Set(const std::string& name) { return f.folder.File("set/" + name); }

    int Convert(const std::string& material, const std::vector<std::string>& processNames) {
        KvMaterialConvTable conversion(f.folder.File("Varnquil.mtb"));
        KvStockShapesEnv env;
        env.panel = dynamic_cast<KvZMapSTLDlg*>(menu->Panel(KvPanel::kModelConversion));
        env.project = &f.Main().Project();
        env.materials = &f.Main().Materials();
        env.conversion = &conversion;
        env.openFile = [this](const std::string& path) {
            f.Main().OpenFile(path, false, VarnquilGL::kNoCheck, false);
        };
        env.report = [this](const std::string& text) { reports.push_back(text); };
        env.workMap = &f.Main().WorkMap();
        return ConvertStockShapes(env, Set(""), material, processNames);
    }

    vqtest::ShellFixture f;
    std::unique_ptr<KvGLMenu> menu;
    std::vector<std::string> reports;
};

// Two surfaces, one grown by the 2 its name carries, and a stock model no process names: united
// into the four maps at one pitch; the grown surface reaches 2 further and 2 higher.
TEST_F(StockShapes, ThreeIgesFilesAreUnitedIntoTheWorkMaps) {
    ASSERT_TRUE(WriteIgesBox(Set("SURF1.igs"), {0, 0, 0}, {20, 20, 10}));
    ASSERT_TRUE(WriteIgesBox(Set("SURF2_FC_2.igs"), {30, 0, 0}, {40, 20, 5}));
    ASSERT_TRUE(WriteIgesBox(Set("STOCK1.igs"), {-5, -5, 0}, {45, 25, 12}));
    ASSERT_TRUE(vq::WriteFileAtomically(Set("WorkStockR.zmp"), "left from before"));

    ASSERT_EQ(Convert("鋼材", {"PART"}), 1);
    EXPECT_TRUE(reports.empty()) << reports.front();
    const std::string all = Set("WorkAll.zmp");
    EXPECT_EQ(f.Main().Project().workPath, all);
    KvZmap2 united;
    ASSERT_EQ(united.Load(all), 1);
    for (const char* name : {"SURF1.zmp", "SURF2_FC_2.zmp", "STOCK1.zmp", "WorkSurf.zmp",
                             "WorkStock.zmp", "WorkStockR.zmp"}) {
        SCOPED_TRACE(name);
        KvZmap2 map;
        ASSERT_EQ(map.Load(Set(name)), 1);
        EXPECT_FLOAT_EQ(map.Header().pitchX, united.Header().pitchX);
        EXPECT_FLOAT_EQ(map.Header().baseZ, united.Header().baseZ);
    }
    const Extent grown = MaterialExtent(Set("SURF2_FC_2.zmp"));
    EXPECT_NEAR(grown.minX, 28, 1.5);
    EXPECT_NEAR(grown.maxX, 42, 1.5);
    EXPECT_NEAR(grown.top, 7, 0.1);
    const Extent surfaces = MaterialExtent(Set("WorkSurf.zmp"));
    EXPECT_NEAR(surfaces.minX, 0, 1.5);
    EXPECT_NEAR(surfaces.maxX, 42, 1.5);
    const Extent stock = MaterialExtent(Set("WorkStockR.zmp"));
    EXPECT_NEAR(stock.minX, -5, 1.5);
    EXPECT_NEAR(stock.top, 12, 0.1);
}

// A negative offset gives no map: the surface is reported and stays out of the united maps; a
// stock that a process names does not count as remaining, and an old remaining map goes.
TEST_F(StockShapes, ANegativeOffsetIsReportedAndANamedStockIsNotRemaining) {
    ASSERT_TRUE(WriteIgesBox(Set("SURF1.igs"), {0, 0, 0}, {20, 20, 10}));
    ASSERT_TRUE(WriteIgesBox(Set("SURF3_-1.igs"), {30, 0, 0}, {40, 20, 5}));
    ASSERT_TRUE(WriteIgesBox(Set("STOCK1.igs"), {0, 0, 0}, {20, 20, 12}));
    ASSERT_TRUE(vq::WriteFileAtomically(Set("WorkStockR.zmp"), "left from before"));

    ASSERT_EQ(Convert("鋼材", {"stock1"}), 1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("オフセット -1"), std::string::npos) << reports[0];
    EXPECT_NEAR(MaterialExtent(Set("WorkSurf.zmp")).maxX, 20, 1.5);
    EXPECT_FALSE(vq::FileExists(Set("WorkStockR.zmp")));
}

// The switches a process takes after the conversion, with what they were before: air cuts
// deleted by mode 1 (or 2), clearance on, feed optimisation off, feed limits of its own.
struct Switches {
    int aircut, autoClear, optFeed, feedWork, maxPercent, g00ToG01;
    bool operator==(const Switches&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Switches& s) {
    return out << "aircut " << s.aircut << " clear " << s.autoClear << " feed " << s.optFeed
               << " work " << s.feedWork << " max% " << s.maxPercent << " G00 " << s.g00ToG01;
}

void SetSwitches(KvCalcSetData& calc, const Switches& s) {
    calc.aircutMode = s.aircut;
    calc.autoClearMode = s.autoClear;
    calc.optFeedMode = s.optFeed;
    calc.optFeedWork = s.feedWork;
    calc.optFeedMaxp = s.maxPercent;
    calc.g00ToG01 = s.g00ToG01;
}

Switches SwitchesOf(const KvCalcSetData& calc) {
    return {calc.aircutMode,  calc.autoClearMode, calc.optFeedMode,
            calc.optFeedWork, calc.optFeedMaxp,   calc.g00ToG01};
}

// Nothing converted (r = 0), surfaces only (s = 0, r = 1), surfaces and a stock (s > 0, r = 1):
// each sets the processes its own way, and a process deleting air cuts by mode 2 always gets
// everything off. With nothing converted the work is cut as the main material.
TEST_F(StockShapes, TheProcessesAreSetForWhatTheShapeSetGave) {
    for (const char* name : {"a.nc", "b.nc"}) {
        ASSERT_EQ(f.Main().LoadNCFile(f.Write(name, {"G00X0Y0Z10", "G01Z-1F100", "M30"}), false,
                                      true, false, 0),
                  1);
    }
    const Switches modeTwo{2, 1, 0, 0, 150, 1}, modeOne{1, 1, 0, 0, 150, 1};
    const Switches allOff{0, 0, 0, 0, 150, 0};
    struct Case {
        const char* addedFile;  // to the set, before the conversion
        int result;
        Switches modeOneAfter;
    };
    const Case cases[] = {
        {nullptr, 0, {0, 0, 1, 1, 100, 0}},
        {"SURF1.igs", 1, {0, 1, 1, 1, 100, 0}},
        {"STOCK1.igs", 1, {1, 1, 1, 0, 150, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.addedFile ? c.addedFile : "no shapes");
        if (c.addedFile) {
            ASSERT_TRUE(WriteIgesBox(Set(c.addedFile), {0, 0, 0}, {20, 20, 10}));
        }
        SetSwitches(f.Main().Project().Process(0).calc, modeTwo);
        SetSwitches(f.Main().Project().Process(1).calc, modeOne);
        f.Main().WorkMap().SetMaterialCoefs({1, 1, 1, 1, 1, 1});
        EXPECT_EQ(Convert("鋼材", {"PART"}), c.result);
        EXPECT_EQ(SwitchesOf(f.Main().Project().Process(0).calc), allOff);
        EXPECT_EQ(SwitchesOf(f.Main().Project().Process(1).calc), c.modeOneAfter);
        // A converted set brings its material with its maps; without one the work takes it.
        EXPECT_FLOAT_EQ(f.Main().WorkMap().Header().materialCoefs[0], 0.8f);
    }
    EXPECT_TRUE(reports.empty());
}

}  // namespace
