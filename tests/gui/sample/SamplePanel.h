#pragma once

// A sample panel with one control of every kind and Japanese labels, for trying the GUI host by
// hand (GuiSample) and for the GUI tests. Its buttons ask a question in a message box, run a
// long operation with a progress window, and open the file and folder choosers.

#include <string>
#include <vector>

#include "foundation/KvColorButton.h"
#include "foundation/KvDialogBase.h"
#include "foundation/KvHintBtn.h"

namespace vqsample {

// The face of the report button and the colour the sample's 3-D area is cleared to.
constexpr vq::ColorRef kReportFace = vq::MakeColorRef(255, 128, 0);
constexpr vq::ColorRef kViewColor = vq::MakeColorRef(40, 80, 120);

class SamplePage : public vq::Dialog {
public:
    SamplePage(vq::DialogTemplate dialogTemplate, vq::Window& parent);
};

class SamplePanel : public KvDialogBase {
public:
    static constexpr int kTemplateId = 9001;
    enum ControlId {
        kName = 1001,
        kSpeed,
        kClimb,
        kConventional,
        kCheck,
        kMaterial,
        kMachine,
        kTools,
        kTabs,
        kFeed,
        kProgress,
        kDate,
        kReport,
        kAsk,
        kRun,
        kOpen,
        kFolder,
        kComment = 1101,
        kHolders = 1201,
    };

    SamplePanel();
    // Creates the panel and its two tab pages (hidden; ShowPanel shows it).
    void CreatePanel();

    // The members the controls exchange with.
    std::string name = "エンドミル";
    int speed = 12000;
    int direction = 0;
    int check = 1;
    std::string material = "S50C";
    int machine = 0;
    int feed = 40;
    vq::LocalTime date{2026, 12, 13, 0, 0, 0, 0, 0};

    // What the user did.
    int applied = 0;
    int sortColumn = -1;
    int lastAnswer = 0;
    int busyRuns = 0;
    bool busyCancelled = false;
    int busySteps = 300;
    std::vector<std::string> chosenFiles;
    std::string chosenFolder;

    SamplePage& Page(int index) { return index == 0 ? general_ : details_; }
    const KvHintBtn& AskHint() const { return askHint_; }

protected:
    void DoDataExchange(vq::DataExchange& dx) override;
    void OnInitDialog() override;

private:
    void OnTabChange();
    void OnAsk();
    void OnRun();
    void OnOpen();
    void OnFolder();

    SamplePage general_;
    SamplePage details_;
    KvColorButton report_;
    KvHintBtn askHint_;
};

}  // namespace vqsample
