#pragma once

// The usage-agreement dialog. At start-up (until the agreement is accepted) it asks: "許諾する"
// ends with IdOk, "あとで確認" with IdCancel (asked again at the next start), "許諾しない" with
// kDecline. Opened from the about box it only shows the text: "閉じる" ends it. In both,
// "テキスト保存" writes the text into the data folder and offers to open the file.

#include "platform/Dialog.h"

class KvDocumentOpener;

class KvConfirmDlg : public vq::Dialog {
public:
    static constexpr int kTemplateId = 242;
    enum ControlId { kText = 2059, kDecline = 2035, kClose = 1162, kSaveText = 1904 };

    // The opener shows the saved text.
    KvConfirmDlg(bool viewOnly, KvDocumentOpener& documents, vq::Window* parent = nullptr);

    // The agreement on show: the built-in text.
    const std::string& Text() const { return text_; }
    // The file "テキスト保存" writes: <data folder>/Varnquil_Confirm.txt.
    static std::string TextFilePath();

protected:
    void OnInitDialog() override;

private:
    void OnSaveText();

    bool viewOnly_;
    KvDocumentOpener& documents_;
    std::string text_;
};
