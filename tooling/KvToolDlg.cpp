/*
 * Joins three pages that work on one tool library and one holder library, and turns the edited
 * tool, its holder and the typed position into a preview in the view. SetSelectMode sets slot_,
 * which decides what OK does, which buttons show and which programs ShowPanel hides, so the mode
 * has to be set before the panel is shown. OnRedisplay is where position, angles, tool length and
 * holder choice come together: it builds the tool first, then places the holder at the length that
 * results. The project is reached through env_.window, which may be null, so it is tested before
 * use.
 */
#include "tooling/KvToolDlg.h"

#include <cmath>
#include <cstdio>

#include "foundation/KvCalcSetData.h"
#include "foundation/KvMsgText.h"
#include "foundation/KvParam.h"
#include "foundation/ScaleDpi.h"
#include "platform/AppContext.h"
#include "platform/Choosers.h"
#include "platform/DataExchange.h"
#include "tooling/KvToolShellServices.h"

namespace {

using vq::ControlKind;
using T = KvToolDlg;

// The captions here are fallbacks that OnInitDialog replaces from the message catalog. OK and
// Cancel start hidden because registration offers only the close button; SetSelectMode swaps them.
const vq::DialogTemplate kToolDlgTemplate{
    T::kTemplateId,
    "工具設定",
    450,
    400,
    {
        {T::kTabs, ControlKind::TabControl, "", {7, 7, 436, 14}},
        {1332, ControlKind::Static, "表示位置(X,Y,Z)", {7, 352, 70, 10}},
        {T::kPositionX, ControlKind::Edit, "", {80, 350, 50, 12}},
        {T::kPositionY, ControlKind::Edit, "", {135, 350, 50, 12}},
        {T::kPositionZ, ControlKind::Edit, "", {190, 350, 50, 12}},
        {T::kShowWork, ControlKind::CheckBox, "ワーク表示", {250, 350, 60, 12}},
        {T::kShowNc, ControlKind::CheckBox, "NC表示", {315, 350, 60, 12}},
        {T::kAddTools, ControlKind::PushButton, "工具追加", {7, 370, 60, 14}},
        {T::kRedisplay, ControlKind::PushButton, "再表示", {75, 370, 60, 14}},
        {vq::IdOk, ControlKind::PushButton, "OK", {250, 370, 60, 14}, vq::Hidden},
        {vq::IdCancel, ControlKind::PushButton, "ｷｬﾝｾﾙ", {315, 370, 60, 14}, vq::Hidden},
        {T::kClose, ControlKind::PushButton, "閉じる", {383, 370, 60, 14}},
    }};

// In batch mode nobody can answer the holder-link questions: the batch service takes the
// default answer without blocking, and this adds the answer to the log after each question.
class AnswerLog : public vq::MessageService {
public:
    explicit AnswerLog(vq::MessageService& inner) : inner_(inner) {}
    int Show(const vq::MessageBoxRequest& request) override {
        const int answer = inner_.Show(request);
        // Only a request with more than one possible answer gets a note; a plain notice has
        // nothing to decide. The note goes straight to inner_, so it is not itself answered and
        // logged again.
        if (vq::ButtonAnswers(request.type).size() > 1) {
            vq::MessageBoxRequest note;
            note.text = "回答: " + AnswerText(answer);
            note.caption = request.caption;
            inner_.Show(note);
        }
        return answer;
    }

private:
    static std::string AnswerText(int answer) {
        switch (answer) {
            case vq::IdYes:
                return "はい";
            case vq::IdNo:
                return "いいえ";
            case vq::IdCancel:
                return "キャンセル";
            default:
                return "OK";
        }
    }
    vq::MessageService& inner_;
};

}  // namespace

vq::Rect KvToolDlg::TemplateSize() {
    return {0, 0, kToolDlgTemplate.width, kToolDlgTemplate.height};
}

// The pages are built in the order the members are declared, holder page first, because the set
// page is then attached to its library and preview.
KvToolDlg::KvToolDlg(KvParam& settings, const KvToolWindowEnv& env, KvLibraryPlace place,
                     KvToolLibrary& tools, KvHolderLibrary& holders, vq::Window* parent)
    : KvDialogBase(kToolDlgTemplate, parent),
      settings_(settings),
      env_(env),
      place_(std::move(place)),
      holderPage_(settings, env, holders, false, this),
      setPage_(settings, this),
      toolPage_(settings, env, tools, &holders, false, this) {
    setPage_.Attach(&holderPage_.Library(), &holderPage_.Preview());
    // The services pointer is captured by value, so the pages can keep the function. Without
    // services the turn angle is used unchanged as the head angle.
    auto headAngle = [services = env.window](double angle) {
        return services ? services->GetHeadAngle(angle) : angle;
    };
    holderPage_.SetHeadAngle(headAngle);
    setPage_.SetHeadAngle(headAngle);

    vq::AppContext& context = vq::Context();
    if (context.batchMode) {
        vq::MessageService& messages = context.Messages();
        AnswerLog log(messages);
        // The log is a local object, so the former service has to be back in the context before
        // this block ends, or the context would point at a destroyed object.
        context.SetMessages(&log);
        toolPage_.Library().CheckHolderLinks(holderPage_.Library());
        context.SetMessages(&messages);
    } else {
        toolPage_.Library().CheckHolderLinks(holderPage_.Library());
    }

    On(vq::Notify::TabChange, kTabs, [this] { OnTabChange(); });
    On(vq::Notify::Click, kClose, [this] { OnClose(); });
    On(vq::Notify::Click, kRedisplay, [this] { OnRedisplay(); });
    On(vq::Notify::Click, kAddTools, [this] { OnAddTools(); });
}

void KvToolDlg::DoDataExchange(vq::DataExchange& dx) {
    dx.Text(kPositionX, position_[0]);
    dx.Text(kPositionY, position_[1]);
    dx.Text(kPositionZ, position_[2]);
    dx.Check(kShowWork, showWork_);
    dx.Check(kShowNc, showNc_);
}

void KvToolDlg::OnInitDialog() {
    KvDialogBase::OnInitDialog();
    vq::Control& tabs = Item(kTabs);
    tabs.ClearItems();
    // The tabs are added in the order of the Tab enum, since the selection index is used directly
    // as a Tab value.
    tabs.AddItem(MsgText(MsgOf("MENU", "ITEM41"), "工具"));
    tabs.AddItem(MsgText(MsgOf("HOLDERSET-DLG", "HOLDER-SET"), "ホルダセット"));
    tabs.AddItem(MsgText(MsgOf("COMMON", "CHUCK-HOLDER"), "チャック・ホルダ"));
    RelabelFromCatalog({
        {vq::kDialogCaption, "TOOLBASE-DLG", "TITLE"},
        {1332, "TOOLBASE-DLG", "TOOL-ORIGIN"},
        {kShowWork, "TOOLBASE-DLG", "VIEW-WORK"},
        {kShowNc, "TOOLBASE-DLG", "VIEW-NC"},
        {kAddTools, "TOOLBASE-DLG", "ADD-TOOL"},
        {kRedisplay, "TOOLBASE-DLG", "REDRAW"},
        {kClose, "COMMON", "CLOSE"},
        {vq::IdCancel, "COMMON", "CANCEL"},
    });
    // The pages are child windows on the tab control, the holder page first: the other two
    // read its library.
    for (KvDialogBase* page :
         {static_cast<KvDialogBase*>(&holderPage_), static_cast<KvDialogBase*>(&setPage_),
          static_cast<KvDialogBase*>(&toolPage_)}) {
        // The window can be initialised again after an earlier use, so a page that still exists is
        // destroyed before it is created anew.
        if (page->IsCreated()) page->Destroy();
        page->Create();
        page->SetParent(this);
        page->MoveTo(ScaleDpi(15), ScaleDpi(35));
    }
    status_ = {};
    // Restores the tab kept in currentTab_, which SelectTab may have set before the window
    // existed; OnTabChange then shows the matching page.
    tabs.SetSelection(currentTab_);
    OnTabChange();
}

// The tool page's own text takes precedence in pane 1; status_ is the fallback. A pane other than
// 0 or 1 throws, as at() checks the range.
const std::string& KvToolDlg::StatusText(int pane) const {
    if (pane == 1 && !toolPage_.StatusText().empty()) return toolPage_.StatusText();
    return status_.at(pane);
}

KvDialogBase& KvToolDlg::PageOf(int tab) {
    if (tab == kSetTab) return setPage_;
    if (tab == kHolderTab) return holderPage_;
    return toolPage_;
}

void KvToolDlg::OnTabChange() {
    toolPage_.ClearMarkMode();
    status_[1].clear();
    // The clamp turns a missing selection (-1) into the tool tab, so the loop below leaves exactly
    // one page visible.
    currentTab_ = std::clamp(Item(kTabs).Selection(), 0, 2);
    for (int tab = kToolTab; tab <= kHolderTab; ++tab) PageOf(tab).Show(tab == currentTab_);
}

// An unknown tab is ignored. Before the window exists the tab is only remembered; afterwards
// OnTabChange is called here directly, so the pages follow a selection made by code.
void KvToolDlg::SelectTab(int tab) {
    if (tab < kToolTab || tab > kHolderTab) return;
    if (IsCreated()) {
        Item(kTabs).SetSelection(tab);
        OnTabChange();
    } else {
        currentTab_ = tab;
    }
}

void KvToolDlg::NextControl() {
    PageOf(currentTab_).NextControl();
}

void KvToolDlg::PrevControl() {
    PageOf(currentTab_).PrevControl();
}

// Sets the mode, the mode text in pane 0, the angle override and the buttons. The shown number is
// the slot plus one: slot 4 with label A and T number 12 ends in "No.5  [ A ]  T=12". An empty
// toolName leaves the page's selection as it is, and a label too long for the buffer is cut off.
void KvToolDlg::SetSelectMode(int slot, const std::string& toolName, const std::string& label,
                              int tNumber, int angleFlag, double angle1, double angle2) {
    slot_ = slot;
    const bool selecting = slot >= 0 || slot == kOnOffDialog;
    if (!selecting) {
        angleOverride_.reset();
        status_[0] = MsgText(MsgOf("TOOL-DLG", "EDIT-MODE"), "工具登録モード");
        if (!toolPage_.EditedRecord().name.empty()) {
            toolPage_.SelectTool(toolPage_.EditedRecord().name);
        }
    } else {
        angleOverride_.reset();
        if (angleFlag) angleOverride_ = KvPreviewAngles{angle1, angle2};
        const std::string word = MsgText(MsgOf("TOOL-DLG", "SELECT-MODE"), "工具選択モード");
        char text[512];
        if (!label.empty()) {
            std::snprintf(text, sizeof text, "%s : No.%d  [ %s ]  T=%d", word.c_str(), slot + 1,
                          label.c_str(), tNumber);
            status_[0] = text;
        } else if (slot == kOnOffDialog) {
            status_[0] = word;
        } else {
            std::snprintf(text, sizeof text, "%s : No.%d", word.c_str(), slot + 1);
            status_[0] = text;
        }
        if (!toolName.empty()) {
            toolPage_.SelectTool(toolName);
            // OnRedisplay does not look up the tool's holder for the on/off dialog, so it is
            // selected here, when the tool is.
            if (slot == kOnOffDialog) ShowToolHolder(0);
        }
    }
    if (IsCreated()) {
        Item(kClose).Show(!selecting);
        Item(vq::IdOk).Show(selecting);
        Item(vq::IdCancel).Show(selecting);
        toolPage_.TakeHolderChoice();
    }
}

// A set flag takes the name as a holder set, and an empty name then falls back to the edited
// tool's own holder. The value -1 means no stick-out override; 0 is a real length, as OnRedisplay
// accepts anything from 0 up.
void KvToolDlg::SetPreviewHolder(int flag, const std::string& holderName, int overrideFlag,
                                 double stickOut) {
    if (flag) {
        ShowToolHolder(1, holderName);
    } else {
        ShowToolHolder(0);
    }
    stickOutOverride_ = overrideFlag ? stickOut : -1;
}

void KvToolDlg::SetToolPosition(double x, double y, double z, int redisplay) {
    position_ = {x, y, z};
    // The fields must be written before the redisplay, because OnRedisplay reads them back and
    // would otherwise replace the new position with the old text.
    if (IsCreated()) WriteControls();
    if (redisplay) OnRedisplay();
}

// Steps from the contact point along the normal by the corner radius to the corner's centre, then
// outward by the flat part e to the axis, and down by the radius to the tip. With diameter 10,
// radius 2 and normal (0.6, 0, 0.8) at the origin, e is 3, x is 1.2 + 3 = 4.2 and z is 2 * (0.8 -
// 1) = -0.4.
std::array<double, 3> KvToolDlg::PlaceToolOnAxis(double nx, double ny, double nz, double px,
                                                 double py, double pz, int redisplay) {
    const KvToolRecord& tool = toolPage_.EditedRecord();
    const double r = tool.rad;
    const double e = tool.diam / 2 - r;
    double x = px + nx * r;
    double y = py + ny * r;
    // A flat part of the end reaches out beyond the corner along the normal's XY direction.
    const double l = std::sqrt(nx * nx + ny * ny);
    // A vertical normal has no XY direction and would divide by zero; the tool then stays centred
    // over the point. A ball end has e = 0 and needs no such step.
    if (e > 0.001 && l > 0.001) {
        x += nx * e / l;
        y += ny * e / l;
    }
    const double z = pz + r * (nz - 1);
    SetToolPosition(x, y, z, redisplay);
    return position_;
}

// The results match the Tab values (1 the set tab, 2 the holder tab), which lets OnRedisplay use
// either as its choice. An empty holder name gives 0 even with flag 1. Besides selecting on the
// page, this also writes the holder-set mark of the edited record.
int KvToolDlg::ShowToolHolder(int flag, const std::string& name) {
    const KvToolRecord& tool = toolPage_.EditedRecord();
    const std::string holder = name.empty() ? tool.holder : name;
    if (holder.empty()) return 0;
    if (tool.holderSet == 1 || flag == 1) {
        setPage_.SelectGroup(holder);
        toolPage_.SetEditedHolderSet(1);
        return 1;
    }
    if (tool.holderSet == 0) {
        holderPage_.SelectHolder(holder);
        toolPage_.SetEditedHolderSet(0);
        return 2;
    }
    return 0;
}

// The override is passed on even when empty, so that angles from an earlier selection do not
// linger on the pages.
void KvToolDlg::SetPageAngles() {
    holderPage_.SetAngleOverride(angleOverride_);
    setPage_.SetAngleOverride(angleOverride_);
}

void KvToolDlg::OnRedisplay() {
    // Fields that cannot be read stop the redisplay. Without a window the stored position is used.
    if (IsCreated() && !UpdateData(true)) return;
    KvToolWindowServices* services = env_.window;
    int choice = currentTab_;
    // The tool's own holder is shown from the tool tab, or when the holder page has no rows to
    // draw. Otherwise the open tab decides, so a holder or set being edited can be previewed with
    // the tool.
    if ((currentTab_ == kToolTab || holderPage_.EditedHolder().rows.empty()) &&
        slot_ != kOnOffDialog) {
        choice = ShowToolHolder(0);
    }
    KvPreviewAngles angles;
    // The override wins over the angles of the chosen set, and those over the angles of the edited
    // holder.
    if (angleOverride_) {
        angles = *angleOverride_;
    } else if (choice == 1) {
        setPage_.GetEditedAngles(angles.angle1, angles.angle2);
    } else {
        angles = {holderPage_.EditedHolder().angle1, holderPage_.EditedHolder().angle2};
    }
    const int radiusCentre = services ? services->GetRadiusCentre() : 0;
    double corner = 0;
    double d = toolPage_.BuildPreview(
        position_[0], position_[1], position_[2], angles.angle1, angles.angle2, radiusCentre, 0,
        corner, [services](double a) { return services ? services->GetHeadAngle(a) : a; });
    // A negative length means there is no tool to put a holder on; the holder preview and the view
    // are left alone.
    if (d < 0) return;
    const KvToolRecord& tool = toolPage_.EditedRecord();
    // For a ball tool with the radius-centre flag at 1, lengths given from outside are shortened
    // by the radius: a calculation length of 50 with radius 5 places the holder at 45.
    const double ballCentre = tool.type == KvToolRecord::kBall && radiusCentre == 1 ? tool.rad : 0;
    std::string holderName;
    if (slot_ == kOnOffDialog && stickOutOverride_ >= 0) {
        d = stickOutOverride_ - ballCentre;
    } else if (slot_ >= 0 && services) {
        holderName = services->GetProgramHolderName(slot_);
        if (const KvCalcSetData* block = services->GetProgramBlock(slot_)) {
            if (block->calcToolUse) d = block->calcToolL - ballCentre;
            const std::string substitute = block->calcToolHname.Text();
            // The program's substitute holder is used only when its change mark is 1 and a name is
            // given. It is looked up as a holder set, so the set page builds the preview.
            if (block->calcToolHchg == 1 && !substitute.empty()) {
                choice = ShowToolHolder(1, substitute);
            }
        }
    }
    SetPageAngles();
    if (choice == 1) {
        setPage_.BuildPreview(position_[0], position_[1], position_[2], d, corner, holderName);
    } else {
        holderPage_.BuildPreview(position_[0], position_[1], position_[2], d, corner, holderName);
    }
    if (services) {
        services->SetDisplayFlags(showWork_, 0, showNc_, 1);
        services->Redraw();
    }
}

// The set page was given the holder page's preview in the constructor, so drawing these two covers
// all three pages.
void KvToolDlg::DrawPreview() {
    toolPage_.Preview().Draw();
    holderPage_.Preview().Draw();
}

// The box holds the three minimums, then the three maximums; the tool's box comes first and is
// widened by the holder's.
void KvToolDlg::GetPreviewBounds(std::array<double, 6>& box) const {
    const KvToolPreview& tool = toolPage_.Preview();
    box = {tool.BoxMin()[0], tool.BoxMin()[1], tool.BoxMin()[2],
           tool.BoxMax()[0], tool.BoxMax()[1], tool.BoxMax()[2]};
    holderPage_.Preview().MergeBoxInto(box);
}

// The links are checked last, when both libraries are read, since tools are compared with the
// holders. The lists on the pages are not refilled here; RefreshLists does that.
int KvToolDlg::ReloadData() {
    const int read = toolPage_.Library().LoadToolFile(place_);
    holderPage_.ReadHolderFile(place_);
    toolPage_.Library().CheckHolderLinks(holderPage_.Library());
    return read;
}

void KvToolDlg::RefreshLists() {
    if (toolPage_.IsCreated()) toolPage_.RefreshList();
    if (holderPage_.IsCreated()) holderPage_.RefreshLists();
}

void KvToolDlg::OnOK() {
    // Registration offers "閉じる" only; the Enter key must not close without saving.
    if (slot_ != kOnOffDialog && slot_ < 0) return;
    const int index = toolPage_.SelectedRowTool();
    KvToolRecord tool;
    // A copy, because the name is still needed after the window has ended and the previous panel
    // is active.
    if (index >= 0) tool.CopyFrom(toolPage_.Library().Tools()[index]);
    KvToolWindowServices* services = env_.window;
    if (slot_ >= 0) {
        if (index < 0) {
            vq::ShowMessage(MsgText(MsgOf("TOOL-MSG", "NO-TOOL-SELECT")));
            return;
        }
        if (services) {
            KvCalcSetData* block = services->GetProgramBlock(slot_);
            if (block != nullptr && block->toolAngleUse) {
                const std::string question = MsgText(MsgOf("TOOL-MSG", "USE-DLG-ANGLE"));
                // Yes clears the block's own angle mark; any other answer keeps it. The tool is
                // assigned either way.
                if (vq::ShowMessage(question, vq::MbYesNo | vq::MbIconQuestion) == vq::IdYes) {
                    block->toolAngleUse = 0;
                }
            }
            services->SetTool(slot_, tool, 1);
        }
    } else if (slot_ == kOnOffDialog) {
        if (index < 0) return;
        SelectTab(kToolTab);
        ShowToolHolder(0);
    }
    // Noted before the panel changes, so that a new mode set on the way cannot alter what happens
    // below.
    const bool forOnOffPanel = slot_ == kOnOffDialog;
    EndDialog(vq::IdOk);
    env_.shell.ActivatePrevious();
    // Only once the panel is back: becoming active reloads its page from the program, which
    // would replace the chosen name.
    if (forOnOffPanel && services) services->SetOnOffToolName(tool.name);
}

// Cancel drops no library edits: it goes through OnClose, which asks about open edits and saves
// both libraries.
void KvToolDlg::OnCancel() {
    OnClose();
}

void KvToolDlg::OnClose() {
    if (!CanLeavePanel()) return;
    if (KvToolWindowServices* services = env_.window) {
        services->SetDisplayFlags(1, 0, 1, 0);
        services->Redraw();
    }
    SaveLibraries();
    EndDialog(vq::IdCancel);
    env_.shell.ActivatePrevious();
}

void KvToolDlg::SaveLibraries() {
    // Each library goes back into the file it was loaded from.
    toolPage_.SaveToolFile(place_);
    holderPage_.SaveHolderFile(place_);
}

// Keeps each program's visibility and leaves only the slot's program visible. HidePanel has to
// follow while slot_ still names a program, or the others stay hidden; a second call in between
// would save the reduced state over the real one.
int KvToolDlg::ShowPanel() {
    toolPage_.ClearMarkMode();
    status_[1].clear();
    KvToolWindowServices* services = env_.window;
    if (slot_ >= 0 && services) {
        for (int k = 0; k < kPrograms; ++k) {
            savedVisibility_[k] = services->GetProgramVisible(k);
            services->SetProgramVisible(k, k == slot_ ? 1 : 0);
        }
    }
    if (services) services->SetDisplayFlags(showWork_, 0, showNc_, 1);
    Show(true);
    if (services) services->Redraw();
    return 1;
}

// Asks nothing about an open edit; CanLeavePanel is the place for that. The view goes back to work
// and NC paths without the tool preview.
int KvToolDlg::HidePanel() {
    KvToolWindowServices* services = env_.window;
    if (slot_ >= 0 && services) {
        for (int k = 0; k < kPrograms; ++k) services->SetProgramVisible(k, savedVisibility_[k]);
    }
    if (services) services->SetDisplayFlags(1, 0, 1, 0);
    Show(false);
    if (services) services->Redraw();
    SaveLibraries();
    return 1;
}

// Yes discards the open edit; any other answer returns 0 and brings the page in question to the
// front. The tool edit is settled first, so it is already gone if the user then stays for the
// holder row.
int KvToolDlg::CanLeavePanel() {
    if (toolPage_.IsEditing()) {
        const std::string question = MsgText(MsgOf("TOOL-MSG", "EDIT-TOOL"));
        if (vq::ShowMessage(question, vq::MbYesNo | vq::MbIconQuestion) != vq::IdYes) {
            SelectTab(kToolTab);
            return 0;
        }
        toolPage_.CancelEdit();
    }
    if (holderPage_.RowEditMode() != KvHolderSetDlg::kRowView) {
        const std::string question = MsgText(MsgOf("TOOL-MSG", "EDIT-HOLDER"));
        if (vq::ShowMessage(question, vq::MbYesNo | vq::MbIconQuestion) != vq::IdYes) {
            SelectTab(kHolderTab);
            return 0;
        }
        holderPage_.OnCancelRowEdit();
    }
    return 1;
}

void KvToolDlg::OnAddTools() {
    if (!UpdateData(true)) return;
    std::vector<std::string> chosen;
    {
        // The scope covers only the file chooser and ends before the merge and its messages.
        const ModalChildScope modal(*this);
        vq::FileChooserRequest request;
        request.filter = "工具 File (*.tld)|*.tld|CSV File (*.csv)|*.csv|All Files (*.*)|*.*|";
        chosen = vq::ChooseFiles(request);
    }
    if (chosen.empty()) return;
    const int merged = MergeToolFile(chosen.front(), true);
    // Only -1, a CSV path, goes on to the CSV import; a merge, a cancel or a read error ends here.
    if (merged != -1) return;
    const int imported = ImportToolCsv(chosen.front());
    if (imported < 0) {
        vq::ShowMessage("ファイルが開けません。");
    } else {
        vq::ShowMessage(std::to_string(imported) + " 本の工具を読み込みました。");
    }
}
