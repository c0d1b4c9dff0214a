#pragma once

// What the two instruction-sheet programs' jobs share: the wrapper set up on their workbook
// with their messages when that fails, and the bytes of the CSV files they write.

#include <memory>
#include <string>

#include "sheet/KvExcelBook.h"

inline constexpr const char* kSheetNoExcelText = "Excel が使用できません。";
inline constexpr const char* kSheetOpenFailedText = "加工指示書が開かれています。（Excel 等）";

// Shows the text in a box with the program's title as its caption.
void ShowSheetMessage(const std::string& text, const char* title);

// The wrapper with the workbook open (no boxes of its own, alerts on); null after the message
// that tells why not.
std::unique_ptr<KvExcelBook> OpenSheetBook(const std::string& path, const char* title);

// UTF-8 lines ending in "\n" as the files hold them: CP932 with CR LF (a character CP932
// lacks becomes "?").
std::string ToCsvFileBytes(const std::string& utf8);
