/*
 * Checks the dialog framework through small dialogs made for the purpose: template, handlers, data
 * exchange, focus, modal and modeless life, and relabelling. Create builds the controls from a
 * template and shows the dialog's members in them; DoDataExchange is the one list of bindings that
 * serves both showing and reading. A DialogDriver acts as the user and raises notifications, while
 * calls on the dialog itself act as program code. Expected messages and modal scripts are queued
 * in the TestContext before the action that brings them up.
 */
#include <gtest/gtest.h>

#include "platform/DataExchange.h"
#include "platform/Dialog.h"
#include "platform/DialogDriver.h"
#include "platform/TextCatalog.h"
#include "tests/support/TestContext.h"

namespace {

using vq::ControlKind;
using vq::DialogDriver;
using vq::Notify;

// A small dialog of the kind the panels are: numbers with ranges, a name, two radio groups, a
// check box, a list, rows of buttons handled by one range handler.
class SampleDlg : public vq::Dialog {
public:
    static constexpr int kId = 901;
    // A radio group starts at a button with vq::Group, so 1530 to 1532 form one group and 1540
    // starts the next; the label between 1531 and 1532 does not split it. The labels share
    // kStaticId, which may repeat, unlike the other ids.
    static inline const vq::DialogTemplate kTemplate{
        kId,
        "見本",
        200,
        150,
        {
            {vq::kStaticId, ControlKind::Static, "名称", {5, 5, 30, 10}},
            {1030, ControlKind::Edit, "", {40, 5, 80, 12}},
            {1862, ControlKind::Edit, "", {40, 20, 80, 12}},
            {1840, ControlKind::Edit, "", {40, 35, 80, 12}},
            {1026, ControlKind::Edit, "", {40, 50, 80, 12}, vq::ReadOnly},
            {1530, ControlKind::RadioButton, "フラット", {5, 65, 40, 10}, vq::Group},
            {1531, ControlKind::RadioButton, "ボール", {50, 65, 40, 10}},
            {vq::kStaticId, ControlKind::Static, "間", {95, 65, 10, 10}},
            {1532, ControlKind::RadioButton, "ラジアス", {110, 65, 40, 10}},
            {1540, ControlKind::RadioButton, "mm", {5, 80, 40, 10}, vq::Group},
            {1541, ControlKind::RadioButton, "%", {50, 80, 40, 10}},
            {1883, ControlKind::CheckBox, "有効", {5, 95, 40, 10}},
            {1189, ControlKind::DropList, "", {50, 95, 80, 60}},
            {1864, ControlKind::PushButton, "計算", {5, 110, 40, 14}},
            {1370, ControlKind::PushButton, "1", {50, 110, 10, 14}},
            {1371, ControlKind::PushButton, "2", {60, 110, 10, 14}},
            {1372, ControlKind::PushButton, "3", {70, 110, 10, 14}},
            {1373, ControlKind::PushButton, "4", {80, 110, 10, 14}},
            {vq::IdOk, ControlKind::PushButton, "OK", {90, 130, 50, 14}, vq::DefaultButton},
            {vq::IdCancel, ControlKind::PushButton, "キャンセル", {145, 130, 50, 14}},
        }};

    SampleDlg() : Dialog(kTemplate) {
        On(Notify::Click, 1864, [this] { OnCompute(); });
        // Has to come before the range binding: 1373 also lies within 1370 to 1379, and the first
        // binding that matches takes the click. In the opposite order this handler would not run.
        On(Notify::Click, 1373, [this] { log.push_back("single 1373"); });
        OnRange(Notify::Click, 1370, 1379, [this](const vq::Notification& n) {
            log.push_back("row " + std::to_string(n.id - 1370));
        });
        On(Notify::SetFocus, 1862, [this] { log.push_back("set 1862"); });
        On(Notify::KillFocus, 1862, [this] { log.push_back("kill 1862"); });
    }

    std::string name = "T1";
    double feed = 1000;
    int count = 5;
    int result = 0;
    // Position within the radio group, not a control id: 0 is 1530, 1 is 1531, 2 is 1532, and -1
    // means that no button is checked.
    int type = 1;
    int unit = 0;
    int calc = 1;
    // No item selected; the droplist of this dialog is left empty.
    int holder = -1;
    // Counts the computations that got past reading the controls, whereas the log also records
    // those that were refused.
    int computed = 0;
    std::vector<std::string> log;

protected:
    // The fields are handled in the order written here. The name comes before the feed, so a
    // refused feed finds the name already read, and the refusal has to undo that as well.
    void DoDataExchange(vq::DataExchange& dx) override {
        // The limit counts CP932 bytes, so it holds eight ASCII characters or four full-width
        // ones.
        dx.Text(1030, name).MaxBytes(8);
        dx.Text(1862, feed).Range(0.0, 100000.0);
        dx.Text(1840, count).Range(1, 10000);
        dx.Text(1026, result);
        dx.Radio(1530, type);
        dx.Radio(1540, unit);
        dx.Check(1883, calc);
        dx.Selection(1189, holder);
    }

private:
    void OnCompute() {
        log.push_back("compute");
        // Reading also fills result from its read-only field, so the new value is set afterwards.
        // When a field is refused, control does not come back here: result and computed keep their
        // values and nothing is written to the controls.
        ReadControls();
        result = static_cast<int>(feed * 10);
        ++computed;
        WriteControls();
    }
};

TEST(Dialog, RangeRefusalShowsTheMessageKeepsEveryMemberAndAbortsTheHandler) {
    vqtest::TestContext ctx;
    SampleDlg dlg;
    dlg.Create();
    DialogDriver ui(dlg);

    // Feed 150 gives 150 * 10 = 1500, the value the refused click further down must leave
    // standing.
    ui.SetText(1862, "150").Click(1864);
    EXPECT_EQ(ui.Text(1026), "1500");
    EXPECT_EQ(dlg.computed, 1);

    // Must be queued before the click that causes it. The feed typed next, 100001, is just above
    // the upper limit.
    ctx.Messages().Expect("0 から 100000 までの数値を入力してください。", vq::IdOk);
    ui.SetText(1030, "T2").SetText(1862, "100001").Click(1864);
    EXPECT_EQ(dlg.computed, 1);
    EXPECT_EQ(dlg.feed, 150);
    EXPECT_EQ(dlg.name, "T1");  // taken before the refused field, then put back
    EXPECT_EQ(ui.Text(1026), "1500");
    EXPECT_EQ(ui.FocusId(), 1862);
    EXPECT_EQ(ui.Text(1862), "100001");  // the user's text stays to be corrected
}

TEST(Dialog, NumbersAreReadWholeOrRefused) {
    struct Case {
        int id;
        const char* text;
        const char* refusal;  // null: accepted
        double value;
    };
    // Text is first read as a number and then checked against the range, so "-0.5" gets the range
    // message but "1.5" in the integer field gets the one about integers. "1e400" is too large for
    // a double and 2147483648 is one above the largest 32-bit int; both are refused, not clamped.
    const Case cases[] = {
        {1862, " 42 ", nullptr, 42},
        {1862, "+2.5", nullptr, 2.5},
        {1862, "1e3", nullptr, 1000},
        {1862, "", "数値を入力してください。", 0},
        {1862, "12abc", "数値を入力してください。", 0},
        {1862, "1e400", "数値を入力してください。", 0},
        {1862, "-0.5", "0 から 100000 までの数値を入力してください。", 0},
        {1840, "10000", nullptr, 10000},
        {1840, "1.5", "整数を入力してください。", 0},
        {1840, "2147483648", "整数を入力してください。", 0},
        {1840, "0", "1 から 10000 までの整数を入力してください。", 0},
    };
    // A new context and dialog for each case keep the members, focus and queued messages of one
    // case out of the next.
    for (const Case& c : cases) {
        vqtest::TestContext ctx;
        SampleDlg dlg;
        dlg.Create();
        DialogDriver ui(dlg);
        ui.SetText(c.id, c.text);
        if (c.refusal) ctx.Messages().Expect(c.refusal, vq::IdOk);
        EXPECT_EQ(dlg.UpdateData(true), c.refusal == nullptr) << c.text;
        if (!c.refusal) {
            // The conditional turns count into a double, so one comparison serves both fields.
            EXPECT_EQ(c.id == 1862 ? dlg.feed : dlg.count, c.value) << c.text;
        }
    }
}

TEST(Dialog, ShowingFormatsMembersInTheCLocaleAndLimitsTextBytes) {
    vqtest::TestContext ctx;
    SampleDlg dlg;
    // Set before Create, which shows the members. The nearest double to 0.1 is not exact, yet the
    // field must show the short form without its extra digits.
    dlg.feed = 0.1;
    dlg.Create();
    DialogDriver ui(dlg);
    EXPECT_EQ(ui.Text(1862), "0.1");
    EXPECT_EQ(ui.Text(1840), "5");
    ui.SetText(1030, "ＡＢＣＤＥ");  // 10 CP932 bytes into an 8-byte field
    EXPECT_EQ(ui.Text(1030), "ＡＢＣＤ");
}

TEST(Dialog, RadioGroupBindsToAnIndex) {
    vqtest::TestContext ctx;
    SampleDlg dlg;
    dlg.type = 2;
    dlg.Create();
    DialogDriver ui(dlg);
    // Checked gives 0 or 1, so a sum of 0 proves that none of the buttons is on.
    EXPECT_EQ(ui.Checked(1530) + ui.Checked(1531), 0);
    EXPECT_EQ(ui.Checked(1532), 1);  // the label between does not end the group
    EXPECT_EQ(ui.Checked(1540), 1);

    ui.Click(1530).Click(1541);  // the second group leaves the first alone
    ASSERT_TRUE(dlg.UpdateData(true));
    EXPECT_EQ(dlg.type, 0);
    EXPECT_EQ(dlg.unit, 1);

    // The value -1 must survive the round trip: showing it clears the whole group, and reading a
    // group with nothing checked gives -1 again.
    dlg.type = -1;
    dlg.WriteControls();
    EXPECT_EQ(ui.Checked(1530) + ui.Checked(1531) + ui.Checked(1532), 0);
    ASSERT_TRUE(dlg.UpdateData(true));
    EXPECT_EQ(dlg.type, -1);
}

TEST(Dialog, HandlersByIdAndRangeFirstBindingWins) {
    vqtest::TestContext ctx;
    SampleDlg dlg;
    dlg.Create();
    DialogDriver ui(dlg);
    // 1372 and 1370 reach only the range handler, which logs the distance from 1370, here 2 and 0;
    // 1373 is taken by its own handler.
    ui.Click(1372).Click(1373).Click(1370);
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"row 2", "single 1373", "row 0"}));
}

TEST(Dialog, FocusMovesNotifyBeforeTheClick) {
    vqtest::TestContext ctx;
    SampleDlg dlg;
    dlg.Create();
    DialogDriver ui(dlg);
    // Typing moves the focus into 1862, and the click moves it to the button. The field's
    // KillFocus handler therefore runs before the button's handler, and has done its work by the
    // time the computation reads the controls.
    ui.SetText(1862, "7").Click(1864);
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"set 1862", "kill 1862", "compute"}));
}

TEST(Dialog, CodeChangesStateSilentlyAndUsersCannotTouchWhatIsOff) {
    vqtest::TestContext ctx;
    SampleDlg dlg;
    dlg.Create();
    DialogDriver ui(dlg);
    // Goes to the control itself instead of through the driver, so no handler hears of it.
    dlg.Item(1862).SetText("5");
    dlg.SetFocusItem(1864);
    EXPECT_TRUE(dlg.log.empty());

    dlg.Item(1864).Enable(false);
    dlg.Item(1371).Show(false);
    // The driver throws where a user could not act, so a test that uses a disabled or hidden
    // control fails instead of passing without effect.
    EXPECT_THROW(ui.Click(1864), vq::DriverError);
    EXPECT_THROW(ui.Click(1371), vq::DriverError);
    EXPECT_THROW(ui.SetText(1026, "1"), vq::DriverError);  // read-only
    EXPECT_THROW(ui.Select(1189, 0), vq::DriverError);     // no items
    EXPECT_EQ(dlg.computed, 0);
}

class ListDlg : public vq::Dialog {
public:
    static inline const vq::DialogTemplate kTemplate{
        902,
        "",
        100,
        100,
        {{10, ControlKind::ReportList, "", {}, vq::MultiSelect},
         {11, ControlKind::TabControl, ""},
         {12, ControlKind::Slider, ""},
         {13, ControlKind::ComboBox, ""}}};

    ListDlg() : Dialog(kTemplate) {
        // Binds one recorder to five kinds of notification on all four controls. Change is
        // recorded although the test expects none, so choosing a combo box item that also sent
        // Change would show up as an extra event.
        for (Notify n : {Notify::SelChange, Notify::TabChange, Notify::SliderRelease,
                         Notify::ColumnClick, Notify::Change}) {
            OnRange(n, 10, 13, [this](const vq::Notification& e) { events.push_back(e); });
        }
    }
    std::vector<vq::Notification> events;
};

TEST(Dialog, ListsTabsAndSlidersNotifyOnlyWhenTheUserChangesThem) {
    vqtest::TestContext ctx;
    ListDlg dlg;
    dlg.Create();
    vq::Control& list = dlg.Item(10);
    list.SetColumns({{"No", 40}, {"名称", 100}});
    for (const char* n : {"a", "b", "c"}) list.AddRow({n, n});
    dlg.Item(11).AddItem("基本設定");
    dlg.Item(11).AddItem("ATC");
    dlg.Item(11).SetSelection(0);
    dlg.Item(13).AddItem("HSK63");
    dlg.Item(13).AddItem("BT40");

    DialogDriver ui(dlg);
    // Selecting row 1 a second time changes nothing and stays silent, and SelectRows sends one
    // notification for the whole new selection, not one for each row.
    ui.Select(10, 1).Select(10, 1).SelectRows(10, {0, 2}).ClickColumn(10, 1);
    // Tab 0 was already selected by code, so only the step to tab 1 notifies. The slider is asked
    // for 250 but stops at 100.
    ui.Select(11, 0).Select(11, 1).MoveSlider(12, 250).Select(13, 1);
    EXPECT_EQ(ui.SelectedRows(10), (std::vector<int>{0, 2}));
    EXPECT_EQ(ui.Pos(12), 100);  // kept in the range
    EXPECT_EQ(ui.Text(13), "BT40");

    // Eight user actions leave six events, as the repeated row and the repeated tab send none. The
    // detail is the column for ColumnClick and 0 in the others.
    const std::vector<std::tuple<Notify, int, int>> expected = {
        {Notify::SelChange, 10, 0}, {Notify::SelChange, 10, 0},     {Notify::ColumnClick, 10, 1},
        {Notify::TabChange, 11, 0}, {Notify::SliderRelease, 12, 0}, {Notify::SelChange, 13, 0}};
    ASSERT_EQ(dlg.events.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& [code, id, detail] = expected[i];
        EXPECT_EQ(dlg.events[i].code, code) << i;
        EXPECT_EQ(dlg.events[i].id, id) << i;
        EXPECT_EQ(dlg.events[i].detail, detail) << i;
    }
}

// A picture takes clicks at points of its own pixels, within its rectangle only.
TEST(Dialog, APictureClickCarriesItsPointInThePicture) {
    vqtest::TestContext ctx;
    const vq::DialogTemplate tmpl{902,
                                  "絵",
                                  100,
                                  60,
                                  {
                                      {20, ControlKind::Picture, "", {10, 8, 40, 16}},
                                      {21, ControlKind::Picture, "", {60, 8, 20, 16}, vq::Hidden},
                                      {22, ControlKind::PushButton, "OK", {10, 40, 30, 14}},
                                  }};
    struct PictureDlg : vq::Dialog {
        explicit PictureDlg(const vq::DialogTemplate& t) : Dialog(t) {
            // The range takes in the hidden picture and the push button too, so a click that the
            // driver should have refused would be counted with the good ones.
            OnRange(Notify::Click, 20, 22,
                    [this](const vq::Notification& n) { clicks.push_back(n); });
        }
        std::vector<vq::Notification> clicks;
    } dlg(tmpl);
    dlg.Create();
    DialogDriver ui(dlg);
    // 40 x 16 dialog units are 60 x 26 pixels at 96 DPI.
    const vq::Rect rect = dlg.ItemRect(20);
    ASSERT_EQ(rect.width, 60);
    // The first and last pixels inside the picture: (0, 0) and, with a width of 60 and a height of
    // 26, (59, 25).
    ui.ClickPicture(20, 0, 0).ClickPicture(20, rect.width - 1, rect.height - 1);
    // One pixel beyond the left, top, right and bottom edges in turn; width and height themselves
    // already lie outside.
    for (const auto& [x, y] :
         std::vector<std::pair<int, int>>{{-1, 0}, {0, -1}, {rect.width, 0}, {0, rect.height}}) {
        EXPECT_THROW(ui.ClickPicture(20, x, y), vq::DriverError) << x << "," << y;
    }
    EXPECT_THROW(ui.ClickPicture(21, 1, 1), vq::DriverError);  // hidden
    EXPECT_THROW(ui.ClickPicture(22, 1, 1), vq::DriverError);  // not a picture
    ASSERT_EQ(dlg.clicks.size(), 2u);
    EXPECT_EQ(dlg.clicks[0].code, Notify::Click);
    EXPECT_EQ(dlg.clicks[0].id, 20);
    EXPECT_EQ(std::pair(dlg.clicks[0].x, dlg.clicks[0].y), std::pair(0, 0));
    EXPECT_EQ(std::pair(dlg.clicks[1].x, dlg.clicks[1].y),
              std::pair(rect.width - 1, rect.height - 1));
}

TEST(Dialog, TabOrderSkipsLabelsAndSwitchedOffControlsAndTakesARadioGroupOnce) {
    vqtest::TestContext ctx;
    SampleDlg dlg;
    dlg.Create();
    // Takes 1840 out of the tab order by disabling it, and 1026 by hiding it; both would otherwise
    // stand between 1862 and the radio buttons.
    dlg.Item(1840).Enable(false);
    dlg.Item(1026).Show(false);
    std::vector<int> order;
    for (int i = 0; i < 6; ++i) {
        dlg.NextFocus(true);
        order.push_back(dlg.FocusId());
    }
    // 1531 is the checked radio of the first group (type 1), 1540 of the second.
    EXPECT_EQ(order, (std::vector<int>{1030, 1862, 1531, 1540, 1883, 1189}));
    dlg.SetFocusItem(1030);
    dlg.NextFocus(false);
    EXPECT_EQ(dlg.FocusId(), vq::IdCancel);  // wraps around
}

TEST(Dialog, ModalRunsItsScriptAndReturnsTheEndCode) {
    vqtest::TestContext ctx;
    SampleDlg dlg;
    // The script runs inside DoModal, while the dialog is open, so it can look at the modal state
    // that is gone once the call returns.
    ctx.Dialogs().ExpectModal(SampleDlg::kId, [&](DialogDriver& ui) {
        EXPECT_TRUE(dlg.IsModal());
        EXPECT_EQ(ui.Text(1862), "1000");
        ui.AnswerMessage("1 から 10000 までの整数を入力してください。", vq::IdOk);
        // Enter works as OK, which reads the controls first; a count of 0 is below the range, so
        // the dialog does not end.
        ui.SetText(1840, "0").PressEnter();
        EXPECT_FALSE(ui.HasEnded());  // refused: stays open
        ui.SetText(1840, "20").SetText(1862, "250").PressEnter();
    });
    EXPECT_EQ(dlg.DoModal(), vq::IdOk);
    EXPECT_EQ(dlg.feed, 250);
    EXPECT_EQ(dlg.count, 20);
    // The window is gone after DoModal, but the members keep what was read, and the same object
    // can be run again below.
    EXPECT_FALSE(dlg.IsCreated());
    EXPECT_FALSE(dlg.IsModal());

    // Cancelling does not read the controls: the typed 7 is dropped and the feed stays 250.
    ctx.Dialogs().ExpectModal(SampleDlg::kId,
                              [](DialogDriver& ui) { ui.SetText(1862, "7").Close(); });
    EXPECT_EQ(dlg.DoModal(), vq::IdCancel);
    EXPECT_EQ(dlg.feed, 250);
}

TEST(Dialog, ModalWithoutAHostEndsAtOnceAndScriptSlipsAreReported) {
    SampleDlg dlg;
    {
        vq::AppContext bare;
        vq::ScopedContext scope(bare);
        EXPECT_EQ(dlg.DoModal(), vq::IdCancel);  // batch mode never blocks
    }
    // Declared outside the block because the host reports the script that was never run only as
    // the block ends.
    std::vector<std::string> problems;
    {
        vq::ScriptedWindowHost host([&](const std::string& p) { problems.push_back(p); });
        vq::AppContext context;
        context.Provide<vq::WindowHost>(&host);
        vq::ScopedContext scope(context);
        host.ExpectModal(SampleDlg::kId, [](DialogDriver&) {});
        // The empty script returns with the dialog still open. The host then ends it as cancelled
        // and reports this, so a forgotten OK cannot hang the test.
        EXPECT_EQ(dlg.DoModal(), vq::IdCancel);  // left open by its script
        EXPECT_EQ(dlg.DoModal(), vq::IdCancel);  // nobody expected it
        host.ExpectModal(777, [](DialogDriver&) {});
    }
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_NE(problems[0].find("left open"), std::string::npos);
    EXPECT_NE(problems[1].find("unexpected"), std::string::npos);
    EXPECT_NE(problems[2].find("777"), std::string::npos);
}

TEST(Dialog, ModelessEndHidesAndTheHostSeesTheWindow) {
    vqtest::TestContext ctx;
    SampleDlg dlg;
    dlg.Create();
    ASSERT_EQ(ctx.Dialogs().Windows().size(), 1u);
    dlg.Show(true);
    DialogDriver ui(dlg);
    // OK in a modeless dialog reads the controls as in a modal one, but then only hides the
    // window; the host keeps listing it until Destroy.
    ui.SetText(1862, "300").Click(vq::IdOk);
    EXPECT_FALSE(dlg.IsVisible());
    EXPECT_TRUE(dlg.IsCreated());
    EXPECT_EQ(dlg.feed, 300);
    dlg.Destroy();
    EXPECT_TRUE(ctx.Dialogs().Windows().empty());
}

TEST(Dialog, CatalogueRelabelsCaptionAndLabelsOnlyWhenLoaded) {
    vqtest::TestContext ctx;
    SampleDlg dlg;
    dlg.Create();
    // An entry names its target by the caption constant, by the control's present text or by its
    // id, followed by the group and member to look up. Labels are found by text because they share
    // one id.
    const std::initializer_list<vq::CatalogLabel> labels = {{vq::kDialogCaption, "SAMPLE", "TITLE"},
                                                            {"名称", "COMMON", "NAME"},
                                                            {1864, "SAMPLE", "GO"}};

    // Without a catalogue in the context the call leaves the texts as the template gave them.
    dlg.RelabelFromCatalog(labels);
    EXPECT_EQ(dlg.Title(), "見本");
    EXPECT_EQ(dlg.Item(1864).Text(), "計算");

    vq::FunctionCatalog catalog(
        [](std::string_view group, std::string_view member) -> std::optional<std::string> {
            if (group == "SAMPLE" && member == "TITLE") return "Sample";
            if (group == "COMMON" && member == "NAME") return "Name";
            return std::nullopt;
        });
    ctx.Context().Provide<vq::TextCatalog>(&catalog);
    dlg.RelabelFromCatalog(labels);
    EXPECT_EQ(dlg.Title(), "Sample");
    EXPECT_EQ(dlg.Items().front().Text(), "Name");
    EXPECT_EQ(dlg.Item(1864).Text(), "計算");  // no text in the catalogue: kept

    // A target that does not exist is a mistake in the calling code and throws, by text or by id
    // alike, whereas a text that the catalogue lacks merely keeps the old label.
    EXPECT_THROW((dlg.RelabelFromCatalog({{"無い", "COMMON", "NAME"}})), std::logic_error);
    EXPECT_THROW((dlg.RelabelFromCatalog({{4242, "COMMON", "NAME"}})), std::out_of_range);
}

TEST(Dialog, TemplatesWithRepeatedIdsFailLoudly) {
    vqtest::TestContext ctx;
    // Two edits with id 5 could not be told apart by anything that works by id. Building the
    // dialog object still succeeds; the check comes with Create.
    vq::Dialog dlg({903, "", 10, 10, {{5, ControlKind::Edit, ""}, {5, ControlKind::Edit, ""}}});
    EXPECT_THROW(dlg.Create(), std::logic_error);
}

}  // namespace

namespace {

// Lists, dates and unsigned numbers exchanged both ways.
class ChoiceDlg : public vq::Dialog {
public:
    static inline const vq::DialogTemplate kTemplate{
        904,
        "",
        100,
        100,
        {{20, ControlKind::DropList, ""},
         {21, ControlKind::ComboBox, ""},
         {22, ControlKind::ListBox, ""},
         {23, ControlKind::DatePicker, ""},
         {24, ControlKind::Edit, ""},
         {25, ControlKind::Slider, "", {}, vq::Vertical}}};

    ChoiceDlg() : Dialog(kTemplate) {}

    // Only the beginning of an item, and in lower case. Both "HSK63-A" and "HSK100" begin with it,
    // so the order of the list decides for the former, at index 1.
    std::string head = "hsk";
    std::string holder = "BT40";
    int row = 1;
    vq::LocalTime date{2026, 12, 13, 12, 0, 0};
    unsigned spindle = 3000;
    int level = 30;

protected:
    void OnInitDialog() override {
        // The lists are filled before the base class call, so the items exist when the members are
        // shown; in an empty list there would be nothing to select.
        for (const char* item : {"ヘッド名消去", "HSK63-A", "HSK100"}) Item(20).AddItem(item);
        for (const char* item : {"BT30", "BT40"}) Item(21).AddItem(item);
        for (const char* item : {"a", "b", "c"}) Item(22).AddItem(item);
        Dialog::OnInitDialog();
    }
    void DoDataExchange(vq::DataExchange& dx) override {
        dx.ComboText(20, head);
        dx.ComboText(21, holder);
        dx.Selection(22, row);
        dx.Date(23, date);
        dx.Text(24, spindle).Range(1, 100000);
        dx.Slider(25, level);
    }
};

TEST(DialogExchange, ListsDatesAndUnsignedNumbersGoBothWays) {
    vqtest::TestContext ctx;
    ChoiceDlg dlg;
    dlg.Create();
    DialogDriver ui(dlg);
    EXPECT_EQ(ui.Selection(20), 1);  // the first item beginning with the text, any case
    EXPECT_EQ(ui.Text(21), "BT40");
    EXPECT_EQ(ui.Selection(22), 1);
    EXPECT_EQ(ui.Item(23).Date().day, 13);
    EXPECT_EQ(ui.Text(24), "3000");
    EXPECT_EQ(ui.Pos(25), 30);

    EXPECT_EQ(ui.Selection(21), 1);
    // The drop list can only pick one of its items, here "HSK100" at index 2, while the combo box
    // also takes free text, which is read back as typed.
    ui.Select(20, 2).SetText(21, "NT50").Select(22, 2).MoveSlider(25, 80);
    EXPECT_EQ(ui.Selection(21), -1);  // a typed name is no item of the list
    ui.PickDate(23, {2027, 1, 2, 12, 0, 0});
    ASSERT_TRUE(dlg.UpdateData(true));
    EXPECT_EQ(dlg.head, "HSK100");
    EXPECT_EQ(dlg.holder, "NT50");
    EXPECT_EQ(dlg.row, 2);
    EXPECT_EQ(dlg.date.year, 2027);
    EXPECT_EQ(dlg.level, 80);

    // A negative number fails as an unsigned integer before the range is looked at, so the message
    // asks for an integer from 0 up and does not name the range from 1 to 100000.
    ctx.Messages().Expect("0 以上の整数を入力してください。", vq::IdOk);
    ui.SetText(24, "-1");
    EXPECT_FALSE(dlg.UpdateData(true));
    EXPECT_EQ(dlg.spindle, 3000u);
    // The value of the last accepted read, not the initial "hsk": a refusal goes back to the
    // members as they were just before it.
    EXPECT_EQ(dlg.head, "HSK100");
}

TEST(DialogPages, ChildPagesLieInsideTheirParent) {
    vqtest::TestContext ctx;
    SampleDlg panel;
    ChoiceDlg page;
    panel.Create();
    page.Create();
    page.SetParent(&panel);
    panel.MoveTo(400, 100);
    // With a parent set, the position counts from the parent's corner: the page's origin on the
    // screen is 400 + 15 = 415 across and 100 + 80 = 180 down, and the control's own offset is
    // added to that.
    page.MoveTo(15, 80);
    EXPECT_EQ(panel.Children(), (std::vector<vq::Window*>{&page}));
    const vq::Rect control = page.ItemScreenRect(24);
    EXPECT_EQ(control.x, 400 + 15 + page.ItemRect(24).x);
    EXPECT_EQ(control.y, 100 + 80 + page.ItemRect(24).y);
}

}  // namespace
