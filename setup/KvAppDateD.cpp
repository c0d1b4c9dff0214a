/*
 * Prepares two dates from the main program's modification time, a read-only text and an editable
 * installation date, and exchanges them with the dialog's controls.
 */
#include "setup/KvAppDateD.h"

#include <cstdio>

#include "platform/DataExchange.h"
#include "platform/MessageService.h"

namespace {

using vq::ControlKind;

const vq::DialogTemplate kAppDateDTemplate{
    KvAppDateD::kTemplateId,
    "日付設定",
    196,
    92,
    {
        {vq::kStaticId, ControlKind::Static, "アプリケーション", {7, 9, 70, 8}},
        {KvAppDateD::kAppName, ControlKind::Edit, "", {82, 7, 107, 14}},
        {vq::kStaticId, ControlKind::Static, "作成日時", {7, 29, 70, 8}},
        {KvAppDateD::kCreated, ControlKind::Edit, "", {82, 27, 107, 14}, vq::ReadOnly},
        {vq::kStaticId, ControlKind::Static, "インストール日", {7, 49, 70, 8}},
        {KvAppDateD::kInstallDate, ControlKind::DatePicker, "", {82, 47, 107, 14}},
        {vq::IdOk, ControlKind::PushButton, "OK", {82, 71, 50, 14}, vq::DefaultButton},
        {vq::IdCancel, ControlKind::PushButton, "キャンセル", {139, 71, 50, 14}},
    }};

}  // namespace

KvAppDateD::KvAppDateD(std::string appName, std::time_t mainProgramWritten)
    : vq::Dialog(kAppDateDTemplate), appName_(std::move(appName)) {
    // The text uses UTC and the picker below local time, so they can differ by a day: 20:00 UTC on
    // 31 March is already 1 April in Japan.
    std::tm utc{};
    ::gmtime_r(&mainProgramWritten, &utc);
    // The year's last two digits after "20", as the creation date has always been shown.
    char text[32];
    // tm_year counts from 1900 and tm_mon from 0: for May 2024 they are 124 and 4, giving 24 after
    // the modulus and month 05.
    std::snprintf(text, sizeof text, "20%02d/%02d/%02d", utc.tm_year % 100, utc.tm_mon + 1,
                  utc.tm_mday);
    created_ = text;
    std::tm local{};
    ::localtime_r(&mainProgramWritten, &local);
    installDate_ = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, 12, 0, 0, 0,
                    local.tm_wday};
}

void KvAppDateD::DoDataExchange(vq::DataExchange& dx) {
    dx.Text(kAppName, appName_);
    dx.Text(kCreated, created_);
    // After the exchange back from the controls, InstallDate() returns the picked date.
    dx.Date(kInstallDate, installDate_);
}
