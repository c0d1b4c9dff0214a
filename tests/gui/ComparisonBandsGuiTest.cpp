// The comparison of work and product as the user sees it in the main window: the work-edit
// panel's "比較" makes the comparison map the work shown, and the 3-D view draws its cells in
// the colours of their bands.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/KvParam.h"
#include "geometry/KvZmap2.h"
#include "platform/DialogDriver.h"
#include "project/KvProject.h"
#include "shell/menu/KvGLMenu.h"
#include "shell/menu/KvMenuCommands.h"
#include "shell/panels/KvZMapEdit.h"
#include "shell/view/KvView.h"
#include "shell/window/VarnquilGuiView.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/MainProgramParts.h"

namespace {

using E = KvZMapEdit;

class ComparisonBandsGui : public testing::Test, protected vqtest::MainProgramParts {
protected:
    ComparisonBandsGui() : MainProgramParts("bands", 1000, 700) {}

    // 60 x 30 mm of stock 10 high from the origin, one-millimetre cells; rise is how much the
    // product's thirds along X lie above the work.
    std::string WriteMap(const std::string& name, std::array<float, 3> rise) {
        KvZmap2 map;
        EXPECT_EQ(map.CreateBox(1, 60, 30, 10, 1, 0, 0, 0, 0), 1);
        for (int iy = 0; iy < map.Header().ny; ++iy) {
            for (int ix = 0; ix < map.Header().nx; ++ix) {
                map.Heights()[map.Index(ix, iy)] += rise[static_cast<std::size_t>(ix / 20)];
            }
        }
        map.Header().maxZ = 11;
        const std::string path = folder.File(name);
        EXPECT_EQ(map.Save(path), 1);
        return path;
    }
    vqtest::Rgb At(const vqtest::Picture& picture, const Vec3d& model) {
        const auto at = window.View()->View().ToWindow(model);
        const vq::Rect area = host.ViewArea();
        return picture.At(area.x + static_cast<int>(std::floor(at[0])),
                          area.y + static_cast<int>(std::floor(at[1])));
    }
};

// The product lies 0.2 below the work's left third (too much left: the band of code 2, the
// light blue of WORK-CK-C1), level with the middle (code 3, green) and 1 above the right third
// (cut too deep: code 5, red).
TEST_F(ComparisonBandsGui, TheComparisonMapShowsEachBandInItsColour) {
    const std::string work = WriteMap("work.zmp", {0, 0, 0});
    const std::string product = WriteMap("part.zmp", {-0.2f, 0, 1});
    main.Project().workPath = work;
    ASSERT_EQ(main.OpenFile(work, false, VarnquilGL::kReportCheck, false), VarnquilGL::kOpenDone);

    menu->OnMenuCommand(KvCmd::kWorkEdit);
    ASSERT_EQ(menu->Active(), menu->WorkEditPanel());
    vq::DialogDriver(*menu->WorkEditPanel())
        .SetText(E::kProductPath, product)
        .Click(E::kCompare)
        .Click(E::kClose);
    ASSERT_EQ(main.Project().WorkDisplay().FilePath(), folder.File("part-01.zmp"));
    EXPECT_EQ(menu->Active(), nullptr);

    main.FitView();
    window.View()->View().ViewTop();
    const std::string png = folder.File("bands.png");
    host.RequestSnapshot(4, png);
    ASSERT_EQ(host.Run(), 0);
    if (const char* keep = std::getenv("VARNQUIL_KEEP_PICTURE")) {
        std::filesystem::copy_file(png, keep, std::filesystem::copy_options::overwrite_existing);
    }
    const vqtest::Picture picture(png);
    ASSERT_TRUE(picture.Loaded());

    for (double y : {8.0, 15.0, 22.0}) {
        SCOPED_TRACE(y);
        const vqtest::Rgb left = At(picture, {10, y, 10});
        EXPECT_GT(left.b, left.r + 60) << left;
        EXPECT_GT(left.g, left.r + 30) << left;
        const vqtest::Rgb middle = At(picture, {30, y, 10});
        EXPECT_GT(middle.g, middle.r + 60) << middle;
        EXPECT_GT(middle.g, middle.b + 60) << middle;
        const vqtest::Rgb right = At(picture, {50, y, 10});
        EXPECT_GT(right.r, right.g + 60) << right;
        EXPECT_GT(right.r, right.b + 60) << right;
    }
}

}  // namespace
