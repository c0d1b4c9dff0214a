/*
 * Drives the setup program's dialogs against a scratch home and checks the message texts, the
 * files on disk and the stored folders afterwards. A test builds a package in memory, writes it
 * beside setup, lets the main dialog open it and then presses the buttons as a user would. Answers
 * to messages, choosers and modal dialogs have to be queued before the click that raises them,
 * because the dialog code runs to its end inside that click. The uninstall tests go the other way:
 * they lay out installed files and store the folders first, then press the button of the start
 * dialog. The last test enters through the application object and its arguments.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "foundation/KvRegistry.h"
#include "platform/DialogDriver.h"
#include "platform/FileIo.h"
#include "setup/CZVKInstApp.h"
#include "setup/CZVKInstDlg.h"
#include "setup/ZVKDriverDlg.h"
#include "setup/ZVKFolder.h"
#include "tests/setup/SetupTestSupport.h"
#include "tests/support/TestContext.h"

namespace {

using vq::DialogDriver;
using vqsetuptest::PackageBytes;

constexpr const char* kCorrupt = "インストールファイルが壊れています。";
constexpr const char* kNoFolder = "インストールフォルダが指定されていません。";
constexpr const char* kShortcut = "デスクトップにショートカットを作成しますか？";
constexpr const char* kFinished =
    "インストールが終了しました。ドライバーのインストールをおこないますか。";
constexpr const char* kAbort = "インストールを中断しますか？";

// The default "(none)" tells a value that was never written from one stored as an empty string.
std::string StoreValue(const char* name) {
    std::string value;
    KvRegistry().ReadString(name, "(none)", value);
    return value;
}

// Members are destroyed in reverse order, so the driver goes before the dialog it refers to, and
// the dialog before the context and the home it was built with.
class Installer : public ::testing::Test {
protected:
    std::string ProgramFolder() const { return home_.Path(".local/opt/Varnquil"); }
    std::string DataFolder() const { return home_.Documents() + "/Varnquil"; }
    void PutPackage(const std::string& bytes, const char* name = "Varnquil.dat") {
        // A failed assertion leaves this helper only; the calling test runs on.
        ASSERT_TRUE(vq::WriteFileAtomically(home_.SetupFolder() + name, bytes));
    }
    // The main dialog after its package was chosen, shown without a modal loop.
    CZVKInstDlg& Open() {
        // A test may call this several times, after putting another package. Each call makes a new
        // dialog and a new driver bound to it, so a reference taken from an earlier call must not
        // be kept.
        dlg_ = std::make_unique<CZVKInstDlg>(home_.Environment());
        // This has to be an EXPECT: a fatal assertion returns without a value, which a function
        // returning a reference cannot do.
        EXPECT_EQ(dlg_->OpenPackage(), 0);
        dlg_->Create();
        dlg_->Show(true);
        ui_ = std::make_unique<DialogDriver>(*dlg_);
        return *dlg_;
    }
    DialogDriver& Ui() { return *ui_; }
    // The dialog shown without a modal loop hides when it ends.
    bool Ended() const { return !dlg_->IsVisible(); }

    vqsetuptest::ScratchHome home_;
    vqtest::TestContext ctx_;
    std::unique_ptr<CZVKInstDlg> dlg_;
    std::unique_ptr<DialogDriver> ui_;
};

// The whole installation through the program's dialogs, in a home where an older version is
// installed and the user's settings exist.
TEST_F(Installer, InstallingFromTheStartDialogIntoTheDefaultFolders) {
    // The helper program takes the place of the installed version. Its version is read as 10, 11,
    // 0, 36, and its bytes are kept to recognise the backup later.
    const std::string oldProgram = *vq::ReadWholeFile(vqsetuptest::HelperProgram("VersionProbe"));
    std::filesystem::create_directories(ProgramFolder());
    std::filesystem::create_directories(DataFolder());
    ASSERT_TRUE(vq::WriteFileAtomically(ProgramFolder() + "/Varnquil", oldProgram));
    ASSERT_TRUE(vq::WriteFileAtomically(DataFolder() + "/Varnquil.ini", "mine"));
    const std::string program = "#!/bin/sh\necho Varnquil 11\n";
    // The leading numbers sort the entries: those with 1 and 2 end up in the program folder, those
    // with 10 in the data folder. Backslashes in names become folder separators, so Tools\標準.tld
    // is found as Tools/標準.tld. The 5 in the header is the number of entries.
    PutPackage(PackageBytes({{1, "Varnquil", program},
                             {2, "Varnquil.chm", "help"},
                             {20, "Tools", ""},
                             {10, "Varnquil.ini", "shipped"},
                             {10, "Tools\\標準.tld", "tools"}},
                            vqsetuptest::TestHeader(5, {11, 0, 0, 0})));

    // Both handlers are only queued here. They run in this order inside InitInstance, the start
    // dialog first and the main dialog after its OK.
    ctx_.Dialogs().ExpectModal(ZVKFolder::kTemplateId, [](DialogDriver& ui) {
        EXPECT_EQ(ui.Target().Title(), "Varnquil インストーラ");
        ui.Click(vq::IdOk);
    });
    ctx_.Dialogs().ExpectModal(CZVKInstDlg::kTemplateId, [&](DialogDriver& ui) {
        EXPECT_EQ(ui.Target().Title(), "Varnquil インストーラ");
        EXPECT_EQ(ui.Text(CZVKInstDlg::kInstalledVersion), "10, 11, 0, 36");
        EXPECT_EQ(ui.Text(CZVKInstDlg::kPackageVersion), "11, 0, 0, 0");
        EXPECT_EQ(ui.Text(CZVKInstDlg::kStatus), "");
        EXPECT_EQ(ui.Text(CZVKInstDlg::kAppFolder), ProgramFolder());
        EXPECT_EQ(ui.Text(CZVKInstDlg::kDataFolder), DataFolder());
        EXPECT_EQ(ui.Text(CZVKInstDlg::kCreateFoldersLabel), "Varnquil フォルダが無ければ作成する");
        EXPECT_EQ(ui.Checked(CZVKInstDlg::kCreateFolders), 1);
        EXPECT_EQ(ui.Checked(CZVKInstDlg::kBackup), 1);
        // No runtime installer lies beside setup: no question about one.
        ui.AnswerMessage(kShortcut, vq::IdYes).Click(vq::IdOk);
        // The copy has finished when Click returns, so the bar can be read at its end.
        EXPECT_EQ(ui.Pos(CZVKInstDlg::kProgress), 100);
    });
    CZVKInstApp app(home_.Environment());
    EXPECT_EQ(app.InitInstance({}), 0);

    EXPECT_EQ(vq::ReadWholeFile(ProgramFolder() + "/Varnquil"), program);
    // The old program survives under a name made from its version, one character for each part:
    // 10, 11, 0, 36 give A, B, 0 and _. The plain comparison keeps the bytes of a program out of
    // the failure output.
    EXPECT_TRUE(vq::ReadWholeFile(ProgramFolder() + "/Varnquil-VAB0_") == oldProgram);
    // The package carries this file too, with the text "shipped"; the user's own settings win.
    EXPECT_EQ(vq::ReadWholeFile(DataFolder() + "/Varnquil.ini"), "mine");
    EXPECT_EQ(vq::ReadWholeFile(DataFolder() + "/Tools/標準.tld"), "tools");
    struct stat st {};
    ASSERT_EQ(::stat((ProgramFolder() + "/Varnquil.chm").c_str(), &st), 0);
    std::tm local{};
    ::localtime_r(&st.st_mtime, &local);
    // The installed file carries a set time rather than the moment of copying. It is compared as
    // local time, where tm_year counts from 1900 and tm_mon from 0, so month 1 is February.
    // Seconds are not compared.
    EXPECT_EQ(std::tuple(local.tm_year, local.tm_mon, local.tm_mday, local.tm_hour, local.tm_min),
              std::tuple(124, 1, 29, 12, 0));
    EXPECT_EQ(StoreValue("Folder"), ProgramFolder());
    EXPECT_EQ(StoreValue("System"), DataFolder());
    const std::optional<std::string> shortcut =
        vq::ReadWholeFile(home_.Desktop() + "/Varnquil.desktop");
    // Fatal, because the checks below dereference the content.
    ASSERT_TRUE(shortcut);
    // The line feeds on both sides pin a whole line: the program path is quoted in Exec, while the
    // folder in Path is not.
    EXPECT_NE(shortcut->find("\nExec=\"" + ProgramFolder() + "/Varnquil\"\n"), std::string::npos);
    EXPECT_NE(shortcut->find("\nPath=" + ProgramFolder() + "\n"), std::string::npos);
    EXPECT_TRUE(shortcut->starts_with("[Desktop Entry]\n"));
}

TEST_F(Installer, ThePackageBesideSetupIsChosenByTheMachinesWordSize) {
    struct Case {
        const char* what;
        bool has32, has64, machine64;
        std::vector<std::pair<std::string, int>> questions;  // texts and answers
        int result;
        bool install64;
    };
    const std::string noPackage = "インストールファイルがありません。インストールを終了します。";
    // Both texts ask whether to stop, so Yes ends with -1 and No goes on with the installation.
    const std::string on32 =
        "32bit Linux に "
        "64bit版をインストールします。\nインストールを中断しますか？：インストール続行";
    const std::string on64 =
        "64bit Linux に "
        "32bit版をインストールします。\nインストールを中断しますか？\nいいえ：インストール続行";
    // Without a package two messages follow each other, the notice and then the path that was
    // looked for. Two packages are refused whatever the machine. The install counts as 64-bit only
    // where package and machine both are: a 64-bit package on a 32-bit machine that goes on still
    // gives false.
    const Case cases[] = {
        {"none",
         false,
         false,
         true,
         {{noPackage, vq::IdOk}, {home_.SetupFolder() + "Varnquil.dat", vq::IdOk}},
         -1,
         false},
        {"both",
         true,
         true,
         true,
         {{"複数のインストールファイルがあります。(Varnquil64.dat, "
           "Varnquil.dat)\n不要なファイルを消去してください。",
           vq::IdOk}},
         -1,
         false},
        {"64-bit package on a 32-bit machine, stop",
         false,
         true,
         false,
         {{on32, vq::IdYes}},
         -1,
         false},
        {"64-bit package on a 32-bit machine, go on",
         false,
         true,
         false,
         {{on32, vq::IdNo}},
         0,
         false},
        {"32-bit package on a 64-bit machine, stop",
         true,
         false,
         true,
         {{on64, vq::IdYes}},
         -1,
         false},
        {"32-bit package on a 64-bit machine, go on",
         true,
         false,
         true,
         {{on64, vq::IdNo}},
         0,
         false},
        {"64-bit package on a 64-bit machine", false, true, true, {}, 0, true},
        {"32-bit package on a 32-bit machine", true, false, false, {}, 0, false},
    };
    const std::string bytes = PackageBytes({{2, "a.txt", "a"}});
    for (const Case& c : cases) {
        // Clears what the previous case left; removing a file that is absent does nothing.
        std::filesystem::remove(home_.SetupFolder() + "Varnquil.dat");
        std::filesystem::remove(home_.SetupFolder() + "Varnquil64.dat");
        if (c.has32) PutPackage(bytes);
        if (c.has64) PutPackage(bytes, "Varnquil64.dat");
        SetupEnvironment env = home_.Environment();
        // The word size comes from the environment handed in, so both kinds of machine can be
        // tested on one.
        env.is64BitSystem = c.machine64;
        for (const auto& [text, answer] : c.questions) ctx_.Messages().Expect(text, answer);
        // Choosing the package needs no window, so the dialog is neither created nor shown.
        CZVKInstDlg dlg(env);
        EXPECT_EQ(dlg.OpenPackage(), c.result) << c.what;
        EXPECT_EQ(dlg.Is64BitInstall(), c.install64) << c.what;
        if (c.result == 0) {
            EXPECT_EQ(dlg.Header().entryCount, 1) << c.what;
        }
    }
}

TEST_F(Installer, TheStatusLineComparesTheInstalledVersion) {
    std::filesystem::create_directories(ProgramFolder());
    std::filesystem::copy_file(vqsetuptest::HelperProgram("VersionProbe"),
                               ProgramFolder() + "/Varnquil");
    struct Case {
        std::array<std::int32_t, 4> package;
        const char* status;
    };
    // The parts are compared from the left and the first difference decides. A package 9, 99, 99,
    // 99 is older than 10, 11, 0, 36 by its first part, and 10, 11, 1, 0 is newer by its third
    // although 0 is below 36. A newer package leaves the line empty.
    const Case cases[] = {
        {{10, 11, 0, 36}, "インストーラと同じバージョンがインストールされています。"},
        {{10, 11, 0, 35}, "インストーラより新しいバージョンがインストールされています。"},
        {{9, 99, 99, 99}, "インストーラより新しいバージョンがインストールされています。"},
        {{10, 11, 1, 0}, ""},
    };
    for (const Case& c : cases) {
        PutPackage(PackageBytes({{2, "a", "a"}}, vqsetuptest::TestHeader(1, c.package)));
        Open();
        EXPECT_EQ(Ui().Text(CZVKInstDlg::kStatus), c.status);
        EXPECT_EQ(dlg_->InstalledVersion(), (std::array<int, 4>{10, 11, 0, 36}));
    }
    // Another program name in the package: nothing of that name is installed.
    KvPackageHeader other = vqsetuptest::TestHeader(1);
    // Title and search for an installed version go by the name in the package header, so the
    // Varnquil copied above no longer counts.
    other.appName = "Other";
    PutPackage(PackageBytes({{2, "a", "a"}}, other));
    Open();
    EXPECT_EQ(Ui().Text(CZVKInstDlg::kInstalledVersion), "インストールされていません");
    EXPECT_EQ(Ui().Text(CZVKInstDlg::kStatus), "");
    EXPECT_EQ(Ui().Target().Title(), "Other インストーラ");
}

TEST_F(Installer, ChosenFoldersGetTheProductFolderWhileTheBoxIsSet) {
    PutPackage(PackageBytes({{2, "a", "a"}}));
    Open();
    // The folder is queued first, since the click opens the chooser and takes the answer at once.
    // With the box set, /opt/Tools becomes /opt/Tools/Varnquil.
    ctx_.Choosers().ExpectFolder("/opt/Tools");
    Ui().Click(CZVKInstDlg::kAppFolderButton);
    EXPECT_EQ(ctx_.Choosers().FolderRequests().at(0).initialFolder, ProgramFolder());
    EXPECT_EQ(Ui().Text(CZVKInstDlg::kAppFolder), "/opt/Tools/Varnquil");
    // This folder already ends in the product's name, in other letter case, so nothing is
    // appended.
    ctx_.Choosers().ExpectFolder("/opt/data/varnquil");
    Ui().Click(CZVKInstDlg::kDataFolderButton);
    EXPECT_EQ(Ui().Text(CZVKInstDlg::kDataFolder), "/opt/data/varnquil");

    // Cleared, the box leaves the folders and the chooser's folder is taken as it is.
    Ui().Click(CZVKInstDlg::kCreateFolders);
    EXPECT_EQ(Ui().Text(CZVKInstDlg::kAppFolder), "/opt/Tools/Varnquil");
    ctx_.Choosers().ExpectFolder("/srv/");
    Ui().SetText(CZVKInstDlg::kDataFolder, "").Click(CZVKInstDlg::kDataFolderButton);
    // Index 2 is the third request of this test; the list keeps the two choosers opened before.
    EXPECT_EQ(ctx_.Choosers().FolderRequests().at(2).initialFolder, "/opt/Tools/Varnquil")
        << "an empty data folder: the chooser starts at the installation folder";
    EXPECT_EQ(Ui().Text(CZVKInstDlg::kDataFolder), "/srv/");
    // Set again, it applies the rule to both.
    Ui().Click(CZVKInstDlg::kCreateFolders);
    // The slash at the end of /srv/ is not doubled. The program folder already ends in the product
    // name and stays as it is.
    EXPECT_EQ(Ui().Text(CZVKInstDlg::kDataFolder), "/srv/Varnquil");
    EXPECT_EQ(Ui().Text(CZVKInstDlg::kAppFolder), "/opt/Tools/Varnquil");
}

TEST_F(Installer, StartIsRefusedWithoutPackageOrUsableFolders) {
    const vqsetuptest::Tree before = vqsetuptest::Snapshot(home_.Home());
    // An unreadable header: no entries.
    PutPackage(vqsetuptest::Le32(16385) + std::string(300, '\0'));
    // Opening succeeds even with this header, as the helper expects 0; the damage is reported when
    // OK is pressed.
    Open();
    Ui().AnswerMessage(kCorrupt, vq::IdOk).Click(vq::IdOk);
    EXPECT_FALSE(Ended());

    PutPackage(PackageBytes({{2, "a", "a"}}));
    Open();
    // Each pair spoils one folder and keeps the other usable: first the program folder, empty and
    // then relative, after that the data folder in the same way. The same dialog serves all four,
    // so a refused start has to leave it ready for another try.
    for (const auto& [app, data] : std::vector<std::pair<std::string, std::string>>{
             {"", DataFolder()},
             {"opt/Varnquil", DataFolder()},
             {ProgramFolder(), ""},
             {ProgramFolder(), "Documents/Varnquil"}}) {
        Ui().SetText(CZVKInstDlg::kAppFolder, app).SetText(CZVKInstDlg::kDataFolder, data);
        Ui().AnswerMessage(kNoFolder, vq::IdOk).Click(vq::IdOk);
        // The status already shows the search for the package, although the start ended at the
        // folders.
        EXPECT_EQ(Ui().Text(CZVKInstDlg::kStatus), "インストールファイルを検索しています");
    }
    EXPECT_TRUE(vqsetuptest::Snapshot(home_.Home()) == before);
    EXPECT_EQ(StoreValue("Folder"), "(none)");

    // A corrupt table is found before anything is written; the dialog stays.
    PutPackage(PackageBytes({{2, "../escape", "a"}}));
    Open();
    Ui().AnswerMessage(kCorrupt, vq::IdOk).Click(vq::IdOk);
    EXPECT_FALSE(Ended());
    EXPECT_TRUE(vqsetuptest::Snapshot(home_.Home()) == before);
}

TEST_F(Installer, FilesThatCannotBeInstalledAreReportedAndNoShortcutIsOffered) {
    // Two files lie in Help, but the package has no entry for that folder, unlike Tools in the
    // full installation. These are the two files the message counts.
    PutPackage(PackageBytes(
        {{1, "Varnquil", "#!/bin/sh\n"}, {2, "Help\\a.chm", "help"}, {2, "Help\\b.chm", "help"}}));
    Open();
    Ui().AnswerMessage("エラー : 2 個のファイルがインストールできませんでした。\n\t[ " +
                           ProgramFolder() + " ]",
                       vq::IdOk)
        .Click(vq::IdOk);
    // Failed files do not keep the dialog open, and the folder is stored all the same. A shortcut
    // question would be an unexpected message and fail the test.
    EXPECT_TRUE(Ended());
    EXPECT_EQ(StoreValue("Folder"), ProgramFolder());
    EXPECT_FALSE(vq::FileExists(home_.Desktop() + "/Varnquil.desktop"));
}

TEST_F(Installer, StartAndCancelWaitWhileThePackageIsCopied) {
    PutPackage(PackageBytes({{2, "a", "a"}, {2, "b", "b"}}));
    Open();
    int pumps = 0;
    // The user presses both buttons while the copy dispatches the window messages.
    ctx_.Context().SetPump([&] {
        // The counter lets the presses happen just once, on the third dispatch, in the middle of
        // the copy; pressing at every dispatch could nest without end.
        if (++pumps == 3) Ui().Click(vq::IdOk).Click(vq::IdCancel);
    });
    Ui().Click(vq::IdOk);
    // The function refers to a local counter, so it is taken out before the test leaves.
    ctx_.Context().SetPump({});
    // More than three dispatches show that the copy went on after both buttons were pressed. The
    // end code and the second file below confirm that neither press stopped or restarted it.
    EXPECT_GT(pumps, 3);
    EXPECT_TRUE(Ended());
    EXPECT_EQ(dlg_->EndCode(), vq::IdOk);
    EXPECT_EQ(vq::ReadWholeFile(ProgramFolder() + "/b"), "b");
}

TEST_F(Installer, CancelAsksFirstAndTheRuntimeDialogFollowsOnRequest) {
    PutPackage(PackageBytes({{2, "a", "a"}}));
    // The file's presence is enough to bring up the question. It can be empty because the runtime
    // dialog is cancelled and never runs it.
    ASSERT_TRUE(vq::WriteFileAtomically(home_.SetupFolder() + ZVKDriverDlg::kRuntime64Name, ""));
    Open();
    // Closing the window asks the same question as the cancel button, and No keeps the dialog
    // open.
    Ui().AnswerMessage(kAbort, vq::IdNo).Close();
    EXPECT_FALSE(Ended());
    // Queued before the click, since the runtime dialog opens within it once the question is
    // answered with Yes.
    ctx_.Dialogs().ExpectModal(ZVKDriverDlg::kTemplateId,
                               [](DialogDriver& ui) { ui.Click(vq::IdCancel); });
    Ui().AnswerMessage(kFinished, vq::IdYes).Click(vq::IdOk);
    EXPECT_TRUE(Ended());
    EXPECT_EQ(Ui().EndCode(), vq::IdOk);

    // The first dialog has ended, so the answer Yes is tried on a fresh one.
    Open();
    Ui().AnswerMessage(kAbort, vq::IdYes).Click(vq::IdCancel);
    EXPECT_TRUE(Ended());
    EXPECT_EQ(Ui().EndCode(), vq::IdCancel);
}

// The question after the installation offers the runtime installers only when setup's folder
// holds one of them.
TEST_F(Installer, TheRuntimeQuestionNeedsAnInstallerBesideSetup) {
    struct Case {
        const char* beside;  // nullptr: none
        bool asked;
    };
    // Either of the two known names is enough. A script with a similar name for another processor
    // does not count.
    const Case cases[] = {{nullptr, false},
                          {ZVKDriverDlg::kRuntime64Name, true},
                          {ZVKDriverDlg::kRuntime32Name, true},
                          {"install-runtime-arm64.sh", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.beside ? c.beside : "none");
        PutPackage(PackageBytes({{2, "a", "a"}}));
        if (c.beside) {
            ASSERT_TRUE(vq::WriteFileAtomically(home_.SetupFolder() + c.beside, "#!/bin/sh\n"));
        }
        Open();
        // A message that is not expected fails the test.
        if (c.asked) Ui().AnswerMessage(kFinished, vq::IdNo);
        Ui().Click(vq::IdOk);
        EXPECT_TRUE(Ended());
        // The next case must not find this installer beside setup.
        if (c.beside) std::filesystem::remove(home_.SetupFolder() + c.beside);
    }
}

TEST_F(Installer, RuntimeInstallersRunFromSetupsFolderOnly) {
    ZVKDriverDlg driver(home_.SetupFolder());
    driver.Create();
    driver.Show(true);
    DialogDriver ui(driver);
    // The script does not exist yet, so the first press can only report that it cannot be run.
    ui.AnswerMessage("install-runtime-x64.sh が実行できません。", vq::IdOk)
        .Click(ZVKDriverDlg::kRuntime64);
    const std::string script = home_.SetupFolder() + ZVKDriverDlg::kRuntime64Name;
    // The script writes to a relative name. Finding ran.txt in setup's folder afterwards shows
    // that it ran with that folder as its working directory, and reading it right after the click
    // relies on the click waiting for the script.
    ASSERT_TRUE(vq::WriteFileAtomically(script, "#!/bin/sh\necho ran > ran.txt\n"));
    ::chmod(script.c_str(), 0755);
    ui.Click(ZVKDriverDlg::kRuntime64);
    EXPECT_EQ(vq::ReadWholeFile(home_.SetupFolder() + "ran.txt"), "ran\n");
    EXPECT_FALSE(ui.IsVisible(vq::IdOk));
    // The hidden 32-bit button is the default: only Enter reaches it.
    ui.AnswerMessage("install-runtime-x86.sh が実行できません。", vq::IdOk).PressEnter();
    // A failed start leaves the dialog open, so the user can try the other installer or cancel.
    EXPECT_TRUE(driver.IsVisible());
    ui.Click(vq::IdCancel);
    EXPECT_FALSE(driver.IsVisible());
}

// Lays out an installation by hand in a folder other than the installer's default, so the files
// can be found only through the stored folder. Each test writes the store itself, as its content
// decides what happens.
class Uninstall : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(Prog(""));
        // Two names that uninstalling deletes, a backup of an older version and a program that is
        // not part of the fixed list. Each file holds its own name as content.
        for (const char* name : {"Varnquil", "Varnquil.chm", "Varnquil-V1500", "Sheetreader"}) {
            ASSERT_TRUE(vq::WriteFileAtomically(Prog(name), name));
        }
        ASSERT_TRUE(vq::WriteFileAtomically(home_.Desktop() + "/Varnquil.desktop", "x"));
        ASSERT_TRUE(vq::WriteFileAtomically(home_.Desktop() + "/Other.desktop", "x"));
    }
    // An empty name gives the folder itself with a slash at its end. The store, the question and
    // the shown folder are all compared in this form.
    std::string Prog(const std::string& name) const { return home_.Path("opt/Varnquil/" + name); }
    // Presses アンインストール on the start dialog.
    void ExpectUninstallQuestion(int answer) {
        ctx_.Messages().Expect(
            "インストールフォルダ\n" + Prog("") + "\n\nVarnquil をアンインストールしますか",
            answer);
    }
    void ExpectUninstalled() {
        ctx_.Messages().Expect(
            "Varnquil "
            "をアンインストールしました。\nフォルダを表示しますので、設定ファイル・データファイルを"
            "ごみ"
            "箱に移動してください",
            vq::IdOk);
    }
    // Ends with the uninstall code whether files were deleted, the question was answered with No
    // or nothing was installed, so the tests must look at the files to tell these apart.
    void PressUninstall() {
        ZVKFolder start(home_.Environment());
        start.Create();
        DialogDriver(start).Click(ZVKFolder::kUninstall);
        EXPECT_EQ(start.EndCode(), ZVKFolder::kUninstall);
    }

    vqsetuptest::ScratchHome home_;
    vqtest::TestContext ctx_;
};

TEST_F(Uninstall, OnlyTheFixedNamesAreDeletedAndTheDataFolderIsShown) {
    KvRegistry().WriteString("Folder", Prog(""));
    KvRegistry().WriteString("System", home_.Documents());
    // The question comes first and the closing notice follows only after Yes, so a test that
    // answers No queues just the first.
    ExpectUninstallQuestion(vq::IdYes);
    ExpectUninstalled();
    PressUninstall();
    EXPECT_FALSE(std::filesystem::exists(Prog("Varnquil")));
    EXPECT_FALSE(std::filesystem::exists(Prog("Varnquil.chm")));
    EXPECT_FALSE(std::filesystem::exists(home_.Desktop() + "/Varnquil.desktop"));
    EXPECT_TRUE(std::filesystem::exists(Prog("Varnquil-V1500")));
    EXPECT_TRUE(std::filesystem::exists(Prog("Sheetreader")));
    EXPECT_TRUE(std::filesystem::exists(home_.Desktop() + "/Other.desktop"));
    // The data folder is shown, not the program folder, because the user's files are left there to
    // be removed by hand.
    EXPECT_EQ(home_.shown, (std::vector<std::string>{home_.Documents()}));
    // Uninstalling leaves the stored folder in place.
    EXPECT_EQ(StoreValue("Folder"), Prog(""));
}

TEST_F(Uninstall, NothingIsDeletedWithoutAnAbsoluteFolderOrAYes) {
    const vqsetuptest::Tree before = vqsetuptest::Snapshot(home_.Home());
    const std::string notInstalled = "Varnquil　がインストールされていません。";
    ctx_.Messages().Expect(notInstalled, vq::IdOk);
    PressUninstall();  // no store at all
    // An empty and a relative folder are treated like a missing value. Each press uses up one
    // expected message, so it is queued again in every round.
    for (const char* folder : {"", "opt/Varnquil"}) {
        KvRegistry().WriteString("Folder", folder);
        ctx_.Messages().Expect(notInstalled, vq::IdOk);
        PressUninstall();
    }
    // The folder is valid from here on, so the answer No is all that holds back the deletion.
    KvRegistry().WriteString("Folder", Prog(""));
    ExpectUninstallQuestion(vq::IdNo);
    PressUninstall();
    EXPECT_TRUE(vqsetuptest::Snapshot(home_.Home()) == before);
    EXPECT_TRUE(home_.shown.empty());
}

TEST_F(Uninstall, WithoutADataFolderTheInstallationFolderIsShown) {
    // No data folder is stored, so the program folder is shown in its place.
    KvRegistry().WriteString("Folder", Prog(""));
    ExpectUninstallQuestion(vq::IdYes);
    ExpectUninstalled();
    PressUninstall();
    EXPECT_EQ(home_.shown, (std::vector<std::string>{Prog("")}));
}

TEST(SetupProgram, OneArgumentBuildsAnyOtherCountStartsTheInstaller) {
    vqsetuptest::ScratchHome home;
    vqtest::TestContext ctx;
    CZVKInstApp app(home.Environment());
    // A single argument is taken as a definition file and no dialog is opened. The file is
    // missing, which gives the message and the result 1.
    ctx.Messages().Expect("定義ファイルが間違っています。", vq::IdOk);
    EXPECT_EQ(app.InitInstance({home.Path("missing.def")}), 1);
    ctx.Dialogs().ExpectModal(ZVKFolder::kTemplateId,
                              [](DialogDriver& ui) { ui.Click(vq::IdCancel); });
    // Two arguments are not read as definition files: the start dialog appears, and cancelling it
    // gives 0.
    EXPECT_EQ(app.InitInstance({"a.def", "b.def"}), 0);
    // Install chosen without a package beside setup: setup ends with -1.
    ctx.Dialogs().ExpectModal(ZVKFolder::kTemplateId, [](DialogDriver& ui) { ui.Click(vq::IdOk); });
    ctx.Messages().Expect("インストールファイルがありません。インストールを終了します。", vq::IdOk);
    ctx.Messages().Expect(home.SetupFolder() + "Varnquil.dat", vq::IdOk);
    EXPECT_EQ(app.InitInstance({}), -1);
}

}  // namespace
