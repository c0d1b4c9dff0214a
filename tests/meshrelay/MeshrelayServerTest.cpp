/*
 * Runs the server without its window: request files are put in a shared folder, Check is called by
 * hand, and the tests look at the history, the renamed request files and the meshes. A request is
 * noticed by one scan and converted by a later one, once its file has stayed unchanged, and its
 * file then changes from .req to .end. Start makes the first scan, so the order is Configure,
 * Open, Start, Check. The last group loads and saves the settings on their own and covers
 * defaults, limits and ranges.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/KvCadConverter.h"
#include "meshrelay/MeshrelayServer.h"
#include "platform/FileIo.h"
#include "tests/meshrelay/MeshrelayTestSupport.h"
#include "tests/support/FakeConverter.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"

namespace {

using vqtest::FakeBehaviour;
using vqtest::WriteClientFile;

// program holds the settings, share the requests and models, and tools the fake converter. Keeping
// them apart means that nothing but what a test puts there lies in the watched folder.
class Server : public ::testing::Test {
protected:
    Server() { EXPECT_TRUE(vq::WriteFileAtomically(share.File("part.stp"), "ISO-10303-21;")); }

    // The settings file beside the program, naming the share and a fake converter.
    void Configure(FakeBehaviour behaviour) {
        // Must come before Open, since the server reads its settings when it is built. A test may
        // call it again to give the next server another behaviour.
        WriteClientFile(program.File("Meshrelay.ini"),
                        "CHECK-FOLDER = " + share.Path() +
                            "\nTRANS-APPR = " + vqtest::MakeFakeConverter(tools.Path(), behaviour) +
                            "\nCHECK-INT = 10\n");
    }
    std::unique_ptr<MeshrelayServer> Open() {
        auto server = std::make_unique<MeshrelayServer>(program.File("Meshrelay"));
        // The time limit of 1500 ms makes the hanging converter fail quickly. Limits and clock are
        // set here, before Start, so that they already apply to the first scan.
        server->SetConverterLimits({1500, 10});
        server->Queue().SetClock(vqtest::SettlingClock());
        return server;
    }
    void Request(const std::string& name, const std::string& model) {
        WriteClientFile(share.File(name), "FILE = " + model + "\nCPU = PC01\n");
    }
    // Loads Trans.log through a list of its own, so the result is what another program would find
    // on disk at that moment, not the server's copy.
    std::vector<int> HistoryStatuses() const {
        std::vector<int> statuses;
        const KvRequestList history(share.Path());
        for (const KvConvRequest& r : history.Requests()) statuses.push_back(r.status);
        return statuses;
    }
    // The reasons come in the same order as the statuses above, so entry n of one belongs to entry
    // n of the other.
    std::vector<std::string> HistoryReasons() const {
        std::vector<std::string> reasons;
        const KvRequestList history(share.Path());
        for (const KvConvRequest& r : history.Requests()) reasons.push_back(r.reason);
        return reasons;
    }

    vqtest::TestContext ctx;
    vqtest::TempFolder program;
    vqtest::TempFolder share;
    vqtest::TempFolder tools;
};

TEST_F(Server, RequestIsConvertedAtTheCheckAfterItSettled) {
    Configure(FakeBehaviour::kWritesStl);
    Request("job1.req", share.File("part.stp"));
    auto server = Open();
    ASSERT_TRUE(server->Start());
    // Seen once at start-up; not yet known to be complete.
    EXPECT_TRUE(server->History().Empty());
    EXPECT_TRUE(vq::FileExists(share.File("job1.req")));

    // The file has not changed since the scan in Start, and the settling clock lets it count as
    // complete by now, so this check converts it.
    server->Check();
    EXPECT_EQ(vq::ReadWholeFile(share.File("part.stl")), "solid fake");
    EXPECT_TRUE(vq::FileExists(share.File("job1.end")));
    EXPECT_FALSE(vq::FileExists(share.File("job1.req")));
    ASSERT_EQ(server->History().Count(), 1u);
    const KvConvRequest& done = server->History().At(0);
    EXPECT_EQ(done.status, KvConvRequest::kConverted);
    EXPECT_EQ(done.name, "part.stp");
    // The end time has no year or seconds: the context's clock stands at 2026/12/13 09:05:07, of
    // which month, day, hour and minute remain.
    EXPECT_EQ(done.endTime, (KvRequestTime{12, 13, 9, 5}));
    // Stop has not been called, so the finished request reached Trans.log during the check and
    // would survive if the server ended unexpectedly.
    EXPECT_EQ(HistoryStatuses(), std::vector<int>{KvConvRequest::kConverted});
    EXPECT_TRUE(server->Queue().Empty());
}

// The server runs only the converter its settings name: without one every request ends as an
// error, even with the suite's own converter beside the program.
TEST_F(Server, SettingsWithoutAConverterCannotStartOne) {
    WriteClientFile(program.File("Meshrelay.ini"), "CHECK-FOLDER = " + share.Path() + "\n");
    const std::string fake = vqtest::MakeFakeConverter(tools.Path(), FakeBehaviour::kWritesStl);
    // The link is a working converter. Had the server fallen back to it, part.stl would exist and
    // the request would have been converted.
    ASSERT_EQ(::symlink(fake.c_str(), program.File("Meshconv").c_str()), 0);
    Request("job1.req", share.File("part.stp"));
    auto server = Open();
    ASSERT_TRUE(server->Start());
    // The same text is expected twice, as the message box here and as the reason in the history,
    // so someone who sees just the log learns the cause as well.
    ctx.Messages().Expect(kCannotStartText, vq::IdOk);
    server->Check();
    EXPECT_EQ(HistoryStatuses(), std::vector<int>{KvConvRequest::kFailed});
    EXPECT_EQ(HistoryReasons(), std::vector<std::string>{kCannotStartText});
    EXPECT_TRUE(vq::FileExists(share.File("job1.end")));
    EXPECT_FALSE(vq::FileExists(share.File("part.stl")));
}

TEST_F(Server, FailedConversionsEndAsErrorsAndTheirRequestsAsEnded) {
    // A null message means that the failure raises no message box; just the converter that had to
    // be ended does. The reason is what the history must record in either case.
    struct Case {
        const char* what;
        FakeBehaviour behaviour;
        std::string model;
        const char* message;
        std::string reason;
    };
    // Both this STL and the model in the other folder belong to the refused cases: neither may be
    // changed, nor may a mesh appear beside the second.
    ASSERT_TRUE(vq::WriteFileAtomically(share.File("x.stl"), "precious"));
    vqtest::TempFolder elsewhere;
    ASSERT_TRUE(vq::WriteFileAtomically(elsewhere.File("far.stp"), "model"));
    const Case cases[] = {
        {"no STL", FakeBehaviour::kWritesNothing, share.File("part.stp"), nullptr, kNoStlText},
        {"an empty STL", FakeBehaviour::kWritesEmptyStl, share.File("part.stp"), nullptr,
         kEmptyStlText},
        {"the converter's own failure", FakeBehaviour::kFailsWithStl, share.File("part.stp"),
         nullptr, "変換プログラムの終了コード 3"},
        {"past the time-out", FakeBehaviour::kHangs, share.File("part.stp"), kCannotEndText,
         kCannotEndText},
        {"an STL as the model", FakeBehaviour::kWritesStl, share.File("x.stl"), nullptr,
         kNotCadFileText},
        {"a model outside the share", FakeBehaviour::kWritesStl, elsewhere.File("far.stp"), nullptr,
         kOutsideFoldersText},
        {"a missing model", FakeBehaviour::kWritesStl, share.File("gone.stp"), nullptr,
         kNoModelText},
    };
    std::vector<std::string> reasons;
    // Every round opens a new server on the same share, so the history grows by one entry a round,
    // and that entry is the last one. job.end is still there from the round before, so renaming
    // job.req has to replace it.
    for (const Case& c : cases) {
        Configure(c.behaviour);
        Request("job.req", c.model);
        if (c.message) ctx.Messages().Expect(c.message, vq::IdOk);
        auto server = Open();
        ASSERT_TRUE(server->Start());
        server->Check();
        server->Stop();
        reasons.push_back(c.reason);
        ASSERT_EQ(server->History().Count(), reasons.size()) << c.what;
        EXPECT_EQ(server->History().At(reasons.size() - 1).status, KvConvRequest::kFailed)
            << c.what;
        EXPECT_TRUE(vq::FileExists(share.File("job.end"))) << c.what;
        EXPECT_FALSE(vq::FileExists(share.File("job.req"))) << c.what;
    }
    // Compares the whole file after the last round, which also shows that no later server lost or
    // rewrote the entries of an earlier one.
    EXPECT_EQ(HistoryStatuses(), std::vector<int>(reasons.size(), KvConvRequest::kFailed));
    EXPECT_EQ(HistoryReasons(), reasons);
    EXPECT_EQ(vq::ReadWholeFile(share.File("x.stl")), "precious");
    EXPECT_FALSE(vq::FileExists(elsewhere.File("far.stl")));
    // The process ids come from the time-out case, the one in which the fake hangs; neither it nor
    // its helper may outlive the test.
    EXPECT_TRUE(vqtest::AllEnded(vqtest::FakeConverterProcesses(tools.Path())));
}

TEST_F(Server, RequestBeingWrittenWaitsForTheCheckAfterItSettled) {
    Configure(FakeBehaviour::kWritesStl);
    auto server = Open();
    ASSERT_TRUE(server->Start());
    // The file has no FILE line yet, as when the client is still writing. This first check merely
    // notices it.
    WriteClientFile(share.File("late.req"), "CPU = PC01\n");
    server->Check();
    // The change makes the file count as new, so the check that follows starts the wait again
    // instead of converting. Two checks have passed by then, but not two with the same contents.
    WriteClientFile(share.File("late.req"), "CPU = PC01\nFILE = " + share.File("part.stp") + "\n");
    server->Check();
    EXPECT_TRUE(server->History().Empty());
    EXPECT_FALSE(vq::FileExists(share.File("part.stl")));

    server->Check();
    ASSERT_EQ(server->History().Count(), 1u);
    EXPECT_EQ(server->History().At(0).status, KvConvRequest::kConverted);
}

// Checks a second apart, and a client that writes its file in two parts with a pause of more
// than a second: nothing is converted before the whole file stayed unchanged for the settling
// time, then both requests are, each with what the file gave it.
TEST_F(Server, RequestWrittenInTwoPartsIsConvertedWhole) {
    Configure(FakeBehaviour::kWritesStl);
    ASSERT_TRUE(vq::WriteFileAtomically(share.File("other.stp"), "ISO-10303-21;"));
    const std::string path = share.File("parts.req");
    WriteClientFile(path, "FILE = " + share.File("part.stp") + "\n");
    auto server = Open();
    std::int64_t now = 0;
    // Replaces the clock that Open installed. It reads now by reference, so assigning to now moves
    // the server's time, and each loop advances it by 1000 ms a check.
    server->Queue().SetClock([&now] { return now; });
    ASSERT_TRUE(server->Start());
    for (int second = 1; second <= 2; ++second) {
        now = second * 1000;
        server->Check();
    }
    // The first part is a complete request in itself and has been unchanged for two checks, which
    // is still less than the settling time. Taking it now would lose the second part.
    EXPECT_TRUE(server->History().Empty());

    // Appending leaves the first part as it was. A second FILE line begins a new request, so PC01
    // belongs to part.stp and PC02 to other.stp.
    std::ofstream(path, std::ios::app | std::ios::binary)
        << "CPU = PC01\r\nFILE = " << share.File("other.stp") << "\r\nCPU = PC02\r\n";
    // The appended text is first seen at second 3, so with a settling time of S seconds the first
    // conversion comes at 3 + S at the earliest and the second one check later. The bound of 5 + S
    // leaves one check to spare.
    for (int second = 3; second <= 3 + KvRequestQueue::kSettleMs / 1000 + 2; ++second) {
        now = second * 1000;
        server->Check();
    }
    ASSERT_EQ(server->History().Count(), 2u);
    // The computers' names show that each request kept its own lines: part.stp did not get the
    // PC02 that follows in the file.
    EXPECT_EQ(server->History().At(0).cpu, "PC01");
    EXPECT_EQ(server->History().At(1).cpu, "PC02");
    EXPECT_EQ(HistoryStatuses(),
              (std::vector<int>{KvConvRequest::kConverted, KvConvRequest::kConverted}));
    EXPECT_TRUE(vq::FileExists(share.File("other.stl")));
    EXPECT_TRUE(vq::FileExists(share.File("parts.end")));
    EXPECT_FALSE(vq::FileExists(path));
}

TEST_F(Server, OneRequestPerCheckInTheOrderTheyWait) {
    Configure(FakeBehaviour::kWritesStl);
    Request("a.req", share.File("part.stp"));
    Request("b.req", share.File("part.stp"));
    auto server = Open();
    ASSERT_TRUE(server->Start());
    server->Check();
    // Both files settled at the same time, yet one check takes just one of them and leaves the
    // other in the queue, so a long conversion is followed by a return to the caller.
    EXPECT_EQ(server->History().Count(), 1u);
    EXPECT_EQ(server->Queue().Count(), 1u);
    server->Check();
    EXPECT_EQ(server->History().Count(), 2u);
    EXPECT_TRUE(server->Queue().Empty());
}

// Trans.log names and times each request of the file: the first as well as the last.
TEST_F(Server, EachRequestOfAFileIsConvertedOnceThoughEveryConversionRescans) {
    Configure(FakeBehaviour::kWritesStl);
    ASSERT_TRUE(vq::WriteFileAtomically(share.File("other.stp"), "ISO-10303-21;"));
    // The file has no CPU line, which is why the log entry below has an empty one.
    WriteClientFile(share.File("two.req"), "FILE = " + share.File("part.stp") +
                                               "\nFILE = " + share.File("other.stp") + "\n");
    vqtest::SetLocalFileTime(share.File("two.req"), 11, 30, 8, 45);
    auto server = Open();
    ASSERT_TRUE(server->Start());
    // Two checks would do for two requests. The other three would bring up a duplicate if a rescan
    // put the file's requests in the queue again.
    for (int check = 0; check < 5; ++check) server->Check();

    ASSERT_EQ(server->History().Count(), 2u);
    EXPECT_EQ(server->History().At(0).file, share.File("part.stp"));
    EXPECT_EQ(server->History().At(1).file, share.File("other.stp"));
    EXPECT_TRUE(vq::FileExists(share.File("two.end")));

    // The request time is the file's time packed into one number, a byte each for day, hour and
    // minute with the month above them: 11/30 8:45 gives 186517549.
    const std::string requested = std::to_string(11 * 16777216 + 30 * 65536 + 8 * 256 + 45);
    const std::string log = vqtest::ReadClientFile(share.File("Trans.log"));
    for (const char* name : {"part.stp", "other.stp"}) {
        // The entry is searched as one block, so the time has to stand under its own FILE line.
        // END is left out, as it comes from the run and not from the request file.
        const std::string entry = "FILE = " + share.File(name) + "\nNAME = " + name +
                                  "\nCPU = \nREQUEST = " + requested + "\n";
        EXPECT_NE(log.find(entry), std::string::npos) << name << "\n" << log;
    }
    EXPECT_EQ(HistoryStatuses(),
              (std::vector<int>{KvConvRequest::kConverted, KvConvRequest::kConverted}));
}

TEST_F(Server, RequestFileRefusedWhenTakenUpIsAnsweredWithoutARun) {
    Configure(FakeBehaviour::kWritesStl);
    std::string text;
    // With <= the loop writes one line more than the limit, the smallest file that must be
    // refused.
    for (std::size_t i = 0; i <= KvRequestQueue::kMaxFileRequests; ++i) {
        text += "FILE = " + share.File("part.stp") + "\n";
    }
    WriteClientFile(share.File("flood.req"), text);
    auto server = Open();
    ASSERT_TRUE(server->Start());
    server->Check();

    ASSERT_EQ(server->History().Count(), 1u);
    // The refusal covers the file as a whole: one entry under the name of the request file, not
    // one for each line, and the file is still renamed so that the client gets its answer.
    EXPECT_EQ(server->History().At(0).name, "flood.req");
    EXPECT_EQ(HistoryStatuses(), std::vector<int>{KvConvRequest::kFailed});
    EXPECT_EQ(HistoryReasons(), std::vector<std::string>{kTooManyRequestsText});
    EXPECT_TRUE(vq::FileExists(share.File("flood.end")));
    EXPECT_TRUE(vqtest::FakeConverterArguments(tools.Path()).empty());
}

TEST_F(Server, FolderChangedInTheSettingsIsWatchedFromTheNextCheck) {
    Configure(FakeBehaviour::kWritesStl);
    auto server = Open();
    ASSERT_TRUE(server->Start());
    vqtest::TempFolder next;
    ASSERT_TRUE(vq::WriteFileAtomically(next.File("next.stp"), "ISO-10303-21;"));
    // Changes the setting directly, as the settings dialog would. The check that follows moves the
    // queue to the new folder.
    server->Settings().checkFolder = next.Path();
    server->Check();

    WriteClientFile(next.File("job.req"), "FILE = " + next.File("next.stp") + "\n");
    // The request was written after the move, so it takes one check to be noticed and a second to
    // be converted. Its model is accepted because the allowed folders follow the watched folder.
    server->Check();
    server->Check();
    ASSERT_EQ(server->History().Count(), 1u);
    EXPECT_EQ(server->History().At(0).status, KvConvRequest::kConverted);
    EXPECT_TRUE(vq::FileExists(next.File("job.end")));
    EXPECT_TRUE(vq::FileExists(next.File("next.stl")));
}

TEST_F(Server, RequestWhoseRenameFailedIsConvertedOnce) {
    Configure(FakeBehaviour::kWritesStl);
    Request("stuck.req", share.File("part.stp"));
    // A folder that is not empty cannot be replaced by renaming a file over it, so stuck.req keeps
    // its name after the conversion.
    ASSERT_TRUE(vq::CreateFolders(share.File("stuck.end/keep")));
    auto server = Open();
    ASSERT_TRUE(server->Start());
    server->Check();
    ASSERT_EQ(server->History().Count(), 1u);
    ASSERT_TRUE(vq::FileExists(share.File("stuck.req")));

    // Two checks are enough to notice a file and convert it. A server that did not remember what
    // it had already finished would therefore add a second entry here, and go on doing so for as
    // long as the file stays.
    server->Check();
    server->Check();
    EXPECT_EQ(server->History().Count(), 1u);
}

TEST_F(Server, FolderThatCannotBeWatchedGivesNoChecks) {
    // The folder is named in the settings but does not exist. Start reports that and does not
    // create it, unlike the default folder, which it makes itself.
    WriteClientFile(program.File("Meshrelay.ini"),
                    "CHECK-FOLDER = " + share.File("missing") + "\n");
    auto server = Open();
    EXPECT_FALSE(server->Start());
    EXPECT_TRUE(server->Queue().Empty());
}

TEST_F(Server, HistoryOfEarlierRunsIsKeptAndRewrittenAtTheEnd) {
    Configure(FakeBehaviour::kWritesStl);
    WriteClientFile(share.File("Trans.log"),
                    "FILE = /old/a.stp\nSTATUS = 0\nFILE = /old/b.stp\nSTATUS = 1\n");
    auto server = Open();
    // The history is loaded when the server is built, before any Start.
    ASSERT_EQ(server->History().Count(), 2u);
    // Removes /old/a.stp from memory; Stop then writes the list back. The entry left is /old/b.stp
    // with status 1, which is kFailed, so the right end of the list was cut.
    server->History().DeleteOldest(1);
    server->Stop();
    EXPECT_EQ(HistoryStatuses(), std::vector<int>{KvConvRequest::kFailed});
}

// Settings are tested without a share or a converter; the test context supplies the fixed time for
// the file header and takes the expected messages.
class ServerSettings : public ::testing::Test {
protected:
    vqtest::TestContext ctx;
    vqtest::TempFolder program;
};

TEST_F(ServerSettings, MissingFileGivesTheDefaults) {
    // Points the user's data folder into the temporary one, so that the default folder can be
    // predicted and the real one of the user is not involved.
    vqtest::ScopedEnv data("XDG_DATA_HOME", program.File("data"));
    KvServerSettings settings;
    // Load returns false but still fills in the path and the defaults, so the object can be used
    // and later saved to that path.
    EXPECT_FALSE(settings.Load(program.File("Meshrelay")));
    EXPECT_EQ(settings.path, program.File("Meshrelay.ini"));
    EXPECT_EQ(settings.checkFolder, program.File("data/Varnquil/Meshrelay"));
    EXPECT_EQ(settings.converter, "");
    EXPECT_EQ(settings.interval, 10);
    EXPECT_EQ(settings.startFlag, 0);
}

// A settings file holds a few lines: one past a megabyte is refused at once, with its reason.
TEST_F(ServerSettings, FilePastItsLimitIsRefusedAtOnceAndSaysWhy) {
    vqtest::ScopedEnv data("XDG_DATA_HOME", program.File("data"));
    const std::string path = program.File("Meshrelay.ini");
    ASSERT_TRUE(vq::WriteFileAtomically(path, "CHECK-INT = 5\r\n"));
    // Enlarging the file keeps its first line, a valid CHECK-INT = 5, and fills the rest with zero
    // bytes. An interval of 10 afterwards shows that the file was refused as a whole and not read
    // up to the limit.
    std::filesystem::resize_file(path, KvServerSettings::kMaxFileBytes + 1);
    ctx.Messages().Expect("ファイルが大きすぎるため読み込めません。（上限 1 MB）\n[ " + path + " ]",
                          vq::IdOk);
    KvServerSettings settings;
    EXPECT_FALSE(settings.Load(program.File("Meshrelay")));
    EXPECT_EQ(settings.interval, 10);
    EXPECT_EQ(settings.checkFolder, program.File("data/Varnquil/Meshrelay"));
}

TEST_F(ServerSettings, DefaultFolderIsInTheUsersDataFolderAndMadeAtTheStart) {
    // A null dataHome selects the absolute path program/xdg, which is not known until the fixture
    // exists.
    struct Case {
        const char* dataHome;
        std::string folder;
    };
    // A relative data folder is not used, since its meaning would change with the working
    // directory; the result then comes from HOME and .local/share. An absolute one is taken as it
    // is.
    const Case cases[] = {
        {"", program.File("home/.local/share/Varnquil/Meshrelay")},
        {"relative/data", program.File("home/.local/share/Varnquil/Meshrelay")},
        {nullptr, program.File("xdg/Varnquil/Meshrelay")},
    };
    vqtest::ScopedEnv home("HOME", program.File("home"));
    for (const Case& c : cases) {
        vqtest::ScopedEnv data("XDG_DATA_HOME", c.dataHome ? c.dataHome : program.File("xdg"));
        EXPECT_EQ(KvServerSettings::DefaultFolder(), c.folder);
    }

    vqtest::ScopedEnv data("XDG_DATA_HOME", program.File("xdg"));
    // There is no settings file, so the server watches the default folder. DefaultFolder above
    // just computed the path; it is Start that has to create the folder, with its parents.
    MeshrelayServer server(program.File("Meshrelay"));
    EXPECT_TRUE(server.Start());
    EXPECT_TRUE(vq::FolderExists(program.File("xdg/Varnquil/Meshrelay")));
}

TEST_F(ServerSettings, IntervalOutsideItsRangeGivesTen) {
    for (const char* interval : {"0", "601", "-5"}) {
        WriteClientFile(program.File("Meshrelay.ini"), std::string("CHECK-INT = ") + interval);
        KvServerSettings settings;
        // A value out of range does not make the file invalid: Load succeeds and that one setting
        // goes back to 10. 0 and 601 lie next to the bounds, and 600 itself is accepted below.
        EXPECT_TRUE(settings.Load(program.File("Meshrelay")));
        EXPECT_EQ(settings.interval, 10) << interval;
    }
    WriteClientFile(program.File("Meshrelay.ini"), "CHECK-INT = 600\n");
    KvServerSettings settings;
    settings.Load(program.File("Meshrelay"));
    EXPECT_EQ(settings.interval, 600);
}

TEST_F(ServerSettings, FileIsWrittenWholeAndReadBack) {
    KvServerSettings settings;
    // There is no file to load yet, but the call is needed: it sets the path that Save writes to.
    settings.Load(program.File("Meshrelay"));
    settings.checkFolder = "/share/依頼";
    settings.converter = "/opt/cad/conv";
    settings.interval = 30;
    settings.allowFolders = {"/share/cad"};
    ASSERT_TRUE(settings.Save());
    // Each setting has its own line, in a fixed order and below a dated header. The Japanese
    // folder name must come back unchanged from the file.
    EXPECT_EQ(vqtest::ReadClientFile(program.File("Meshrelay.ini")),
              "#\n# Parameter For FileList\n# 2026/12/13-09:05:07\n#\n"
              "CHECK-FOLDER = /share/依頼\nTRANS-APPR = /opt/cad/conv\nCHECK-INT = 30\n"
              "CHECK-START = 0\nALLOW-FOLDER = /share/cad\n");

    KvServerSettings again;
    ASSERT_TRUE(again.Load(program.File("Meshrelay")));
    EXPECT_EQ(again.checkFolder, "/share/依頼");
    EXPECT_EQ(again.interval, 30);
    // The watched folder is always the first allowed one, although ALLOW-FOLDER names just the
    // additional folder. Models beside the requests therefore need no entry of their own.
    EXPECT_EQ(again.AllowedFolders(), (std::vector<std::string>{"/share/依頼", "/share/cad"}));
}

}  // namespace
