/*
 * Checks how a message id becomes display text. Without a catalogue the built-in texts are used,
 * or a text the call site brings. Once a KvMsgSource is provided to the test context, the same
 * functions prefer its texts, as long as their placeholders match the built-in ones. A last test
 * walks the whole group and member grid to show that the built-in texts can serve as formats.
 */
#include <gtest/gtest.h>

#include "foundation/KvMsgText.h"
#include "tests/support/TestContext.h"

namespace {

const std::string kMsgTextDataDir = VARNQUIL_TEST_DATA_DIR;

constexpr MsgId kAddTool = MsgOf("TOOL-MSG", "ADD-TOOL");
constexpr MsgId kDeleteTool = MsgOf("TOOL-MSG", "DELETE-TOOL");
constexpr MsgId kNoHolder = MsgOf("TOOL-MSG", "NO-HOLDER");
constexpr MsgId kOverwriteTool = MsgOf("TOOL-MSG", "OVERWRITE-TOOL");
constexpr MsgId kNoCalcSpeed = MsgOf("CALC-MSG", "NO-CALC-SPEED");

TEST(KvMsgText, BuiltinTextsWithoutCatalogue) {
    vqtest::TestContext ctx;
    EXPECT_EQ(MsgText(MsgOf("TOOL-MSG", "LIMIT-TOOLNUM")), "工具の本数の上限を超えました。");
    EXPECT_EQ(FormatMsg(kDeleteTool, {12, "φ10 ボール"}), "No.12 [ φ10 ボール ] を消去しますか？");
    // The leading percent sign belongs to the text and must come out literally; the 7 goes only
    // into the bracket at the end.
    EXPECT_EQ(FormatMsg(kNoCalcSpeed, {7}), "%指定で送り速度が計算できません。 [NO:7]");
    EXPECT_EQ(FormatMsgWith(kOverwriteTool, "No.%d に同じデータがあります。上書きしますか？", {3}),
              "No.3 に同じデータがあります。上書きしますか？");
    EXPECT_EQ(MsgText(MsgOf("CALC-DLG", "TITLE"), "計算"), "計算");
    // An entry without a built-in text needs the site's own.
    EXPECT_THROW(MsgText(MsgOf("TITLE-MSG", "VERSION-MSG")), std::logic_error);
    // Arguments that do not fit the built-in text are the site's fault.
    EXPECT_THROW(FormatMsg(kDeleteTool, {"12", "x"}), std::invalid_argument);
    EXPECT_THROW(FormatMsg(kDeleteTool, {12}), std::invalid_argument);
}

TEST(KvMsgText, CatalogueTextsFillOnlyMatchingPlaceholders) {
    vqtest::TestContext ctx;
    KvMsgCatalog catalog(kMsgTextDataDir);
    ASSERT_TRUE(catalog.IsComplete());
    // FormatMsg and MsgText take no catalogue argument; they reach it through the context. This
    // must therefore come before the table below, which formats its texts while it is being built.
    ctx.Context().Provide<KvMsgSource>(&catalog);

    struct Case {
        const char* what;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"same kinds, other width", FormatMsg(kAddTool, {1, 2, 3}),
         "工具   1 本、ホルダ 2 本、ホルダセット 3 本を追加しました。"},
        {"percent sign", FormatMsg(kNoCalcSpeed, {7}), "%指定の速度が出せません。 [工程 7]"},
        {"several placeholders and a continuation",
         FormatMsg(MsgOf("TOOL-MSG", "NO-HOLDER-DATA"), {3, "T1", "H1"}),
         "ホルダデータがありません。\n工具 No 3 [ T1 ] [ H1 "
         "]ホルダ名をクリアしますか？\nはい：クリア\n"},
        {"%s where the built-in text has %d %s falls back", FormatMsg(kDeleteTool, {5, "T1"}),
         "No.5 [ T1 ] を消去しますか？"},
        {"%n falls back", FormatMsg(kNoHolder, {"BT30"}), "ホルダ [ BT30 ] がありません。"},
        {"a member the file lacks falls back when it has placeholders",
         FormatMsg(kOverwriteTool, {4}), "No.4 に同じ名称の工具があります。上書きしますか？"},
        {"site's own built-in text",
         FormatMsgWith(MsgOf("FILE-MSG", "UPDATE"), "%s を更新しました。", {"a.zmp"}),
         "a.zmp を更新"},
        {"plain text", MsgText(MsgOf("CALC-MSG", "IS-TERMINATE")), "中断しますか？"},
        {"plain text the file lacks", MsgText(MsgOf("TOOL-MSG", "ERR-NUM")), "No Msg Data 44:4"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, c.expected) << c.what;
}

TEST(KvMsgText, EveryBuiltinTextIsAUsableFormat) {
    // Counts the texts found, so that the test cannot pass when the lookup finds none and the
    // checks are skipped.
    int count = 0;
    for (int g = 0; g < kMsgGroupCount; ++g) {
        for (int m = 0; m < kMsgMaxMembers; ++m) {
            const char* text = FindBuiltinMsgText(MsgId{g, m});
            if (!text) continue;
            ++count;
            EXPECT_FALSE(kMsgGroups[g].members[m].empty()) << g << ":" << m;
            // Comparing a text with itself leaves only one way to fail: placeholders that
            // SamePlaceholders does not accept in the first place.
            EXPECT_TRUE(SamePlaceholders(text, text)) << MsgIdName({g, m});
        }
    }
    EXPECT_GT(count, 0);
}

}  // namespace
