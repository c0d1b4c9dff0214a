#pragma once

// Why a workbook cannot be read or written, as the message the instruction-sheet programs show.
// The book readers throw it from opening, reading a cell and saving; the programs' jobs catch
// it, show its text and end with exit code 1 before anything is written.

#include <stdexcept>
#include <string>

class WorkbookError : public std::runtime_error {
public:
    enum Reason {
        kMissing,              // no file of that name
        kUnreadable,           // the file exists but cannot be read
        kOpenElsewhere,        // another program holds it
        kNotABook,             // neither an .xlsx nor an .xls book
        kDamaged,              // a part is missing or broken (detail: the part)
        kTooLarge,             // the file or a part is past the reader's limits (detail: which)
        kNoFormulaResult,      // a formula without a stored result, no converter (detail: cell)
        kRecalculationFailed,  // the converter could not recalculate the book (detail: cell)
        kNoConverter,          // an .xls book cannot be written without the converter
        kConversionFailed,     // the converter failed while writing an .xls book
        kWriteFailed,          // the new book cannot be written over the old one
    };

    explicit WorkbookError(Reason reason, const std::string& detail = {});

    Reason reason() const { return reason_; }
    const std::string& detail() const { return detail_; }

private:
    Reason reason_;
    std::string detail_;
};

// The message of a reason: its text, with the detail in place of %s.
std::string WorkbookErrorText(WorkbookError::Reason reason, const std::string& detail);
