// The about box and the usage-agreement dialog.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/KvRegistry.h"
#include "foundation/KvVersionInfo.h"
#include "platform/DialogDriver.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/Path.h"
#include "platform/TextMeasure.h"
#include "shell/app/KvAgreement.h"
#include "shell/app/KvConfirmDlg.h"
#include "shell/app/KvDocumentOpener.h"
#include "shell/panels/KvAboutDlg.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"
#include "tests/support/WithoutWriteRights.h"

namespace {

class RecordingOpener : public KvDocumentOpener {
public:
    bool Open(const std::string& path) override {
        opened.push_back(path);
        return !fails;
    }
    std::vector<std::string> opened;
    bool fails = false;  // the program it handed the document to failed
};

struct AgreementFixture {
    vqtest::TempFolder folder;
    vqtest::ScopedEnv registry{"VARNQUIL_REGISTRY_DIR", folder.File("registry")};
    vqtest::TestContext ctx;
    RecordingOpener opener;
};

TEST(KvAboutDlg, ShowsTheVersionBlockOfTheProgramAndItsFolder) {
    AgreementFixture f;
    const std::string program = VARNQUIL_MAIN_PROGRAM;
    KvAboutDlg about(program, f.opener, vq::Cp932TextMeasure());
    about.Create();
    const KvVersionBlock* block = kVarnquilVersionBlocks;
    while (block->programName && std::strcmp(block->programName, "Varnquil") != 0) ++block;
    ASSERT_NE(block->programName, nullptr);
    char version[128];
    std::snprintf(version, sizeof version, "Varnquil (x64) Version %d, %d, %d, %d",
                  block->productVersion[0], block->productVersion[1], block->productVersion[2],
                  block->productVersion[3]);
    vq::DialogDriver ui(about);
    EXPECT_EQ(ui.Text(KvAboutDlg::kVersion), version);
    EXPECT_EQ(ui.Text(KvAboutDlg::kCopyright), block->legalCopyright);
    // Wherever the build lies: the folder whole, shown within the static's two lines.
    EXPECT_EQ(about.FolderText(), vq::FolderOf(program));
    const std::string folder = ui.Text(KvAboutDlg::kFolder);
    EXPECT_LE(std::count(folder.begin(), folder.end(), '\n'), 1) << folder;

    // A file that is none of the suite's programs has no version block.
    KvAboutDlg unknown(f.folder.File("other"), f.opener, vq::Cp932TextMeasure());
    EXPECT_EQ(unknown.VersionText(), "Varnquil (x64) Version 0, 0, 0, 0");
    EXPECT_EQ(unknown.CopyrightText(), "");
}

// The folder line is 182 dialog units, 273 pixels at 96 DPI: 45 half-width characters. A folder
// too long for it breaks after the last path separator that leaves the first line within them;
// a short one stays on one line. One too long for both lines leaves out the run of parts
// between its first and its last whose absence shows the most of it, marked ".../".
TEST(KvAboutDlg, ALongFolderBreaksAfterAPathSeparator) {
    AgreementFixture f;
    const struct {
        const char* program;
        const char* shown;
    } cases[] = {
        {"/opt/varnquil-suite/releases/2026-12/bin/x86_64/Varnquil",
         "( /opt/varnquil-suite/releases/2026-12/bin/\nx86_64/ )"},
        {"/opt/varnquil/bin/Varnquil", "( /opt/varnquil/bin/ )"},
        // Whole, its third line would be "bin/x86_64/ )".
        {"/srv/builds/varnquil-suite/releases/2026-12-16/nightly/release-with-debug-info/bin/"
         "x86_64/Varnquil",
         "( /srv/builds/varnquil-suite/.../2026-12-16/\nnightly/release-with-debug-info/bin/"
         "x86_64/ )"},
        // Its first parts and the long third would take a line each.
        {"/srv/ab/a-very-long-folder-for-the-about-panel/with-another-long-part-of-the-path/"
         "and-a-third-one-to-be-sure/bin/Varnquil",
         "( /.../with-another-long-part-of-the-path/\nand-a-third-one-to-be-sure/bin/ )"},
    };
    for (const auto& c : cases) {
        KvAboutDlg about(c.program, f.opener, vq::Cp932TextMeasure());
        about.Create();
        EXPECT_EQ(vq::DialogDriver(about).Text(KvAboutDlg::kFolder), c.shown);
    }
}

TEST(KvAboutDlg, TheAgreementIsShownForReadingAndTheSupportPageOpenedOnceAgreed) {
    AgreementFixture f;
    KvAboutDlg about(f.folder.File("Varnquil"), f.opener, vq::Cp932TextMeasure());
    about.Create();
    about.ShowPanel();
    vq::DialogDriver ui(about);
    f.ctx.Dialogs().ExpectModal(KvConfirmDlg::kTemplateId, [](vq::DialogDriver& agreement) {
        for (int hidden : {int{vq::IdOk}, int{vq::IdCancel}, int{KvConfirmDlg::kDecline}}) {
            EXPECT_FALSE(agreement.IsVisible(hidden)) << hidden;
        }
        EXPECT_TRUE(agreement.IsVisible(KvConfirmDlg::kSaveText));
        agreement.Click(KvConfirmDlg::kClose);
        EXPECT_EQ(agreement.EndCode(), vq::IdOk);
    });
    ui.Click(KvAboutDlg::kAgreement);
    EXPECT_TRUE(f.ctx.Dialogs().AllRun());
    EXPECT_FALSE(IsAgreementAccepted()) << "reading it accepts nothing";

    // The support page is opened only once the user agrees to connect.
    const char* question = "インターネットに接続しても良いですか？";
    f.ctx.Messages().Expect(question, vq::IdNo);
    ui.Click(KvAboutDlg::kSupportPage);
    EXPECT_TRUE(f.opener.opened.empty());
    f.ctx.Messages().Expect(question, vq::IdYes);
    ui.Click(KvAboutDlg::kSupportPage);
    EXPECT_EQ(f.opener.opened, std::vector<std::string>{KvAboutDlg::kSupportAddress});
    f.opener.fails = true;
    f.ctx.Messages().Expect(question, vq::IdYes);
    f.ctx.Messages().Expect("サイトが開けません。", vq::IdOk);
    ui.Click(KvAboutDlg::kSupportPage);
    ui.Click(vq::IdOk);
    EXPECT_FALSE(about.IsVisible());
}

TEST(KvConfirmDlg, AcceptanceCountsFromItsThresholdOn) {
    AgreementFixture f;
    for (const auto& [value, accepted] : {std::pair{0, false}, {1299, false}, {1300, true}}) {
        KvRegistry registry;
        ASSERT_EQ(registry.Open(false), 1);
        registry.WriteInt("Confirm", value);
        EXPECT_EQ(IsAgreementAccepted(), accepted) << value;
    }
}

TEST(KvConfirmDlg, SavingTheTextWritesItIntoTheDataFolderAndOffersToOpenIt) {
    AgreementFixture f;
    ASSERT_EQ(SetSystemFolder(f.folder.Path()), 1);
    const std::string path = f.folder.File("Varnquil_Confirm.txt");
    EXPECT_EQ(KvConfirmDlg::TextFilePath(), path);
    ASSERT_TRUE(vq::WriteFileAtomically(path, "an older, longer text that must go entirely"));
    KvConfirmDlg dialog(false, f.opener);
    dialog.Create();
    vq::DialogDriver ui(dialog);
    const std::string question = "ファイルを作成しました。\n[" + path + "]\nファイルを開きますか。";
    for (int answer : {vq::IdCancel, vq::IdOk}) {
        f.ctx.Messages().Expect(question, answer);
        ui.Click(KvConfirmDlg::kSaveText);
    }
    std::string expected;
    for (char c : std::string(AgreementText()))
        expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(vq::ReadWholeFile(path), vq::Utf8ToCp932(expected)) << "CP932, CRLF, overwritten";
    EXPECT_EQ(f.opener.opened, std::vector<std::string>{path}) << "opened only on OK";
    EXPECT_FALSE(ui.HasEnded()) << "saving leaves the question open";
}

TEST(KvConfirmDlg, SavingIntoAReadOnlyDataFolderReportsTheFailure) {
    AgreementFixture f;
    const std::string data = f.folder.File("data");
    ASSERT_TRUE(vq::CreateFolders(data));
    ASSERT_EQ(SetSystemFolder(data), 1);
    const std::string path = vq::AppendPath(data, "Varnquil_Confirm.txt");
    // The child that gives up its rights must still read the registry that names the folder.
    ASSERT_EQ(::chmod(f.folder.Path().c_str(), 0755), 0);
    EXPECT_TRUE(vqtest::RunWithoutWriteRights(data,
                                              [&f] {
                                                  KvConfirmDlg dialog(false, f.opener);
                                                  dialog.Create();
                                                  return dialog.UserClick(KvConfirmDlg::kSaveText)
                                                             ? 1
                                                             : 0;
                                              },
                                              1, {"ファイルが作成できません。\n[" + path + "]"}));
    EXPECT_FALSE(vq::FileExists(path));
}

}  // namespace
