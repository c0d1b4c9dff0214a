/*
 * Copies the files of two folders into one dated folder once the user agrees, then reports either
 * the count or the names that failed. KvRunDataBackup leads: KvBackupTarget names the folder, and
 * KvCopyFolderFiles runs once for each source, adding to the same KvBackupResult. A failure in the
 * first folder does not stop the second, so the closing message covers both.
 */
#include "shell/app/KvDataBackup.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/AppContext.h"
#include "platform/FileIo.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kNoFolder = "バックアップフォルダが指定されていません。";
constexpr const char* kCopyFailed = "バックアップファイルが作成できません。";

}  // namespace

void KvCopyFolderFiles(const std::string& source, const std::string& target,
                       KvBackupResult& result) {
    std::error_code ec;
    fs::directory_iterator it(fs::path(source), ec);
    if (ec) {
        result.failed.push_back(source);
        return;
    }
    // Created only after the source could be opened, so an unreadable source leaves no empty
    // target folder behind.
    if (!vq::CreateFolders(target)) {
        result.failed.push_back(target);
        return;
    }
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) {
            // The listing broke off: the rest of the folder is unknown.
            result.failed.push_back(source);
            return;
        }
        std::error_code kindEc;
        if (!it->is_regular_file(kindEc)) continue;
        const fs::path to = fs::path(target) / it->path().filename();
        std::error_code copyEc;
        // The separate error code keeps one failed copy from ending the loop: the file is recorded
        // and the next one is tried.
        fs::copy_file(it->path(), to, fs::copy_options::overwrite_existing, copyEc);
        if (copyEc)
            result.failed.push_back(it->path().string());
        else
            ++result.copied;
    }
}

std::string KvBackupTarget(const std::string& backupFolder, const vq::LocalTime& today) {
    char date[16];
    // The precision pads with zeros: year 2025, month 3, day 7 gives "20250307".
    std::snprintf(date, sizeof date, "%4.4d%2.2d%2.2d", today.year, today.month, today.day);
    return backupFolder + "/" + date;
}

KvBackupResult KvRunDataBackup(const std::string& toolFolder, const std::string& dataFolder,
                               const std::string& backupFolder) {
    KvBackupResult result;
    if (backupFolder.empty()) {
        vq::ShowMessage(kNoFolder, vq::MbOk | vq::MbIconWarning);
        return result;
    }
    // The clock is read once, before the question, so the folder shown is the folder written even
    // if midnight passes meanwhile.
    const std::string target = KvBackupTarget(backupFolder, vq::Context().GetClock().Now());
    const std::string question = "登録データのバックアップをしますか\nフォルダ [ " + target + " ]";
    if (vq::ShowMessage(question, vq::MbYesNo | vq::MbIconQuestion) != vq::IdYes) return result;
    // A refused or declined run also has an empty failed list, so Complete() is true for it; only
    // the empty target tells it apart.
    result.target = target;
    KvCopyFolderFiles(toolFolder, target + "/Tool", result);
    KvCopyFolderFiles(dataFolder, target + "/System", result);
    if (!result.Complete()) {
        std::string text = kCopyFailed;
        for (const std::string& path : result.failed) text += "\n" + path;
        vq::ShowMessage(text, vq::MbOk | vq::MbIconError);
        return result;
    }
    vq::ShowMessage("フォルダ　：　" + target + "\n\t" + std::to_string(result.copied) +
                        " 個のファイルを保存しました。",
                    vq::MbOk | vq::MbIconInformation);
    return result;
}
