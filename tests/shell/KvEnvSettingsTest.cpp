/*
 * Checks how settings are normalised and how the program moves to another data folder. The process
 * limit and the column texts are tested as plain calls with values in and out. The data folder
 * tests use temporary folders and a redirected registry, and KvChangeDataFolder returns 1 when it
 * read a settings file and 0 when the folder had none. In the latter case it first asks whether to
 * save the current settings there.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "foundation/KvParam.h"
#include "foundation/KvRegistry.h"
#include "platform/FileIo.h"
#include "shell/app/KvEnvSettings.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"

namespace {

const char kNoFile[] = "初期設定ファイルがありません。現在の設定を保存しますか？";

TEST(KvEnvSettingsTest, MaxProcIsRoundedAndBoundedAndAChangeIsFlagged) {
    struct Case {
        int stored, entered, kept;
        bool changed;
    } cases[] = {
        {100, 150, 200, true},
        {100, 400, 300, true},
        {200, 120, 200, false},
        {300, 0, 100, true},
    };
    for (const Case& c : cases) {
        KvParam settings{KvParam::DefaultsOnly{}};
        settings.maxProc = c.stored;
        EXPECT_EQ(KvStoreMaxProc(settings, c.entered), c.changed) << c.entered;
        EXPECT_EQ(settings.maxProc, c.kept) << c.entered;
    }
}

TEST(KvEnvSettingsTest, ColumnFieldsRoundTrip) {
    for (const char* text : {"(B3)", "B", "AA12", "ZZ"}) {
        const int code = KvColumnCode(text);
        EXPECT_GE(code, 0) << text;
        // The second argument does not appear in the text of a valid code.
        EXPECT_EQ(KvColumnText(code, "x"), text);
    }
    EXPECT_EQ(KvColumnCode(""), -1);
    EXPECT_EQ(KvColumnCode("1B"), -1);
    // -1, the code for an empty or malformed text, turns into an empty text and not into the "B"
    // passed along.
    EXPECT_EQ(KvColumnText(-1, "B"), "");
}

class KvEnvDataFolderTest : public ::testing::Test {
protected:
    vqtest::TestContext ctx;
    vqtest::TempFolder registry;
    vqtest::ScopedEnv env{"VARNQUIL_REGISTRY_DIR", registry.Path()};
    vqtest::TempFolder folder;
    KvParam settings{KvParam::DefaultsOnly{}};
};

TEST_F(KvEnvDataFolderTest, AFolderWithoutSettingsIsOfferedTheCurrentOnes) {
    settings.divPolygon = 777;
    ctx.Messages().Expect(kNoFile, vq::IdNo);
    EXPECT_EQ(KvChangeDataFolder(settings, folder.Path()), 0);
    // The folder changes even after No; the answer only decides whether a file is written.
    EXPECT_EQ(settings.path, folder.File("Varnquil.ini"));
    EXPECT_FALSE(vq::FileExists(settings.path));
    // rfind from position 0 tests for a prefix, so a trailing separator does no harm.
    EXPECT_EQ(GetSystemFolder().rfind(folder.Path(), 0), 0u);

    // No file was written, so the same call asks again. Yes writes one, but the result stays 0
    // because nothing was read.
    ctx.Messages().Expect(kNoFile, vq::IdYes);
    EXPECT_EQ(KvChangeDataFolder(settings, folder.Path()), 0);
    KvParam saved{KvParam::DefaultsOnly{}};
    ASSERT_EQ(saved.LoadFile(folder.File("Varnquil.ini"), true), 1);
    EXPECT_EQ(saved.divPolygon, 777);
}

TEST_F(KvEnvDataFolderTest, AFolderWithSettingsIsReadWithoutItsFolderKeys) {
    KvParam there{KvParam::DefaultsOnly{}};
    there.divPolygon = 321;
    there.toolFolder = "/elsewhere/tools";
    ASSERT_EQ(there.WriteFile(folder.File("Varnquil.ini")), 1);
    settings.toolFolder = "/mine/tools";
    // No message is queued: a folder that has settings is read without a question.
    EXPECT_EQ(KvChangeDataFolder(settings, folder.Path()), 1);
    EXPECT_EQ(settings.divPolygon, 321);
    EXPECT_EQ(settings.toolFolder, "/mine/tools");
}

}  // namespace
