/*
 * Checks how a RUZ grid is turned into a ZMAP file beside it, and which path the caller is then
 * given to load. The fixture writes a readable grid to a temporary folder, and each test adds the
 * files that steer the outcome. Where a message is due, its text and answer are queued before the
 * call that raises it.
 */
#include <gtest/gtest.h>

#include <string>

#include "geometry/KvZmap2.h"
#include "platform/FileIo.h"
#include "project/KvRuzConversion.h"
#include "tests/support/RuzGrid.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"

namespace {

using vqtest::RuzGrid;

class KvRuzConversionTest : public ::testing::Test {
protected:
    KvRuzConversionTest() {
        EXPECT_TRUE(vq::WriteFileAtomically(folder.File("shape.RUZ"), RuzGrid()));
    }
    // The question must match to the character, path included, so it is built from this test's own
    // folder.
    std::string Overwrite() const {
        return "[ " + folder.File("shape.zmp") +
               " ] 同じ名称のファイルが存在します。上書きしますか";
    }
    vqtest::TempFolder folder;
    vqtest::TestContext ctx;
};

TEST_F(KvRuzConversionTest, AGridBecomesTheZmapBesideIt) {
    EXPECT_EQ(PrepareProductShape(folder.File("shape.RUZ")), folder.File("shape.zmp"));
    KvZmap2 map;
    ASSERT_EQ(map.Load(folder.File("shape.zmp")), 1);
    EXPECT_EQ(map.Header().nx, 4);
    EXPECT_EQ(PrepareProductShape(folder.File("other.zmp")), folder.File("other.zmp"));
    // The mixed-case ending comes back as given, although shape.zmp exists by now.
    EXPECT_EQ(PrepareProductShape(folder.File("shape.Ruz")), folder.File("shape.Ruz"));
}

TEST_F(KvRuzConversionTest, AnExistingZmapIsReplacedOnlyWhenTheUserSaysSo) {
    ASSERT_TRUE(vq::WriteFileAtomically(folder.File("shape.zmp"), "old"));
    ctx.Messages().Expect(Overwrite(), vq::IdNo);
    EXPECT_EQ(ConvertRuzToZmp(folder.File("shape.RUZ"), folder.File("shape.zmp")),
              KvRuzConversion::kKeptExisting);
    // After No the old bytes must survive, so the target may not be opened for writing before the
    // answer.
    EXPECT_EQ(vq::ReadWholeFile(folder.File("shape.zmp")), "old");

    ctx.Messages().Expect(Overwrite(), vq::IdYes);
    EXPECT_EQ(ConvertRuzToZmp(folder.File("shape.RUZ"), folder.File("shape.zmp")),
              KvRuzConversion::kConverted);
    EXPECT_NE(vq::ReadWholeFile(folder.File("shape.zmp")), "old");
}

TEST_F(KvRuzConversionTest, BatchModeKeepsTheExistingZmapAndSaysSo) {
    ASSERT_TRUE(vq::WriteFileAtomically(folder.File("shape.zmp"), "old"));
    ctx.Context().batchMode = true;
    // Batch mode gives a notice with OK alone instead of the Yes/No question.
    ctx.Messages().Expect(
        "[ " + folder.File("shape.zmp") + " ] が存在するため、変換せずにそのファイルを使います。",
        vq::IdOk);
    // The ZMAP's path is returned although nothing was converted, so the caller goes on with the
    // existing file.
    EXPECT_EQ(PrepareProductShape(folder.File("shape.RUZ")), folder.File("shape.zmp"));
    EXPECT_EQ(vq::ReadWholeFile(folder.File("shape.zmp")), "old");
}

TEST_F(KvRuzConversionTest, AnUnreadableGridMakesNoFile) {
    ASSERT_TRUE(vq::WriteFileAtomically(folder.File("bad.ruz"), "short"));
    // A failed conversion hands back the grid's own path, not that of a ZMAP that was never made.
    EXPECT_EQ(PrepareProductShape(folder.File("bad.ruz")), folder.File("bad.ruz"));
    EXPECT_FALSE(vq::FileExists(folder.File("bad.zmp")));
}

}  // namespace
