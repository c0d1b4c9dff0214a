#pragma once

// The material page of the environment window: the material list with its feed and spindle
// ratios, "変更・追加", "削除" and "ファイル追加" (merging the materials of another file). The
// table lives in memory until the window is closed, which writes it.

#include <string>

#include "foundation/KvMaterialTable.h"
#include "platform/Dialog.h"

class KvMaterialDlg : public vq::Dialog {
public:
    static constexpr int kTemplateId = 187;
    enum ControlId {
        kList = 1551,
        kName = 1552,
        kFeed0 = 1556,
        kFeed1 = 1553,
        kFeed2 = 1554,
        kFeed3 = 1555,
        kFeed4 = 2410,
        kSpin = 1660,
        kFileName = 2443,
        kAddFile = 2444,
    };

    explicit KvMaterialDlg(KvMaterialTable& table, vq::Window* parent = nullptr);

    // Rebuilds the list rows from the table.
    void FillList();

protected:
    void OnInitDialog() override;
    void DoDataExchange(vq::DataExchange& dx) override;

private:
    void OnSelect();
    void OnChangeAdd();
    void OnDelete();
    void OnAddFile();

    KvMaterialTable& table_;
    KvMaterialEntry edit_;
};
