/*
 * Installs packages built in memory and checks what is on disk afterwards. The fixture writes the
 * bytes to a file, opens it as a package and runs the installer against two target folders below a
 * temporary root, while the callbacks record progress and status texts. Tests set the request, the
 * status hook and any existing targets before they call Install. Where nothing outside the targets
 * may change, they compare snapshots of the tree taken before and after.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>

#include "platform/FileIo.h"
#include "platform/Process.h"
#include "setup/KvInstaller.h"
#include "tests/setup/SetupTestSupport.h"

namespace {

using vqsetuptest::PackageBytes;
using vqsetuptest::PackageItem;

// The literal is split after \x7F because E is a hex digit too and would otherwise become part of
// the escape. The explicit length of 7 and the 40 zeros make 47 bytes.
const std::string kElf = std::string(
                             "\x7F"
                             "ELF\x02\x01\x01",
                             7) +
                         std::string(40, '\0');
const std::string kScript = "#!/bin/sh\nexit 0\n";

// The umask can only be read by setting it, so it is 0 for a moment and then restored. It belongs
// to the whole process: a file created by another thread in between would get unmasked
// permissions.
mode_t Umask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// The mask 07777 keeps the set-id and sticky bits, so an unexpected one fails the comparison. If
// stat fails, the zeroed struct gives mode 0, which matches none of the expected modes.
unsigned ModeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// The time is broken down in the local zone, so that the expected noon holds wherever the tests
// run.
std::tm LocalModified(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    std::tm local{};
    ::localtime_r(&st.st_mtime, &local);
    return local;
}

// A root with the two target folders, a folder beside them that must stay untouched, and the
// package in a folder of its own.
class InstallerTest : public ::testing::Test {
protected:
    // The two target folders are only named here, not created. A test that needs them beforehand
    // makes them itself; otherwise the installer has to.
    void SetUp() override {
        std::filesystem::create_directories(root_.File("outside/deep"));
        std::filesystem::create_directories(root_.File("pkg"));
        ASSERT_TRUE(vq::WriteFileAtomically(root_.File("outside/keep.txt"), "mine"));
        request_.programFolder = root_.File("prog");
        request_.dataFolder = root_.File("data");
    }

    // Nothing is checked after ReadHeader, so a crafted header still reaches the installer, which
    // has to refuse it itself. Positions and statuses add up over several calls; a test that
    // checks them must install once. The checks are EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    KvInstallResult Install(const std::string& bytes) {
        EXPECT_TRUE(vq::WriteFileAtomically(Package(), bytes));
        KvPackageFile package;
        KvPackageHeader header;
        EXPECT_TRUE(package.Open(Package()));
        package.ReadHeader(header);
        KvInstaller installer(package, header);
        return installer.Install(request_, {[this](int p) { positions_.push_back(p); },
                                            [this](const std::string& text) {
                                                statuses_.push_back(text);
                                                // The text is recorded before the hook runs, so the
                                                // hook can tell from the size of statuses_ which
                                                // entry is about to be copied.
                                                if (onStatus_) onStatus_();
                                            }});
    }

    std::string Package() const { return root_.File("pkg/p.dat"); }
    std::string Prog(const std::string& name) const { return root_.File("prog/" + name); }
    std::string Data(const std::string& name) const { return root_.File("data/" + name); }

    // Everything below the root but the package, and but the targets unless asked.
    vqsetuptest::Tree Everything(bool withTargets = true) const {
        vqsetuptest::Tree tree = vqsetuptest::Snapshot(root_.Path());
        // The slash is added before the prefix is compared, so a sibling such as /program would
        // not count as part of /prog.
        const auto below = [](const std::string& path, const std::string& folder) {
            return path == folder || path.starts_with(folder + "/");
        };
        std::erase_if(tree, [&](const auto& entry) {
            return below(entry.first, "/pkg") ||
                   (!withTargets && (below(entry.first, "/prog") || below(entry.first, "/data")));
        });
        return tree;
    }
    vqsetuptest::Tree Outside() const { return Everything(false); }

    vqtest::TempFolder root_;
    KvInstallRequest request_;
    std::vector<int> positions_;
    std::vector<std::string> statuses_;
    std::function<void()> onStatus_;
};

// Six entries give the positions 5 + 95 * i / 6 in integer division: for i = 2 that is 5 + 31 =
// 36, for i = 5 it is 5 + 79 = 84.
TEST_F(InstallerTest, EveryKindOfEntryLandsInItsFolderWithThePackageDate) {
    std::filesystem::create_directories(root_.File("data"));
    ASSERT_TRUE(vq::WriteFileAtomically(Data("Varnquil.ini"), "user's settings"));
    const auto settingsTime = std::filesystem::last_write_time(Data("Varnquil.ini"));

    // Kinds 1 and 2 land in the program folder and kind 10 in the data folder; kind 20 is a folder
    // without contents and stands before the file inside it. A backslash in a name separates
    // folders.
    const KvInstallResult result = Install(PackageBytes({
        {1, "Varnquil", kElf},
        {2, "Varnquil.chm", "help"},
        {20, "Tools", ""},
        {10, "Tools\\標準.tld", "tools"},
        {10, "Varnquil.ini", "shipped settings"},
        {1, "Sheetreader", kScript},
    }));
    ASSERT_EQ(result.outcome, KvInstallResult::kInstalled);
    // The settings file that was left alone does not count as a failure.
    EXPECT_EQ(result.notInstalled, 0);
    EXPECT_EQ(result.mainProgram, Prog("Varnquil"));

    EXPECT_TRUE(vq::ReadWholeFile(Prog("Varnquil")) == kElf);
    EXPECT_EQ(vq::ReadWholeFile(Prog("Varnquil.chm")), "help");
    EXPECT_EQ(vq::ReadWholeFile(Data("Tools/標準.tld")), "tools");
    // Settings the user has stay, their time too.
    EXPECT_EQ(vq::ReadWholeFile(Data("Varnquil.ini")), "user's settings");
    EXPECT_EQ(std::filesystem::last_write_time(Data("Varnquil.ini")), settingsTime);

    for (const std::string& path :
         {Prog("Varnquil"), Prog("Varnquil.chm"), Prog("Sheetreader"), Data("Tools/標準.tld")}) {
        const std::tm t = LocalModified(path);
        EXPECT_EQ(
            std::tuple(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec),
            std::tuple(2024, 2, 29, 12, 0, 0))
            << path;
    }
    // Only the two programs get execute bits. The umask is taken off the expected value: with 077,
    // 0755 becomes 0700 and 0644 becomes 0600.
    EXPECT_EQ(ModeOf(Prog("Varnquil")), 0755u & ~Umask());
    EXPECT_EQ(ModeOf(Prog("Sheetreader")), 0755u & ~Umask());
    EXPECT_EQ(ModeOf(Prog("Varnquil.chm")), 0644u & ~Umask());
    // No temporary file is left beside the targets.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(root_.File("prog"))) {
        names.push_back(e.path().filename().string());
    }
    // The order of a directory iterator is unspecified, so the names are sorted before the
    // comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Sheetreader", "Varnquil", "Varnquil.chm"}));

    // 0 to 5 while the table is read, then 5 + 95 * i / count before each entry.
    EXPECT_EQ(positions_, (std::vector<int>{0, 0, 1, 2, 3, 4, 5, 20, 36, 52, 68, 84}));
    EXPECT_EQ(statuses_.front(), "Varnquil をコピーしています。");
    // Index 3 is the fourth entry, so the folder before it had a status text as well. The name is
    // shown with the backslash of the package, not with the separator used on disk.
    EXPECT_EQ(statuses_.at(3), "Tools\\標準.tld をコピーしています。");
}

TEST_F(InstallerTest, TheInstalledMainProgramIsBackedUpUnderItsVersion) {
    struct Case {
        bool backup;
        std::array<int, 4> installed;
        const char* backupName;  // nullptr: none made
    };
    // Each part of the version gives one character: 0 to 9 a digit, 10 to 35 a letter from A to Z,
    // and the values outside that range an underscore. So 10, 11, 0, 36 becomes AB0_. With -1 in
    // all four parts no backup is made, although one is requested.
    const Case cases[] = {
        {true, {10, 11, 0, 36}, "Varnquil-VAB0_"},
        {true, {1, 5, 0, 0}, "Varnquil-V1500"},
        {false, {1, 5, 0, 0}, nullptr},
        {true, {-1, -1, -1, -1}, nullptr},
    };
    for (const Case& c : cases) {
        // Each case starts with a fresh folder, because a backup left by the case before would
        // spoil the file count.
        std::filesystem::remove_all(root_.File("prog"));
        std::filesystem::create_directories(root_.File("prog"));
        std::filesystem::copy_file(vqsetuptest::HelperProgram("VersionProbe"), Prog("Varnquil"));
        const std::string old = *vq::ReadWholeFile(Prog("Varnquil"));
        request_.backup = c.backup;
        request_.installedVersion = c.installed;
        ASSERT_EQ(Install(PackageBytes({{1, "Varnquil", kElf}})).outcome,
                  KvInstallResult::kInstalled);
        EXPECT_TRUE(vq::ReadWholeFile(Prog("Varnquil")) == kElf);
        const auto count = std::distance(std::filesystem::directory_iterator(root_.File("prog")),
                                         std::filesystem::directory_iterator());
        EXPECT_EQ(count, c.backupName ? 2 : 1);
        if (c.backupName) {
            EXPECT_TRUE(vq::ReadWholeFile(Prog(c.backupName)) == old);
            // The backup must keep the permissions of the old program. copy_file gave that program
            // the mode of the helper, so the helper serves as the reference.
            EXPECT_EQ(ModeOf(Prog(c.backupName)),
                      ModeOf(vqsetuptest::HelperProgram("VersionProbe")));
        }
    }
    EXPECT_EQ(KvInstaller::BackupName("Varnquil", {35, 36, -1, 9}), "Varnquil-VZ__9");
}

// The crafted packages of the security review: each is refused before anything is written.
TEST_F(InstallerTest, CraftedPackagesWriteNothingAnywhere) {
    using vqsetuptest::Le32;
    using vqsetuptest::Record;
    // A sound package from which two cases are derived. One loses its last content byte; the other
    // gets 16385 in its first four bytes, the header length, one more than the next test accepts.
    const std::string good = PackageBytes({{1, "Varnquil", kElf}, {2, "a.txt", "text"}});
    KvPackageHeader badName = vqsetuptest::TestHeader(1);
    // The only entry of this package is harmless, so the refusal must come from the name in the
    // header.
    badName.appName = "../../outside/evil";
    // This path lies in an existing folder, so a write to it would succeed and show up in the
    // snapshot.
    const std::string absolute = root_.File("outside/evil");
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"parent folder name", PackageBytes({{1, "Varnquil", kElf}, {2, "../x", "evil"}})},
        {"parent folder inside the name", PackageBytes({{2, "a\\..\\..\\outside\\x", "evil"}})},
        {"absolute name", PackageBytes({{1, "Varnquil", kElf}, {2, absolute, "evil"}})},
        {"count of 5000",
         vqsetuptest::TestHeader(5000).Bytes() + Record(2, 4, std::string("a\0", 2)) + "evil"},
        {"truncated package", good.substr(0, good.size() - 1)},
        {"application name leaving the folder", PackageBytes({{2, "a.txt", "text"}}, badName)},
        {"header length past 16384", Le32(16385) + good.substr(4)},
    };
    for (const Case& c : cases) {
        // The snapshot includes the targets, so even an empty program or data folder left by a
        // refused package would be a difference.
        const vqsetuptest::Tree before = Everything();
        EXPECT_EQ(Install(c.bytes).outcome, KvInstallResult::kRefused) << c.what;
        EXPECT_TRUE(Everything() == before) << c.what;
    }
}

TEST_F(InstallerTest, AHeaderOf16384BytesIsSkippedToItsTable) {
    std::string bytes = PackageBytes({{2, "a.txt", "text"}});
    // The length field is replaced, the other 252 bytes of the plain 256-byte header stay, and
    // 16128 filler bytes follow. The table then starts at offset 16384, just where the new length
    // says.
    bytes = vqsetuptest::Le32(16384) + bytes.substr(4, 252) + std::string(16384 - 256, 'A') +
            bytes.substr(256);
    const vqsetuptest::Tree outside = Outside();
    const KvInstallResult result = Install(bytes);
    EXPECT_EQ(result.outcome, KvInstallResult::kInstalled);
    EXPECT_EQ(vq::ReadWholeFile(Prog("a.txt")), "text");
    EXPECT_TRUE(Outside() == outside);
}

TEST_F(InstallerTest, APackageWithoutMainProgramInstallsItsFiles) {
    KvPackageHeader unnamed = vqsetuptest::TestHeader(1);
    unnamed.appName = "";
    // An installed version is given although the header names no program, so there is nothing to
    // back up and the install must still succeed.
    request_.installedVersion = {1, 0, 0, 0};
    const KvInstallResult result = Install(PackageBytes({{10, "Varnquil.ini", "ini"}}, unnamed));
    EXPECT_EQ(result.outcome, KvInstallResult::kInstalled);
    EXPECT_EQ(result.mainProgram, "");
    EXPECT_EQ(vq::ReadWholeFile(Data("Varnquil.ini")), "ini");
    // is_empty throws for a missing path, so this also requires that the program folder was
    // created, although no entry went into it.
    EXPECT_TRUE(std::filesystem::is_empty(root_.File("prog")));
}

TEST_F(InstallerTest, LinksInsideTheTargetsAreNotFollowed) {
    std::filesystem::create_directories(root_.File("prog"));
    std::filesystem::create_directories(root_.File("data"));
    // The links stand where the package expects its own folders and point to existing ones. If
    // they were followed, the writes would succeed and change the tree outside.
    std::filesystem::create_symlink(root_.File("outside"), Data("Tools"));
    std::filesystem::create_symlink(root_.File("outside/deep"), Prog("bin"));
    const vqsetuptest::Tree outside = Outside();
    const KvInstallResult result = Install(PackageBytes({
        {20, "Tools", ""},
        {20, "Tools\\Sub", ""},
        {10, "Tools\\evil.ini", "evil"},
        {2, "bin\\evil", "evil"},
        {2, "ok.txt", "fine"},
    }));
    EXPECT_EQ(result.outcome, KvInstallResult::kInstalled);
    // The entries below the links; folders that cannot be made are not counted.
    EXPECT_EQ(result.notInstalled, 2);
    EXPECT_EQ(vq::ReadWholeFile(Prog("ok.txt")), "fine");
    EXPECT_TRUE(Outside() == outside);
}

TEST_F(InstallerTest, APackageCutOffDuringTheCopyLeavesNoPartialFile) {
    const std::string bytes =
        PackageBytes({{2, "first.txt", "1st"}, {2, "big.bin", std::string(50000, 'b')}});
    // The package loses its last bytes while the second entry is about to be copied.
    onStatus_ = [&] {
        // The second status text comes before the second copy, so first.txt is already in place.
        // The cut removes 100 of the 50000 bytes of big.bin, after the package has passed the
        // checks made before copying.
        if (statuses_.size() == 2) ::truncate(Package().c_str(), bytes.size() - 100);
    };
    const KvInstallResult result = Install(bytes);
    EXPECT_EQ(result.outcome, KvInstallResult::kCutOff);
    EXPECT_EQ(vq::ReadWholeFile(Prog("first.txt")), "1st");
    // The single file left is first.txt; neither a shortened big.bin nor a temporary file may
    // remain.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root_.File("prog")),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(InstallerTest, ARunningProgramIsReplaced) {
    std::filesystem::create_directories(root_.File("prog"));
    std::filesystem::copy_file(vqsetuptest::HelperProgram("ProcessProbe"), Prog("Varnquil"));
    vq::ChildProcess running;
    // Linux refuses to open a running executable for writing, so this install can only succeed if
    // the new file takes the place of the old one instead of being written into it.
    ASSERT_TRUE(running.Start({Prog("Varnquil"), "sleep", "5000"}));
    const KvInstallResult result = Install(PackageBytes({{1, "Varnquil", kElf}}));
    EXPECT_EQ(result.notInstalled, 0);
    EXPECT_TRUE(vq::ReadWholeFile(Prog("Varnquil")) == kElf);
    running.Terminate();
}

TEST_F(InstallerTest, TargetsThatCannotBeWrittenAreCounted) {
    // With folder creation off, the missing data folder and the missing subfolder make their
    // entries fail instead of being created.
    request_.createFolders = false;
    std::filesystem::create_directories(root_.File("prog/Help"));
    const KvInstallResult result = Install(PackageBytes({
        {2, "Help", "a folder stands there"},
        {2, "Missing\\a.txt", "no such folder"},
        {10, "Varnquil.ini", "no data folder"},
        {2, "ok.txt", "fine"},
    }));
    // A target that cannot be written does not end the run: the outcome stays kInstalled, and
    // ok.txt, listed after the three failures, is still written.
    EXPECT_EQ(result.outcome, KvInstallResult::kInstalled);
    EXPECT_EQ(result.notInstalled, 3);
    EXPECT_EQ(vq::ReadWholeFile(Prog("ok.txt")), "fine");
    EXPECT_FALSE(vq::FolderExists(root_.File("data")));
}

}  // namespace
