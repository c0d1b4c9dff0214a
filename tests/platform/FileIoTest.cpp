/*
 * Exercises file writing and reading in a real temporary folder: writes that replace a file as a
 * whole or not at all, reads with a size limit, the refusal of anything but regular files, and
 * line input. A writer goes through Open, then Write or Stream, then Commit, and the target keeps
 * its old bytes until the commit succeeds. Conditions that would harm the test process itself,
 * such as lost rights, a file-size limit or a kill, are set up in forked children. The parent
 * waits for the child and then inspects what is left in the folder.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/FileIo.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace vq;

// Directory iteration has no defined order, so the names are sorted to let callers compare them
// with a fixed list.
std::vector<std::string> FileNames(const vqtest::TempFolder& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FileIo, AtomicWriteReplacesTheFileAndLeavesNoTemporaryFile) {
    vqtest::TempFolder dir;
    const std::string path = dir.File("a.txt");
    ASSERT_TRUE(WriteFileAtomically(path, "old"));
    // The length is given because a plain literal would end at the NUL: 3 bytes, the NUL and 5
    // more make 9.
    ASSERT_TRUE(WriteFileAtomically(path, std::string("new\0bytes", 9)));
    EXPECT_EQ(ReadWholeFile(path), std::string("new\0bytes", 9));
    // The distance from the first entry to the end iterator is the number of entries; 1 means that
    // only the target is left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

// Runs the write in a child process that cannot write into the folder: as root, the child
// gives up its rights first, since root may write into read-only folders.
bool WriteAsUnprivileged(const std::string& folder, const std::string& path,
                         const std::string& bytes) {
    // Replacing a file by a rename needs write permission on the folder, not on the file, so the
    // folder is what loses it. The mode is set back after the wait, so that entries can be removed
    // again.
    EXPECT_EQ(::chmod(folder.c_str(), 0555), 0);
    pid_t pid = ::fork();
    // The child leaves through _exit, so it neither runs the parent's exit handlers nor flushes a
    // copy of its buffered output.
    if (pid == 0) {
        // The group has to go first: once the user is no longer root, setgid would be refused.
        // Exit code 2 marks a child that could not give up its rights.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        ::_exit(WriteFileAtomically(path, bytes) ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::chmod(folder.c_str(), 0755);
    // Code 0 means the write was refused and gives false. Code 1 for a write that went through,
    // code 2 and death by a signal all give true.
    return !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(FileIo, WriteIntoAReadOnlyFolderFailsAndKeepsTheOldFile) {
    vqtest::TempFolder dir;
    const std::string path = dir.File("keep.txt");
    ASSERT_TRUE(WriteFileAtomically(path, "old contents"));
    EXPECT_FALSE(WriteAsUnprivileged(dir.Path(), path, "new contents"));
    EXPECT_EQ(ReadWholeFile(path), "old contents");
}

TEST(FileIo, AWriteErrorMakesTheCommitFailAndKeepsTheOldFile) {
    vqtest::TempFolder dir;
    const std::string path = dir.File("keep.txt");
    ASSERT_TRUE(WriteFileAtomically(path, "old contents"));
    // A file-size limit stands in for a full disk: the writes past it fail.
    pid_t pid = ::fork();
    // By default SIGXFSZ ends the process; with the signal ignored, the write past the limit
    // returns an error that the writer can report.
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // 16 bytes against a write of 1 MiB. The limit applies to the whole process and an
        // ordinary user cannot raise the hard limit again, so it is set only in the child.
        rlimit limit{16, 16};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(WriteFileAtomically(path, std::string(1 << 20, 'x')) ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write was reported as done";
    EXPECT_EQ(ReadWholeFile(path), "old contents");
    // The single entry shows that the partly written temporary was removed as well.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(FileIo, AFailedWriteDiscardsEverything) {
    vqtest::TempFolder dir;
    const std::string path = dir.File("keep.txt");
    ASSERT_TRUE(WriteFileAtomically(path, "old contents"));
    {
        // The inner scope ends the writer's life before the checks, since its destructor is what
        // discards the temporary here.
        AtomicFileWriter writer(path);
        ASSERT_TRUE(writer.Open());
        ASSERT_TRUE(writer.Write("partial"));
        // Dropped without Commit, as after an error half way through.
    }
    EXPECT_EQ(ReadWholeFile(path), "old contents");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(FileIo, ReadOfAMissingFileFails) {
    vqtest::TempFolder dir;
    EXPECT_FALSE(ReadWholeFile(dir.File("none")));
    // The parents a and a/b do not exist yet and are created on the way.
    EXPECT_TRUE(CreateFolders(dir.File("a/b/c")));
    EXPECT_TRUE(FolderExists(dir.File("a/b/c")));
}

TEST(FileIo, ACommitRemovesTemporariesLeftByAKilledWriterButNotThoseOfALiveOne) {
    vqtest::TempFolder dir;
    const std::string path = dir.File("Varnquil.ini");
    ASSERT_TRUE(WriteFileAtomically(path, "old"));
    const pid_t pid = ::fork();
    if (pid == 0) {
        AtomicFileWriter writer(path);
        // SIGKILL cannot be caught, so no destructor runs and the temporary stays behind. The exit
        // code after it is reached only if opening or writing failed.
        if (writer.Open() && writer.Write("half")) ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // Two names: the target and the orphaned temporary.
    ASSERT_EQ(FileNames(dir).size(), 2u) << "the killed writer left no temporary";
    // Names that only look alike: too short, and another file's temporary.
    ASSERT_TRUE(WriteFileAtomically(dir.File("Varnquil.ini.tmp123"), "x"));
    // This suffix has the full six characters but follows another file's name; the one above
    // follows the right name with only three.
    ASSERT_TRUE(WriteFileAtomically(dir.File("Other.ini.tmpAbC123"), "x"));

    AtomicFileWriter live(path);
    ASSERT_TRUE(live.Open());
    ASSERT_TRUE(live.Write("newest"));
    ASSERT_TRUE(WriteFileAtomically(path, "new"));
    EXPECT_EQ(ReadWholeFile(path), "new");
    // The target, the two lookalikes and the live writer's temporary make four; the orphan went
    // with the commit just made.
    EXPECT_EQ(FileNames(dir).size(), 4u) << "the live writer's temporary must stay";
    // The last commit wins, even though this writer was opened before "new" was written.
    ASSERT_TRUE(live.Commit());
    EXPECT_EQ(ReadWholeFile(path), "newest");
    EXPECT_EQ(FileNames(dir), (std::vector<std::string>{"Other.ini.tmpAbC123", "Varnquil.ini",
                                                        "Varnquil.ini.tmp123"}));
}

TEST(FileIo, WritesThroughTheStreamCommitUnlessTheWriterReportsAFailure) {
    vqtest::TempFolder dir;
    const std::string path = dir.File("map.zmp");
    {
        AtomicFileWriter writer(path);
        ASSERT_TRUE(writer.Open());
        // Text put into the stream directly and text passed to Write must land in the file in the
        // order of the calls.
        ASSERT_GE(std::fputs("formatted ", writer.Stream()), 0);
        ASSERT_TRUE(writer.Write("and written"));
        ASSERT_TRUE(writer.Commit());
    }
    EXPECT_EQ(ReadWholeFile(path), "formatted and written");

    AtomicFileWriter writer(path);
    ASSERT_TRUE(writer.Open());
    ASSERT_GE(std::fputs("half", writer.Stream()), 0);
    // After Fail the writer refuses further writes and the commit, so the text already in the
    // stream cannot replace the target.
    writer.Fail();
    EXPECT_FALSE(writer.Write("more"));
    EXPECT_FALSE(writer.Commit());
    EXPECT_EQ(ReadWholeFile(path), "formatted and written");
    // The writer is still alive here, so the temporary must be gone by the failed commit and not
    // only by the destructor.
    EXPECT_EQ(FileNames(dir), std::vector<std::string>{"map.zmp"});
}

TEST(FileIo, ALimitedReadRefusesWhatPassesItsLimitWithoutReadingIt) {
    vqtest::TempFolder dir;
    const std::string exact = dir.File("exact.ini");
    ASSERT_TRUE(WriteFileAtomically(exact, std::string(1000, 'a')));
    // The limit is inclusive: 1000 bytes pass a limit of 1000. With 999 the result is empty, not
    // cut to fit.
    LimitedRead read = ReadFileUpTo(exact, 1000);
    EXPECT_EQ(read.outcome, LimitedRead::kRead);
    EXPECT_EQ(read.bytes, std::string(1000, 'a'));
    read = ReadFileUpTo(exact, 999);
    EXPECT_EQ(read.outcome, LimitedRead::kTooLarge);
    EXPECT_TRUE(read.bytes.empty());

    // A sparse file stands in for a huge one: its size refuses it before any byte is read.
    const std::string huge = dir.File("huge.ini");
    ASSERT_TRUE(WriteFileAtomically(huge, ""));
    // This makes 4 GiB; the shift is done in uintmax_t because it would overflow an int.
    std::filesystem::resize_file(huge, std::uintmax_t{4} << 30);
    EXPECT_EQ(ReadFileUpTo(huge, 1 << 20).outcome, LimitedRead::kTooLarge);
    EXPECT_EQ(ReadFileUpTo(dir.File("none"), 1 << 20).outcome, LimitedRead::kUnreadable);
}

// A named pipe with no writer would keep a reader in its open for ever, and a device such as
// /dev/zero would feed it without end: only regular files are read, and the reader learns what
// the path named instead.
TEST(FileIo, OnlyRegularFilesAreOpenedForReading) {
    vqtest::TempFolder dir;
    ASSERT_TRUE(WriteFileAtomically(dir.File("plain.nc"), "G00 X1\r\n"));
    ASSERT_EQ(::mkfifo(dir.File("pipe.nc").c_str(), 0600), 0);
    ASSERT_TRUE(CreateFolders(dir.File("folder.nc")));
    struct Case {
        std::string path;
        InputKind kind;
    };
    // The last row goes through a regular file as if it were a folder, which counts as missing
    // just like a name that does not exist.
    const Case cases[] = {
        {dir.File("plain.nc"), InputKind::kRegular}, {dir.File("pipe.nc"), InputKind::kPipe},
        {dir.File("folder.nc"), InputKind::kFolder}, {"/dev/zero", InputKind::kDevice},
        {dir.File("none.nc"), InputKind::kMissing},  {dir.File("plain.nc/x"), InputKind::kMissing},
    };
    for (const Case& c : cases) {
        // No row expects this starting value, so a call that left the kind unset would fail the
        // comparison.
        InputKind kind = InputKind::kUnreadable;
        // A unique_ptr does not call its deleter on null, so the refused paths need no special
        // case.
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenForReading(c.path, &kind),
                                                             &std::fclose);
        EXPECT_EQ(kind, c.kind) << c.path;
        EXPECT_EQ(file != nullptr, c.kind == InputKind::kRegular) << c.path;
        EXPECT_EQ(InputKindOf(c.path), c.kind) << c.path;
        const LimitedRead read = ReadFileUpTo(c.path, 1 << 20);
        EXPECT_EQ(read.kind, c.kind) << c.path;
        EXPECT_EQ(read.outcome, file ? LimitedRead::kRead : LimitedRead::kUnreadable) << c.path;
    }
    // The kind may be left out when the caller only needs the file.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenForReading(dir.File("plain.nc")),
                                                         &std::fclose);
    std::string line;
    ASSERT_TRUE(file && ReadTextLine(file.get(), line));
    EXPECT_EQ(line, "G00 X1");
}

TEST(FileIo, TextLinesAreReadWithoutTheirLineEnds) {
    vqtest::TempFolder dir;
    const std::string path = dir.File("grid.txt");
    // Covers both line ends, an empty line with each of them, and a last line without any: five
    // lines in all.
    ASSERT_TRUE(WriteFileAtomically(path, "a 1\r\nb\n\r\n\nlast"));
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         &std::fclose);
    ASSERT_TRUE(file);
    std::vector<std::string> lines;
    std::string line;
    while (ReadTextLine(file.get(), line)) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"a 1", "b", "", "", "last"}));
}

}  // namespace
