/*
 * Runs the launcher against small shell scripts placed in a temporary folder next to a supposed
 * main program. Marker files show whether a script ran, and the expected message boxes supply the
 * user's answers. The server is started and left running, whereas the client is waited for with a
 * redraw callback and a time limit.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "platform/FileIo.h"
#include "shell/app/KvConversionLauncher.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"

namespace {

const char kServerQuestion[] = "この PC を、変換サーバーにしますか？";
const char kClientQuestion[] = "この PC を、変換クライアントにしますか？";

class KvConversionLauncherTest : public ::testing::Test {
protected:
    // A program beside the main program: a script with the body.
    void Install(const std::string& name, const std::string& body) {
        const std::string path = bin.File(name);
        // The temporary stream closes at the end of this statement, so the script is fully written
        // before it is made executable and run.
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        ::chmod(path.c_str(), 0755);
    }

    vqtest::TestContext ctx;
    vqtest::TempFolder bin;
    // No such file is created: the path only tells the launcher which folder to search. It must
    // follow bin, which it uses.
    std::string main = bin.File("Varnquil");
};

TEST_F(KvConversionLauncherTest, TheServerIsStartedWithoutWaitingForIt) {
    // The server runs until it is told to stop; here until the test releases it (or a minute has
    // passed), and then it marks that it ran. A start that waited for the server would return
    // only after that mark.
    Install("Meshrelay", "i=0\nwhile [ ! -e '" + bin.File("release") +
                             "' ] && [ $i -lt 6000 ]; do sleep 0.01; i=$((i + 1)); done\ntouch '" +
                             bin.File("ran") + "'");
    ctx.Messages().Expect(kServerQuestion, vq::IdOk);
    EXPECT_TRUE(KvStartConversionServer(main));
    EXPECT_FALSE(vq::FileExists(bin.File("ran")));
    std::ofstream(bin.File("release")) << "";
    // Up to 1200 waits of 50 ms, a minute in all, so a slow machine does not fail the test.
    for (int i = 0; i < 1200 && !vq::FileExists(bin.File("ran")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(vq::FileExists(bin.File("ran")));
}

TEST_F(KvConversionLauncherTest, CancelledOrMissingProgramsStartNothing) {
    // The server program exists here, so only the cancelled question can keep it from starting.
    // The client program is left out on purpose, and confirming leads to the error message.
    Install("Meshrelay", "touch '" + bin.File("started") + "'");
    ctx.Messages().Expect(kServerQuestion, vq::IdCancel);
    EXPECT_FALSE(KvStartConversionServer(main));
    ctx.Messages().Expect(kClientQuestion, vq::IdCancel);
    EXPECT_FALSE(KvRunConversionClient(main, 1000, {}));

    ctx.Messages().Expect(kClientQuestion, vq::IdOk);
    ctx.Messages().Expect("変換プログラム (Meshrequest) が実行できません。", vq::IdOk);
    EXPECT_FALSE(KvRunConversionClient(main, 1000, {}));
    // Gives a wrongly started script time to leave its mark before the check.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(vq::FileExists(bin.File("started")));
}

TEST_F(KvConversionLauncherTest, TheClientWaitRedrawsAndHasALimit) {
    Install("Meshrequest", "exit 0");
    int pumps = 0;
    ctx.Messages().Expect(kClientQuestion, vq::IdOk);
    EXPECT_TRUE(KvRunConversionClient(main, 10000, [&] { ++pumps; }));

    // exec replaces the shell with sleep, so stopping the started process ends the sleep itself
    // and leaves no child behind.
    Install("Meshrequest", "exec sleep 30");
    ctx.Messages().Expect(kClientQuestion, vq::IdOk);
    ctx.Messages().Expect("変換プログラム (Meshrequest) が終了しないため、停止しました。",
                          vq::IdOk);
    pumps = 0;
    // The limit runs out long before the 30 seconds do, and the callback must have run during the
    // wait.
    EXPECT_FALSE(KvRunConversionClient(main, 500, [&] { ++pumps; }));
    EXPECT_GT(pumps, 0);
}

TEST_F(KvConversionLauncherTest, OnlyAnExistingExecutableBecomesTheConverter) {
    Install("conv", "exit 0");
    EXPECT_TRUE(KvCheckConverterProgram(bin.File("conv")));
    std::ofstream(bin.File("notes.txt")) << "text";
    // A file without execute permission, a missing path and a folder. The folder usually has its
    // execute bits set, so a permission test alone would let it through.
    for (const std::string& path : {bin.File("notes.txt"), bin.File("none"), bin.Path()}) {
        ctx.Messages().Expect("変換プログラム (" + path + ") が実行できません。", vq::IdOk);
        EXPECT_FALSE(KvCheckConverterProgram(path));
    }
}

}  // namespace
