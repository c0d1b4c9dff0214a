#pragma once

// "計算パラメータ": edits one calculation parameter block on a working copy, for a step of the
// project or for a tool of the library. OK writes the copy back to its owner; Cancel leaves the
// owner as it was when the dialog opened, also after "再表示" stored the copy into the step to
// redraw it. Two small dialogs edit further fields of the same copy: the holder used with the
// substitute tool (KvCalcSetToolDlg) and small-area deletion and approach addition
// (KvCalcOptionDlg).

#include <array>
#include <optional>
#include <span>
#include <string>

#include "foundation/KvCalcSetData.h"
#include "platform/Dialog.h"
#include "shell/panels/KvCalcParamEdits.h"

class KvParam;
class KvNCData;
class KvToolLibrary;

// What the editor asks outside itself.
class KvCalcSetServices {
public:
    virtual ~KvCalcSetServices() = default;
    // "再表示" after the step took the working copy: rebuilds the step's display (or all of
    // them in sub-program mode, when the user agrees) and redraws the view.
    virtual void RedisplayStep(KvNCData& step) = 0;
    // "一括登録": the bulk change on the block (modal).
    virtual void BulkChange(const KvCalcSetData& block) = 0;
};

class KvCalcSetToolDlg : public vq::Dialog {
public:
    static constexpr int kTemplateId = 243;
    enum ControlId {
        kHolderChange = 2076,
        kHolderName = 2077,
        kHolderExt = 2078,
        kHolderTol = 2122
    };
    explicit KvCalcSetToolDlg(KvCalcSetData& block, vq::Window* parent = nullptr);

protected:
    void DoDataExchange(vq::DataExchange& dx) override;
    void OnInitDialog() override;
    void OnOK() override;

private:
    KvCalcSetData& block_;
    int change_;
    std::string name_;
    double ext_, tol_;
};

class KvCalcOptionDlg : public vq::Dialog {
public:
    static constexpr int kTemplateId = 244;
    enum ControlId { kSmallArea = 2086, kSmallAreaXy = 2089, kAddApproach = 2090 };
    explicit KvCalcOptionDlg(KvCalcSetData& block, vq::Window* parent = nullptr);

protected:
    void DoDataExchange(vq::DataExchange& dx) override;
    void OnOK() override;

private:
    KvCalcSetData& block_;
    int smallArea_;
    double xy_;
    int addApproach_;
};

// An expression parameter of the block the editor shows as text, and its edit.
struct KvCalcTextField {
    int id;
    KvCalcPara& (*get)(KvCalcSetData&);
};
inline constexpr std::size_t kCalcTextFieldCount = 12;
// The bulk change shows the first ten: all but the cycle's R and Z.
inline constexpr std::size_t kCalcBulkTextFieldCount = 10;
std::span<const KvCalcTextField, kCalcTextFieldCount> CalcTextFields();

// The field exchanges the parameter editor and the bulk change share: both dialogs carry these
// controls under the editor's ids. In the editor's order: the display colours up to the edge
// check, the feed limits, then the work-first switch up to the air-cut clearance.
void ExchangeCalcDisplayFields(vq::DataExchange& dx, KvCalcSetData& block);
void ExchangeCalcFeedLimits(vq::DataExchange& dx, KvCalcSetData& block);
void ExchangeCalcClearanceFields(vq::DataExchange& dx, KvCalcSetData& block);

class KvCalcSetDlg : public vq::Dialog {
public:
    static constexpr int kTemplateId = 185;
    enum ControlId {
        kByStep = 1587,
        kByFeed = 1588,
        kAutoColor = 1907,
        kRedisplay = 1596,
        kDivide = 1983,
        kDivideMm = 1920,
        kDividePercent = 1921,
        kCalcToolLen = 1982,
        kCamApp = 1965,
        kCamRapid = 1724,
        kToolzTol = 1695,
        kToolxTol = 1855,
        kDepthCheck = 2503,
        kDepth = 2505,
        kEdgeCheck = 2504,
        kCalcTool = 2062,
        kToolDetail = 2362,
        kOptimize = 1575,
        kOrigFeeds = 2034,
        kUseBase = 2483,
        kS = 2417,
        kSValue = 2418,
        kOption = 2060,
        kFeedMode = 1482,
        kWorkFirst = 1856,
        kClearance = 1484,
        kG00ToG01 = 2356,
        kAddPath = 2432,
        kAircut = 1486,
        kAppChange = 2416,
        kCycle = 2492,
        kRegisterTool = 2431,
        kToolName = 1774,
        kRegister = 1614,
        kBulk = 1785,
    };

    KvCalcSetDlg(KvParam& settings, KvCalcSetServices* services, vq::Window* parent = nullptr);

    // Step mode on the step (null: no owner).
    void SetStepData(KvNCData* step);
    // Tool mode on the tool's block (null: no owner).
    void SetToolData(KvCalcSetData* block);
    void CopyCurrentTo(KvCalcSetData& block) const { block = data_; }
    // The library "工具に登録" stores into.
    void SetToolLibrary(KvToolLibrary* tools) { tools_ = tools; }

    const KvCalcSetData& Data() const { return data_; }
    int BaseFeed() const { return baseFeed_; }

protected:
    void DoDataExchange(vq::DataExchange& dx) override;
    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void ReadAll(bool copyTexts = true);
    void LoadTexts();
    void StoreTexts();
    void RefreshStates();
    void OnSwitch(bool copyTexts);
    void OnPercentInput();
    void OnUseBase();
    void OnColour(bool copyTexts);
    void OnRedisplay();
    void OnRegister();
    void OnOriginalFeeds();
    void OnRegisterTool();
    bool DivideTooSmall() const;

    KvParam& settings_;
    KvCalcSetServices* services_;
    KvCalcSetData data_;
    KvCalcSetData reference_;
    int baseFeed_ = 1000;
    KvNCData* step_ = nullptr;
    KvCalcSetData* tool_ = nullptr;
    KvToolLibrary* tools_ = nullptr;
    // The step as it was when the dialog opened, for Cancel.
    std::optional<KvCalcStepSnapshot> opened_;
    std::array<std::string, kCalcTextFieldCount> texts_;
    std::string toolName_;
};
