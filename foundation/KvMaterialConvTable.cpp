/*
 * Maps material names from instruction sheets to registered names, using a text file that is read
 * once, in the constructor. The names read and the name asked for all go through CleanName, so
 * both sides are compared in the same cut and trimmed form.
 */
#include "foundation/KvMaterialConvTable.h"

#include "foundation/KvMsgFormat.h"
#include "foundation/KvRegistry.h"
#include "foundation/KvTextLimits.h"
#include "platform/AppContext.h"
#include "platform/Encoding.h"
#include "platform/Path.h"

namespace {

constexpr const char* kNotInTableText = "材質 [%s] が変換テーブルにありません。";

std::string_view TrimEnd(std::string_view text) {
    const std::size_t end = text.find_last_not_of("\t\n\r ");
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

// A name as the table compares it: at most 63 bytes in CP932, cut on a character boundary, and
// without trailing tabs, line ends and blanks.
std::string CleanName(std::string_view name) {
    // The cut can leave a blank at the new end, hence the second trim: 62 ASCII letters, a blank
    // and more text are cut to 63 bytes, then trimmed to the 62 letters.
    return std::string(
        TrimEnd(vq::CutToCp932Bytes(TrimEnd(name), KvMaterialConvTable::kMaxNameBytes)));
}

}  // namespace

std::string KvMaterialConvTable::DefaultPath() {
    return vq::AppendPath(GetSystemFolder(), std::string(GetProductName()) + ".mtb");
}

KvMaterialConvTable::KvMaterialConvTable() : KvMaterialConvTable(DefaultPath()) {}

KvMaterialConvTable::KvMaterialConvTable(const std::string& path) {
    const std::optional<std::string> bytes = ReadTextFileBytes(path);
    if (!bytes) return;
    const std::string text = vq::Cp932ToUtf8Lenient(*bytes);
    std::size_t start = 0;
    while (start < text.size() && Count() < kCapacity) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + start, end - start);
        start = end + 1;
        const std::size_t equals = line.find('=');
        // Without the npos test, equals + 1 would wrap to 0 and a line without "=" would map its
        // text to itself.
        if (line.empty() || line.front() == '#' || equals == std::string_view::npos) continue;
        // The first "=" splits the line, so "A=B=C" maps "A" to "B=C".
        rows_.push_back({CleanName(line.substr(0, equals)), CleanName(line.substr(equals + 1))});
    }
}

std::optional<std::string> KvMaterialConvTable::Convert(std::string_view name) const {
    const std::string sheetName = CleanName(name);
    for (const Row& row : rows_) {
        if (row.sheetName == sheetName) return row.registeredName;
    }
    vq::ShowMessage(FormatText(kNotInTableText, {sheetName}));
    return std::nullopt;
}
