/*
 * Writes one head name into the holder name of all processes or of a range of them. Opening fills
 * the list and, when presetStep names a process, preselects that process and its head. OnOK reads
 * the controls, turns the choice into a slot range, stores the name in each slot and then calls
 * the callback once. It does not end the dialog itself, so further ranges can be changed in turn.
 */
#include "shell/panels/KvHeadDlg.h"

#include "foundation/KvMsgText.h"
#include "nc/program/KvNCData.h"
#include "platform/AppContext.h"
#include "platform/DataExchange.h"
#include "project/KvProject.h"
#include "shell/panels/KvCalcParamEdits.h"

namespace {

using vq::ControlKind;
using H = KvHeadDlg;

const vq::DialogTemplate kHeadDlgTemplate{
    H::kTemplateId,
    "ヘッド指定",
    164,
    98,
    {
        {H::kHeadLabel, ControlKind::Static, "ヘッド名", {7, 9, 40, 8}},
        {H::kHeadList, ControlKind::ComboBox, "", {50, 7, 105, 80}},
        {H::kAllSteps, ControlKind::RadioButton, "全工程", {7, 28, 60, 10}, vq::Group},
        {H::kSomeSteps, ControlKind::RadioButton, "指定工程", {7, 44, 50, 10}},
        {H::kFirst, ControlKind::Edit, "", {60, 43, 35, 12}},
        {H::kFromTo, ControlKind::Static, "～", {98, 45, 10, 8}},
        {H::kLast, ControlKind::Edit, "", {110, 43, 35, 12}},
        {vq::IdOk, ControlKind::PushButton, "変更", {30, 75, 50, 14}, vq::DefaultButton},
        {vq::IdCancel, ControlKind::PushButton, "キャンセル", {88, 75, 50, 14}},
    }};

}  // namespace

// Without headNames the list stays empty and has no erase entry. The project is held by reference
// and must outlive the dialog; onRenamed may be empty.
KvHeadDlg::KvHeadDlg(KvProject& project, std::optional<std::vector<std::string>> headNames,
                     std::function<void()> onRenamed, vq::Window* parent)
    : vq::Dialog(kHeadDlgTemplate, parent),
      project_(project),
      headNames_(std::move(headNames)),
      onRenamed_(std::move(onRenamed)) {
    for (int id : {kAllSteps, kSomeSteps}) {
        On(vq::Notify::Click, id, [this] {
            // EnableRange goes by the member, so the pressed button has to be read into range
            // first.
            ReadControls();
            EnableRange();
        });
    }
}

void KvHeadDlg::DoDataExchange(vq::DataExchange& dx) {
    dx.ComboText(kHeadList, headName);
    dx.Radio(kAllSteps, range);
    dx.Text(kFirst, first);
    dx.Text(kLast, last);
}

// Used both to fill the list and to recognise the entry in OnOK; the two must give the same text,
// or erasing would store the caption as a head name.
std::string KvHeadDlg::EraseText() const {
    return MsgText(MsgOf("HEADNAME-DLG", "APPLY"), kEraseEntry);
}

void KvHeadDlg::OnInitDialog() {
    // The button keeps its own text: the catalogue's APPLY names the erase entry.
    RelabelFromCatalog({
        {vq::kDialogCaption, "HEADNAME-DLG", "TITLE"},
        {kHeadLabel, "HEADNAME-DLG", "HEAD"},
        {kAllSteps, "HEADNAME-DLG", "ALL-PROC"},
        {kSomeSteps, "HEADNAME-DLG", "PROC-NO"},
        {kFromTo, "COMMON", "FROMTO"},
        {vq::IdCancel, "COMMON", "CANCEL"},
    });
    vq::Control& list = Item(kHeadList);
    list.ClearItems();
    if (headNames_) {
        list.AddItem(EraseText());
        for (const std::string& name : *headNames_) list.AddItem(name);
    }
    // presetStep is 0-based while the fields show 1-based numbers: step 4 fills both with 5. A
    // value outside the project's processes leaves the members as they were.
    if (presetStep >= 0 && presetStep < KvProject::kMaxProcesses) {
        const std::string& name = project_.Process(presetStep).holderName;
        // A process without a head keeps the name already in headName.
        if (!name.empty()) headName = name;
        range = 1;
        first = last = presetStep + 1;
    }
    WriteControls();
    EnableRange();
}

void KvHeadDlg::EnableRange() {
    Item(kFirst).Enable(range == 1);
    Item(kLast).Enable(range == 1);
}

void KvHeadDlg::OnOK() {
    ReadControls();
    // The typed limits come with a flag saying whether they apply. A refused range shows the
    // message and changes no process.
    const auto slots = HeadSlotRange(range == 1, first, last);
    if (!slots) {
        vq::ShowMessage(MsgText(MsgOf("TOOL-MSG", "NO-HEAD-NAME"), "工程番号が間違っています。"));
        return;
    }
    const std::string name = HeadNameFromList(headName, headNames_ ? EraseText() : std::string());
    // Both ends are included, so a single process has equal limits.
    for (int slot = slots->first; slot <= slots->second; ++slot) {
        project_.Process(slot).holderName = name;
    }
    // Called after the whole range is stored, so the listener sees all the new names at once.
    if (onRenamed_) onRenamed_();
    vq::ShowMessage(MsgText(MsgOf("TOOL-MSG", "RENAME-HEAD"), "ヘッド名を修正しました。"));
}
