/*
 * Opens a workbook for a job, runs the job with its failures turned into a message and an exit
 * code, and encodes the finished lines for the output file.
 */
#include "sheet/SheetJob.h"

#include "platform/AppContext.h"
#include "platform/Encoding.h"
#include "platform/Path.h"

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
        // The wrapper's own error text comes first; the general one stands in only when that is
        // empty.
        ShowSheetMessage(book->LastError().empty() ? kSheetOpenFailedText : book->LastError(),
                         title);
        return nullptr;
    }
    return book;
}

int RunSheetJob(const std::function<int()>& job, const std::string& bookPath, const char* title,
                int failed) {
    try {
        return job();
    } catch (const WorkbookError& e) {
        ShowSheetMessage(e.what(), title);
    } catch (const std::bad_alloc&) {
        ShowSheetMessage(WorkbookErrorText(WorkbookError::kTooLarge, vq::FileNameOf(bookPath)),
                         title);
    }
    return failed;
}

std::string ToCsvFileBytes(const std::string& utf8) {
    std::string bytes;
    for (char c : vq::Utf8ToCp932Lenient(utf8)) {
        // Going byte by byte splits no character, since the second byte of a CP932 pair is never
        // 0A. Lines must come with a bare "\n": "\r\n" would become CR CR LF.
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    return bytes;
}
