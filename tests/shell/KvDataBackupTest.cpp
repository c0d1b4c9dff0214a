/*
 * Runs KvRunDataBackup on real temporary folders and checks both the files it leaves and the
 * messages it shows. Each test queues the messages it expects, with their answers, before it
 * starts the run. A confirmed backup puts tool files under Tool and data files under System in a
 * dated folder, and goes on with the rest when a file or a whole source folder fails. The fixture
 * builds the expected texts from the same path strings that the run is checked against.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/FileIo.h"
#include "shell/app/KvDataBackup.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"

namespace {

class KvDataBackupTest : public ::testing::Test {
protected:
    // Makes the two source folders only, so the dated folder is normally created by the run
    // itself.
    KvDataBackupTest() {
        vq::CreateFolders(tools);
        vq::CreateFolders(data);
    }

    static void Write(const std::string& path, const std::string& bytes) {
        // The temporary stream is closed at the end of the statement, so the bytes are in the file
        // before the backup reads it.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::string Question() const {
        return "登録データのバックアップをしますか\nフォルダ [ " + target + " ]";
    }
    std::string Done(int count) const {
        return "フォルダ　：　" + target + "\n\t" + std::to_string(count) +
               " 個のファイルを保存しました。";
    }

    vqtest::TestContext ctx;
    // Must stay above the path strings: their initialisers call root.File, and members are
    // initialised in declaration order.
    vqtest::TempFolder root;
    std::string tools = root.File("tools");
    std::string data = root.File("data");
    std::string backup = root.File("backup");
    std::string target = root.File("backup/20261213");
};

TEST_F(KvDataBackupTest, CopiesEveryFileOfALargeFolder) {
    // t0 to t1204 are 1205 files; with the single data file the run must report 1206. Looking for
    // t1204 afterwards shows that the end of a long listing is not dropped.
    for (int i = 0; i < 1205; ++i) Write(tools + "/t" + std::to_string(i) + ".tol", "x");
    vq::CreateFolders(tools + "/sub");  // skipped, not an error
    Write(data + "/Varnquil.ini", "MAX-PROC = 200\n");
    ctx.Messages().Expect(Question(), vq::IdYes);
    ctx.Messages().Expect(Done(1206), vq::IdOk);

    const KvBackupResult result = KvRunDataBackup(tools, data, backup);
    EXPECT_TRUE(result.Complete());
    EXPECT_EQ(result.copied, 1206);
    EXPECT_TRUE(vq::FileExists(target + "/Tool/t1204.tol"));
    EXPECT_FALSE(vq::FolderExists(target + "/Tool/sub"));
    EXPECT_EQ(vq::ReadWholeFile(target + "/System/Varnquil.ini"), "MAX-PROC = 200\n");
}

TEST_F(KvDataBackupTest, ASecondBackupOfTheDayOverwritesTheFirst) {
    Write(tools + "/a.tol", "old");
    ctx.Messages().Expect(Question(), vq::IdYes);
    ctx.Messages().Expect(Done(1), vq::IdOk);
    KvRunDataBackup(tools, data, backup);

    // Same length as "old", so a check of the file size alone would not notice the change.
    Write(tools + "/a.tol", "new");
    ctx.Messages().Expect(Question(), vq::IdYes);
    ctx.Messages().Expect(Done(1), vq::IdOk);
    KvRunDataBackup(tools, data, backup);
    EXPECT_EQ(vq::ReadWholeFile(target + "/Tool/a.tol"), "new");
}

TEST_F(KvDataBackupTest, AMissingToolFolderIsReportedAndTheDataFolderStillCopied) {
    Write(data + "/Varnquil.ini", "x");
    const std::string missing = root.File("nowhere");
    ctx.Messages().Expect(Question(), vq::IdYes);
    // The message names the folder itself, since no single file in it could be tried. It takes the
    // place of the Done text although one data file is copied.
    ctx.Messages().Expect("バックアップファイルが作成できません。\n" + missing, vq::IdOk);

    const KvBackupResult result = KvRunDataBackup(missing, data, backup);
    EXPECT_FALSE(result.Complete());
    EXPECT_EQ(result.copied, 1);
    EXPECT_TRUE(vq::FileExists(target + "/System/Varnquil.ini"));
}

TEST_F(KvDataBackupTest, AFileThatCannotBeCopiedIsNamedAndTheOthersAreStillCopied) {
    for (const char* name : {"a.tol", "b.tol", "c.tol"}) Write(tools + "/" + name, name);
    Write(data + "/Varnquil.ini", "x");
    // A folder where the copy of b.tol should go: that one file cannot be written.
    vq::CreateFolders(target + "/Tool/b.tol");
    ctx.Messages().Expect(Question(), vq::IdYes);
    ctx.Messages().Expect("バックアップファイルが作成できません。\n" + tools + "/b.tol", vq::IdOk);

    const KvBackupResult result = KvRunDataBackup(tools, data, backup);
    EXPECT_FALSE(result.Complete());
    // a.tol, c.tol and Varnquil.ini make 3; b.tol appears only in failed, under its source path.
    EXPECT_EQ(result.copied, 3);
    EXPECT_EQ(result.failed, std::vector<std::string>{tools + "/b.tol"});
    EXPECT_EQ(vq::ReadWholeFile(target + "/Tool/a.tol"), "a.tol");
    EXPECT_EQ(vq::ReadWholeFile(target + "/Tool/c.tol"), "c.tol");
    EXPECT_TRUE(ctx.Messages().AllAnswered());
}

TEST_F(KvDataBackupTest, NothingIsCopiedWithoutAFolderOrWhenDeclined) {
    Write(tools + "/a.tol", "x");
    // No question is queued here: an empty backup path ends the run before it asks.
    ctx.Messages().Expect("バックアップフォルダが指定されていません。", vq::IdOk);
    EXPECT_TRUE(KvRunDataBackup(tools, data, "").target.empty());

    ctx.Messages().Expect(Question(), vq::IdNo);
    // An empty target in the result is how a caller learns that no backup took place, both here
    // and for the empty path above.
    EXPECT_TRUE(KvRunDataBackup(tools, data, backup).target.empty());
    EXPECT_FALSE(vq::FolderExists(target));
}

}  // namespace
