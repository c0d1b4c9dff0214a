#pragma once

// "裏面登録": machining the reverse side of a part. "作成" writes the reverse-side work, the
// project's work turned over about the centre as unmachined stock, beside the work file; the
// settings below it say how the work display shows the work against a reverse-side map. The
// dialog edits a copy of the project's settings; OK stores it in the project (with the map's
// file) and in the settings' defaults (without it).

#include <string>

#include "foundation/KvAlterSettings.h"
#include "platform/Dialog.h"
#include "project/KvReverseWork.h"

class KvParam;
class KvProject;
class KvZmap2;

class KvAlterWorkDlg : public vq::Dialog {
public:
    static constexpr int kTemplateId = 218;
    enum ControlId {
        kMirrorX = 1753,
        kCentreX = 1754,
        kCentreY = 1756,
        kCentreZ = 1757,
        kFileName = 1758,
        kCreate = 1755,
        kShowReverse = 1878,
        kLastOnly = 1763,
        kColour = 1750,
        kBrowse = 1747,
        kReverseMap = 1748,
        kFacesZPlus = 1749,
        kRemoveThin = 2123,
        kThinTolerance = 1751,
        kThinColour = 2120,
    };
    static constexpr const char* kCreatedText = "%s を作成しました。";
    static constexpr const char* kWorkFilter = "ワーク File (*.zmp)|*.zmp|All Files (*.*)|*.*|";

    // workMap: the main object's work, which the reverse side is made from.
    KvAlterWorkDlg(KvProject& project, KvParam& settings, const KvZmap2& workMap,
                   vq::Window* parent = nullptr);

    // "作成"; 1 when the reverse-side map was written.
    int OnCreate();

    KvAlterSettings alter;
    KvReverseCentre centre;
    std::string fileName;

protected:
    void DoDataExchange(vq::DataExchange& dx) override;
    void OnInitDialog() override;
    void OnOK() override;

private:
    void OnBrowse();

    KvProject& project_;
    KvParam& settings_;
    const KvZmap2& workMap_;
};
