/*
 * Lets the user edit one working copy of a tool record and copy chosen parts of it into several
 * library tools. The position in kToggles ties together a button, its on/off state and the
 * function that copies its fields. Construction builds the layout and wires the handlers,
 * OnInitDialog attaches the buttons and fills the holder list, and OnApply reads the controls into
 * the working record before ApplyToTool copies from it. Applying leaves the dialog open, so
 * several rounds of changes can be made before OnClose ends it.
 */
#include "tooling/KvToolSetMultiDlg.h"

#include <algorithm>
#include <span>
#include <stdexcept>
#include <string>
#include <variant>

#include "foundation/KvCalcSetData.h"
#include "platform/AppContext.h"
#include "platform/DataExchange.h"
#include "tooling/KvHolderLibrary.h"
#include "tooling/KvToolLibrary.h"
#include "tooling/KvToolSetDlg.h"

namespace {

using vq::ControlKind;
using R = KvToolRecord;
using M = KvToolSetMultiDlg;

// One toggle: its button, label and the fields it copies.
struct Toggle {
    int id;
    const char* label;
    void (*copy)(R& to, const R& from);
};

// A row's position is also the index into toggles_ and buttons_, so reordering rows changes what
// an index means to IsToggleOn and ToggleButton. With fewer rows than kToggleCount, the remaining
// entries would hold null copy functions.
const std::array<Toggle, M::kToggleCount> kToggles{{
    {2032, "工具タイプ", [](R& t, const R& f) { t.type = f.type; }},
    {2363, "チャック・ホルダ",
     [](R& t, const R& f) {
         // The name and the set marker travel together, because the name alone does not tell
         // whether it came from a holder set or a single holder.
         t.holder = f.holder;
         t.holderSet = f.holderSet;
     }},
    {2061, "チップ幅", [](R& t, const R& f) { t.chipW = f.chipW; }},
    {2107, "センター深さ", [](R& t, const R& f) { t.centerD = f.centerD; }},
    {2108, "工具直径", [](R& t, const R& f) { t.diam = f.diam; }},
    {2109, "刃先Ｒ", [](R& t, const R& f) { t.rad = f.rad; }},
    {2110, "先端角", [](R& t, const R& f) { t.ang = f.ang; }},
    {1786, "工具長", [](R& t, const R& f) { t.length = f.length; }},
    {2111, "刃長", [](R& t, const R& f) { t.edge = f.edge; }},
    {2112, "突き出し長", [](R& t, const R& f) { t.realLen = f.realLen; }},
    {2113, "刃数", [](R& t, const R& f) { t.flute = f.flute; }},
    {1182, "１刃切削量",
     [](R& t, const R& f) {
         // The automatic flag has no toggle of its own, so it goes along with the cut amount.
         t.autoCv = f.autoCv;
         t.cutVolume = f.cutVolume;
     }},
    {2119, "有効", [](R& t, const R& f) { t.calcData = f.calcData; }},
    {2114, "テーパシャンク", [](R& t, const R& f) { t.tType = f.tType; }},
    {2115, "テーパ角", [](R& t, const R& f) { t.tAng = f.tAng; }},
    {2116, "シャンク径", [](R& t, const R& f) { t.tDiam = f.tDiam; }},
    {2117, "テーパ上径", [](R& t, const R& f) { t.tUpdiam = f.tUpdiam; }},
    {2118, "首下長さ", [](R& t, const R& f) { t.tStart = f.tStart; }},
    {2451, "バレルZ", [](R& t, const R& f) { t.barrelZ = f.barrelZ; }},
    {2453, "バレルR", [](R& t, const R& f) { t.barrelR = f.barrelR; }},
    {2454, "レンズR", [](R& t, const R& f) { t.lensR = f.lensR; }},
    {2478, "TP首下長さ", [](R& t, const R& f) { t.tpNoseLen = f.tpNoseLen; }},
    {2479, "下径", [](R& t, const R& f) { t.tLowDiam = f.tLowDiam; }},
}};

// The keys of the calculation block each change flag copies, in flag order.
const std::array<std::vector<std::string>, M::kCalcFlagCount> kCalcGroups{{
    {"NC-COLOR", "NC-AUTOCOLOR", "NC-COLFEED0", "NC-COLFEED1", "NC-COLFEED2"},
    {"G01-DIVIDE-MODE", "G01-DIVIDE"},
    {"TOOLZ-TOL"},
    {"TOOLX-TOL"},
    {"RAPID-F-CAM"},
    {"CALC-TOOL-LEN"},
    {"OPT-CALC-MODE"},
    {"OPT-FEED-MODE"},
    {"OPT-FEED-WORK"},
    {"OPT-FEED-ZERO"},
    {"OPT-FEED-MAX", "OPT-FEED-MAXP"},
    {"OPT-FEED-ORIG"},
    {"OPT-FEED-MIN", "OPT-FEED-MINP"},
    {"OPT-FEED-ORIGMIN"},
    {"OPT-FEED-EDGE-MODE"},
    {"OPT-FEED-EDGE-FEED"},
    {"AUTO-CLEAR-MODE"},
    {"AUTO-CLEAR-SPACE"},
    {"AUTO-CLEAR-UP"},
    {"AUTO-CLEAR-SPXY", "AUTO-CLEAR-WORK"},
    {"AIRCUT-MODE"},
    {"MIN-AIRCUT"},
    {"AIRCUT-REST"},
    {"AIRCUT-APP-LEN"},
    {"AIRCUT-APP-FEED"},
    {"AIRCUT-G01-CLEAR"},
    {"OPT-FEED-PER"},
    {"APP-F-CAM"},
    {"G00-TO-G01"},
    {"G00-SPACE"},
    {"G00-APP-FEED2"},
    {"ADD-PATH"},
    {"ADD-MAX"},
    {"ADD-CUT"},
    {"OPT-FEED-USE", "OPT-FEED-BASE"},
    {"DEPTH-CK"},
    {"EDGE-CK-MODE"},
}};

// Type radios: 1530, then 1532 .. 1539.
constexpr int TypeRadioId(int type) {
    return type == 0 ? 1530 : 1531 + type;
}

// Each toggle button stands as the label beside the field it copies: the type and the holder
// across the top, then two columns of fields, the cutter's and the shank's.
struct FieldRow {
    int toggle;
    int field;
};
constexpr int kToolSetMultiDlgRowPitch = 15;
constexpr int kToggleWidth = 72;
constexpr int kToolSetMultiDlgFieldWidth = 60;
constexpr int kToolSetMultiDlgColumns[2] = {7, 185};
constexpr int kColumnTop = 67;

constexpr FieldRow kCutterRows[] = {
    {2108, 1129}, {2109, 1130}, {2110, 1131}, {1786, 1140}, {2111, 1141},
    {2112, 1165}, {2113, 1126}, {1182, 1183}, {2119, 1883},
};
// Twelve rows put the last one at 67 + 11 * 15 = 232, ending at 244, above the bottom buttons at
// 272. One more row fits; a fourteenth, from 262 to 274, would run into them.
constexpr FieldRow kShankRows[] = {
    {2114, 1135}, {2115, 1136}, {2116, 1139}, {2117, 1924}, {2118, 1025}, {2478, 2420},
    {2479, 2477}, {2061, 2055}, {2107, 2056}, {2451, 2449}, {2453, 2447}, {2454, 2448},
};

struct Placed {
    int id;
    vq::Rect rect;
};

// Where each toggle and each field lies.
std::vector<Placed> Places() {
    std::vector<Placed> placed{{2032, {7, 7, kToggleWidth, 12}},
                               {2363, {7, 49, kToggleWidth, 12}},
                               {M::kHolder, {83, 48, 120, 80}}};
    for (int type = 0; type < 9; ++type) {
        // Three radios to a row: type 5 has column 2 and row 1, so it lies at x = 83 + 2 * 90 =
        // 263 and y = 8 + 12 = 20.
        placed.push_back({TypeRadioId(type), {83 + type % 3 * 90, 8 + type / 3 * 12, 86, 10}});
    }
    int column = 0;
    for (std::span<const FieldRow> rows :
         {std::span<const FieldRow>(kCutterRows), std::span<const FieldRow>(kShankRows)}) {
        int y = kColumnTop;
        const int x = kToolSetMultiDlgColumns[column++];
        for (const FieldRow& row : rows) {
            placed.push_back({row.toggle, {x, y, kToggleWidth, 12}});
            // These two fields are check boxes, the others edit boxes. A field starts 76 right of
            // its column, 4 past the toggle's width of 72; in the first column that is 83, in line
            // with the radios and the holder list.
            const bool check = row.field == 1883 || row.field == 1135;
            placed.push_back(
                {row.field, check ? vq::Rect{x + 76, y + 1, 72, 10}
                                  : vq::Rect{x + 76, y, kToolSetMultiDlgFieldWidth, 12}});
            // "自動" beside the cut amount it switches.
            if (row.field == 1183) placed.push_back({1863, {x + 140, y + 1, 34, 10}});
            y += kToolSetMultiDlgRowPitch;
        }
    }
    return placed;
}

// Throws instead of returning a default, so a control that is in the template but not in the
// layout tables stops the dialog's construction.
vq::Rect RectOf(const std::vector<Placed>& placed, int id) {
    for (const Placed& p : placed) {
        if (p.id == id) return p.rect;
    }
    throw std::logic_error("no place for control " + std::to_string(id));
}

vq::DialogTemplate ToolSetMultiDlgMakeTemplate() {
    const std::vector<Placed> placed = Places();
    vq::DialogTemplate t{M::kTemplateId, "複数工具編集", 360, 300, {}};
    auto& c = t.controls;
    for (const Toggle& toggle : kToggles) {
        c.push_back({toggle.id, ControlKind::PushButton, toggle.label, RectOf(placed, toggle.id),
                     vq::OwnerDraw});
    }
    c.push_back({M::kHolder, ControlKind::ComboBox, "", RectOf(placed, M::kHolder)});
    for (int type = 0; type < 9; ++type) {
        // The group flag on type 0 alone makes the nine radios one group, which DoDataExchange
        // addresses by its first id.
        c.push_back({TypeRadioId(type), ControlKind::RadioButton, KvToolSetDlg::TypeNames()[type],
                     RectOf(placed, TypeRadioId(type)), type == 0 ? unsigned{vq::Group} : 0u});
    }
    c.push_back({1135, ControlKind::CheckBox, "テーパシャンク", RectOf(placed, 1135)});
    for (int id : {2055, 2056, 2449, 2447, 2448, 1129, 1130, 1131, 1126, 1183, 1136, 1139, 2477,
                   1924, 2420, 1025, 1165, 1140, 1141}) {
        c.push_back({id, ControlKind::Edit, "", RectOf(placed, id)});
    }
    c.push_back({1863, ControlKind::CheckBox, "自動", RectOf(placed, 1863)});
    c.push_back({1883, ControlKind::CheckBox, "有効", RectOf(placed, 1883)});
    c.push_back({M::kAllOn, ControlKind::PushButton, "全項目ON", {7, 272, 56, 14}});
    c.push_back({M::kAllOff, ControlKind::PushButton, "全項目OFF", {67, 272, 56, 14}});
    c.push_back(
        {M::kApply, ControlKind::PushButton, "一括変更", {240, 272, 52, 14}, vq::DefaultButton});
    c.push_back({M::kClose, ControlKind::PushButton, "キャンセル", {296, 272, 56, 14}});
    return t;
}

const char kToggleHint[] = "背景が黄色のパラメータが変更されます";
const char kNothingChosen[] = "変更する項目（黄色いボタン）がありません。";

}  // namespace

const std::array<int, M::kToggleCount>& KvToolSetMultiDlg::ToggleIds() {
    // Built from kToggles on the first call, so the ids follow the table's order without a second
    // list to maintain.
    static const std::array<int, kToggleCount> ids = [] {
        std::array<int, kToggleCount> out{};
        for (int k = 0; k < kToggleCount; ++k) out[k] = kToggles[k].id;
        return out;
    }();
    return ids;
}

std::vector<std::string> KvToolSetMultiDlg::CalcFlagKeys(int flag) {
    // Throws std::out_of_range for a flag outside 0 to 36. The caller gets its own copy of the
    // names.
    return kCalcGroups.at(flag);
}

// The library and the holders are kept by reference and pointer, so both must outlive the dialog.
// The tool indices are not used until OnApply, so they must still be valid positions in the
// library then.
KvToolSetMultiDlg::KvToolSetMultiDlg(const KvToolRecord& record, KvToolLibrary& library,
                                     std::vector<int> tools, const KvHolderLibrary* holders,
                                     vq::Window* parent)
    : vq::Dialog(ToolSetMultiDlgMakeTemplate(), parent),
      library_(library),
      tools_(std::move(tools)),
      holders_(holders) {
    working_.CopyFrom(record);
    for (int k = 0; k < kToggleCount; ++k) {
        // The index is captured by value, since the handler runs after the loop has ended.
        On(vq::Notify::Click, kToggles[k].id, [this, k] { SetToggle(k, !toggles_[k]); });
    }
    On(vq::Notify::Click, kAllOn, [this] { SetAllToggles(true); });
    On(vq::Notify::Click, kAllOff, [this] { SetAllToggles(false); });
    On(vq::Notify::Click, kApply, [this] { OnApply(); });
    On(vq::Notify::SelChange, kHolder, [this] { OnHolderChange(); });
    On(vq::Notify::Click, kClose, [this] { OnClose(); });
    // Taken before any button is switched on; later, button 0 might have the yellow face and the
    // off colour would be lost.
    offFace_ = buttons_[0].faceColor;
}

// Pairs the controls with fields of the working record. The set marker is absent because no
// control shows it: OnHolderChange derives it from the list position. A field left out here would
// be applied with its old value whatever the user typed.
void KvToolSetMultiDlg::DoDataExchange(vq::DataExchange& dx) {
    KvToolRecord& r = working_;
    dx.ComboText(kHolder, r.holder);
    // The group has no 1531, so its index is the type.
    dx.Radio(TypeRadioId(0), r.type);
    dx.Check(1135, r.tType);
    dx.Text(2055, r.chipW);
    dx.Text(2056, r.centerD);
    dx.Text(2449, r.barrelZ);
    dx.Text(2447, r.barrelR);
    dx.Text(2448, r.lensR);
    dx.Text(1129, r.diam);
    dx.Text(1130, r.rad);
    dx.Text(1131, r.ang);
    dx.Text(1126, r.flute);
    dx.Text(1183, r.cutVolume);
    dx.Text(1136, r.tAng);
    dx.Text(1139, r.tDiam);
    dx.Text(2477, r.tLowDiam);
    dx.Text(1924, r.tUpdiam);
    dx.Text(2420, r.tpNoseLen);
    dx.Text(1025, r.tStart);
    dx.Text(1165, r.realLen);
    dx.Text(1140, r.length);
    dx.Text(1141, r.edge);
    dx.Check(1863, r.autoCv);
    dx.Check(1883, r.calcData);
}

void KvToolSetMultiDlg::OnInitDialog() {
    for (int k = 0; k < kToggleCount; ++k) {
        buttons_[k].Attach(kToggles[k].id, *this);
        buttons_[k].SetHint(kToggleHint, this);
        // Setting the stored state again brings the button's face into line with toggles_.
        SetToggle(k, toggles_[k]);
    }
    vq::Control& combo = Item(kHolder);
    combo.ClearItems();
    // Without a holder library this stays 0, so OnHolderChange treats any choice as a single
    // holder.
    holderSetEntries_ = 0;
    if (holders_ != nullptr) {
        for (const KvHolderGroup& set : holders_->Sets()) combo.AddItem(set.name);
        // The count must be taken between the two loops: it marks where the sets end and the
        // single holders begin.
        holderSetEntries_ = combo.ItemCount();
        for (const KvHolder& holder : holders_->Holders()) combo.AddItem(holder.name);
    }
    vq::Dialog::OnInitDialog();
}

void KvToolSetMultiDlg::OnHolderChange() {
    const int entry = Item(kHolder).Selection();
    // With two sets and three holders, entries 0 and 1 give 1 and entries 2 to 4 give 0. A
    // negative entry also gives 0.
    working_.holderSet = entry >= 0 && entry < holderSetEntries_ ? 1 : 0;
}

void KvToolSetMultiDlg::SetToggle(int index, bool on) {
    // The state decides what is copied and the face shows it, so both change here together. The
    // index is not range-checked.
    toggles_[index] = on;
    buttons_[index].faceColor = on ? kOnFace : offFace_;
}

void KvToolSetMultiDlg::SetAllToggles(bool on) {
    for (int k = 0; k < kToggleCount; ++k) SetToggle(k, on);
}

void KvToolSetMultiDlg::OnClose() {
    for (KvColorButton& button : buttons_) button.CloseHint();
    // The result is cancel even after an apply, and applied changes stay in the library, so the
    // caller cannot tell from the result whether tools were changed.
    EndDialog(vq::IdCancel);
}

void KvToolSetMultiDlg::ApplyToTool(KvToolRecord& tool) const {
    for (int k = 0; k < kToggleCount; ++k) {
        // The toggle for calcData copies that field alone; the contents of the calculation block
        // go by the flags below.
        if (toggles_[k]) kToggles[k].copy(tool, working_);
    }
    for (int flag = 0; flag < kCalcFlagCount; ++flag) {
        if (calcFlags_[flag] == 0) continue;
        for (const std::string& name : kCalcGroups[flag]) {
            const KvCalcKey* key = KvCalcSetData::FindKey(name);
            // Reached when a name in kCalcGroups matches no key. The toggled fields and any
            // earlier keys have already been copied into the tool by then.
            if (key == nullptr) throw std::logic_error("no calculation key " + name);
            // The variant holds pointers to members of different types. The generic lambda is
            // instantiated for each of them, so the same member is copied between the two blocks
            // without a switch on its type.
            std::visit([&](auto member) { tool.calc.*member = working_.calc.*member; },
                       key->member);
        }
    }
}

void KvToolSetMultiDlg::OnApply() {
    const bool anyToggle = std::find(toggles_.begin(), toggles_.end(), true) != toggles_.end();
    // Flags count as well, so a change to the calculation block alone can be applied with every
    // button off.
    const bool anyFlag = std::find_if(calcFlags_.begin(), calcFlags_.end(),
                                      [](auto f) { return f != 0; }) != calcFlags_.end();
    if (!anyToggle && !anyFlag) {
        vq::ShowMessage(kNothingChosen);
        return;
    }
    // Must come before the loop: ApplyToTool copies from working_, which lacks the latest input
    // until the controls are read.
    ReadControls();
    for (int index : tools_) ApplyToTool(library_.Tools()[index]);
    vq::ShowMessage(std::to_string(tools_.size()) + " 本の工具の情報を更新しました。");
}
