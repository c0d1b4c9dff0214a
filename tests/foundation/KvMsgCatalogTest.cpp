/*
 * Checks the message catalogue, which parses CP932 text made of SEGMENT groups and "key = value"
 * lines into texts addressed by group and member number. GetMsgText and LookupCatalogText take no
 * catalogue; they use the one provided to the context as KvMsgSource, so tests provide it before
 * asking. LookupCatalogText also needs a complete catalogue, with enough groups and enough texts,
 * and otherwise gives nullopt. Small catalogues are built from strings to test the line rules
 * without files.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "foundation/KvMsgCatalog.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"

namespace {

const std::string kMsgCatalogDataDir = VARNQUIL_TEST_DATA_DIR;

// Group numbers that the file format and the sites rely on.
static_assert(MsgOf("COMMON", "FOLDER") == MsgId{0, 0});
// These are checked at compile time, so an entry inserted or moved in the tables, which would
// shift the numbers, stops the build.
static_assert(MsgOf("TOOL-DLG", "FLAT") == MsgId{15, 3});
static_assert(MsgOf("PROJECT-MSG", "CANNOT-USE") == MsgId{41, 0});
static_assert(MsgOf("MENU", "HINT2") == MsgId{50, 42});
// Slot 40 has no name but must stay, because PROJECT-MSG at 41 and the groups after it are
// numbered by position.
static_assert(kMsgGroups[40].name.empty() && kMsgGroups[kMsgUnknownGroup].name == "UNKNOWN");

// LoadBytes expects the bytes as they are on disk, so the UTF-8 test text is converted to CP932
// first.
KvMsgCatalog FromText(const std::string& utf8) {
    KvMsgCatalog catalog;
    catalog.LoadBytes(*vq::Utf8ToCp932(utf8));
    return catalog;
}

std::string TextOf(const KvMsgCatalog& catalog, MsgId id) {
    return catalog.GetText(id.group, id.member);
}

TEST(KvMsgCatalog, FixtureLoadsAndAnswersLookups) {
    vqtest::TestContext ctx;
    KvMsgCatalog catalog;
    // It takes the folder, not the file, and 0 means success here while -1 means failure.
    ASSERT_EQ(catalog.LoadFile(kMsgCatalogDataDir), 0);
    EXPECT_EQ(catalog.Path(), kMsgCatalogDataDir + "/Varnquil.mes");
    // Ten known groups (the unknown one is not counted); keys outside a group, unknown keys
    // and the unknown group's lines set nothing.
    EXPECT_EQ(catalog.SegmentCount(), 10);
    EXPECT_EQ(catalog.TextCount(), 111);
    // Loading alone does not publish the catalogue; it is found only after Provide.
    EXPECT_FALSE(IsMsgLoaded());
    ctx.Context().Provide<KvMsgSource>(&catalog);
    EXPECT_TRUE(IsMsgLoaded());

    struct Case {
        MsgId id;
        std::string text;
    };
    const Case cases[] = {
        {MsgOf("COMMON", "CANCEL"), "キャンセル"},
        // Values ending in, or escaped after, characters whose second CP932 byte is a
        // backslash (表 ソ 能 十) come through whole.
        {MsgOf("CALC-DLG", "TITLE"), "計算一覧表"},
        {MsgOf("CALC-DLG", "CALCMODE"), "計算モード"},
        {MsgOf("CALC-DLG", "REPORT"), "レポート表\n表示"},
        {MsgOf("CALC-DLG", "ONO"), "ソ\\能\\q十"},
        {MsgOf("FILE-MSG", "CANNOT-USE"), "使えません：C:\\data\\表"},
        // "SEGMENT TOOL-DLGX" selects TOOL-DLG.
        {MsgOf("TOOL-DLG", "FLAT"), "フラット"},
        {MsgOf("TOOL-DLG", "BALL"), "ボール"},
        {MsgOf("TOOL-DLG", "RADIUS"), " ラジアス"},
        {MsgOf("TOOL-DLG", "DRILL"), ""},
        {MsgOf("TOOL-DLG", "CHAMFER"), "面取り"},
        {MsgOf("TOOL-DLG", "TAPER"), "テーパー"},
        {MsgOf("TOOL-DLG", "CHIP-BALL"), "丸\tチップ"},
        // A continuation right after a SEGMENT line continues nothing.
        {MsgOf("RUNNING-DLG", "TITLE"), "計算中です"},
        // A key line outside any group does not replace the text of the group before.
        {MsgOf("TOOL-MSG", "LIMIT-TOOLNUM"), "工具が多すぎます。"},
        // Continuation lines bring their own line ends; a comment between does not stop them.
        {MsgOf("TOOL-MSG", "NO-HOLDER-DATA"),
         "ホルダデータがありません。\n工具 No %d [ %s ] [ %s "
         "]ホルダ名をクリアしますか？\nはい：クリア\n"},
        {MsgOf("MENU", "POPUP1"), "ファイル(&F)"},
        {MsgOf("TOOL-MSG", "ERR-NUM"), "No Msg Data 44:4"},
    };
    // Both routes must agree, even for ERR-NUM, which the file does not set: once the catalogue is
    // complete, LookupCatalogText also returns the "No Msg Data" text and not nullopt.
    for (const Case& c : cases) {
        EXPECT_EQ(GetMsgText(c.id), c.text) << MsgIdName(c.id);
        EXPECT_EQ(LookupCatalogText(c.id), c.text) << MsgIdName(c.id);
    }
    EXPECT_EQ(LookupCatalogText("RUNNING-DLG", "TERM"), "中止");
}

TEST(KvMsgCatalog, ReadOnlyCatalogueLoads) {
    vqtest::TempFolder folder;
    std::string path = folder.File("Varnquil.mes");
    ASSERT_TRUE(
        vq::WriteFileAtomically(path, *vq::ReadWholeFile(kMsgCatalogDataDir + "/Varnquil.mes")));
    // The file can then be read but not opened for writing, unless the tests run as root.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    KvMsgCatalog catalog(folder.Path());
    EXPECT_EQ(catalog.Path(), path);
    EXPECT_TRUE(catalog.IsComplete());
}

TEST(KvMsgCatalog, MissingCatalogueLeavesBuiltinTexts) {
    vqtest::TestContext ctx;
    vqtest::TempFolder folder;
    KvMsgCatalog catalog;
    EXPECT_EQ(catalog.LoadFile(folder.Path()), -1);
    // The path that was tried is kept after a failure.
    EXPECT_EQ(catalog.Path(), folder.File("Varnquil.mes"));
    EXPECT_EQ(catalog.TextCount(), 0);
    // Nothing is provided yet, so this is the answer without any catalogue.
    EXPECT_EQ(GetMsgText(0, 0), "Msg Data Error");
    ctx.Context().Provide<KvMsgSource>(&catalog);
    // Being provided is not enough: an empty catalogue still counts as not loaded.
    EXPECT_FALSE(IsMsgLoaded());
    EXPECT_EQ(LookupCatalogText(MsgOf("COMMON", "CANCEL")), std::nullopt);
}

TEST(KvMsgCatalog, TooFewGroupsIsNotACatalogue) {
    vqtest::TestContext ctx;
    std::string text = *vq::Cp932ToUtf8(*vq::ReadWholeFile(kMsgCatalogDataDir + "/Varnquil.mes"));
    std::size_t menu = text.find("SEGMENT MENU");
    ASSERT_NE(menu, std::string::npos);
    // Only the SEGMENT line goes, up to and including its line end. That leaves 9 groups but still
    // at least 100 texts, so the number of groups alone decides the result.
    text.erase(menu, text.find('\n', menu) + 1 - menu);
    KvMsgCatalog catalog = FromText(text);
    ctx.Context().Provide<KvMsgSource>(&catalog);
    EXPECT_EQ(catalog.SegmentCount(), 9);
    EXPECT_GE(catalog.TextCount(), 100);
    EXPECT_FALSE(IsMsgLoaded());
    EXPECT_EQ(LookupCatalogText(MsgOf("CALC-DLG", "TITLE")), std::nullopt);
}

TEST(KvMsgCatalog, TextCountDecidesToo) {
    std::string text;
    // Ten groups are enough, as the data file shows, but with one TITLE each there are only 10
    // texts.
    for (const char* group :
         {"COMMON", "VERSION-DLG", "PROJECT-NEW-DLG", "PROJECT-INFO-DLG", "PROJECT-TOOL-DLG",
          "WORK-CREATE-DLG", "WORK-EDIT-DLG", "WORK-TRANS-DLG", "CALC-DLG", "CALC-PARAM-DLG"}) {
        text += std::string("SEGMENT ") + group + "\nTITLE = x\nSEGMENT END\n";
    }
    KvMsgCatalog few = FromText(text);
    EXPECT_EQ(few.SegmentCount(), 10);
    EXPECT_FALSE(few.IsComplete());
    // Each round sets the same text again. The different texts only grow from 10 to 11, while the
    // lines that set a text grow to 110.
    for (int i = 0; i < 100; ++i) text += "SEGMENT COMMON\nFOLDER = y\n";
    EXPECT_TRUE(FromText(text).IsComplete());
}

TEST(KvMsgCatalog, LineRules) {
    struct Case {
        const char* what;
        std::string lines;  // inside SEGMENT TOOL-DLG
        std::string flat;   // the text of TOOL-DLG/FLAT
    };
    // A double backslash in these literals is one backslash in the parsed text, so "\\n" is an
    // escape for the catalogue and "\n" a real line end. "No Msg Data 15:3" means that the line
    // did not set FLAT, which is member 3 of group 15. A key line drops its line end but a
    // continuation keeps its own, so "first" and "& more" join to "firstmore" plus a line feed.
    const Case cases[] = {
        {"blank around =", "FLAT = Text\n", "Text"},
        {"no blank", "FLAT=Text\n", "Text"},
        {"second blank kept", "FLAT =  Text\n", " Text"},
        {"TAB after = starts the value", "FLAT =\tText\n", "Text"},
        {"TAB inside kept", "FLAT = A\tB\n", "A\tB"},
        {"TAB ; starts a comment", "FLAT = A\t;note\n", "A"},
        {"trailing TABs removed", "FLAT = A\t\t\n", "A"},
        {"trailing blanks removed", "FLAT = A  \n", "A"},
        {"escaped line feed", "FLAT = a\\nb\n", "a\nb"},
        {"escaped return", "FLAT = a\\rb\n", "a\rb"},
        {"escaped backslash", "FLAT = C:\\\\dir\n", "C:\\dir"},
        {"other escape kept", "FLAT = x\\qy\n", "x\\qy"},
        {"lone backslash at the end dropped", "FLAT = x\\\n", "x"},
        {"later line replaces", "FLAT = a\nFLAT = b\n", "b"},
        {"continuation", "FLAT = first\n& more\n", "firstmore\n"},
        {"continuation of the last line without line end", "FLAT = first\n& more", "firstmore"},
        {"continuation cut by a comment", "FLAT = first\n& more\t;c\n", "firstmore"},
        {"continuation after an empty line", "FLAT = first\n\n& more\n", "firstmore\n"},
        {"continuation after another key is not ours", "FLAT = first\nBALL = b\n& more\n", "first"},
        {"continuation after a line without = is lost", "FLAT = first\nnothing\n& more\n", "first"},
        {"key ends at the first blank", "FLAT X = a\n", "a"},
        {"keys are case-sensitive", "flat = a\n", "No Msg Data 15:3"},
        {"key with a suffix is another key", "FLATS = a\n", "No Msg Data 15:3"},
        {"blank before the key", " FLAT = a\n", "No Msg Data 15:3"},
        {"comment", "#FLAT = a\n", "No Msg Data 15:3"},
        {"a different group's key", "CANCEL = a\n", "No Msg Data 15:3"},
    };
    for (const Case& c : cases) {
        // No SEGMENT END follows, so a group may also end with the text.
        KvMsgCatalog catalog = FromText("SEGMENT TOOL-DLG\n" + c.lines);
        EXPECT_EQ(TextOf(catalog, MsgOf("TOOL-DLG", "FLAT")), c.flat) << c.what;
    }
}

TEST(KvMsgCatalog, SegmentLines) {
    KvMsgCatalog catalog;
    // ParseLine takes the current group and returns the group for the next line, with -1 standing
    // for outside any group. The caller has to pass each result on.
    EXPECT_EQ(catalog.ParseLine("SEGMENT TOOL-DLG", -1), 15);
    EXPECT_EQ(catalog.ParseLine("SEGMENT TOOL-DLGX", -1), 15);
    EXPECT_EQ(catalog.ParseLine("SEGMENT NOSUCH", -1), kMsgUnknownGroup);
    EXPECT_EQ(catalog.ParseLine("SEGMENT", -1), kMsgUnknownGroup);
    // Only the two lines that reached TOOL-DLG count. The two unknown ones do not.
    EXPECT_EQ(catalog.SegmentCount(), 2);
    EXPECT_EQ(catalog.ParseLine("SEGMENT END", 15), -1);
    // A line that cannot be used leaves the current group as it is.
    EXPECT_EQ(catalog.ParseLine("no equals sign", 15), 15);
    EXPECT_EQ(catalog.ParseLine("FLAT = outside", -1), -1);
    // The unknown group stays current and swallows its keys, so a TITLE there is not stored under
    // another group.
    EXPECT_EQ(catalog.ParseLine("TITLE = unknown group", kMsgUnknownGroup), kMsgUnknownGroup);
    EXPECT_EQ(catalog.TextCount(), 0);
}

TEST(KvMsgCatalog, ErrorTexts) {
    vqtest::TestContext ctx;
    KvMsgCatalog catalog = FromText("SEGMENT COMMON\nFOLDER = フォルダ\n");
    // The group number is checked first, then the member, and only then whether a text was loaded;
    // each step has its own error text with the offending number.
    EXPECT_EQ(catalog.GetText(52, 0), "Msg Group Error 52");
    EXPECT_EQ(catalog.GetText(-1, 0), "Msg Group Error -1");
    EXPECT_EQ(catalog.GetText(0, 55), "Msg Member Error 55");
    EXPECT_EQ(catalog.GetText(0, -2), "Msg Member Error -2");
    EXPECT_EQ(catalog.GetText(0, 1), "No Msg Data 0:1");
    // The nameless slot 40 is a valid group number, so it reports a missing text and not a group
    // error.
    EXPECT_EQ(catalog.GetText(40, 0), "No Msg Data 40:0");
    ctx.Context().Provide<KvMsgSource>(&catalog);
    // One text is far from a complete catalogue, yet GetMsgText answers from it; only
    // LookupCatalogText insists on completeness.
    EXPECT_EQ(GetMsgText(0, 0), "フォルダ");
    // A buffer of 5 bytes held two double-byte characters; characters are never split.
    EXPECT_EQ(CopyMsgText(0, 0, 5), "フォ");
    // One byte is reserved for the terminator. Of the 3 left, one kana takes 2, and the odd byte
    // stays unused.
    EXPECT_EQ(CopyMsgText(0, 0, 4), "フ");
    EXPECT_EQ(CopyMsgText(0, 0, 0), "");
    // A key that the tables do not know throws, unlike a missing text, so a misspelt name is not
    // mistaken for an untranslated one.
    EXPECT_THROW(LookupCatalogText("COMMON", "NO-SUCH-KEY"), std::invalid_argument);
}

}  // namespace
