/*
 * Drives the server's window through a DialogDriver, with timers that tick on demand and a fake
 * converter, and checks what the list, the settings dialog and the files show. Open builds the
 * server from the settings file, then the window on it, so a test prepares its files first. A tick
 * makes the server check its folder; the tests then read the list's cells or load Trans.log
 * afresh. Answers to message boxes, choosers and modal dialogs are queued before the click that
 * brings them up.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "meshrelay/MeshrelayDlg.h"
#include "meshrelay/MeshrelayServer.h"
#include "meshrelay/RQEnvDlg.h"
#include "platform/DataExchange.h"
#include "platform/DialogDriver.h"
#include "platform/Timer.h"
#include "tests/meshrelay/MeshrelayTestSupport.h"
#include "tests/support/FakeConverter.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"

namespace {

using D = MeshrelayDlg;
using E = RQEnvDlg;
using vqtest::WriteClientFile;

// Timers that tick when the test says so.
class ManualTimers : public vq::TimerService {
public:
    // The period is recorded and otherwise unused, so no test depends on real time. Ids start at 1
    // and are not reused after KillTimer.
    int SetTimer(int periodMs, std::function<void()> tick) override {
        timers_[nextId_] = {periodMs, std::move(tick)};
        return nextId_++;
    }
    void KillTimer(int id) override { timers_.erase(id); }
    // Runs the ticks in the order of their ids, whatever their periods. A tick must not kill its
    // own timer here, because erasing the entry would invalidate the loop's position in the map.
    void TickAll() {
        for (auto& [id, timer] : timers_) timer.second();
    }
    // Killed timers are gone from the map, so an empty result means that no timer is running. The
    // values are milliseconds: CHECK-INT = 15 shows up as 15000.
    std::vector<int> Periods() const {
        std::vector<int> periods;
        for (const auto& [id, timer] : timers_) periods.push_back(timer.first);
        return periods;
    }

private:
    std::map<int, std::pair<int, std::function<void()>>> timers_;
    int nextId_ = 1;
};

class MeshrelayWindow : public ::testing::Test {
protected:
    MeshrelayWindow() { UseConverter(vqtest::FakeBehaviour::kWritesStl); }

    // Has to run before Open, which reads the settings file. The constructor has already called it
    // once, so a test that wants another behaviour calls it again and replaces both the fake and
    // the settings.
    void UseConverter(vqtest::FakeBehaviour behaviour) {
        EXPECT_TRUE(vq::WriteFileAtomically(share.File("part.stp"), "ISO-10303-21;"));
        WriteClientFile(program.File("Meshrelay.ini"),
                        "CHECK-FOLDER = " + share.Path() +
                            "\nTRANS-APPR = " + vqtest::MakeFakeConverter(tools.Path(), behaviour) +
                            "\nCHECK-INT = 15\n");
    }

    // Opens the window on the server of the settings file; its driver.
    vq::DialogDriver& Open() {
        // The server takes the path without its extension and finds Meshrelay.ini there. The clock
        // goes in before the window is created, because opening the window already makes the first
        // scan of the folder.
        server = std::make_unique<MeshrelayServer>(program.File("Meshrelay"));
        server->Queue().SetClock(vqtest::SettlingClock());
        // The callback stands where the program would minimise its window; counting the calls lets
        // a test tell "once" from "not at all".
        dialog = std::make_unique<MeshrelayDlg>(*server, timers, [this] { ++minimized; });
        dialog->Create();
        dialog->Show(true);
        ui = std::make_unique<vq::DialogDriver>(*dialog);
        return *ui;
    }
    // A history of five finished requests a.stp to e.stp.
    void WriteHistory() {
        // The times are packed as month * 16777216 + day * 65536 + hour * 256 + minute: 202115589
        // is 12/12 10:05 and 202115840 is 12/12 11:00.
        std::string log;
        for (const char* name : {"a", "b", "c", "d", "e"}) {
            log += std::string("FILE = /cad/") + name + ".stp\nNAME = " + name +
                   ".stp\nCPU = PC01\nREQUEST = 202115589\nEND = 202115840\nSTATUS = 0\n";
        }
        WriteClientFile(share.File("Trans.log"), log);
    }
    // Reads the rows as the user sees them, in whichever view is selected; column 1 holds the file
    // name.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (int row = 0; row < ui->RowCount(D::kList); ++row) {
            names.push_back(ui->Cell(D::kList, row, 1));
        }
        return names;
    }
    // Loads a new list from the share, so it tells what Trans.log holds and not what the server
    // has in memory. The difference matters while the window is open.
    std::vector<std::string> LoggedFiles() const {
        std::vector<std::string> files;
        const KvRequestList history(share.Path());
        for (const KvConvRequest& r : history.Requests()) files.push_back(r.file);
        return files;
    }

    // Members are destroyed in reverse order, so the driver goes first, then the window, then the
    // server, and the timers and folders they were built on go last.
    vqtest::TestContext ctx;
    ManualTimers timers;
    vqtest::TempFolder program;
    vqtest::TempFolder share;
    vqtest::TempFolder tools;
    std::unique_ptr<MeshrelayServer> server;
    std::unique_ptr<MeshrelayDlg> dialog;
    std::unique_ptr<vq::DialogDriver> ui;
    int minimized = 0;
};

TEST_F(MeshrelayWindow, EmptyShareStartsTheTimerAndMinimises) {
    vq::DialogDriver& w = Open();
    EXPECT_EQ(w.Checked(D::kWaitingView), 1);
    EXPECT_EQ(w.RowCount(D::kList), 0);
    const std::vector<vq::ListColumn>& columns = w.Item(D::kList).Columns();
    ASSERT_EQ(columns.size(), 7u);
    EXPECT_EQ(columns[1].header, "ファイル名");
    EXPECT_EQ(columns[5].width, 60);
    EXPECT_EQ(columns[6].header, "エラー内容");
    EXPECT_EQ(timers.Periods(), std::vector<int>{15000});
    EXPECT_EQ(minimized, 1);
}

TEST_F(MeshrelayWindow, FolderThatCannotBeWatchedGivesNoTimerAndStaysOpen) {
    // Overwrites the settings the constructor wrote. The folder "gone" is never created, and a
    // window left open is how the user notices that nothing is being watched.
    WriteClientFile(program.File("Meshrelay.ini"), "CHECK-FOLDER = " + share.File("gone") + "\n");
    Open();
    EXPECT_TRUE(timers.Periods().empty());
    EXPECT_EQ(minimized, 0);
}

TEST_F(MeshrelayWindow, ListShowsWaitingRequestsThenTheHistoryAfterTheTick) {
    // The converter waits until the window has been drawn during the conversion.
    UseConverter(vqtest::FakeBehaviour::kWritesStlWhenReleased);
    // The %d in the name would be misread if the name were ever used as a format string; further
    // down the file must turn up as job%d.end, unchanged.
    const std::string request = share.File("job%d.req");
    WriteClientFile(request, "FILE = " + share.File("part.stp") + "\nCPU = PC07\n");
    vqtest::SetLocalFileTime(request, 12, 3, 8, 30);
    vq::DialogDriver& w = Open();
    EXPECT_EQ(w.RowCount(D::kList), 0);  // not known to be complete yet

    // While the converter runs, the list shows it as converting, and a second request arrives.
    std::vector<std::string> shownWhileConverting;
    // The pump is called while the converter runs, possibly many times, and the empty vector lets
    // just the first call act. The release file is written last, so that next.req surely arrives
    // during the conversion; without it the fake would go on waiting.
    ctx.Context().SetPump([&] {
        if (shownWhileConverting.empty()) {
            shownWhileConverting.push_back(w.Cell(D::kList, 0, 2));
            WriteClientFile(share.File("next.req"), "FILE = " + share.File("part.stp") + "\n");
            EXPECT_TRUE(vq::WriteFileAtomically(vqtest::FakeConverterRelease(tools.Path()), ""));
        }
    });
    // Opening the window was the first sighting of the request, so this one tick is enough to
    // convert it.
    timers.TickAll();
    w.Click(D::kHistoryView);
    ASSERT_EQ(w.RowCount(D::kList), 1);
    EXPECT_EQ(w.Cell(D::kList, 0, 0), "    1");
    EXPECT_EQ(w.Cell(D::kList, 0, 1), "part.stp");
    EXPECT_EQ(w.Cell(D::kList, 0, 2), "変換終了");
    // Single digits are padded with a space and not a zero, so 12/3 8:30 becomes "12/ 3- 8:30".
    // The end time below follows the test context's fixed clock, 12/13 9:05.
    EXPECT_EQ(w.Cell(D::kList, 0, 3), "12/ 3- 8:30");
    EXPECT_EQ(w.Cell(D::kList, 0, 4), "12/13- 9: 5");
    EXPECT_EQ(w.Cell(D::kList, 0, 5), "PC07");
    EXPECT_TRUE(vq::FileExists(share.File("job%d.end")));
    EXPECT_EQ(shownWhileConverting, std::vector<std::string>{"計算中"});

    // The second one is seen at the next tick and converted at the one after.
    w.Click(D::kWaitingView);
    timers.TickAll();
    EXPECT_EQ(w.RowCount(D::kList), 0);
    timers.TickAll();
    EXPECT_EQ(w.RowCount(D::kList), 0);
    EXPECT_TRUE(vq::FileExists(share.File("next.end")));
    EXPECT_EQ(server->History().Count(), 2u);
}

TEST_F(MeshrelayWindow, FailedRequestShowsWhyItFailed) {
    WriteClientFile(share.File("a.req"), "FILE = " + share.File("gone.stp") + "\n");
    WriteClientFile(share.File("b.req"), "FILE = " + share.File("part.stp") + "\n");
    vq::DialogDriver& w = Open();
    // Two ticks, because each check converts one request.
    timers.TickAll();
    timers.TickAll();
    w.Click(D::kHistoryView);
    ASSERT_EQ(w.RowCount(D::kList), 2);
    // Rows are told apart by file name, so the test does not depend on which request was taken
    // first.
    for (int row = 0; row < 2; ++row) {
        const bool failed = w.Cell(D::kList, row, 1) == "gone.stp";
        EXPECT_EQ(w.Cell(D::kList, row, 2), failed ? "エラー終了" : "変換終了");
        EXPECT_EQ(w.Cell(D::kList, row, 6), failed ? kNoModelText : "");
    }
}

TEST_F(MeshrelayWindow, NamesAreShownAsTheyAreAndUnknownStatusesAsUnknown) {
    // The %s has to reach the cell untouched, and status 9 is none of the known ones: it is read
    // as kUnknown and the request is kept, not dropped.
    WriteClientFile(share.File("Trans.log"),
                    "FILE = /cad/100%s.stp\nNAME = 100%s.stp\nSTATUS = 9\n");
    vq::DialogDriver& w = Open();
    w.Click(D::kHistoryView);
    ASSERT_EQ(w.RowCount(D::kList), 1);
    EXPECT_EQ(w.Cell(D::kList, 0, 1), "100%s.stp");
    EXPECT_EQ(w.Cell(D::kList, 0, 2), "不明");
    EXPECT_EQ(server->History().At(0).status, KvConvRequest::kUnknown);
}

TEST_F(MeshrelayWindow, DeletingUpToTheThirdHistoryRowKeepsTheRest) {
    WriteHistory();
    vq::DialogDriver& w = Open();
    w.Click(D::kHistoryView);
    ASSERT_EQ(w.RowCount(D::kList), 5);

    // Rows count from 0 and the numbers shown from 1, so selecting row 2 asks about NO.1～3 and
    // removes three entries. Cancel is tried first and must leave all five.
    w.Select(D::kList, 2)
        .AnswerMessage(DeleteHistoryText(3), vq::IdCancel)
        .Click(D::kDeleteHistory);
    EXPECT_EQ(w.RowCount(D::kList), 5);

    w.Select(D::kList, 2).AnswerMessage("NO.1～3 の履歴を消去しますか？", vq::IdOk);
    w.Click(D::kDeleteHistory);
    EXPECT_EQ(Names(), (std::vector<std::string>{"d.stp", "e.stp"}));
    // The remaining rows are numbered from 1 again, so d.stp, which was number 4, is now number 1.
    EXPECT_EQ(w.Cell(D::kList, 0, 0), "    1");
    // The file follows at the end.
    EXPECT_EQ(LoggedFiles().size(), 5u);
    w.Close();
    EXPECT_EQ(LoggedFiles(), (std::vector<std::string>{"/cad/d.stp", "/cad/e.stp"}));
}

TEST_F(MeshrelayWindow, DeletingNeedsAHistoryRowSelected) {
    WriteHistory();
    vq::DialogDriver& w = Open();
    // The first click comes in the waiting view, the second in the history view with no row
    // selected. Both get the same message and delete nothing.
    w.AnswerMessage(kNotSelectedText, vq::IdOk).Click(D::kDeleteHistory);
    w.Click(D::kHistoryView);
    w.AnswerMessage(kNotSelectedText, vq::IdOk).Click(D::kDeleteHistory);
    EXPECT_EQ(w.RowCount(D::kList), 5);
}

TEST_F(MeshrelayWindow, EscapeStopsTheTimerAndWritesTheHistory) {
    vq::DialogDriver& w = Open();
    ASSERT_FALSE(vq::FileExists(share.File("Trans.log")));
    w.Close();
    EXPECT_FALSE(dialog->IsVisible());
    EXPECT_TRUE(timers.Periods().empty());
    // Even an empty history is written, as a header alone, and the date in it is the test
    // context's fixed time.
    EXPECT_EQ(vqtest::ReadClientFile(share.File("Trans.log")),
              "#\n# History Of Meshrelay\n# 2026/12/13-09:05:07\n#\n");
}

TEST_F(MeshrelayWindow, IntervalOutsideOneToSixHundredIsRefusedAndNothingStored) {
    vq::DialogDriver& w = Open();
    const std::string before = vq::ReadWholeFile(program.File("Meshrelay.ini")).value();
    // The values lie just outside each end of the range 1 to 600. The folder is changed along with
    // them, so storing the valid field before the interval is checked would show up below.
    for (const char* interval : {"0", "601"}) {
        // The handler is queued before the click because the modal dialog runs inside it. After
        // the refusal the dialog is still open, and Close leaves it without storing.
        ctx.Dialogs().ExpectModal(E::kTemplateId, [&](vq::DialogDriver& env) {
            EXPECT_EQ(env.Text(E::kInterval), "15");
            env.SetText(E::kFolder, "/elsewhere").SetText(E::kInterval, interval);
            env.AnswerMessage(vq::IntRangeMessage(1, 600), vq::IdOk).Click(vq::IdOk);
            EXPECT_FALSE(env.HasEnded());
            env.Close();
        });
        w.Click(vq::IdOk);
    }
    EXPECT_EQ(server->Settings().interval, 15);
    EXPECT_EQ(server->Settings().checkFolder, share.Path());
    EXPECT_EQ(vq::ReadWholeFile(program.File("Meshrelay.ini")), before);
}

TEST_F(MeshrelayWindow, SettingsChosenInTheDialogAreStoredAndWritten) {
    vq::DialogDriver& w = Open();
    // Both choosers are answered in advance; the clicks inside the dialog use the answers up.
    ctx.Choosers().ExpectFiles({"/opt/cad/convert"});
    ctx.Choosers().ExpectFolder(std::string("/share/next"));
    ctx.Dialogs().ExpectModal(E::kTemplateId, [&](vq::DialogDriver& env) {
        env.Click(E::kChooseProgram).Click(E::kChooseFolder).SetText(E::kInterval, "600");
        EXPECT_EQ(env.Text(E::kProgram), "/opt/cad/convert");
        EXPECT_EQ(env.Text(E::kFolder), "/share/next");
        env.PressEnter();
    });
    w.PressEnter();
    EXPECT_EQ(ctx.Choosers().FileRequests().at(0).filter,
              "EXE File (*.exe)|*.exe|All Files (*.*)|*.*|");
    EXPECT_EQ(ctx.Choosers().FolderRequests().at(0).initialFolder, share.Path());
    EXPECT_EQ(server->Settings().converter, "/opt/cad/convert");
    // The queue already points to the new folder when the dialog has ended, without waiting for a
    // tick.
    EXPECT_EQ(server->Queue().Folder(), "/share/next");

    // A separate settings object reads the file, which proves that the values were written and not
    // merely kept in the server's memory.
    KvServerSettings written;
    ASSERT_TRUE(written.Load(program.File("Meshrelay")));
    EXPECT_EQ(written.checkFolder, "/share/next");
    EXPECT_EQ(written.interval, 600);
    // The timer keeps its period until the next start.
    EXPECT_EQ(timers.Periods(), std::vector<int>{15000});
}

}  // namespace
