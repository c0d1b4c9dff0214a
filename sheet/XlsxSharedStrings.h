#pragma once

// The shared-string table of an .xlsx book, streamed from its part and kept as one block of
// text with the start of each item, so that a large table costs little more than its text.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class XlsxArchive;

class XlsxSharedStrings {
public:
    // Throws WorkbookError when the part is broken or too large.
    void Load(const XlsxArchive& archive, const std::string& part);

    std::size_t Count() const { return starts_.size(); }
    // The item's text (phonetic guides left out); empty for an index past the table.
    std::string_view Text(std::size_t index) const;

private:
    friend class SharedStringsHandler;
    std::string text_;
    std::vector<std::uint32_t> starts_;
};
