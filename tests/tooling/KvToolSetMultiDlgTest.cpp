/*
 * Checks the bulk-edit dialog for tools: which record fields its toggles let through, what Apply
 * does to the selected rows, and how a holder choice is stored. Filled builds a record from a base
 * number; the toggle tests offer values made from 60 to a record made from 10, so a copied field
 * shows up when Changed compares the two as text. Those tests call ApplyToTool on a single record,
 * while the later ones press Apply and then read the library.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/KvCalcSetData.h"
#include "platform/DialogDriver.h"
#include "tests/tooling/ToolFolderFixture.h"
#include "tooling/KvHolderLibrary.h"
#include "tooling/KvToolSetDlg.h"
#include "tooling/KvToolSetMultiDlg.h"

namespace {

using M = KvToolSetMultiDlg;
using D = KvToolSetDlg;

// The fields of a record as text, for comparing which of them a toggle changed.
std::vector<std::pair<std::string, std::string>> FieldsOf(const KvToolRecord& r) {
    // std::to_string keeps six decimals, so a difference smaller than that would not count as a
    // change.
    auto d = [](double v) { return std::to_string(v); };
    // Values that one toggle copies together share an entry: the holder with holderSet, and
    // cutVolume with autoCv. A toggle therefore changes exactly one entry, and the 26 entries are
    // the 23 toggled ones plus name, no and mark.
    return {{"type", d(r.type)},
            {"holder", r.holder + "/" + d(r.holderSet)},
            {"chipW", d(r.chipW)},
            {"centerD", d(r.centerD)},
            {"diam", d(r.diam)},
            {"rad", d(r.rad)},
            {"ang", d(r.ang)},
            {"length", d(r.length)},
            {"edge", d(r.edge)},
            {"realLen", d(r.realLen)},
            {"flute", d(r.flute)},
            {"cutVolume", d(r.autoCv) + "/" + d(r.cutVolume)},
            {"calcData", d(r.calcData)},
            {"tType", d(r.tType)},
            {"tAng", d(r.tAng)},
            {"tDiam", d(r.tDiam)},
            {"tUpdiam", d(r.tUpdiam)},
            {"tStart", d(r.tStart)},
            {"barrelZ", d(r.barrelZ)},
            {"barrelR", d(r.barrelR)},
            {"lensR", d(r.lensR)},
            {"tpNoseLen", d(r.tpNoseLen)},
            {"tLowDiam", d(r.tLowDiam)},
            {"name", r.name},
            {"no", d(r.no)},
            {"mark", d(r.mark)}};
}

// Pairs the entries by position, which works because FieldsOf lists them in the same order for
// both records. The names come back in that order too, so an expected list of several names would
// have to follow it.
std::vector<std::string> Changed(const KvToolRecord& before, const KvToolRecord& after) {
    std::vector<std::string> names;
    const auto a = FieldsOf(before);
    const auto b = FieldsOf(after);
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (a[k].second != b[k].second) names.push_back(a[k].first);
    }
    return names;
}

// Two bases give records that differ in every listed field only if they lie on both sides of 50,
// where the flags switch, and leave different remainders by 9 for the type. Bases 10 and 60 do:
// type 1 against 6, flute 11 against 61, flags 0 against 1. The names must differ as well, since
// the holder is made from the name.
KvToolRecord Filled(double base, const std::string& name) {
    KvToolRecord r;
    r.name = name;
    r.no = static_cast<int>(base);
    r.holder = "H" + name;
    r.holderSet = base > 50 ? 1 : 0;
    r.type = static_cast<int>(base) % 9;
    r.tType = base > 50 ? 1 : 0;
    r.mark = base > 50 ? 1 : 0;
    r.flute = static_cast<int>(base) + 1;
    double* sizes[] = {&r.diam,      &r.rad,       &r.ang,    &r.edge,    &r.length,  &r.realLen,
                       &r.cutVolume, &r.tpNoseLen, &r.tStart, &r.tDiam,   &r.tUpdiam, &r.tAng,
                       &r.tLowDiam,  &r.centerD,   &r.chipW,  &r.barrelZ, &r.barrelR, &r.lensR};
    double step = 1;
    // The step grows before it is added, so the sizes run from base + 2 to base + 19: for base 10,
    // diam is 12, rad 13 and lensR 29. No two sizes of a record are equal.
    for (double* size : sizes) *size = base + (step += 1);
    r.autoCv = base > 50 ? 1 : 0;
    r.calcData = base > 50 ? 1 : 0;
    return r;
}

class KvToolSetMultiDlgTest : public vqtest::ToolFolderFixture {
protected:
    // The four tools go into the library before the page is created and shown. They differ only in
    // name and holder, so a later difference in another field comes from the edit under test.
    void SetUp() override {
        for (const char* name : {"A", "B", "C", "D"}) {
            KvToolRecord tool = Filled(10, name);
            page.Library().AppendTool(tool);
        }
        page.Create();
        page.ShowPanel();
    }

    // The driver is bound to the page, so page has to stay declared before ui.
    D page{param_, ToolEnv(), nullptr, false};
    vq::DialogDriver ui{page};
};

// Switches on one toggle at a time and expects only its own entry to change, then switches it off
// and expects no change at all.
TEST_F(KvToolSetMultiDlgTest, EachToggleCopiesItsOwnFields) {
    struct Case {
        int id;
        std::vector<std::string> fields;
    };
    // The order matters: a case's position is used as the toggle's index in IsToggleOn and
    // ToggleButton, so a new toggle must be entered at its own index.
    const Case cases[] = {
        {2032, {"type"}},     {2363, {"holder"}},    {2061, {"chipW"}},    {2107, {"centerD"}},
        {2108, {"diam"}},     {2109, {"rad"}},       {2110, {"ang"}},      {1786, {"length"}},
        {2111, {"edge"}},     {2112, {"realLen"}},   {2113, {"flute"}},    {1182, {"cutVolume"}},
        {2119, {"calcData"}}, {2114, {"tType"}},     {2115, {"tAng"}},     {2116, {"tDiam"}},
        {2117, {"tUpdiam"}},  {2118, {"tStart"}},    {2451, {"barrelZ"}},  {2453, {"barrelR"}},
        {2454, {"lensR"}},    {2478, {"tpNoseLen"}}, {2479, {"tLowDiam"}},
    };
    // Stops the test when a toggle has no case here, before the positions are used as indices.
    ASSERT_EQ(std::size(cases), M::ToggleIds().size());
    const KvToolRecord working = Filled(60, "W");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        KvToolLibrary library;
        // A new dialog for each case keeps toggles from carrying over. The library and the row
        // list can stay empty because ApplyToTool is handed its record directly.
        M bulk(working, library, {}, nullptr);
        bulk.Create();
        vq::DialogDriver dlg(bulk);
        dlg.Click(c.id);
        // The distance from the start of the array is the index; this needs c to be a reference,
        // as a copy would lie outside the array.
        const int index = static_cast<int>(&c - cases);
        EXPECT_TRUE(bulk.IsToggleOn(index));
        EXPECT_EQ(bulk.ToggleButton(index).faceColor, M::kOnFace);
        EXPECT_EQ(bulk.ToggleButton(index).GetHintText(), "背景が黄色のパラメータが変更されます");
        const KvToolRecord before = Filled(10, "T");
        KvToolRecord tool = before;
        bulk.ApplyToTool(tool);
        EXPECT_EQ(Changed(before, tool), c.fields);
        // FieldsOf does not cover the calc block, so it is compared separately.
        EXPECT_TRUE(tool.calc.IsEqual(before.calc));
        dlg.Click(c.id);  // a second click switches it off again
        KvToolRecord untouched = before;
        bulk.ApplyToTool(untouched);
        EXPECT_TRUE(Changed(before, untouched).empty());
    }
}

// All on must change 23 of the 26 entries; the three left over identify or mark the single tool
// and are checked by value. All off must then clear both the state and the colour of each toggle.
TEST_F(KvToolSetMultiDlgTest, AllOnCopiesEveryFieldButNameNumberAndMark) {
    KvToolLibrary library;
    M bulk(Filled(60, "W"), library, {}, nullptr);
    bulk.Create();
    vq::DialogDriver dlg(bulk);
    dlg.Click(M::kAllOn);
    const KvToolRecord before = Filled(10, "T");
    KvToolRecord tool = before;
    bulk.ApplyToTool(tool);
    EXPECT_EQ(Changed(before, tool).size(), static_cast<std::size_t>(M::kToggleCount));
    EXPECT_EQ(tool.name, "T");
    EXPECT_EQ(tool.no, before.no);
    EXPECT_EQ(tool.mark, before.mark);
    dlg.Click(M::kAllOff);
    for (int k = 0; k < M::kToggleCount; ++k) {
        EXPECT_FALSE(bulk.IsToggleOn(k));
        EXPECT_NE(bulk.ToggleButton(k).faceColor, M::kOnFace);
    }
}

// Looks up each key of each group in the calculation data, so a misspelt or renamed key fails here
// with its group number and name.
TEST_F(KvToolSetMultiDlgTest, EveryCalculationGroupNamesKeysOfTheBlock) {
    for (int flag = 0; flag < M::kCalcFlagCount; ++flag) {
        for (const std::string& key : M::CalcFlagKeys(flag)) {
            EXPECT_NE(KvCalcSetData::FindKey(key), nullptr) << flag << " " << key;
        }
    }
}

TEST_F(KvToolSetMultiDlgTest, ApplyChangesOnlyTheSelectedRowsTools) {
    ui.SelectRows(D::kList, {0, 2, 3});
    // The modal run happens inside the click on Edit, so its script has to be in place before that
    // click.
    ctx_.Dialogs().ExpectModal(M::kTemplateId, [&](vq::DialogDriver& dlg) {
        // No toggle is on yet, so this first Apply must only show the message.
        ctx_.Messages().Expect("変更する項目（黄色いボタン）がありません。", vq::IdOk);
        dlg.Click(M::kApply);
        // Only toggle 2113 is on. The 99 typed into 1129 has no toggle behind it and must not
        // reach a tool, which the diam check below relies on.
        dlg.Click(2113).SetText(1126, "4").SetText(1129, "99");
        ctx_.Messages().Expect("3 本の工具の情報を更新しました。", vq::IdOk);
        dlg.Click(M::kApply);
        EXPECT_FALSE(dlg.HasEnded());
        dlg.Click(M::kClose);
    });
    ui.Click(D::kEdit);
    EXPECT_FALSE(page.IsEditing());
    const auto tools = page.Library().Tools();
    // Row 1 was not selected and keeps the 11 that Filled(10) gives it.
    const int flutes[] = {4, 11, 4, 4};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(tools[k].flute, flutes[k]) << k;
        EXPECT_DOUBLE_EQ(tools[k].diam, Filled(10, "x").diam) << k;
    }
}

TEST_F(KvToolSetMultiDlgTest, TheHolderChoiceSetsTheHolderSetFlagByTheKindOfName) {
    KvHolderLibrary holders;
    AddSetAndHolder(holders);
    // A failed ASSERT in the helper returns only from the helper, so the test has to stop itself
    // here.
    if (HasFatalFailure()) return;

    KvToolLibrary library;
    for (const char* name : {"A", "B"}) {
        KvToolRecord tool = Filled(10, name);
        library.AppendTool(tool);
    }
    M bulk(Filled(10, "W"), library, {0, 1}, &holders);
    bulk.Create();
    vq::DialogDriver dlg(bulk);
    // The list offers the holder sets first, then the single holders.
    EXPECT_EQ(dlg.Items(M::kHolder), (std::vector<std::string>{"SET1", "HOLDER1"}));
    dlg.Click(2363).SelectItem(M::kHolder, "SET1");
    // The answer is queued before the click because the message appears while Apply is being
    // handled.
    dlg.AnswerMessage("2 本の工具の情報を更新しました。", vq::IdOk).Click(M::kApply);
    for (const KvToolRecord& tool : library.Tools()) {
        EXPECT_EQ(tool.holder, "SET1");
        EXPECT_EQ(tool.holderSet, 1);
    }
    // The holder toggle is still on after the first Apply, so it is not clicked again. The flag
    // went from 0 to 1 above and must now return to 0, which shows that it is written for both
    // kinds of name.
    dlg.SelectItem(M::kHolder, "HOLDER1");
    dlg.AnswerMessage("2 本の工具の情報を更新しました。", vq::IdOk).Click(M::kApply);
    for (const KvToolRecord& tool : library.Tools()) {
        EXPECT_EQ(tool.holder, "HOLDER1");
        EXPECT_EQ(tool.holderSet, 0);
    }
}

}  // namespace
