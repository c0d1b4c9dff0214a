// The dialog manager's side of the display on/off panel: the panel's view of the project, the
// 3-D view and the tool dialog, the menu command, and the picks the tool page follows.

#include "foundation/KvParam.h"
#include "nc/program/KvNCData.h"
#include "platform/MessageService.h"
#include "project/KvProject.h"
#include "shell/app/VarnquilGL.h"
#include "shell/menu/KvGLMenu.h"
#include "shell/panels/KvOnOffDlg.h"
#include "shell/view/KvDisplayState.h"
#include "shell/view/VarnquilPick.h"
#include "tooling/KvToolDlg.h"

// Adapts the project, the 3-D view and the tool dialog to the interfaces the on/off panel and the
// picks work with, all in one object that keeps nothing but a reference to the menu.
// CreateOnOffPanel makes this object before the panel and hands it over for four roles; PickPanels
// gives out the fifth. Panel requests read and write the project's programs directly or drive the
// tool window. Picks travel the other way, reaching the tool window and, while its tool tab is on
// show, the on/off panel's tool page.
class KvGLMenu::OnOffParts : public KvOnOffPrograms,
                             public KvOnOffView,
                             public KvOnOffWork,
                             public KvOnOffToolServices,
                             public KvPickPanels {
public:
    explicit OnOffParts(KvGLMenu& menu) : menu_(menu) {}

    // ---- the programs ----
    int ProcessCount() const override { return KvProject::kMaxProcesses; }
    bool IsLoaded(int process) const override { return Project().Process(process).IsValid() != 0; }
    std::string FileName(int process) const override {
        return Project().Process(process).GetFileName();
    }
    bool IsShown(int process) const override { return Project().Process(process).IsVisible() != 0; }
    void SetShown(int process, bool shown) override {
        Project().Process(process).SetVisible(shown ? 1 : 0);
        KvNCData& optimized = Project().Optimized(process);
        // The optimized program follows the original only when it holds something.
        // SetOriginalShown leaves it alone, so the two can be shown independently.
        if (optimized.IsValid()) optimized.SetVisible(shown ? 1 : 0);
    }
    void SetOriginalShown(int process, bool shown) override {
        Project().Process(process).SetVisible(shown ? 1 : 0);
    }
    // Counterpart of WriteToolChoices: a field added to one has to be added to the other, or it is
    // lost when the panel writes its choices back. The program keeps its switches as integers, so
    // any nonzero value reads as on and is written back as 1.
    KvOnOffToolChoices ToolChoices(int process) const override {
        const KvNCData& program = Project().Process(process);
        KvOnOffToolChoices c;
        c.toolName = program.toolName;
        c.tilt = program.calc.toolAngleUse != 0;
        c.tiltAngle = program.calc.toolAngle1;
        c.turnAngle = program.calc.toolAngle2;
        c.calcTool = program.calc.calcToolUse != 0;
        c.stickOut = program.calc.calcToolL;
        c.holderChange = program.calc.calcToolHchg != 0;
        c.holderName = program.calc.calcToolHname.Text();
        return c;
    }
    void WriteToolChoices(int process, const KvOnOffToolChoices& c) override {
        KvNCData& program = Project().Process(process);
        program.toolName = c.toolName;
        program.calc.toolAngleUse = c.tilt ? 1 : 0;
        program.calc.toolAngle1 = c.tiltAngle;
        program.calc.toolAngle2 = c.turnAngle;
        program.calc.calcToolUse = c.calcTool ? 1 : 0;
        program.calc.calcToolL = c.stickOut;
        program.calc.calcToolHchg = c.holderChange ? 1 : 0;
        program.calc.calcToolHname.SetText(c.holderName);
    }
    std::string HeadName(int process) const override {
        return Project().Process(process).holderName;
    }

    // ---- the view and the work ----
    KvDisplayState* Display() override { return menu_.env_.display; }
    void Redisplay() override { menu_.main_.RedrawView(); }
    std::string ProjectWorkFile() const override { return Project().workPath; }
    std::string ShownWorkFile() const override { return Project().WorkDisplay().FilePath(); }
    void OpenWork(const std::string& path) override {
        // A work state the calculation has not written yet leaves the work on show as it is.
        menu_.main_.OpenFile(path, false, VarnquilGL::kSilentCheck, false);
    }
    void LoadProductShape(int process, bool reload, double zOffset) override {
        // The loader reads the offset from the settings; CAD-OFFSET itself only takes the
        // panel's value when the panel is closed.
        KvParam& settings = menu_.settings_;
        // With 0 stored and 2.5 from the panel, the load runs with 2.5 and the setting reads 0
        // again afterwards.
        const double stored = settings.cadOffset;
        settings.cadOffset = zOffset;
        Project().LoadProcessWork(process, reload ? 1 : 0);
        settings.cadOffset = stored;
    }
    void RecalcDisplayData() override {
        menu_.main_.RecalcStartPositions();
        menu_.main_.FitView();
        menu_.main_.RedrawView();
    }

    // ---- the tool dialog ----
    std::vector<std::string> HolderNames() const override {
        std::vector<std::string> names;
        // The tool dialog's holder page has its own library, which takes precedence here; the
        // program's holders serve only when there is no such dialog.
        KvToolDlg* tools = Tools();
        const KvHolderLibrary& library =
            tools ? tools->HolderPage().Library() : menu_.main_.Holders();
        for (const KvHolder& holder : library.Holders()) names.push_back(holder.name);
        return names;
    }
    // Prepares the tool window's preview without activating the window, so the on/off panel stays
    // on show. ChooseTool is the one that brings the window up.
    void ShowTool(const KvOnOffToolPreview& p) override {
        KvToolDlg* tools = &menu_.ToolWindow();
        const KvOnOffToolChoices& c = p.choices;
        tools->SetSelectMode(KvToolDlg::kOnOffDialog, c.toolName, "", 0, c.tilt ? 1 : 0,
                             c.tiltAngle, c.turnAngle);
        tools->SetPreviewHolder(c.holderChange ? 1 : 0, c.holderName, c.calcTool ? 1 : 0,
                                c.stickOut);
        // Read after SetSelectMode has passed on the tool's name, since the tab depends on the
        // edited record: a holderSet of 1 selects the set tab, any other value the holder tab.
        const bool inSet = tools->ToolPage().EditedRecord().holderSet == 1;
        tools->SelectTab(inSet ? KvToolDlg::kSetTab : KvToolDlg::kHolderTab);
        tools->SetToolPosition(p.position[0], p.position[1], p.position[2], 1);
    }
    void ChooseTool() override {
        KvToolDlg* tools = &menu_.ToolWindow();
        tools->SelectTab(KvToolDlg::kToolTab);
        // The mode is set before Activate because the window's mode at the time it is shown
        // decides which programs it hides. The empty names and zeros carry no choices over from
        // the panel.
        tools->SetSelectMode(KvToolDlg::kOnOffDialog, "", "", 0, 0, 0, 0);
        menu_.Activate(tools, true);
    }
    void FollowPicks() override {
        if (menu_.env_.setPickMode) menu_.env_.setPickMode(VarnquilPick::kShapeInfo);
    }
    void ClosePanel() override {
        KvOnOffDlg* panel = menu_.OnOffPanel();
        // An active panel is closed through the menu, which keeps track of what is active. One
        // that is not active is just hidden, so whichever panel is active stays so.
        if (panel && menu_.Active() == panel) {
            menu_.Activate(nullptr, true);
        } else if (panel) {
            panel->HidePanel();
        }
    }

    // ---- the picks: the tool dialog's preview and the tool page's place ----
    bool FollowsPicks() override {
        KvToolDlg* tools = Tools();
        // The on/off panel counts only while its tool tab is on show; its other pages don't follow
        // the picks.
        return (tools && menu_.Active() == tools) || menu_.IsOnOffActive();
    }
    void SetToolPosition(const Vec3d& point) override {
        // The tool dialog gets the point whenever it exists, active or not, while the tool page
        // gets it only when on show.
        if (KvToolDlg* tools = Tools()) tools->SetToolPosition(point[0], point[1], point[2], 1);
        if (menu_.IsOnOffActive()) {
            menu_.OnOffPanel()->ToolPage().SetDisplayPosition(point[0], point[1], point[2]);
        }
    }
    void PlaceToolOnAxis(const Vec3d& point, const Vec3d& normal) override {
        // Starts as the picked point and is replaced by the position the tool dialog returns. The
        // tool page therefore shows the dialog's placement, or the bare point when there is no
        // dialog.
        std::array<double, 3> place{point[0], point[1], point[2]};
        if (KvToolDlg* tools = Tools()) {
            place = tools->PlaceToolOnAxis(normal[0], normal[1], normal[2], point[0], point[1],
                                           point[2], 1);
        }
        if (menu_.IsOnOffActive()) {
            menu_.OnOffPanel()->ToolPage().SetDisplayPosition(place[0], place[1], place[2]);
        }
    }

private:
    KvProject& Project() const { return menu_.main_.Project(); }
    KvToolDlg* Tools() const { return dynamic_cast<KvToolDlg*>(menu_.Panel(KvPanel::kTools)); }

    KvGLMenu& menu_;
};

// OnOffParts is defined only in this source file, so the delete has to be here, where the type is
// complete and its destructor is known.
void KvGLMenu::DeleteOnOffParts(OnOffParts* parts) {
    delete parts;
}

void KvGLMenu::CreateOnOffPanel() {
    onOffParts_.reset(new OnOffParts(*this));
    OnOffParts& parts = *onOffParts_;
    InstallPanel(KvPanel::kOnOff,
                 std::make_unique<KvOnOffDlg>(settings_, KvOnOffEnv{parts, parts, parts, parts}));
}

// Valid only once CreateOnOffPanel has filled onOffParts_, as the pointer is dereferenced without
// a test.
KvPickPanels& KvGLMenu::PickPanels() {
    return *onOffParts_;
}

KvOnOffDlg* KvGLMenu::OnOffPanel() const {
    return dynamic_cast<KvOnOffDlg*>(Panel(KvPanel::kOnOff));
}

// True only when the panel exists, is the active one and has its tool tab in front, so callers may
// use OnOffPanel() without a null test after it.
bool KvGLMenu::IsOnOffActive() const {
    const KvOnOffDlg* panel = OnOffPanel();
    return panel && active_ == panel && panel->ToolTabShown();
}

void KvGLMenu::OnOnOff(int) {
    // Refreshed before activation, so the page is up to date with the project when it appears.
    if (KvOnOffDlg* panel = OnOffPanel()) panel->RefreshPage();
    ActivateSlot(KvPanel::kOnOff);
}
