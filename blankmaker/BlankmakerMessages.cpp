#include "blankmaker/BlankmakerMessages.h"

#include "platform/AppContext.h"

std::string CreatedText(const std::string& path) {
    return "[" + path + "] を作成しました";
}

std::string RuzErrorText(int code, const std::string& path) {
    return "RUZ 変換エラー [" + std::to_string(code) + "]\nファイル名 : " + path;
}

void ShowBlankmakerMessage(const std::string& text, unsigned type) {
    vq::ShowMessage(text, vq::MbOk | type, kProgramTitle);
}
