// The main object as the calculation panel reaches it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "geometry/KvZmap2.h"
#include "nc/program/KvNCData.h"
#include "platform/FileIo.h"
#include "project/KvProject.h"
#include "shell/menu/VarnquilCalcShell.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

using vqtest::ShellFixture;

class PanelParts : public KvCalcRunDialog,
                   public KvCalcRunShellServices,
                   public KvCalcRunProgress,
                   public KvCalcToolPicker {
public:
    bool IsBusy() const override { return false; }
    void SetBusy(bool) override {}
    void ReadPageSelections() override { ++reads; }
    void WritePageSelections() override {}
    void SetStatusText(const std::string&) override {}
    void OpenWorkFile(const std::string&) override {}
    void SetReportButtonColor(unsigned, unsigned) override {}
    void SetToolMode(int, int) override {}
    void SetNcMode(int) override {}
    void ClearErrors() override {}
    void SaveErrorList(const std::string&) override {}
    void Show(const std::string&) override {}
    void Hide() override {}
    void SetText(const std::string&) override {}
    void SetPos(int) override {}
    bool TakeCancelRequest() override { return false; }
    void ReloadData() override {}

    KvCalcRunParts Parts() {
        return {.dialog = *this, .shell = *this, .progress = *this, .toolPicker = *this};
    }
    int reads = 0;
};

TEST(VarnquilCalcShell, OpensWorkAndProgramsThroughTheMainObject) {
    ShellFixture f;
    VarnquilCalcShell shell(f.Main());
    KvZmap2 stock;
    ASSERT_EQ(stock.CreateBox(1, 40, 20, 5, 0.5f, 0, 0, 0, 0), 1);
    const std::string work = f.folder.File("stock.zmp");
    ASSERT_EQ(stock.Save(work), 1);
    EXPECT_EQ(shell.OpenFile(work), 1);
    EXPECT_EQ(&shell.WorkMap(), &f.Main().WorkMap());
    EXPECT_EQ(shell.WorkMap().Header().nx, stock.Header().nx);
    EXPECT_EQ(f.Main().Project().workPath, work);

    const std::string program = f.Write("merge.ncd", {"G00X0Y0Z10", "G01Z-1F100", "M30"});
    EXPECT_EQ(shell.LoadNCFile(program), 1);
    EXPECT_TRUE(f.Main().Project().Process(0).IsValid());
    EXPECT_EQ(f.Main().Project().processCount, 1);
}

TEST(VarnquilCalcShell, StartsOnlyProgramsThatExist) {
    ShellFixture f;
    VarnquilCalcShell shell(f.Main());
    EXPECT_TRUE(shell.StartViewer({"/bin/true", f.folder.File("P.lst")}));
    EXPECT_FALSE(shell.StartViewer({f.folder.File("no-viewer"), f.folder.File("P.lst")}));
}

// The desktop's opener is looked for on PATH; its exit code tells whether anything took the file.
TEST(VarnquilCalcShell, OpensDocumentsThroughTheDesktopsOpenerAndSaysWhyNot) {
    ShellFixture f;
    VarnquilCalcShell shell(f.Main());
    const std::string report = f.folder.File("P.htm");
    struct Case {
        const char* opener;  // the xdg-open script's body; none: not installed
        KvDocumentStart start;
    };
    const Case cases[] = {
        {"exit 0", KvDocumentStart::kOpened},
        {"exit 3", KvDocumentStart::kOpenerFailed},
        {nullptr, KvDocumentStart::kNoOpener},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string bin = f.folder.File("bin" + std::to_string(++n));
        ASSERT_TRUE(vq::CreateFolders(bin));
        if (c.opener) {
            const std::string script = bin + "/xdg-open";
            ASSERT_TRUE(vq::WriteFileAtomically(script, std::string("#!/bin/sh\n") + c.opener));
            std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        }
        vqtest::ScopedEnv path("PATH", bin);
        EXPECT_EQ(shell.OpenDocument(report), c.start) << n;
    }
}

TEST(VarnquilCalcShell, StartsTheProjectsCalculationWithThePanelsParts) {
    ShellFixture f;
    VarnquilCalcShell shell(f.Main());
    PanelParts panel;
    // A project never saved has nowhere to write its report: the run stops before anything.
    f.ctx.Messages().Expect("レポートファイルが開けません。", vq::IdOk);
    const KvCalcRunResult result = shell.StartRun(panel.Parts());
    EXPECT_EQ(result.status, KvCalcRunStatus::kRefused);
    EXPECT_EQ(panel.reads, 1);
}

}  // namespace
