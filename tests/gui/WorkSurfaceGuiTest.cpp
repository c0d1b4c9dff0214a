// The work's surface as the 3-D view draws it: its level ground drawn as larger faces gives the
// picture its quads give, from above, from below and from the sides.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "geometry/KvZmap2.h"
#include "project/KvProject.h"
#include "project/KvWorkData.h"
#include "shell/view/KvView.h"
#include "shell/window/VarnquilGuiView.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/MainProgramParts.h"

namespace {

class WorkSurfaceGui : public testing::Test, protected vqtest::MainProgramParts {
protected:
    WorkSurfaceGui() : MainProgramParts("surface", 1000, 700) {}

    // 60 x 40 mm of stock 20 high in half-millimetre cells: a pocket floor, a ramp, a bowl, a
    // clamp's cells on the top, marked cells and a corner without material.
    std::string WriteWork() {
        KvZmap2 map;
        EXPECT_EQ(map.CreateBox(ZmapCode::kStock, 60, 40, 20, 0.5f, 0, 0, 0, 0), 1);
        const KvZmapHeader& h = map.Header();
        for (int iy = 0; iy < h.ny; ++iy) {
            for (int ix = 0; ix < h.nx; ++ix) {
                const auto i = static_cast<std::size_t>(map.Index(ix, iy));
                const double x = ix * 0.5, y = iy * 0.5;
                float& z = map.Heights()[i];
                std::uint16_t& code = map.Codes()[i];
                if (x > 5 && x < 25 && y > 8 && y < 30) z = 9;
                if (x >= 30 && x < 40) z = static_cast<float>(20 - (x - 30) * 0.6);
                const double r = std::hypot(x - 50, y - 25);
                if (r < 8) z = static_cast<float>(20 - std::sqrt(64 - r * r));
                if (x < 10 && y > 33) code = ZmapCode::kJig;
                if (std::fabs(x - 15) < 1 && std::fabs(y - 20) < 1) code |= ZmapCode::kHolderMark;
                if (x > 54 && y < 5) code = ZmapCode::kEmpty;
            }
        }
        map.UpdateMinMax();
        const std::string path = folder.File("work.zmp");
        EXPECT_EQ(map.Save(path), 1);
        return path;
    }
    // The picture of the window with the surface built joined or not.
    std::string Picture(const std::string& work, bool join, int view) {
        main.Project().WorkDisplay().joinFlatQuads = join;
        EXPECT_EQ(main.Project().LoadWorkShape(work), 1);
        window.View()->Redraw();
        const std::string png =
            folder.File("view-" + std::to_string(view) + (join ? "-j" : "") + ".png");
        EXPECT_TRUE(host.SnapshotNow(png));
        return png;
    }
};

TEST_F(WorkSurfaceGui, JoinedLevelGroundDrawsTheQuadsOwnPicture) {
    const std::string work = WriteWork();
    main.Project().workPath = work;
    ASSERT_EQ(main.OpenFile(work, false, VarnquilGL::kReportCheck, false), VarnquilGL::kOpenDone);
    main.FitView();
    KvView& view = window.View()->View();
    const std::array<std::array<int, 2>, 5> angles{
        {{0, 0}, {300, 315}, {180, 180}, {250, 40}, {290, 150}}};
    for (std::size_t v = 0; v < angles.size(); ++v) {
        SCOPED_TRACE("angles " + std::to_string(angles[v][0]) + " " + std::to_string(angles[v][1]));
        view.angleX = angles[v][0];
        view.angleZ = angles[v][1];
        const vqtest::Picture quads(Picture(work, false, static_cast<int>(v)));
        const vqtest::Picture joined(Picture(work, true, static_cast<int>(v)));
        ASSERT_TRUE(quads.Loaded() && joined.Loaded());
        const vq::Rect area = host.ViewArea();
        int differ = 0, work = 0;
        const vqtest::Rgb background = quads.At(area.x + 2, area.y + 2);
        for (int y = area.y; y < area.Bottom(); ++y) {
            for (int x = area.x; x < area.Right(); ++x) {
                const vqtest::Rgb a = quads.At(x, y);
                differ += !(a == joined.At(x, y));
                work += !(a == background);
            }
        }
        // The work fills a good part of the view, and the pictures are the same but where two
        // faces meet edge to edge at one depth: there a rounding of the depth may give a pixel
        // to the other face (one in 500,000 was seen).
        EXPECT_GT(work, area.width * area.height / 10);
        EXPECT_LE(differ, work / 10000) << differ << " of " << work;
    }
}

}  // namespace
