#pragma once

// A one-line question: a caption, a prompt and an edit whose text stays in the dialog after OK.
//
//     KvInputDlg ask("パスワード入力", "編集開始のパスワードを入力してください。", this);
//     if (ask.DoModal() == vq::IdOk) Use(ask.text);

#include <string>

#include "platform/Dialog.h"

class KvInputDlg : public vq::Dialog {
public:
    static constexpr int kTemplateId = 260;
    enum ControlId { kPrompt = 2349, kInput = 2350 };

    KvInputDlg(std::string caption, std::string prompt, vq::Window* parent = nullptr);

    // What was entered (after OK).
    std::string text;

protected:
    void DoDataExchange(vq::DataExchange& dx) override;
    void OnInitDialog() override;

private:
    std::string caption_;
    std::string prompt_;
};
