#pragma once

// The general page and the work page of the machine panel, bound to the machine's general
// settings and to its work offsets and angle head. The settings change on every data exchange,
// so the rest of the program sees an edit at once.

#include <string>
#include <vector>

#include "foundation/KvMachineGeneral.h"
#include "foundation/KvMachineWork.h"
#include "platform/Dialog.h"

// The holder names the work page offers as head names: the holders of the tool window's
// library, handed to the machine panel by the dialog manager.
class KvHolderNameSource {
public:
    virtual ~KvHolderNameSource() = default;
    // Every holder's name in library order.
    virtual std::vector<std::string> HolderNames() const = 0;
};

class KvMachineGeneralPage : public vq::Dialog {
public:
    static constexpr int kTemplateId = 165;
    enum ControlId {
        kSameFolder = 1707,
        kFolder = 1708,
        kSameName = 1711,
        kSuffixLabel = 1712,
        kSuffix = 1713,
        kFolderButton = 1718,
        kCncType = 1720,  // three radios
        kIncRef = 1723,
        kAtcNum = 1724,
        kNcExtension = 1725,
        kG00Type = 1726,  // two radios
        kG00Feed = 1728,
        kDecimalType = 1729,  // three radios
        kPercentNc = 1732,
        kToolType = 1733,  // three radios
        kAtcMode = 1736,   // three radios
        kAtcCode = 1739,
        kSubproList = 1740,
        kIgnoreT = 1741,
        kFeedAcc = 1742,
        kNoSkip = 1743,
        kIgnoreG = 1744,
        kHeadCode = 1745,
        kTailCode = 1746,
        kDecimalOut = 1747,  // two radios
        kDecimalPnt = 1749,
        kErrorSuffix = 1750,
    };

    explicit KvMachineGeneralPage(KvMachineGeneral& general, vq::Window* parent = nullptr);

    // The folder and suffix controls follow the two "same" options.
    void EnableSaveControls();

protected:
    void DoDataExchange(vq::DataExchange& dx) override;
    void OnInitDialog() override;

private:
    void OnSaveOptionChanged();
    void OnBrowseFolder();

    KvMachineGeneral& general_;
};

class KvMachineWorkPage : public vq::Dialog {
public:
    static constexpr int kTemplateId = 166;
    enum ControlId {
        kFirstX = 1348,  // G54 .. G59, one edit each
        kFirstY = 1354,
        kFirstZ = 1360,
        kAngleYp = 2240,
        kClockwise = 2241,  // ANGLE-DIR 0; counter-clockwise 2242 is 1
        kAutoHead = 2243,
        kHeadName = 2250,
    };

    // The head names come from the holders (none: the list stays empty).
    KvMachineWorkPage(KvMachineWork& work, const KvHolderNameSource* holders,
                      vq::Window* parent = nullptr);

    // The head names: an item that clears the choice, then every holder; the one that
    // HEAD-SET-NAME begins selected. Empty without holder names.
    void FillHeadNames();

protected:
    void DoDataExchange(vq::DataExchange& dx) override;
    void OnInitDialog() override;

private:
    void ExchangeHeadName(vq::DataExchange& dx);
    void OnHeadChange();

    KvMachineWork& work_;
    const KvHolderNameSource* holders_;
};
