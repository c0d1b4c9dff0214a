// The main object as the calculation panel reaches it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/KvBusyGate.h"
#include "geometry/KvZmap2.h"
#include "shell/VarnquilCalcShell.h"
#include "tests/shell/ShellTestSupport.h"

namespace {

using vqtest::ShellFixture;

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

TEST(VarnquilCalcShell, TheMainObjectsBusyGateIsTheContexts) {
    ShellFixture f;
    VarnquilGL& main = f.Main();
    EXPECT_EQ(f.ctx.Context().Find<KvBusyGate>(), &main.BusyGate());
    {
        KvBusyGate::Hold hold(main.BusyGate());
        EXPECT_TRUE(f.ctx.Context().Get<KvBusyGate>().IsBusy());
    }
    EXPECT_FALSE(main.BusyGate().IsBusy());
}

}  // namespace
