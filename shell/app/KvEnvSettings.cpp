/*
 * Applies entered settings to KvParam and turns column fields into cell codes and back, leaving
 * rounding and parsing to KvParam.
 */
#include "shell/app/KvEnvSettings.h"

#include "foundation/KvParam.h"
#include "foundation/KvRegistry.h"
#include "platform/AppContext.h"

const char* const kKvMaxProcRestartText = "最大工程数は再起動後、有効となります。";

bool KvStoreMaxProc(KvParam& settings, int entered) {
    const int before = settings.maxProc;
    settings.SetMaxProc(entered);
    // Compares stored values, not the entry: with 200 stored, entering 150 rounds to 200 again and
    // counts as unchanged.
    return settings.maxProc != before;
}

int KvChangeDataFolder(KvParam& settings, const std::string& folder) {
    SetSystemFolder(folder);
    const bool slash = !folder.empty() && folder.back() == '/';
    // The path is switched before the read, so it stays on the new folder even when no file is
    // found and saving is declined.
    settings.path = folder + (slash ? "" : "/") + GetProductName() + ".ini";
    if (settings.LoadFile(settings.path, false)) return 1;
    if (vq::ShowMessage("初期設定ファイルがありません。現在の設定を保存しますか？",
                        vq::MbYesNo | vq::MbIconQuestion) == vq::IdYes)
        settings.WriteFile(settings.path);
    return 0;
}

std::string KvColumnText(int code, const std::string& previous) {
    if (code < 0) return {};
    std::string text;
    if (KvParam::FormatColumnName(code, text) != 1) return previous;
    return text;
}

int KvColumnCode(const std::string& text) {
    if (text.empty()) return -1;
    return KvParam::ParseColumnName(text);
}
