/*
 * Keeps the acceptance in the registry store and turns the dialog's end code into an answer.
 * Asking stores nothing, even on kAccepted, so the caller has to call AcceptAgreement itself.
 */
#include "shell/app/KvAgreement.h"

#include "foundation/KvRegistry.h"
#include "platform/MessageService.h"
#include "shell/app/KvConfirmDlg.h"

namespace {

constexpr const char* kValueName = "Confirm";
constexpr const char* kAgreementText =
    "Varnquil 使用許諾契約書\n\n"
    "本ソフトウェアは、NC プログラムの確認と最適化を支援するものです。\n"
    "計算結果は加工前に必ず使用者が確認してください。\n"
    "本ソフトウェアの使用によって生じた損害について、提供者は責任を負いません。\n\n"
    "この契約に同意する場合は「許諾する」を押してください。";

}  // namespace

const char* AgreementText() {
    return kAgreementText;
}

bool IsAgreementAccepted() {
    KvRegistry registry;
    int value = 0;
    // A store that cannot be opened counts as not accepted.
    if (!registry.Open(true)) return false;
    registry.ReadInt(kValueName, 0, value);
    // With nothing stored the value is 0, which lies below the accepted 1300.
    return value >= kAgreementAccepted;
}

void AcceptAgreement() {
    KvRegistry registry;
    if (registry.Open(false)) registry.WriteInt(kValueName, kAgreementAccepted);
}

AgreementAnswer AskAgreement(KvDocumentOpener& documents) {
    KvConfirmDlg dialog(false, documents);
    switch (dialog.DoModal()) {
        case vq::IdOk:
            return AgreementAnswer::kAccepted;
        case KvConfirmDlg::kDecline:
            return AgreementAnswer::kDeclined;
        default:
            // "あとで確認", the Escape key and the close box store nothing.
            return AgreementAnswer::kLater;
    }
}
