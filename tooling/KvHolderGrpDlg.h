#pragma once

// The holder-set page of the tool window: the holder sets of the holder page's library, one set
// at a time in the edit fields (up to five holders from the tool side up, each with the height
// up to which it counts, and the set's tilt and turn angle), and the 3-D preview of the edited
// set, drawn into the holder page's preview.
//
// The page owns no library: until one is attached every handler that needs it does nothing. The
// edited set is a copy; nothing reaches the library before "追加・更新".

#include <optional>
#include <string>

#include "foundation/KvDialogBase.h"
#include "platform/MessageService.h"
#include "tooling/KvHolderGroup.h"
#include "tooling/KvHolderSetDlg.h"

class KvHolderLibrary;
class KvParam;
class KvToolPreview;

class KvHolderGrpDlg : public KvDialogBase {
public:
    static constexpr int kTemplateId = 223;
    enum ControlId {
        kSetList = 1825,
        kName = 1826,
        kRegister = vq::IdOk,    // "追加・更新"
        kDelete = vq::IdCancel,  // "削除"
        kAngle1 = 1719,
        kAngle2 = 1721,
        kHolderFirst = 1815,  // 1815 + slot: the holder of the slot
        kHeightFirst = 1820,  // 1820 + slot: its height
        kClear = 1827,
    };

    explicit KvHolderGrpDlg(KvParam& settings, vq::Window* parent = nullptr);

    // The holder page's library and preview; before the page is created.
    void Attach(KvHolderLibrary* library, KvToolPreview* preview);
    void SetAngleOverride(std::optional<KvPreviewAngles> angles) { angleOverride_ = angles; }
    void SetHeadAngle(KvHeadAngle headAngle) { headAngle_ = std::move(headAngle); }

    const KvHolderGroup& EditedSet() const { return edited_; }

    // The set list with its columns, then the holder choices.
    void RefreshLists();
    void SelectGroup(int index);
    // Selects the first set of that name; false when none.
    bool SelectGroup(const std::string& name);
    // The edited set's angles after compacting it; 1.
    int GetEditedAngles(double& angle1, double& angle2);
    // Builds the preview of the edited set with its base at height d above the tip placed at
    // (x, y, z), the extra holder on top. z + d + the z of the last section; z + d when the set
    // gives no section; z without a preview.
    double BuildPreview(double x, double y, double z, double d, double pivot,
                        const std::string& extraHolder);

protected:
    void DoDataExchange(vq::DataExchange& dx) override;
    void OnInitDialog() override;

private:
    void FillGroupList(bool withColumns);
    void FillCombos();
    void ShowSlotHolders();
    void OnGroupSelected();
    void OnHolderChosen(int slot);
    void OnRegister();
    void OnDelete();
    void OnClear();

    KvParam& settings_;
    KvHolderLibrary* library_ = nullptr;
    KvToolPreview* preview_ = nullptr;
    KvHolderGroup edited_;
    std::optional<KvPreviewAngles> angleOverride_;
    KvHeadAngle headAngle_ = [](double angle) { return angle; };
};
