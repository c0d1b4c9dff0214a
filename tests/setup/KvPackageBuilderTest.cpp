/*
 * Builds packages from definition files in a temporary folder and checks the package bytes, the
 * returned entry count and the messages. The dialog and message expectations are queued in the
 * test context before BuildPackage is called, because they are answered while it runs. Failed
 * builds must return 0 and leave either no package or the previous one unchanged.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "setup/KvAppDateD.h"
#include "setup/KvPackageBuilder.h"
#include "tests/setup/SetupTestSupport.h"
#include "tests/support/TestContext.h"

namespace {

using vqsetuptest::Record;

// The main program's file time: late on New Year's Eve in UTC.
constexpr std::time_t kMainWritten = 1767223800;  // 2025-12-31 23:30:00 UTC

// The first time is the access time, the second the modification time; both are set, with no
// fraction of a second.
void SetModified(const std::string& path, std::time_t time) {
    const timespec times[2] = {{time, 0}, {time, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

class PackageBuilder : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir_.File("bin/Tools"));
        std::filesystem::create_directories(dir_.File("pack"));
        std::filesystem::copy_file(vqsetuptest::HelperProgram("VersionProbe"), Bin("Varnquil"));
        // This has to follow the copy, which gives the new file a time of its own. The dialog test
        // derives its expected days from the fixed one.
        SetModified(Bin("Varnquil"), kMainWritten);
        Put(Bin("Sheetreader"), "#!/bin/sh\n");
        Put(Bin("Tools/標準.tld"), "tools");
        Put(Bin("Varnquil.ini"), "settings");
    }

    // ASSERT needs a function returning void, and a failure leaves only Put: the calling test goes
    // on.
    static void Put(const std::string& path, const std::string& bytes) {
        ASSERT_TRUE(vq::WriteFileAtomically(path, bytes));
    }
    std::string Bin(const std::string& name) const { return dir_.File("bin/" + name); }
    std::string Definition() const { return dir_.File("pack/Setup.def"); }
    std::string Output() const { return dir_.File("pack/Setup.dat"); }
    // The definition file as the user writes it: CP932 with CRLF.
    void WriteDefinition(const std::string& text) {
        std::string crlf;
        // Each newline becomes CR LF before the conversion. The converted text is used without a
        // check, so a definition may hold only characters that CP932 has.
        for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        Put(Definition(), *vq::Utf8ToCp932(crlf));
    }
    std::string Created(int count) const {
        return Definition() + "\n" + std::to_string(count) + " ファイル → " + Output() +
               " を作成しました。";
    }
    // The date dialog: the user picks the day and confirms.
    void ExpectDateDialog(vq::LocalTime day, std::function<void()> meanwhile = {}) {
        // The handler runs after this method has returned, so it captures the day and the callback
        // by value. The callback is called while the dialog is open, before the day is confirmed.
        ctx_.Dialogs().ExpectModal(KvAppDateD::kTemplateId, [day, meanwhile](vq::DialogDriver& ui) {
            if (meanwhile) meanwhile();
            ui.PickDate(KvAppDateD::kInstallDate, day).Click(vq::IdOk);
        });
    }

    vqtest::TestContext ctx_;
    vqtest::TempFolder dir_;
};

TEST_F(PackageBuilder, APackageFromADefinitionHoldsHeaderTableAndContents) {
    // Blanks and tabs after the folder and the names must be dropped. Two of the seven F lines are
    // unreadable and skipped, which leaves 5 entries. The D line has no effect on the result: the
    // dialog starts from the file time of the program, and the header gets the day picked there.
    WriteDefinition(
        "# Varnquil のパッケージ\n"
        "P " +
        dir_.File("bin") +
        " \t \n"
        "D 2001 1 1\n"
        "F 1 Varnquil\n"
        "F 1 Sheetreader\t\n"
        "F 20 Tools\n"
        "F 10 Tools\\標準.tld\n"
        "F 10 Varnquil.ini\n"
        "F x unreadable\n"
        "F 2\n");
    ctx_.Dialogs().ExpectModal(KvAppDateD::kTemplateId, [](vq::DialogDriver& ui) {
        EXPECT_EQ(ui.Text(KvAppDateD::kAppName), "Varnquil");
        // The creation text shows the UTC day, while the picker starts at noon of the local day.
        // In a zone nine hours ahead of UTC, the same instant gives 2025/12/31 here and 1 January
        // 2026 in the picker.
        EXPECT_EQ(ui.Text(KvAppDateD::kCreated), "2025/12/31");
        std::tm local{};
        ::localtime_r(&kMainWritten, &local);
        const vq::LocalTime& start = ui.Item(KvAppDateD::kInstallDate).Date();
        EXPECT_EQ(std::tuple(start.year, start.month, start.day, start.hour, start.minute),
                  std::tuple(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, 12, 0));
        ui.PickDate(KvAppDateD::kInstallDate, {2026, 3, 14, 12}).Click(vq::IdOk);
    });
    ctx_.Messages().Expect(Created(5), vq::IdOk);
    ASSERT_EQ(BuildPackage(Definition()), 5);

    const std::string program = *vq::ReadWholeFile(Bin("Varnquil"));
    const auto size = [](const std::string& s) { return static_cast<std::int32_t>(s.size()); };
    KvPackageHeader header;
    header.entryCount = 5;
    // The year sits above the low 16 bits, the month in the second byte and the day in the lowest:
    // 2026, 3, 14 gives 0x07EA030E.
    header.date = 2026 * 65536 + 3 * 256 + 14;
    header.appName = "Varnquil";
    header.version = {10, 11, 0, 36};
    // All records come first, then the contents in the same order. The folder has length 0 and
    // adds no bytes. Each name ends with a zero byte, so the strings are built with explicit
    // lengths; without them they would stop before it.
    const std::string expected =
        header.Bytes() + Record(1, size(program), std::string("Varnquil\0", 9)) +
        Record(1, 10, std::string("Sheetreader\0", 12)) + Record(20, 0, std::string("Tools\0", 6)) +
        Record(10, 5, *vq::Utf8ToCp932("Tools\\標準.tld") + '\0') +
        Record(10, 8, std::string("Varnquil.ini\0", 13)) + program + "#!/bin/sh\n" + "tools" +
        "settings";
    EXPECT_TRUE(vq::ReadWholeFile(Output()) == expected);
}

TEST_F(PackageBuilder, EachEntryKeepsTheFolderOfItsPLine) {
    Put(dir_.File("pack/readme.txt"), "read me");
    // The first folder ends with a slash and the second does not; both forms must work. Each file
    // exists in only one of the two folders, so using the wrong P line would fail to find it.
    WriteDefinition("P " + dir_.File("bin/") + "\nF 2 Varnquil.ini\nP " + dir_.File("pack") +
                    "\nF 2 readme.txt\n");
    ExpectDateDialog({2026, 1, 2});
    ctx_.Messages().Expect(Created(2), vq::IdOk);
    ASSERT_EQ(BuildPackage(Definition()), 2);
    const std::string package = *vq::ReadWholeFile(Output());
    EXPECT_TRUE(package.ends_with("settingsread me"));
    // Without a main program the header names none.
    EXPECT_EQ(package.substr(16, 4), std::string(4, '\0'));
}

TEST_F(PackageBuilder, DefinitionsThatCannotBeBuiltLeaveNoPackage) {
    struct Case {
        const char* what;
        std::string definition;  // none: no definition file
        std::string message;
    };
    // A file without contents is reported with the same message as a missing one.
    Put(Bin("empty"), "");
    const std::string p = "P " + dir_.File("bin") + "\n";
    const Case cases[] = {
        {"missing file", p + "F 1 Varnquil\nF 2 Missing.chm\n",
         "ファイル Missing.chm が見つかりません。"},
        {"empty file", p + "F 2 empty\n", "ファイル empty が見つかりません。"},
        {"a folder named as a file", p + "F 2 Tools\n", "ファイル Tools が見つかりません。"},
        {"no readable entry", p + "F one Varnquil\nF 2\nX 1 Varnquil\n",
         "定義ファイルが間違っています。"},
        {"no definition file", "", "定義ファイルが間違っています。"},
        {"name leaving its folder", p + "F 10 ..\\Varnquil.ini\n",
         "ファイル名 ..\\Varnquil.ini は使用できません。"},
        {"absolute name", p + "F 10 /etc/passwd\n", "ファイル名 /etc/passwd は使用できません。"},
        {"name of 512 bytes", p + "F 20 " + std::string(512, 'n') + "\n",
         "ファイル名 " + std::string(512, 'n') + " は使用できません。"},
    };
    for (const Case& c : cases) {
        // Removing a file that does not exist is no error here. Without this step, the case with
        // no definition file would find the one of the case before.
        std::filesystem::remove(Definition());
        if (!c.definition.empty()) WriteDefinition(c.definition);
        ctx_.Messages().Expect(c.message, vq::IdOk);
        EXPECT_EQ(BuildPackage(Definition()), 0) << c.what;
        EXPECT_FALSE(vq::FileExists(Output())) << c.what;
    }
    std::string many = p;
    // The loop includes the limit itself, so with a maximum of 1024 it writes 1025 entries, one
    // too many. Folder entries need nothing on disk, which leaves the count as the only reason to
    // fail.
    for (int i = 0; i <= kMaxPackageEntries; ++i) many += "F 20 Folder" + std::to_string(i) + "\n";
    WriteDefinition(many);
    ctx_.Messages().Expect("定義ファイルのファイルが多すぎます。(最大 1024)", vq::IdOk);
    EXPECT_EQ(BuildPackage(Definition()), 0);
}

TEST_F(PackageBuilder, ACancelledDateBuildsNothingQuietly) {
    WriteDefinition("P " + dir_.File("bin") + "\nF 1 Varnquil\n");
    // No message is expected: cancelling returns 0 like a failure, but without a text.
    ctx_.Dialogs().ExpectModal(KvAppDateD::kTemplateId,
                               [](vq::DialogDriver& ui) { ui.Click(vq::IdCancel); });
    EXPECT_EQ(BuildPackage(Definition()), 0);
    EXPECT_FALSE(vq::FileExists(Output()));
}

// A file that changes between measuring and appending would shift every later entry: the build
// fails and the package of the last build stays as it was.
TEST_F(PackageBuilder, AFileChangedDuringTheBuildKeepsTheOldPackage) {
    WriteDefinition("P " + dir_.File("bin") +
                    "\nF 1 Varnquil\nF 1 Sheetreader\nF 10 Varnquil.ini\n");
    Put(Output(), "the last package");
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"grown", [&] { Put(Bin("Sheetreader"), "#!/bin/sh\necho longer\n"); }},
        {"deleted", [&] { std::filesystem::remove(Bin("Sheetreader")); }},
    };
    for (const auto& c : cases) {
        // The case before has changed or deleted this file, so it is restored to be measured at
        // its original size.
        Put(Bin("Sheetreader"), "#!/bin/sh\n");
        // The change happens while the dialog is open. To notice it, the build has to compare what
        // it appends afterwards with the size it measured before: 10 bytes at first, more or no
        // file at all later.
        ExpectDateDialog({2026, 3, 14}, c.change);
        ctx_.Messages().Expect("ファイル Sheetreader が使用できません。", vq::IdOk);
        EXPECT_EQ(BuildPackage(Definition()), 0) << c.what;
        EXPECT_EQ(vq::ReadWholeFile(Output()), "the last package") << c.what;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.File("pack")),
                                std::filesystem::directory_iterator()),
                  2)
            << "no temporary file stays beside the package";
    }
}

}  // namespace
