// Where the work of an imported project comes from: each sheet family takes it from files of
// its own beside the sheet (or makes it from the sheet's header), a schedule from the Z-map of
// its name. Told when such a project has none, so that the user knows which file to put where,
// or which setting to change.

#include <string>

#include "foundation/KvMsgFormat.h"
#include "foundation/KvParam.h"
#include "platform/AppContext.h"
#include "platform/Path.h"
#include "project/KvProject.h"
#include "project/KvSheetRecord.h"
#include "project/KvSheetWriteBack.h"

namespace {

constexpr const char* kBesideSheetNote =
    "指示書 (CSV-TYPE = %d) のワークは、指示書の横の %s.zmp、なければ %s.stl、"
    "フォルダの最初の *.stl、%s.igs から作ります。\n[ %s ]";
constexpr const char* kShapeFolderNote =
    "指示書 (CSV-TYPE = %d) のワークは、プロジェクトのフォルダの %s.zmp、"
    "なければ指示書の横の MM_*.stl、%s.igs から作ります。\n[ %s ]\n[ %s ]";
constexpr const char* kModelPairNote =
    "指示書 (CSV-TYPE = 5) のワークは、指示書の横の KAKOUMAE.stl から作ります。\n[ %s ]";
constexpr const char* kStockNote =
    "指示書 (CSV-TYPE = 3) のワークは、見出しの素材の大きさ (セル 1002, 1004, 1010) "
    "から作ります。";
constexpr const char* kNoWorkFamilyNote =
    "指示書 (CSV-TYPE = %d) はワークを探しません。指示書の横の %s.zmp は CSV-TYPE が "
    "1 か 2 のときに読み込まれます。\n[ %s ]";
constexpr const char* kScheduleNote = "スケジュールのワークは、横の %s.zmp です。\n[ %s ]";

constexpr int kBesideSheets[] = {1, 2};
constexpr int kShapeFolderSheets[] = {9, 10};
constexpr int kModelPairSheet = 5;
constexpr int kMirrorSheet = 10;

bool IsIn(int variant, const int (&variants)[2]) {
    return variant == variants[0] || variant == variants[1];
}

}  // namespace

std::string KvProject::MissingWorkNote() const {
    if (importedSource.empty() || importedKind == KvSheetVariant::kMaterial) return {};
    const vq::PathParts parts = vq::SplitPath(importedSource);
    const std::string folder = parts.drive + parts.folder;
    if (importedKind == KvSheetWriteBack::kScheduleKind) {
        return FormatText(kScheduleNote, {parts.name, folder});
    }
    // The shape takes the sheet's name (with the mirrored family's "M" when it mirrors).
    const bool mirrored =
        importedKind == kMirrorSheet && env_.settings && env_.settings->koralMirrorNc != 0;
    const std::string shape = parts.name + (mirrored ? "M" : "");
    if (IsIn(importedKind, kBesideSheets)) {
        return FormatText(kBesideSheetNote, {importedKind, shape, shape, shape, folder});
    }
    if (IsIn(importedKind, kShapeFolderSheets)) {
        return FormatText(kShapeFolderNote, {importedKind, shape, shape, GetFolder(), folder});
    }
    if (importedKind == kModelPairSheet) return FormatText(kModelPairNote, {folder});
    if (importedKind == KvSheetVariant::kTurnedWork) return kStockNote;
    return FormatText(kNoWorkFamilyNote, {importedKind, parts.name, folder});
}
