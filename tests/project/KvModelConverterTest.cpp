/*
 * Runs the model converter against a fake converter program placed in a temporary folder and
 * checks which STL path comes back, when an existing STL is reused and what is reported on
 * failure. The fixture holds one small STEP model and the settings; its Convert helper builds a
 * new converter object for each run, so reuse can rest only on the files beside the model. Message
 * boxes must be announced before the call that raises them. The last two tests check the choice of
 * STL folder and the detection of a model's type.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "foundation/KvParam.h"
#include "foundation/KvTextReader.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/MessageService.h"
#include "project/KvModelConverter.h"
#include "tests/support/FakeConverter.h"
#include "tests/support/TempFolder.h"

namespace {

using vqtest::FakeBehaviour;

class ModelConversion : public ::testing::Test {
protected:
    // A message box that no test announced fails the test through this callback, and the
    // destructor fails it when an announced box never came.
    ModelConversion() : messages_([](const std::string& problem) { ADD_FAILURE() << problem; }) {
        settings.transUse = 1;
        settings.projectFolder = 0;
        settings.transSrf = 1.5;
        settings.transCrv = 0.6;
        EXPECT_TRUE(vq::WriteFileAtomically(Model(), "ISO-10303-21;\n"));
    }
    ~ModelConversion() override { EXPECT_TRUE(messages_.AllAnswered()); }

    std::string Model() const { return models.File("部品.stp"); }
    std::string Stl() const { return models.File("部品.stl"); }

    // A converter object as the main program makes one per run.
    int Convert(FakeBehaviour behaviour, std::string& stl, int timeoutMs = 20'000) {
        // The fake is made anew for each call, and the args.txt of the call before is deleted, so
        // that ConverterRan speaks only of the latest call.
        settings.transExe = vqtest::MakeFakeConverter(tools.Path(), behaviour);
        ::unlink(tools.File("args.txt").c_str());
        KvModelConverter converter(settings, messages_, tools.File("Varnquil"));
        converter.SetTimeout(timeoutMs, 10);
        return converter.RunConverter(Model(), project, stl);
    }
    bool ConverterRan() const { return vq::FileExists(tools.File("args.txt")); }
    void ExpectBox(const std::string& text) { messages_.Expect(text, vq::IdOk); }

    vq::ScriptedMessageService messages_;
    KvParam settings{KvParam::DefaultsOnly{}};
    std::string project;
    vqtest::TempFolder models;
    vqtest::TempFolder tools;
};

TEST_F(ModelConversion, CurrentStlIsReusedAndAChangeConvertsAgain) {
    std::string stl;
    ASSERT_EQ(Convert(FakeBehaviour::kWritesStl, stl), 1);
    EXPECT_TRUE(ConverterRan());
    EXPECT_EQ(stl, Stl());
    // The .rep file beside the STL records what the STL was made from: the model's path, its size
    // (the 14 bytes the constructor wrote) and both tolerances with six decimals. It is stored in
    // CP932, so it is converted before the comparison.
    const std::string rep = vq::ReadWholeFile(Stl() + ".rep").value_or("");
    EXPECT_EQ(vq::Cp932ToUtf8(rep), "FILE-NAME = " + Model() +
                                        "\r\nFILE-SIZE = 14\r\nPARAM1 = 1.500000\r\n" +
                                        "PARAM2 = 0.600000\r\n");

    ASSERT_EQ(Convert(FakeBehaviour::kWritesStl, stl), 1);
    EXPECT_FALSE(ConverterRan());

    // A difference of 0.00002 still shows in six decimals (1.500020 against 1.500000) and must
    // convert again. The call after it reuses the STL, which shows that the record was renewed.
    settings.transSrf = 1.50002;
    ASSERT_EQ(Convert(FakeBehaviour::kWritesStl, stl), 1);
    EXPECT_TRUE(ConverterRan());
    ASSERT_EQ(Convert(FakeBehaviour::kWritesStl, stl), 1);
    EXPECT_FALSE(ConverterRan());

    // The same length, written later than the STL.
    struct timespec later[2] = {{0, UTIME_OMIT}, {0, 0}};
    ::clock_gettime(CLOCK_REALTIME, &later[1]);
    // The new text is also 14 bytes long, so the size cannot give the change away. Ten seconds
    // ahead puts the model's time clearly after the STL's, even where file times are coarse.
    later[1].tv_sec += 10;
    ASSERT_TRUE(vq::WriteFileAtomically(Model(), "ISO-10303-22;\n"));
    ASSERT_EQ(::utimensat(AT_FDCWD, Model().c_str(), later, 0), 0);
    ASSERT_EQ(Convert(FakeBehaviour::kWritesStl, stl), 1);
    EXPECT_TRUE(ConverterRan());
}

// Nothing that a failed run leaves behind is taken for a conversion, then or at the next call.
TEST_F(ModelConversion, FailedOrHangingConverterIsReportedAndNothingIsReused) {
    struct Case {
        FakeBehaviour behaviour;
        int timeoutMs;
        std::string box;
    };
    // Two of the fakes leave an STL behind although they fail, so the presence of a file must not
    // count as success. The hanging one gets 300 ms instead of 20 s to keep the test short.
    const Case cases[] = {
        {FakeBehaviour::kFailsWithStl, 20'000, "変換プログラムの終了コード 3"},
        {FakeBehaviour::kCrashesWithStl, 20'000, kKilledText},
        {FakeBehaviour::kWritesNothing, 20'000, kNoStlText},
        {FakeBehaviour::kWritesEmptyStl, 20'000, kEmptyStlText},
        {FakeBehaviour::kHangs, 300, kCannotEndText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        std::string stl;
        ASSERT_EQ(Convert(FakeBehaviour::kWritesStl, stl), 1);
        ExpectBox(c.box);
        // Moving the tolerance from 0.6 to 0.7 makes the good STL out of date, so the failing
        // converter really is started.
        settings.transCrv += 0.1;
        stl.clear();
        EXPECT_EQ(Convert(c.behaviour, stl, c.timeoutMs), 0);
        EXPECT_EQ(stl, "");
        // Back at 0.6 the settings match the good conversion again. If its STL and record had
        // outlived the failed run, this call would return 1 without starting the converter; it
        // must run and fail once more.
        settings.transCrv -= 0.1;
        ExpectBox(c.box);
        EXPECT_EQ(Convert(c.behaviour, stl, c.timeoutMs), 0);
        EXPECT_TRUE(ConverterRan());
    }
}

TEST_F(ModelConversion, MissingConverterOrModelIsReported) {
    std::string stl;
    settings.transUse = 0;
    KvModelConverter converter(settings, messages_, tools.File("Varnquil"));
    // One box is expected for the two calls that follow, so the unreadable model has to return 0
    // silently even while the converter is switched off.
    ExpectBox("変換プログラムがインストールされていません。");
    EXPECT_EQ(converter.RunConverter(Model(), project, stl), 0);
    // A model that cannot be read is the caller's to report.
    EXPECT_EQ(converter.RunConverter(models.File("none.stp"), project, stl), 0);

    settings.transUse = 1;
    settings.transExe = tools.File("no-such-converter");
    KvModelConverter named(settings, messages_, tools.File("Varnquil"));
    ExpectBox("変換プログラムが実行できません。");
    EXPECT_EQ(named.RunConverter(Model(), project, stl), 0);
}

TEST_F(ModelConversion, StlGoesBesideTheModelOrIntoTheProjectFolder) {
    settings.projectFolder = 0;
    KvModelConverter converter(settings, messages_, tools.File("Varnquil"));
    EXPECT_EQ(converter.StlPathFor("/cad/部品.IGES", "/jobs/a.vqp"), "/cad/部品.stl");
    // With the project folder chosen, the STL takes the folder of the project file and the model's
    // name. An empty project path has no folder to give, so the STL falls back beside the model.
    settings.projectFolder = 1;
    EXPECT_EQ(converter.StlPathFor("/cad/部品.IGES", "/jobs/a.vqp"), "/jobs/部品.stl");
    EXPECT_EQ(converter.StlPathFor("/cad/部品.IGES", ""), "/cad/部品.stl");
}

TEST(DetectModelType, ByExtensionElseByTheLengthOfEveryLine) {
    vqtest::TempFolder folder;
    // Lines of 79 characters pass for IGES cards whether they end in LF or CR LF. A single line of
    // another length, as in short.dat, makes the file an STL.
    const std::string card(79, 'x');
    struct Case {
        const char* name;
        std::string content;
        KvModelType type;
    };
    const Case cases[] = {
        {"a.IGS", "", kModelIges},
        {"a.iges", "", kModelIges},
        {"a.Stp", "", kModelStep},
        {"a.step", "", kModelStep},
        {"a.stl", "", kModelStl},
        {"a.x_t", "", kModelParasolid},
        {"a.SAT", "", kModelParasolid},
        {"cards.dat", card + "\n" + card + "\r\n" + card + "\n", kModelIges},
        {"short.dat", card + "\nshort\n" + card + "\n", kModelStl},
        {"mesh.dat", "solid x\nendsolid x\n", kModelStl},
        {"missing.dat", {}, kModelStl},
    };
    for (const Case& c : cases) {
        // Empty content means that no file is written: a known extension decides without reading
        // anything, and a missing file of unknown extension counts as STL.
        if (!c.content.empty()) {
            ASSERT_TRUE(vq::WriteFileAtomically(folder.File(c.name), c.content));
        }
        EXPECT_EQ(DetectModelType(folder.File(c.name)), c.type) << c.name;
    }
}

}  // namespace
