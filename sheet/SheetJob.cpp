#include "sheet/SheetJob.h"

#include "platform/AppContext.h"
#include "platform/Encoding.h"

void ShowSheetMessage(const std::string& text, const char* title) {
    vq::ShowMessage(text, vq::MbOk, title);
}

std::unique_ptr<KvExcelBook> OpenSheetBook(const std::string& path, const char* title) {
    auto book = std::make_unique<KvExcelBook>();
    book->messageBoxes = 0;
    book->displayAlerts = 1;
    if (!book->StartExcel()) {
        ShowSheetMessage(kSheetNoExcelText, title);
        return nullptr;
    }
    if (!book->OpenBook(path)) {
        ShowSheetMessage(kSheetOpenFailedText, title);
        return nullptr;
    }
    return book;
}

std::string ToCsvFileBytes(const std::string& utf8) {
    std::string bytes;
    for (char c : vq::Utf8ToCp932Lenient(utf8)) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    return bytes;
}
