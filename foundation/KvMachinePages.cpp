/*
 * Lays out the general and work pages of the machine panel and moves their values straight into
 * the settings objects the pages hold by reference, with no copy to commit or discard. One
 * exchange function per page serves both directions, and the DataExchange object tells whether
 * controls are being filled or read back. At start-up captions are matched with the message
 * catalogue first, lists are filled next, and the base dialog initialises after that, because the
 * head name exchange does nothing while its list is empty. Handlers work from the settings, so
 * they read the controls back before relying on them.
 */
#include "foundation/KvMachinePages.h"

#include "foundation/KvAtcTable.h"
#include "foundation/KvMsgText.h"
#include "platform/AppContext.h"
#include "platform/Choosers.h"
#include "platform/DataExchange.h"

namespace {

using vq::ControlKind;
using MGP = KvMachineGeneralPage;
using W = KvMachineWorkPage;

// FEED-ACC is a percentage; its whole part must lie in this range.
constexpr int kMinFeedAcc = 1;
constexpr int kMaxFeedAcc = 10000;

// Radio buttons of one choice have consecutive ids from the first, and the setting is the offset
// from it: DECIMAL-TYPE 1 is the button kDecimalType + 1, "1/10000mm". Reordering buttons
// therefore changes what a stored number means. Only the first button of a choice carries
// vq::Group. Plain labels share kStaticId, so they cannot be addressed by id; kSuffixLabel has its
// own because it is enabled and disabled with its edit.
const vq::DialogTemplate kGeneralTemplate{
    MGP::kTemplateId,
    "",
    240,
    262,
    {
        {vq::kStaticId, ControlKind::GroupBox, "基本設定", {4, 2, 232, 56}},
        {MGP::kCncType, ControlKind::RadioButton, "FANUC", {10, 12, 40, 10}, vq::Group},
        {MGP::kCncType + 1, ControlKind::RadioButton, "OSP", {54, 12, 36, 10}, vq::Disabled},
        {MGP::kCncType + 2, ControlKind::RadioButton, "MELDAS", {94, 12, 44, 10}, vq::Disabled},
        {MGP::kIncRef, ControlKind::CheckBox, "Inc-Ref点", {150, 12, 60, 10}},
        {vq::kStaticId, ControlKind::Static, "ATC本数", {10, 26, 36, 10}},
        {MGP::kAtcNum, ControlKind::Edit, "", {48, 24, 30, 12}},
        {vq::kStaticId, ControlKind::Static, "拡張子", {90, 26, 30, 10}},
        {MGP::kNcExtension, ControlKind::Edit, "", {122, 24, 60, 12}},
        {vq::kStaticId, ControlKind::Static, "G00 動作", {10, 42, 36, 10}},
        {MGP::kG00Type, ControlKind::RadioButton, "軌道不定", {48, 42, 46, 10}, vq::Group},
        {MGP::kG00Type + 1, ControlKind::RadioButton, "直線補間", {96, 42, 46, 10}},
        {vq::kStaticId, ControlKind::Static, "速度", {148, 42, 18, 10}},
        {MGP::kG00Feed, ControlKind::Edit, "", {168, 40, 40, 12}},

        {vq::kStaticId, ControlKind::GroupBox, "NCコード", {4, 60, 232, 112}},
        {vq::kStaticId, ControlKind::Static, "少数点なし", {10, 70, 44, 10}},
        {MGP::kDecimalType, ControlKind::RadioButton, "1/1000mm", {56, 70, 50, 10}, vq::Group},
        {MGP::kDecimalType + 1, ControlKind::RadioButton, "1/10000mm", {108, 70, 54, 10}},
        {MGP::kDecimalType + 2, ControlKind::RadioButton, "1mm", {164, 70, 30, 10}},
        {MGP::kPercentNc, ControlKind::CheckBox, "%間", {198, 70, 32, 10}},
        {vq::kStaticId, ControlKind::Static, "T コード", {10, 84, 44, 10}},
        {MGP::kToolType, ControlKind::RadioButton, "下２桁使用", {56, 84, 54, 10}, vq::Group},
        {MGP::kToolType + 1, ControlKind::RadioButton, "上２桁使用", {112, 84, 54, 10}},
        {MGP::kToolType + 2, ControlKind::RadioButton, "全て使用", {168, 84, 50, 10}},
        {vq::kStaticId, ControlKind::Static, "工具交換", {10, 98, 44, 10}},
        {MGP::kAtcMode, ControlKind::RadioButton, "T**", {56, 98, 30, 10}, vq::Group},
        {MGP::kAtcMode + 1, ControlKind::RadioButton, "M06", {88, 98, 30, 10}},
        {MGP::kAtcMode + 2, ControlKind::RadioButton, "", {120, 98, 10, 10}},
        {MGP::kAtcCode, ControlKind::Edit, "", {132, 96, 50, 12}},
        {vq::kStaticId, ControlKind::Static, "組み込み P", {10, 114, 44, 10}},
        {MGP::kSubproList, ControlKind::Edit, "", {56, 112, 60, 12}},
        {vq::kStaticId, ControlKind::Static, "無効 T", {124, 114, 30, 10}},
        {MGP::kIgnoreT, ControlKind::Edit, "", {156, 112, 74, 12}},
        {vq::kStaticId, ControlKind::Static, "F 変化率(%)", {10, 130, 46, 10}},
        {MGP::kFeedAcc, ControlKind::Edit, "", {58, 128, 38, 12}},
        {MGP::kNoSkip, ControlKind::CheckBox, "スキップ無", {100, 130, 56, 10}},
        {vq::kStaticId, ControlKind::Static, "特殊 G", {158, 130, 25, 10}},
        {MGP::kIgnoreG, ControlKind::Edit, "", {186, 128, 44, 12}},
        {vq::kStaticId, ControlKind::Static, "先頭部コード", {10, 146, 50, 10}},
        {MGP::kHeadCode, ControlKind::Edit, "", {62, 144, 50, 12}},
        {vq::kStaticId, ControlKind::Static, "終了部コード", {120, 146, 50, 10}},
        {MGP::kTailCode, ControlKind::Edit, "", {172, 144, 58, 12}},

        {vq::kStaticId, ControlKind::GroupBox, "出力NC", {4, 176, 232, 82}},
        {vq::kStaticId, ControlKind::Static, "出力桁数", {10, 188, 40, 10}},
        {MGP::kDecimalOut, ControlKind::RadioButton, "1/1000mm", {52, 188, 50, 10}, vq::Group},
        {MGP::kDecimalOut + 1, ControlKind::RadioButton, "1/10000mm", {104, 188, 54, 10}},
        {MGP::kDecimalPnt, ControlKind::CheckBox, "小数点なし", {164, 188, 60, 10}},
        {MGP::kSameFolder, ControlKind::CheckBox, "同じフォルダに作成", {10, 204, 90, 10}},
        {MGP::kFolderButton, ControlKind::PushButton, "フォルダ", {102, 202, 38, 14}},
        {MGP::kFolder, ControlKind::Edit, "", {142, 202, 88, 12}},
        {MGP::kSameName, ControlKind::CheckBox, "同じファイル名", {10, 222, 80, 10}},
        {MGP::kSuffixLabel, ControlKind::Static, "追加文字", {104, 222, 36, 10}},
        {MGP::kSuffix, ControlKind::Edit, "", {142, 220, 50, 12}},
        {vq::kStaticId, ControlKind::Static, "エラー時", {104, 240, 36, 10}},
        {MGP::kErrorSuffix, ControlKind::Edit, "", {142, 238, 50, 12}},
    }};

// Built at run time because the offset rows repeat with computed ids and positions. DoDataExchange
// computes the same ids, so the two loops have to change together.
vq::DialogTemplate MakeWorkTemplate() {
    vq::DialogTemplate t{W::kTemplateId, "", 240, 200, {}};
    t.controls = {
        {vq::kStaticId, ControlKind::Static, "X", {60, 4, 50, 10}},
        {vq::kStaticId, ControlKind::Static, "Y", {116, 4, 50, 10}},
        {vq::kStaticId, ControlKind::Static, "Z", {172, 4, 50, 10}},
    };
    // One caption per offset, in the order of KvMachineWork::offsets. A larger kOffsetCount would
    // leave null pointers at the end of this array, so the captions have to grow with it.
    const char* const rows[KvMachineWork::kOffsetCount] = {"G54/54.1", "G55", "G56",
                                                           "G57",      "G58", "G59"};
    for (int i = 0; i < KvMachineWork::kOffsetCount; ++i) {
        // Rows are 15 units apart: row 0 starts at 16 and row 5 at 91, where its edits, 12 high,
        // end at 103. The angle head box starts at 110, so a further row would need the controls
        // below moved down.
        const int y = 16 + i * 15;
        t.controls.push_back({vq::kStaticId, ControlKind::Static, rows[i], {6, y + 2, 50, 10}});
        // Each axis has room for six ids: X runs from 1348 to 1353 and Y starts at 1354. A seventh
        // row would give its X edit the id of the first Y edit.
        t.controls.push_back({W::kFirstX + i, ControlKind::Edit, "", {60, y, 50, 12}});
        t.controls.push_back({W::kFirstY + i, ControlKind::Edit, "", {116, y, 50, 12}});
        t.controls.push_back({W::kFirstZ + i, ControlKind::Edit, "", {172, y, 50, 12}});
    }
    const std::vector<vq::ControlTemplate> head = {
        {vq::kStaticId, ControlKind::GroupBox, "アングルヘッド", {4, 110, 232, 44}},
        {vq::kStaticId, ControlKind::Static, "Y+ の旋回角", {10, 122, 50, 10}},
        {W::kAngleYp, ControlKind::Edit, "", {62, 120, 50, 12}},
        {vq::kStaticId, ControlKind::Static, "回転方向", {10, 138, 50, 10}},
        {W::kClockwise, ControlKind::RadioButton, "時計", {62, 138, 40, 10}, vq::Group},
        {W::kClockwise + 1, ControlKind::RadioButton, "反時計", {104, 138, 50, 10}},
        {W::kAutoHead, ControlKind::CheckBox, "ヘッド名", {10, 162, 50, 10}},
        {W::kHeadName, ControlKind::DropList, "", {62, 160, 120, 80}},
    };
    t.controls.insert(t.controls.end(), head.begin(), head.end());
    return t;
}

}  // namespace

// Keeps a reference to the settings, which must outlive the page. Both "same" check boxes share
// one handler, since it reads the whole page and sets all dependent controls whichever box was
// clicked.
KvMachineGeneralPage::KvMachineGeneralPage(KvMachineGeneral& general, vq::Window* parent)
    : vq::Dialog(kGeneralTemplate, parent), general_(general) {
    On(vq::Notify::Click, kSameFolder, [this] { OnSaveOptionChanged(); });
    On(vq::Notify::Click, kSameName, [this] { OnSaveOptionChanged(); });
    On(vq::Notify::Click, kFolderButton, [this] { OnBrowseFolder(); });
}

// Runs in both directions on the live settings. The checks and the rebuilding of range lists
// belong to saving only; filling the controls leaves the lists alone.
void KvMachineGeneralPage::DoDataExchange(vq::DataExchange& dx) {
    KvMachineGeneral& g = general_;
    dx.Radio(kCncType, g.cncType);
    dx.Check(kIncRef, g.incRef);
    // The bounds are those ReadSegment applies to ATC-NUM in a file. Only the number changes here:
    // the pocket table follows when KvMachineSettings applies it, for example in SaveFile, and 0
    // leaves the table's count as it is.
    dx.Text(kAtcNum, g.atcNum).Range(0, KvAtcTable::kMaxCount);
    dx.Text(kNcExtension, g.ncExtension);
    dx.Radio(kG00Type, g.g00Type);
    // Has no range check because GetRapidFeed handles the rest: an entry of 0 or -5 is stored as
    // typed and is used as 12000 mm/min.
    dx.Text(kG00Feed, g.g00Feed);
    dx.Radio(kDecimalType, g.decimalType);
    dx.Check(kPercentNc, g.percentNc);
    dx.Radio(kToolType, g.toolType);
    dx.Radio(kAtcMode, g.atcMode);
    dx.Text(kAtcCode, g.atcCode);
    // Copies of the texts as they were, which must be taken before the exchange below overwrites
    // them; the comparison at the end needs both states.
    const std::string ignoreG = g.ignoreG, ignoreT = g.ignoreT;
    dx.Text(kSubproList, g.subproList);
    dx.Text(kIgnoreT, g.ignoreT);
    dx.Text(kFeedAcc, g.feedAcc);
    // Compares against kMaxFeedAcc + 1 so that the fraction does not count: 10000.5 passes, 10001
    // and 0.5 are refused. The condition is a negated "in range" rather than two "out of range"
    // tests, so that NaN, for which every comparison is false, is refused too. An exchange that
    // has already failed skips the test, which keeps the first failure as the one reported.
    if (dx.Saving() && !dx.Failed() && !(g.feedAcc >= kMinFeedAcc && g.feedAcc < kMaxFeedAcc + 1)) {
        dx.Fail(kFeedAcc, vq::IntRangeMessage(kMinFeedAcc, kMaxFeedAcc));
    }
    dx.Check(kNoSkip, g.noSkip);
    dx.Text(kIgnoreG, g.ignoreG);
    dx.Text(kHeadCode, g.ncHeadCode);
    dx.Text(kTailCode, g.ncTailCode);
    dx.Radio(kDecimalOut, g.decimalOut);
    dx.Check(kDecimalPnt, g.decimalPnt);
    dx.Check(kSameFolder, g.saveSameNcf);
    dx.Text(kFolder, g.saveNcFolder);
    dx.Check(kSameName, g.saveSameNcn);
    dx.Text(kSuffix, g.saveNcName);
    dx.Text(kErrorSuffix, g.saveNcErr);
    // The interpreter asks the range lists, not the texts.
    if (dx.Saving() && !dx.Failed()) {
        // Only a changed text is parsed again, so ranges added to a list by AddRange survive an
        // exchange that leaves its text alone.
        if (g.ignoreG != ignoreG) g.ParseRangeList(KvMachineGeneral::kListG, g.ignoreG);
        if (g.ignoreT != ignoreT) g.ParseRangeList(KvMachineGeneral::kListT, g.ignoreT);
    }
}

// Captions are replaced before the base class initialises the page. The save controls come last,
// when the page has been set up.
void KvMachineGeneralPage::OnInitDialog() {
    // Rows are keyed by the caption in kGeneralTemplate, not by control id, so a caption changed
    // there has to be changed here as well. The two captions for "no decimal point" are spelled
    // differently and each needs its own row, though both take the same catalogue text.
    RelabelFromCatalog({
        {"基本設定", "MACHINE-DLG", "COMMON"},
        {"ATC本数", "MACHINE-DLG", "ATC-NUM"},
        {"拡張子", "MACHINE-DLG", "FILE-EXT"},
        {"G00 動作", "MACHINE-DLG", "G00-LOCUS"},
        {"軌道不定", "MACHINE-DLG", "FREE"},
        {"直線補間", "MACHINE-DLG", "SYNC"},
        {"速度", "COMMON", "FEED"},
        {"NCコード", "MACHINE-DLG", "NC-CODE"},
        {"少数点なし", "MACHINE-DLG", "NO-DECIMAL"},
        {"小数点なし", "MACHINE-DLG", "NO-DECIMAL"},
        {"T コード", "MACHINE-DLG", "T-CODE"},
        {"下２桁使用", "MACHINE-DLG", "UP2-CHAR"},
        {"上２桁使用", "MACHINE-DLG", "DOWN2-CHAR"},
        {"全て使用", "MACHINE-DLG", "USE-ALL"},
        {"工具交換", "MACHINE-DLG", "T-CHANGE"},
        {"組み込み P", "MACHINE-DLG", "INSIDE-P"},
        {"無効 T", "MACHINE-DLG", "IGNORE-T"},
        {"F 変化率(%)", "MACHINE-DLG", "F-ACCEL"},
        {"特殊 G", "MACHINE-DLG", "IGNORE-G"},
        {"出力NC", "MACHINE-DLG", "OUTPUT-NC"},
        {"出力桁数", "MACHINE-DLG", "DECIMAL-P"},
        {"同じフォルダに作成", "MACHINE-DLG", "SAME-FOLDER"},
        {"同じファイル名", "MACHINE-DLG", "SAME-NAME"},
        {"追加文字", "MACHINE-DLG", "ADD-CHAR"},
        {"エラー時", "MACHINE-DLG", "ERROR-CHAR"},
        {"フォルダ", "COMMON", "FOLDER"},
    });
    vq::Dialog::OnInitDialog();
    EnableSaveControls();
}

// Public, so it may be called before the window exists; there are no controls to enable then. It
// judges by the stored options, not by the check boxes, so a caller reacting to a click has to
// read the controls first.
void KvMachineGeneralPage::EnableSaveControls() {
    if (!IsCreated()) return;
    Item(kFolderButton).Enable(general_.saveSameNcf == 0);
    Item(kFolder).Enable(general_.saveSameNcf == 0);
    Item(kSuffixLabel).Enable(general_.saveSameNcn == 0);
    Item(kSuffix).Enable(general_.saveSameNcn == 0);
}

// The order matters: without ReadControls first, the enabling would follow the option as it was
// before the click.
void KvMachineGeneralPage::OnSaveOptionChanged() {
    ReadControls();
    EnableSaveControls();
}

void KvMachineGeneralPage::OnBrowseFolder() {
    // The dialog is given the stored folder to start from. An empty result means no folder was
    // chosen, and both setting and edit stay untouched.
    std::optional<std::string> folder = vq::ChooseFolder({"", general_.saveNcFolder});
    if (!folder) return;
    // Setting and edit are both updated: with the setting alone, the next exchange that reads the
    // controls would put the old text of the edit back.
    general_.saveNcFolder = *folder;
    Item(kFolder).SetText(*folder);
}

// The work settings are held by reference and the holder source by pointer, so both must outlive
// the page. The source may be null, which FillHeadNames turns into an empty list.
KvMachineWorkPage::KvMachineWorkPage(KvMachineWork& work, const KvHolderNameSource* holders,
                                     vq::Window* parent)
    : vq::Dialog(MakeWorkTemplate(), parent), work_(work), holders_(holders) {
    On(vq::Notify::SelChange, kHeadName, [this] { OnHeadChange(); });
}

void KvMachineWorkPage::DoDataExchange(vq::DataExchange& dx) {
    for (int i = 0; i < KvMachineWork::kOffsetCount; ++i) {
        dx.Text(kFirstX + i, work_.offsets[i].x);
        dx.Text(kFirstY + i, work_.offsets[i].y);
        dx.Text(kFirstZ + i, work_.offsets[i].z);
    }
    dx.Text(kAngleYp, work_.angleYp);
    dx.Radio(kClockwise, work_.angleDir);
    dx.Check(kAutoHead, work_.autoHeadSet);
    ExchangeHeadName(dx);
}

// The list holds a clearing item at index 0 and holder names from index 1, so the setting is
// exchanged as text, not as an index that would shift when the library changes.
void KvMachineWorkPage::ExchangeHeadName(vq::DataExchange& dx) {
    vq::Control& list = Item(kHeadName);
    // Without the tool window there is nothing to choose from, and the name stays as it is.
    if (list.ItemCount() == 0 || dx.Failed()) return;
    if (dx.Saving()) {
        const int chosen = list.Selection();
        // Index 0 (clear) and -1 (nothing selected) both store an empty name; index 1 stores the
        // first holder's name.
        work_.headSetName = chosen > 0 ? list.ItemText(chosen) : std::string();
        return;
    }
    // Item 0 clears the choice; it is never the name itself.
    list.SetSelection(work_.headSetName.empty() ? -1 : list.FindPrefix(work_.headSetName, 0));
}

void KvMachineWorkPage::OnInitDialog() {
    RelabelFromCatalog({
        {"Y+ の旋回角", "MACHINE-AXIS-DLG", "ANGLE-HOME"},
        {"回転方向", "MACHINE-AXIS-DLG", "DIRECTION"},
        {"時計", "MACHINE-AXIS-DLG", "CW"},
        {"反時計", "MACHINE-AXIS-DLG", "CCW"},
        {"アングルヘッド", "MACHINE-AXIS-DLG", "ANGLE-HEAD"},
        {"ヘッド名", "HEADNAME-DLG", "HEAD"},
    });
    // Must come before the base class call, so that an exchange made there finds names to select
    // from.
    FillHeadNames();
    vq::Dialog::OnInitDialog();
}

// Can be called again when the holders change: the list is emptied and rebuilt, and the selection
// is restored from the stored name, not from the previous index.
void KvMachineWorkPage::FillHeadNames() {
    vq::Control& list = Item(kHeadName);
    list.ClearItems();
    if (!holders_) return;
    list.AddItem(MsgText(MsgOf("HEADNAME-DLG", "APPLY"), "ヘッド名消去"));
    for (std::string& name : holders_->HolderNames()) list.AddItem(std::move(name));
    if (!work_.headSetName.empty()) list.SetSelection(list.FindPrefix(work_.headSetName, 0));
}

void KvMachineWorkPage::OnHeadChange() {
    // Replaces the chosen clearing item by no selection, so the box goes blank instead of showing
    // the item's caption. The setting is not touched here; the next saving exchange stores the
    // empty name.
    if (Item(kHeadName).Selection() == 0) Item(kHeadName).SetSelection(-1);
}
