#include "tooling/KvToolDlg2.h"

#include <cstdio>

#include "foundation/ScaleDpi.h"

namespace {

using vq::ControlKind;
using T = KvToolDlg2;

const vq::DialogTemplate kTemplate{
    T::kTemplateId,
    "工具選択",
    300,
    240,
    {
        {T::kTabs, ControlKind::TabControl, "", {7, 7, 286, 14}},
        {T::kToolList, ControlKind::ReportList, "", {7, 24, 286, 190}, vq::FullRowSelect},
        {T::kHolderList, ControlKind::ReportList, "", {7, 24, 286, 190}, vq::FullRowSelect},
        {vq::IdOk, ControlKind::PushButton, "OK", {180, 220, 50, 14}, vq::DefaultButton},
        {vq::IdCancel, ControlKind::PushButton, "キャンセル", {243, 220, 50, 14}},
    }};

std::string Fixed(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Number(int value) {
    char text[32];
    std::snprintf(text, sizeof text, "%5d", value);
    return text;
}

}  // namespace

KvToolDlg2::KvToolDlg2(KvLibraryPlace place, vq::Window* parent)
    : vq::Dialog(kTemplate, parent), place_(std::move(place)) {
    tools_.LoadToolFile(place_);
    holders_.LoadHolderFile(place_);
    On(vq::Notify::TabChange, kTabs, [this] { OnTabChange(); });
    On(vq::Notify::SelChange, kToolList, [this] { OnToolSelected(); });
}

int KvToolDlg2::ReloadData(int onlyIfChanged) {
    if (onlyIfChanged == 1 && changed_ == 0) return 1;
    changed_ = 0;
    tools_.LoadToolFile(place_);
    holders_.LoadHolderFile(place_);
    if (IsCreated()) FillLists();
    return 1;
}

std::optional<std::string> KvToolDlg2::PickTool() {
    ReloadData(1);
    if (DoModal() != vq::IdOk || picked_.empty()) return std::nullopt;
    return picked_;
}

void KvToolDlg2::OnInitDialog() {
    initialised_ = 1;
    vq::Control& tabs = Item(kTabs);
    tabs.ClearItems();
    tabs.AddItem("工具");
    tabs.AddItem("チャック・ホルダ");
    tabs.SetSelection(kToolTab);
    Item(kToolList).SetColumns({{"No", ScaleDpi(40)},
                                {"名称", ScaleDpi(166)},
                                {"工具径", ScaleDpi(60)},
                                {"刃先R", ScaleDpi(55)}});
    Item(kHolderList)
        .SetColumns({{"No", ScaleDpi(40)}, {"名称", ScaleDpi(180)}, {"チャック径", ScaleDpi(60)}});
    FillLists();
    OnTabChange();
}

void KvToolDlg2::FillLists() {
    vq::Control& toolList = Item(kToolList);
    toolList.ClearRows();
    int pickedRow = -1;
    for (const KvToolRecord& tool : tools_.Tools()) {
        const int row = toolList.AddRow(
            {Number(tool.no), tool.name, Fixed("%6.3lf", tool.diam), Fixed("%6.3lf", tool.rad)});
        if (pickedRow < 0 && tool.name == picked_) pickedRow = row;
    }
    toolList.SelectOnly(pickedRow);
    vq::Control& holderList = Item(kHolderList);
    holderList.ClearRows();
    int number = 0;
    for (const KvHolder& holder : holders_.Holders()) {
        holderList.AddRow({Number(++number), holder.name, Fixed("%6.3lf", holder.baseDiameter)});
    }
}

void KvToolDlg2::OnTabChange() {
    const int tab = Item(kTabs).Selection();
    Item(kToolList).Show(tab == kToolTab);
    Item(kHolderList).Show(tab == kHolderTab);
}

void KvToolDlg2::OnToolSelected() {
    const int row = Item(kToolList).Selection();
    if (row >= 0) picked_ = Item(kToolList).Cell(row, 1);
}
