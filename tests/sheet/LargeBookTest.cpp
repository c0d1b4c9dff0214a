// A large book, one sheet of 560000 rows that unpacks to about 290 MB: the programs read only
// the rows they use and write the book back as a stream, so their memory stays under a ceiling
// far below the sheet's size. Each program runs in a child process: under RLIMIT_AS, or, in a
// build with AddressSanitizer (whose shadow map takes terabytes of address space), with its peak
// resident size checked against the same ceiling.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/FileIo.h"
#include "tests/sheet/SheetTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

constexpr int kRows = 560000;
constexpr long kCeilingBytes = 200L << 20;

struct ChildRun {
    int exitCode = -1;
    long peakBytes = 0;
};

// Runs the program without a display, its standard error into the file, its memory capped.
ChildRun RunUnderCeiling(const std::vector<std::string>& args, const std::string& errors) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::unsetenv("DISPLAY");
        if (!kSanitized) {
            const rlimit limit = {static_cast<rlim_t>(kCeilingBytes),
                                  static_cast<rlim_t>(kCeilingBytes)};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        if (std::freopen(errors.c_str(), "w", stderr)) ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ChildRun run;
    int status = 0;
    rusage usage{};
    if (pid > 0 && ::wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status)) {
        run.exitCode = WEXITSTATUS(status);
        run.peakBytes = usage.ru_maxrss * 1024L;
    }
    return run;
}

bool StartsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

class LargeBook : public ::testing::Test {
protected:
    void SetUp() override {
        book = dir.File("big.xlsx");
        ASSERT_TRUE(vqtest::RunBooks({"big", book, std::to_string(kRows)}));
    }

    // Sheetreader with the layout; its CSV.
    std::string Read(const std::string& layout) {
        vqtest::WriteCp932File(dir.File("big.prm"), layout);
        const ChildRun run =
            RunUnderCeiling({VARNQUIL_SHEETREADER_PROGRAM, "IN=" + book,
                             "OUT=" + dir.File("big.csv"), "PRM=" + dir.File("big.prm")},
                            dir.File("reader.txt"));
        EXPECT_EQ(run.exitCode, 0) << vq::ReadWholeFile(dir.File("reader.txt")).value_or("");
        EXPECT_LT(run.peakBytes, kCeilingBytes);
        return vqtest::ReadCp932File(dir.File("big.csv"));
    }

    vqtest::TempFolder dir;
    std::string book;
};

TEST_F(LargeBook, ReadAndWrittenBackWithinTheMemoryCeiling) {
    // The first 300 rows after the header, and the last rows at the sheet's end.
    const std::string first = Read("HEAD1 = 1\nNAME1 = C\nTOOL1 = D\n");
    EXPECT_TRUE(StartsWith(first, "PROJECT,\nWORK,\nHOME,,,\n,O000002.nc,EM-10\n,O000003.nc"));
    EXPECT_NE(first.find(",O000301.nc,EM-10\n"), std::string::npos);
    EXPECT_EQ(first.find("O000302.nc"), std::string::npos);

    vqtest::WriteCp932File(dir.File("XLS-Save.csv"),
                           "1, 10, O000010.nc, , , , , NONE, 0:05:30, 12.5, 0:04:10, 11.25\n"
                           "1, 200, O000200.nc, , , , , NONE, 1:00:00, 40, 0:50:00, 30\n");
    const ChildRun write = RunUnderCeiling(
        {VARNQUIL_SHEETWRITER_PROGRAM, book, dir.File("XLS-Save.csv"), "11", "5", "6"},
        dir.File("writer.txt"));
    EXPECT_EQ(write.exitCode, 0) << vq::ReadWholeFile(dir.File("writer.txt")).value_or("");
    EXPECT_LT(write.peakBytes, kCeilingBytes);

    // The written cells replaced the old ones in columns E and F (12.25 and 3.5 in every row);
    // the rows around them are still there.
    const std::string written = Read("HEAD1 = 8\nNAME1 = E\nTOOL1 = F\n");
    EXPECT_TRUE(StartsWith(written,
                           "PROJECT,\nWORK,\nHOME,,,\n,元時間(h/m/s),元切削長(m)\n"
                           ",0:05:30,12.5\n,12.25,3.5\n"))
        << written.substr(0, 200);
    EXPECT_NE(written.find(",12.25,3.5\n,1:00:00,40\n,12.25,3.5\n"), std::string::npos);
    std::size_t kept = 0;
    for (std::size_t at = 0; (at = written.find(",12.25,3.5\n", at)) != std::string::npos; ++at) {
        ++kept;
    }
    EXPECT_EQ(kept, 297u);
}

}  // namespace
