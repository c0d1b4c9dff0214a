#include "clampconv/ClampconvApp.h"

#include <utility>

#include "clampconv/HolderShapeFile.h"
#include "foundation/KvTextFile.h"
#include "foundation/KvTextLimits.h"
#include "platform/AppContext.h"
#include "platform/FileIo.h"
#include "platform/Path.h"
#include "tooling/KvHolder.h"

namespace {

constexpr const char* kToolFileTitle = "Tool File";
constexpr const char* kVersionKey = "VERSION";
constexpr const char* kCountKey = "COUNT";

// clang-format off
constexpr const char* kUsage =
    "Clampconv の使用方法：\n"
    "      \t・ホルダー・データの変換をおこない、Varnquilに\n"
    "\t　取り込めるようにします。\n"
    "      \t・変換したいホルダー・ファイルをアイコンに\n"
    "\t　ドラッグ＆ドロップしてください。\n"
    "      \t・アプリケーションと同じフォルダに Clampconv.tld と\n"
    "\t　Clampconv.hld を作成します。\n"
    "      \t・Varnquil の工具追加ボタンで Clampconv.tld を\n"
    "\t　指定して工具追加します。\n"
    "      \t・ファイルをドラッグ＆ドロップするたびに\n"
    "\t　Clampconv.hld にデータを追加しますので、\n"
    "\t　再追加（上書き）させないためには、Varnquil に\n"
    "\t　工具追加をおこなった後に Clampconv.hld を\n"
    "\t　消去してください。      ";
// clang-format on

constexpr const char* kPassedOverHeading = "ホルダーに変換できなかったファイル：";
constexpr const char* kTooLargeText = "ファイルが大きすぎるため読み込めません。";

void ShowClampconvMessage(const std::string& text) {
    vq::ShowMessage(text, vq::MbOk, kClampconvTitle);
}

// The message with the files passed over below it, after an empty line.
std::string WithPassedOver(const std::string& text, const ClampconvApp::Import& import) {
    const std::string passedOver = ClampconvPassedOverText(import.passedOver);
    return passedOver.empty() ? text : text + "\n\n" + passedOver;
}

// Why the shape file gives no holder ("reason\n[ file ]"); empty when it gave one.
std::string ReadShape(const std::string& path, KvHolder& holder) {
    // Something that cannot be opened, or is no regular file, is named for what it is in this
    // run's one message, before the reader would tell it in a box of its own.
    std::string why = CannotOpenReason(path);
    if (why.empty() && !ReadHolderShape(path, holder)) {
        why = CannotOpenReason(path);
        // Past the reader's limits, which it has told with the file.
        if (why.empty()) why = kTooLargeText;
    }
    if (!why.empty()) return why + "\n[ " + path + " ]";
    if (holder.rows.empty()) return std::string(kClampconvNoPointText) + "\n[ " + path + " ]";
    return {};
}

}  // namespace

std::string ClampconvUsageText() {
    return kUsage;
}

std::string ClampconvResultText(const ClampconvApp::Counts& counts, int holdersSaved) {
    return "変換データ　：　追加 " + std::to_string(counts.added) + " 本, 修正 " +
           std::to_string(counts.replaced) + " 本\n保存データ　：　" +
           std::to_string(holdersSaved) + " 本";
}

std::string ClampconvPassedOverText(const std::vector<std::string>& passedOver) {
    if (passedOver.empty()) return {};
    std::string text = kPassedOverHeading;
    for (const std::string& file : passedOver) text += "\n" + file;
    return text;
}

int MergeHolder(KvHolderLibrary& library, const KvHolder& holder) {
    const int index = library.FindHolderIndex(holder.name);
    if (index >= 0) {
        library.Holders()[index].CopyFrom(holder);
        return 1;
    }
    if (library.HolderCount() >= ClampconvApp::kMaxHolders) return -1;
    return library.AddHolder(holder) < 0 ? -1 : 0;
}

ClampconvApp::ClampconvApp(const std::string& programPath) {
    const vq::PathParts program = vq::SplitPath(programPath);
    toolFile_ = vq::JoinPath(program.drive, program.folder, program.name, ".tld");
    holderFile_ = vq::JoinPath(program.drive, program.folder, program.name, ".hld");
}

int ClampconvApp::Run(std::span<const std::string> shapeFiles) {
    if (shapeFiles.empty()) {
        ShowClampconvMessage(ClampconvUsageText());
        return kExitDone;
    }
    const Loaded loaded = OpenLibraries();
    const Import import = ImportShapeFiles(shapeFiles);
    // Nothing came of the files dropped: the holders and tools already there stay untouched.
    if (import.holders == 0) {
        ShowClampconvMessage(WithPassedOver(kClampconvNoHolderText, import));
        return kExitNoHolder;
    }
    // The tool file only comes along for the main program's import: its failure is not told.
    if (loaded.tools) WriteToolFile();
    if (!loaded.holders || holders_.WriteFile(holderFile_, true) != 1) {
        ShowClampconvMessage(WithPassedOver(kClampconvNotSavedText, import));
        return kExitNotSaved;
    }
    ShowClampconvMessage(
        WithPassedOver(ClampconvResultText(import.counts, holders_.HolderCount()), import));
    return kExitDone;
}

// A file that is there but cannot be read must not be replaced by what this run knows.
ClampconvApp::Loaded ClampconvApp::OpenLibraries() {
    Loaded loaded;
    loaded.tools = tools_.ReadToolFile(toolFile_) == 1 || !vq::FileExists(toolFile_);
    loaded.holders = holders_.ReadFile(holderFile_) == 1 || !vq::FileExists(holderFile_);
    return loaded;
}

ClampconvApp::Import ClampconvApp::ImportShapeFiles(std::span<const std::string> shapeFiles) {
    Import import;
    for (const std::string& path : shapeFiles) {
        KvHolder holder;
        if (std::string why = ReadShape(path, holder); !why.empty()) {
            import.passedOver.push_back(std::move(why));
            continue;
        }
        ++import.holders;
        switch (MergeHolder(holders_, holder)) {
            case 0:
                ++import.counts.added;
                break;
            case 1:
                ++import.counts.replaced;
                break;
            default:
                break;
        }
    }
    return import;
}

bool ClampconvApp::WriteToolFile() const {
    if (tools_.Count() > 0) return tools_.WriteToolFile(toolFile_, true) == 1;
    KvTextFile out(toolFile_, KvTextFile::kCreate);
    if (!out.IsOpen()) return false;
    out.WriteHeader(kToolFileTitle);
    out.WriteInt(kVersionKey, KvToolRecord::kFileVersion);
    out.WriteInt(kCountKey, 0);
    return out.Close();
}
