#pragma once

// What the two instruction-sheet programs' jobs share: the wrapper set up on their workbook
// with their messages when that fails, and the bytes of the CSV files they write.

#include <functional>
#include <memory>
#include <string>

#include "sheet/KvExcelBook.h"

inline constexpr const char* kSheetNoExcelText = "Excel が使用できません。";
inline constexpr const char* kSheetOpenFailedText = "加工指示書が開かれています。（Excel 等）";

// Shows the text in a box with the program's title as its caption.
void ShowSheetMessage(const std::string& text, const char* title);

// The wrapper with the workbook open (no boxes of its own, alerts on); null after the message
// that tells why not (missing, open elsewhere, no book, damaged, too large).
std::unique_ptr<KvExcelBook> OpenSheetBook(const std::string& path, const char* title);

// Runs a job that reads or writes the book; when a cell cannot be read (WorkbookError) or
// memory runs out, the message says why and the job ends with the exit code failed.
int RunSheetJob(const std::function<int()>& job, const std::string& bookPath, const char* title,
                int failed);

// UTF-8 lines ending in "\n" as the files hold them: CP932 with CR LF (a character CP932
// lacks becomes "?").
std::string ToCsvFileBytes(const std::string& utf8);
