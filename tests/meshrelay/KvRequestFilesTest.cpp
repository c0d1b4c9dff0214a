/*
 * Checks how request files dropped into a shared folder become queued conversion requests, and how
 * finished ones are kept in a log. The queue tests write files into a temporary folder, let the
 * queue scan it, finish the head request and then look at both the list and the file names left
 * behind, since the rename from .req to .end is what clients see. A file must stay unchanged
 * across scans before it is taken up, so scans come at least in pairs for new or changed files.
 * The history tests append finished requests, write Trans.log and load it again through a second
 * list on the same folder. Two small tests fix the packed time and the status texts, which the log
 * and the lists depend on.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "foundation/KvTextReader.h"
#include "meshrelay/KvRequestList.h"
#include "meshrelay/KvRequestQueue.h"
#include "platform/FileIo.h"
#include "platform/Path.h"
#include "tests/meshrelay/MeshrelayTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"

namespace {

using vqtest::WriteClientFile;

// Fixture with a queue watching an empty temporary folder. Tests act as the client by writing
// files and as the converter by calling FinishHead, so no real conversion runs.
class RequestFolder : public ::testing::Test {
protected:
    RequestFolder() {
        queue.SetFolder(folder);
        // With this clock two scans in a row are enough for an unchanged file to count as settled,
        // without real waiting. The test that measures the settling time puts its own clock in
        // place.
        queue.SetClock(vqtest::SettlingClock());
    }

    // Writes or rewrites a file in the watched folder and returns its full path, the same string
    // the queue reports as requestPath.
    std::string Request(const std::string& name, const std::string& text) {
        const std::string path = dir.File(name);
        WriteClientFile(path, text);
        return path;
    }
    // Two scans: the first sees the files, the second takes up those that stayed as they were.
    void ScanSettled() {
        queue.Rescan();
        queue.Rescan();
    }
    // Lists the names directly inside the folder, subfolders included. Directory iteration has no
    // defined order, so the names are sorted to let tests compare the whole list.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    vqtest::TestContext ctx;
    vqtest::TempFolder dir;
    // Initialized from dir, so it has to stay declared after it; members are built in declaration
    // order.
    std::string folder = dir.Path();
    KvRequestQueue queue;
};

// The NAME line is ignored: the name is the last component of FILE, here part.stp and not
// other.igs, and the backslash path of a client must be split correctly too. Keys that are absent
// leave the defaults 1.5, 0.6 and -1.
TEST_F(RequestFolder, RequestFileBecomesWaitingRequestNamedAfterItsModel) {
    const std::string path =
        Request("job1.req", "FILE = D:\\CAD\\part.stp\nCPU = PC01\nNAME = other.igs\n");
    vqtest::SetLocalFileTime(path, 12, 12, 10, 5);
    ScanSettled();

    ASSERT_EQ(queue.Count(), 1u);
    const KvConvRequest& r = queue.At(0);
    EXPECT_EQ(r.requestPath, path);
    EXPECT_EQ(r.file, "D:\\CAD\\part.stp");
    EXPECT_EQ(r.name, "part.stp");
    EXPECT_EQ(r.cpu, "PC01");
    EXPECT_EQ(r.status, KvConvRequest::kWaiting);
    EXPECT_EQ(r.srf, 1.5);
    EXPECT_EQ(r.crv, 0.6);
    EXPECT_EQ(r.type, -1);
    EXPECT_EQ(r.requestTime, (KvRequestTime{12, 12, 10, 5}));
    // A waiting request has an end time of four zeros, which is not the same as a default
    // KvRequestTime, whose month is -1.
    EXPECT_EQ(r.endTime, (KvRequestTime{0, 0, 0, 0}));
}

// Runs the record reader on bytes in memory, without folder or queue, so only the line syntax
// decides the outcome. The first two cases differ by a single blank: "CPU = " overwrites PC01 with
// an empty value, while "CPU =" is not recognized as a key and PC01 stays.
TEST_F(RequestFolder, ValuesFollowTheReadingRules) {
    struct Case {
        const char* what;
        const char* text;
        const char* cpu;
        double srf;
        int type;
    };
    const Case cases[] = {
        {"blank after = gives an empty value", "FILE = /m/a.stp\nCPU = PC01\nCPU = \n", "", 1.5,
         -1},
        {"a key without its blank is no key", "FILE = /m/a.stp\nCPU = PC01\nCPU =\n", "PC01", 1.5,
         -1},
        {"lines before FILE belong to the first request",
         "CPU = PC02\nSRF = 0.5\nFILE = /m/a.stp\n", "PC02", 0.5, -1},
        {"numbers that do not scan change nothing", "FILE = /m/a.stp\nSRF = fine\nTYPE = x\n", "",
         1.5, -1},
        {"comments and trailing blanks", "# CPU = PC09\nFILE = /m/a.stp\t \nTYPE = 7  \n", "", 1.5,
         7},
    };
    for (const Case& c : cases) {
        KvTextReader in;
        in.OpenBytes(c.text);
        std::vector<KvConvRequest> requests;
        ReadRequestRecords(in, [&requests](KvConvRequest&& r) {
            requests.push_back(std::move(r));
            return true;
        });
        // Exactly one record also proves that keys placed before FILE do not open a record of
        // their own.
        ASSERT_EQ(requests.size(), 1u) << c.what;
        EXPECT_EQ(requests[0].file, "/m/a.stp") << c.what;
        EXPECT_EQ(requests[0].cpu, c.cpu) << c.what;
        EXPECT_EQ(requests[0].srf, c.srf) << c.what;
        EXPECT_EQ(requests[0].type, c.type) << c.what;
    }
}

// The values in the file without FILE are chosen to be noticed: if they leaked into the next file,
// the good request would show cpu BAD and srf 9 instead of its defaults.
TEST_F(RequestFolder, FilesWithoutRequestAddNothingAndLeaveTheNextOneAlone) {
    Request("a-nofile.req", "CPU = BAD\nSRF = 9\nSTATUS = 4\n");
    Request("c-good.req", "FILE = /m/good.stp\n");
    ScanSettled();

    ASSERT_EQ(queue.Count(), 1u);
    EXPECT_EQ(queue.At(0).file, "/m/good.stp");
    EXPECT_EQ(queue.At(0).cpu, "");
    EXPECT_EQ(queue.At(0).srf, 1.5);
}

// Each request of the file is a waiting request of its own, named after its model and timed by
// the file (the list and the history show them so); only the last carries the file, whose end
// renames it.
TEST_F(RequestFolder, TwoFileLinesGiveTwoWaitingRequestsOnlyTheLastCarryingTheFile) {
    const std::string path =
        Request("two.req", "FILE = /m/one.stp\nCPU = PC01\nNAME = x\nFILE = /m/two.stp\nSRF = 2\n");
    vqtest::SetLocalFileTime(path, 3, 4, 5, 6);
    ScanSettled();

    ASSERT_EQ(queue.Count(), 2u);
    EXPECT_EQ(queue.At(0).file, "/m/one.stp");
    EXPECT_EQ(queue.At(0).name, "one.stp");
    EXPECT_EQ(queue.At(0).cpu, "PC01");
    // An empty path marks a request that does not own the file. Finishing it must not rename
    // two.req, because the second request is still to come.
    EXPECT_EQ(queue.At(0).requestPath, "");
    // SRF = 2 follows the second FILE line and so belongs to that request alone; the first keeps
    // the default.
    EXPECT_EQ(queue.At(0).srf, 1.5);
    EXPECT_EQ(queue.At(1).file, "/m/two.stp");
    EXPECT_EQ(queue.At(1).name, "two.stp");
    EXPECT_EQ(queue.At(1).cpu, "");
    EXPECT_EQ(queue.At(1).requestPath, path);
    EXPECT_EQ(queue.At(1).srf, 2.0);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(queue.At(i).status, KvConvRequest::kWaiting) << i;
        EXPECT_EQ(queue.At(i).requestTime, (KvRequestTime{3, 4, 5, 6})) << i;
        EXPECT_EQ(queue.At(i).endTime, (KvRequestTime{0, 0, 0, 0})) << i;
    }

    // Every scan reads the file anew: the first request, once finished, does not come back.
    EXPECT_TRUE(queue.FinishHead());
    queue.Rescan();
    // Had the scan forgotten what was already finished, one.stp would be queued again and the
    // count would be 2.
    ASSERT_EQ(queue.Count(), 1u);
    EXPECT_EQ(queue.At(0).file, "/m/two.stp");
    EXPECT_TRUE(queue.FinishHead());
    EXPECT_EQ(Files(), std::vector<std::string>{"two.end"});
}

// The file holds exactly as many requests as one file may, 2000, while the list takes 1000. The
// queue must therefore remember how far it got: p0 to p999 come first, then p1000 to p1999.
TEST_F(RequestFolder, FileOfTwoThousandRequestsIsTakenUpAsTheListHasRoom) {
    std::string text;
    for (std::size_t i = 0; i < KvRequestQueue::kMaxFileRequests; ++i) {
        text += "FILE = /m/p" + std::to_string(i) + ".stp\n";
    }
    Request("many.req", text);
    ScanSettled();
    ASSERT_EQ(queue.Count(), 1000u);
    EXPECT_EQ(queue.At(999).file, "/m/p999.stp");
    while (!queue.Empty()) ASSERT_TRUE(queue.FinishHead());
    // None of the first thousand was the last request of the file, so it keeps its .req name
    // although the queue is empty.
    EXPECT_EQ(Files(), std::vector<std::string>{"many.req"});

    // One scan is enough here, since the file has already settled and was not changed.
    queue.Rescan();
    ASSERT_EQ(queue.Count(), 1000u);
    EXPECT_EQ(queue.At(0).file, "/m/p1000.stp");
    EXPECT_EQ(queue.At(999).status, KvConvRequest::kWaiting);
    while (!queue.Empty()) ASSERT_TRUE(queue.FinishHead());
    EXPECT_EQ(Files(), std::vector<std::string>{"many.end"});
}

// A file over a limit is not dropped silently. It becomes one failed request that carries the
// path, the file's own name as its name, and the reason, and finishing it renames the file like
// any other, so the client gets an answer and the next scan finds nothing.
TEST_F(RequestFolder, RequestFilesPastTheLimitsAreAnsweredWithAnErrorAndRenamed) {
    struct Case {
        const char* name;
        std::function<bool(const std::string& path)> write;
        const char* reason;
    };
    const Case cases[] = {
        {"big.req",
         [](const std::string& path) {
             // Sparse: the size is all a reader sees before it refuses.
             if (!vq::WriteFileAtomically(path, "FILE = /m/big.stp\r\n")) return false;
             std::error_code ec;
             // One byte over the limit, the smallest size that must be refused.
             std::filesystem::resize_file(path, KvRequestQueue::kMaxRequestFileBytes + 1, ec);
             return !ec;
         },
         kRequestFileTooLargeText},
        {"many.req",
         [](const std::string& path) {
             std::string text;
             // The <= writes one request more than the limit, 2001, where the test above shows
             // that 2000 are still accepted.
             for (std::size_t i = 0; i <= KvRequestQueue::kMaxFileRequests; ++i) {
                 text += "FILE = /m/p.stp\r\n";
             }
             return vq::WriteFileAtomically(path, text);
         },
         kTooManyRequestsText},
    };
    for (const Case& c : cases) {
        const std::string path = dir.File(c.name);
        ASSERT_TRUE(c.write(path)) << c.name;
        vqtest::SetLocalFileTime(path, 12, 12, 10, 5);
        Request("good.req", "FILE = /m/good.stp\n");
        ScanSettled();

        ASSERT_EQ(queue.Count(), 2u) << c.name;
        // The good request is queued beside the refused one. The order of the two is not part of
        // this check, so the refused one is found by its path.
        const KvConvRequest& refused = queue.At(queue.At(0).requestPath == path ? 0 : 1);
        EXPECT_EQ(refused.requestPath, path) << c.name;
        EXPECT_EQ(refused.name, c.name);
        EXPECT_EQ(refused.status, KvConvRequest::kFailed) << c.name;
        EXPECT_EQ(refused.reason, c.reason) << c.name;
        EXPECT_EQ(refused.requestTime, (KvRequestTime{12, 12, 10, 5})) << c.name;

        while (!queue.Empty()) EXPECT_TRUE(queue.FinishHead()) << c.name;
        EXPECT_FALSE(vq::FileExists(path)) << c.name;
        EXPECT_TRUE(vq::FileExists(dir.File(vq::SplitPath(c.name).name + ".end"))) << c.name;
        queue.Rescan();
        EXPECT_TRUE(queue.Empty()) << c.name;
    }
}

// Each file that must be passed over names a model of its own, so a wrong pick shows up by name in
// the final comparison.
TEST_F(RequestFolder, OnlyRegularReqFilesOfAnyCaseAreTakenUp) {
    Request("UPPER.REQ", "FILE = /m/upper.stp\n");
    Request("Mixed.Req", "FILE = /m/mixed.stp\n");
    const std::string outside = Request("target.txt", "FILE = /m/linked.stp\n");
    // The link has the right extension and leads to a readable request, so only its being a link
    // keeps /m/linked.stp out.
    ASSERT_EQ(::symlink(outside.c_str(), dir.File("link.req").c_str()), 0);
    ASSERT_TRUE(vq::CreateFolders(dir.File("folder.req")));
    ASSERT_TRUE(vq::CreateFolders(dir.File("sub")));
    // The scan does not descend into subfolders, even for a proper .req name.
    Request("sub/deep.req", "FILE = /m/deep.stp\n");
    Request("notes.req.txt", "FILE = /m/notes.stp\n");
    ScanSettled();

    std::vector<std::string> files;
    for (const KvConvRequest& r : queue.Requests()) files.push_back(r.file);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"/m/mixed.stp", "/m/upper.stp"}));
}

// The first content has no FILE line yet. Taking it at once would lose the request, so
// HasUnsettled tells the caller that another scan is needed even though the queue is empty.
TEST_F(RequestFolder, HalfWrittenRequestWaitsUntilItSettles) {
    const std::string path = Request("late.req", "CPU = PC01\n");
    queue.Rescan();
    EXPECT_EQ(queue.Count(), 0u);
    EXPECT_TRUE(queue.HasUnsettled());

    // The client writes the rest: the file changed since the last scan, so it waits once more.
    WriteClientFile(path, "CPU = PC01\nFILE = /m/late.stp\n");
    queue.Rescan();
    EXPECT_EQ(queue.Count(), 0u);
    EXPECT_TRUE(queue.HasUnsettled());

    queue.Rescan();
    ASSERT_EQ(queue.Count(), 1u);
    EXPECT_EQ(queue.At(0).file, "/m/late.stp");
    EXPECT_FALSE(queue.HasUnsettled());
}

// A client that pauses between two parts of its file, longer than a short check interval: the
// file is taken only once it stayed unchanged for the settling time, counted from its last change.
TEST_F(RequestFolder, RequestIsTakenOnlyOnceUnchangedForTheSettlingTime) {
    std::int64_t now = 0;
    // The clock reads the local variable by reference, so each assignment to now sets the time of
    // the next scan.
    queue.SetClock([&now] { return now; });
    const std::string path = Request("paused.req", "FILE = /m/a.stp\n");
    queue.Rescan();
    // One millisecond short of the settling time, counted from the first scan at 0.
    now = KvRequestQueue::kSettleMs - 1;
    queue.Rescan();
    EXPECT_TRUE(queue.Empty());
    EXPECT_TRUE(queue.HasUnsettled());

    Request("paused.req", "FILE = /m/a.stp\nCPU = PC01\nFILE = /m/b.stp\n");
    now = KvRequestQueue::kSettleMs;
    queue.Rescan();
    // The rewritten file was first seen at kSettleMs, so only kSettleMs - 1 has passed. Counting
    // from the first version instead would take the file here.
    now = 2 * KvRequestQueue::kSettleMs - 1;
    queue.Rescan();
    EXPECT_TRUE(queue.Empty());

    now = 2 * KvRequestQueue::kSettleMs;
    queue.Rescan();
    // Both requests come from the rewritten content, with the CPU line the client added during its
    // pause.
    ASSERT_EQ(queue.Count(), 2u);
    EXPECT_EQ(queue.At(0).cpu, "PC01");
    EXPECT_EQ(queue.At(1).file, "/m/b.stp");
    EXPECT_EQ(queue.At(1).requestPath, path);
    EXPECT_FALSE(queue.HasUnsettled());
}

// A writer that still held the file when it became .end adds its lines there: they are taken up
// as requests of their own, and lines that ask for nothing are answered as an error.
TEST_F(RequestFolder, LinesAddedAfterTheFileEndedAreTakenUpOnTheirOwn) {
    Request("job.req", "FILE = /m/a.stp\n");
    ScanSettled();
    ASSERT_TRUE(queue.FinishHead());
    const std::string ended = dir.File("job.end");
    // Opens in append mode, so the finished request for a.stp stays at the top of the file and
    // only what follows it is new.
    auto add = [&](const std::string& lines) {
        std::ofstream(ended, std::ios::app | std::ios::binary) << lines;
    };

    add("FILE = /m/b.stp\r\nCPU = PC02\r\n");
    ScanSettled();
    ASSERT_EQ(queue.Count(), 1u);
    EXPECT_EQ(queue.At(0).file, "/m/b.stp");
    EXPECT_EQ(queue.At(0).cpu, "PC02");
    // The added request carries the .end file itself, and finishing it leaves that name in place.
    EXPECT_EQ(queue.At(0).requestPath, ended);
    EXPECT_TRUE(queue.FinishHead());
    EXPECT_EQ(Files(), std::vector<std::string>{"job.end"});
    // Lines already answered are not read a second time, although the file keeps its .end name and
    // stays in the folder.
    ScanSettled();
    EXPECT_TRUE(queue.Empty());

    add("CPU = PC03\r\n");
    ScanSettled();
    ASSERT_EQ(queue.Count(), 1u);
    // Unlike a .req file without FILE, which adds nothing, added lines without FILE produce a
    // failed request, and finishing that one uses the lines up as well.
    EXPECT_EQ(queue.At(0).status, KvConvRequest::kFailed);
    EXPECT_EQ(queue.At(0).reason, kAddedWithoutFileText);
    EXPECT_TRUE(queue.FinishHead());
    ScanSettled();
    EXPECT_TRUE(queue.Empty());
}

// Without a line end the last value may be cut short: "/m/la" would pass as a valid path for the
// wrong model. Three scans are one more than a settled file needs, so time alone does not release
// it.
TEST_F(RequestFolder, RequestWithoutItsLastLineEndWaitsHoweverLongItStays) {
    const std::string path = dir.File("late.req");
    ASSERT_TRUE(vq::WriteFileAtomically(path, "CPU = PC01\r\nFILE = /m/la"));
    for (int scan = 0; scan < 3; ++scan) {
        queue.Rescan();
        EXPECT_TRUE(queue.Empty());
        EXPECT_TRUE(queue.HasUnsettled());
    }

    ASSERT_TRUE(vq::WriteFileAtomically(path, "CPU = PC01\r\nFILE = /m/late.stp\r\n"));
    ScanSettled();
    ASSERT_EQ(queue.Count(), 1u);
    EXPECT_EQ(queue.At(0).file, "/m/late.stp");
    EXPECT_FALSE(queue.HasUnsettled());
}

TEST_F(RequestFolder, AtMostThousandRequestsWaitTheRestStayForLater) {
    for (int i = 0; i < 1001; ++i) {
        // Plain writes: a thousand synced ones would take the test's time.
        std::ofstream(dir.File("r" + std::to_string(i) + ".req"))
            << "FILE = /m/p" << i << ".stp\r\n";
    }
    ScanSettled();
    EXPECT_EQ(queue.Count(), 1000u);
    while (!queue.Empty()) ASSERT_TRUE(queue.FinishHead());
    // The file left over had settled already, so a single scan takes it up once there is room.
    queue.Rescan();
    EXPECT_EQ(queue.Count(), 1u);
}

TEST_F(RequestFolder, FinishingRenamesToEndReplacingAnOlderOne) {
    Request("job1.req", "FILE = /m/part.stp\n");
    // This .end file was not finished by the queue under test, so its content is not taken as
    // added lines; the count of 1 below depends on that.
    WriteClientFile(dir.File("job1.end"), "FILE = /m/old.stp\n");
    ScanSettled();
    ASSERT_EQ(queue.Count(), 1u);

    EXPECT_TRUE(queue.FinishHead());
    EXPECT_TRUE(queue.Empty());
    EXPECT_EQ(Files(), std::vector<std::string>{"job1.end"});
    EXPECT_EQ(vqtest::ReadClientFile(dir.File("job1.end")), "FILE = /m/part.stp\n");
}

TEST_F(RequestFolder, RequestWhoseRenameFailedIsNotTakenUpAgain) {
    Request("stuck.req", "FILE = /m/stuck.stp\n");
    ASSERT_TRUE(vq::CreateFolders(dir.File("stuck.end/keep")));  // a folder cannot be replaced
    ScanSettled();
    ASSERT_EQ(queue.Count(), 1u);
    // False tells that the file kept its .req name. The request still leaves the list, and the
    // queue has to remember the file, or each scan would bring the same conversion back.
    EXPECT_FALSE(queue.FinishHead());

    queue.Rescan();
    EXPECT_TRUE(queue.Empty());

    // Written again by the client, it is a new request.
    WriteClientFile(dir.File("stuck.req"), "FILE = /m/stuck.stp\nCPU = PC02\n");
    ScanSettled();
    ASSERT_EQ(queue.Count(), 1u);
    EXPECT_EQ(queue.At(0).cpu, "PC02");
}

TEST_F(RequestFolder, FileOfAFinishedRequestsNameIsANewRequestAndOneWrittenAnewIsNotEnded) {
    // Renamed: a later file of the same name, size and time is a new request.
    const std::string path = Request("job.req", "FILE = /m/a.stp\n");
    vqtest::SetLocalFileTime(path, 12, 12, 10, 5);
    ScanSettled();
    // A successful rename also ends the memory of the file. Otherwise the next job.req, equal in
    // name, size and time, would be mistaken for the one already done.
    ASSERT_TRUE(queue.FinishHead());
    Request("job.req", "FILE = /m/a.stp\n");
    vqtest::SetLocalFileTime(path, 12, 12, 10, 5);
    ScanSettled();
    ASSERT_EQ(queue.Count(), 1u);

    // Written anew while its request was converted: the new request stays for the next scans.
    Request("job.req", "FILE = /m/b.stp\nCPU = PC02\n");
    // Returns false because the file is no longer the one the request was read from. Renaming it
    // would mark b.stp as done without it ever being converted.
    EXPECT_FALSE(queue.FinishHead());
    EXPECT_EQ(vqtest::ReadClientFile(path), "FILE = /m/b.stp\nCPU = PC02\n");
    ScanSettled();
    ASSERT_EQ(queue.Count(), 1u);
    EXPECT_EQ(queue.At(0).file, "/m/b.stp");
}

// One byte each for month, day, hour and minute from the top: 12 * 16777216 + 12 * 65536 + 10 *
// 256 + 5 = 202115589. The text form pads with blanks, not zeros, hence ": 5".
TEST(RequestTime, PacksMonthDayHourMinuteIntoOneInteger) {
    const KvRequestTime t{12, 12, 10, 5};
    EXPECT_EQ(t.Packed(), 202115589);
    EXPECT_EQ(KvRequestTime::Unpack(202115589), t);
    EXPECT_EQ(t.Text(), "12/12-10: 5");
    // An unset time has month byte 255, which packs as -1 in the highest byte.
    const KvRequestTime unset;
    // The bytes FF 00 00 00 read as a signed 32-bit number. Unpack must restore the sign of the
    // month for the round trip to hold.
    EXPECT_EQ(unset.Packed(), -16777216);
    EXPECT_EQ(KvRequestTime::Unpack(unset.Packed()), unset);
    EXPECT_EQ(unset.Text(), "-1/ 0- 0: 0");
}

// The log stores the status as its number, so number and text must stay paired. Values outside the
// known range, on either side, give the same text as 5.
TEST(RequestStatus, TextsOfTheStatuses) {
    EXPECT_EQ(KvConvRequest::StatusText(0), "変換終了");
    EXPECT_EQ(KvConvRequest::StatusText(1), "エラー終了");
    EXPECT_EQ(KvConvRequest::StatusText(2), "待機");
    EXPECT_EQ(KvConvRequest::StatusText(3), "計算中");
    EXPECT_EQ(KvConvRequest::StatusText(4), "拡張用");
    EXPECT_EQ(KvConvRequest::StatusText(5), "不明");
    EXPECT_EQ(KvConvRequest::StatusText(-1), "不明");
    EXPECT_EQ(KvConvRequest::StatusText(6), "不明");
}

class History : public ::testing::Test {
protected:
    // Builds a converted entry with fixed times. It sets a requestPath on purpose, so that a
    // reloaded log can show that the path is not stored.
    static KvConvRequest Finished(const std::string& file, double srf, double crv) {
        KvConvRequest r;
        r.requestPath = "/share/x.req";
        r.file = file;
        r.name = vq::FileNameOf(file);
        r.cpu = "PC01";
        r.requestTime = {12, 12, 10, 5};
        r.endTime = {12, 12, 11, 0};
        r.type = 0;
        r.status = KvConvRequest::kConverted;
        r.srf = srf;
        r.crv = crv;
        return r;
    }

    vqtest::TestContext ctx;
    vqtest::TempFolder dir;
};

TEST_F(History, FileHoldsEachEntryInItsOrderAndForm) {
    KvRequestList history(dir.Path());
    // Covers both number forms of the log: 0.0005 is written with an exponent, while 0 and
    // ordinary values get six plain decimals.
    history.Append(Finished("/cad/部品.stp", 0.0005, 0));
    KvConvRequest failed = Finished("/cad/b.igs", 1.5, 0.6);
    failed.status = KvConvRequest::kFailed;
    failed.reason = "STL ファイルが空です";
    history.Append(failed);
    ASSERT_TRUE(history.WriteLog());

    // The whole text is compared, header time included, so it holds only while WriteLog sees a
    // fixed clock. END is 202115589 with the hour raised to 11 and the minute set to 0: 202115840.
    // An empty reason still gets its line, with the blank after the equals sign.
    EXPECT_EQ(vqtest::ReadClientFile(dir.File("Trans.log")),
              "#\n# History Of Meshrelay\n# 2026/12/13-09:05:07\n#\n"
              "#\nFILE = /cad/部品.stp\nNAME = 部品.stp\nCPU = PC01\nREQUEST = 202115589\n"
              "END = 202115840\nTYPE = 0\nSTATUS = 0\nSRF = 5.000000e-04\nCRV = 0.000000\n"
              "REASON = \n"
              "#\nFILE = /cad/b.igs\nNAME = b.igs\nCPU = PC01\nREQUEST = 202115589\n"
              "END = 202115840\nTYPE = 0\nSTATUS = 1\nSRF = 1.500000\nCRV = 0.600000\n"
              "REASON = STL ファイルが空です\n");
    // ReadClientFile hands back plain line feeds, so the CR LF ends on disk can only be seen in
    // the raw bytes.
    const std::string raw = vq::ReadWholeFile(dir.File("Trans.log")).value();
    EXPECT_NE(raw.find("\r\n"), std::string::npos);

    // A second list on the same folder loads the log in its constructor; 0.0005 and 0.6 must come
    // back exactly equal.
    const KvRequestList again(dir.Path());
    ASSERT_EQ(again.Count(), 2u);
    EXPECT_EQ(again.At(0).file, "/cad/部品.stp");
    EXPECT_EQ(again.At(0).requestPath, "");
    EXPECT_EQ(again.At(0).requestTime, (KvRequestTime{12, 12, 10, 5}));
    EXPECT_EQ(again.At(0).srf, 0.0005);
    EXPECT_EQ(again.At(1).crv, 0.6);
    EXPECT_EQ(again.At(0).reason, "");
    EXPECT_EQ(again.At(1).reason, "STL ファイルが空です");
}

TEST_F(History, ThousandAndFirstEntryDropsTheOldest) {
    KvRequestList history(dir.Path());
    for (int i = 0; i < 1001; ++i) {
        // Append returns the count after adding, which stops at 1000: the entries with i = 999 and
        // i = 1000 both give 1000, the latter by pushing out p0.
        EXPECT_EQ(history.Append(Finished("/cad/p" + std::to_string(i) + ".stp", 1.5, 0.6)),
                  std::min(i + 1, 1000));
    }
    EXPECT_EQ(history.At(0).file, "/cad/p1.stp");
    EXPECT_EQ(history.At(999).file, "/cad/p1000.stp");
    ASSERT_TRUE(history.WriteLog());

    const KvRequestList again(dir.Path());
    ASSERT_EQ(again.Count(), 1000u);
    EXPECT_EQ(again.At(0).file, "/cad/p1.stp");
    EXPECT_EQ(again.At(999).file, "/cad/p1000.stp");
}

TEST_F(History, DeletingTheOldestKeepsTheRestInOrder) {
    KvRequestList history(dir.Path());
    for (const char* f : {"/a.stp", "/b.stp", "/c.stp", "/d.stp", "/e.stp"}) {
        history.Append(Finished(f, 1.5, 0.6));
    }
    // Index 0 is the oldest entry, so /a, /b and /c go and the rest move down.
    history.DeleteOldest(3);
    ASSERT_EQ(history.Count(), 2u);
    EXPECT_EQ(history.At(0).file, "/d.stp");
    EXPECT_EQ(history.At(1).file, "/e.stp");
}

TEST_F(History, MissingOrUnwritableFileIsNoError) {
    const KvRequestList none(dir.File("missing"));
    EXPECT_TRUE(none.Empty());
    EXPECT_FALSE(none.WriteLog());

    // A folder that is not empty takes the place of the log, so it can be neither read nor
    // replaced. The list starts empty, still accepts entries, and reports the failed write by
    // returning false while the folder stays.
    ASSERT_TRUE(vq::CreateFolders(dir.File("Trans.log/inside")));
    KvRequestList history(dir.Path());
    EXPECT_TRUE(history.Empty());
    history.Append(Finished("/b.stp", 1.5, 0.6));
    EXPECT_FALSE(history.WriteLog());
    EXPECT_TRUE(vq::FolderExists(dir.File("Trans.log/inside")));
}

}  // namespace
