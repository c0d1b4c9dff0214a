#pragma once

// "NC 動作範囲": the box the tool paths of the project's NC programs span, and the stock box it
// gives with margins the user enters (a negative XY margin shrinks it). The stock panel and the
// model panel open it from their "NC 動作範囲" buttons.
//
//     KvZMapNCDlg range;
//     if (!range.LoadRange(project)) { /* "NC プログラムが読み込まれていません。" */ }
//     if (range.DoModal() == vq::IdOk) box = range.GetStockBox();

#include <array>

#include "platform/Dialog.h"

class KvProject;

class KvZMapNCDlg : public vq::Dialog {
public:
    static constexpr int kTemplateId = 200;
    enum ControlId {
        kMinX = 1618,
        kMinY = 1619,
        kMinZ = 1620,
        kMaxX = 1623,
        kMaxY = 1624,
        kMaxZ = 1625,
        kMarginXY = 1621,
        kMarginZPlus = 1622,
        kMarginZMinus = 1628,
        kRangeLabel = 1626,
        kMarginXYLabel = 1627,
        kMarginNote = 1629,
        kZPlusLabel = 1630,
        kZMinusLabel = 1631,
    };
    static constexpr const char* kNoProgramText = "NC プログラムが読み込まれていません。";

    explicit KvZMapNCDlg(vq::Window* parent = nullptr);

    // The box of the tool paths of every process, rounded to 0.001; false when no program
    // gives one (the dialog is then not to be opened).
    bool LoadRange(const KvProject& project);
    // Origin x, y, z and size x, y, z of the stock box: the range widened by the margins.
    std::array<double, 6> GetStockBox() const;

    std::array<double, 6> range{};  // min x, y, z, max x, y, z
    double marginXY = 0;
    double marginZPlus = 0;
    double marginZMinus = 0;

protected:
    void DoDataExchange(vq::DataExchange& dx) override;
    void OnInitDialog() override;
};
