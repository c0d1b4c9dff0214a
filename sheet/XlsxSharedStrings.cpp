/*
 * Turns the shared-string part of a book into a table looked up by index. Load streams the part
 * through SharedStringsHandler, which as a friend writes straight into the table: an offset at the
 * start of each item, then the item's text. Text cuts an item out again between two neighbouring
 * offsets.
 */
#include "sheet/XlsxSharedStrings.h"

#include "sheet/XlsxArchive.h"

// Collects the text of each <si>: its own <t>, or the <t> of each run, not those of <rPh>.
class SharedStringsHandler : public XmlHandler {
public:
    explicit SharedStringsHandler(XlsxSharedStrings& table) : table_(table) {}

    void StartElement(const char* name, const char** /*attributes*/) override {
        const std::string_view local = Local(name);
        if (local == "si") {
            // Even an item without text gets an offset, or the indexes of all later items would
            // shift.
            table_.starts_.push_back(static_cast<std::uint32_t>(table_.text_.size()));
            inItem_ = true;
        } else if (local == "rPh") {
            ++phonetic_;
        } else if (local == "t" && inItem_ && phonetic_ == 0) {
            inText_ = true;
        }
    }

    void EndElement(const char* name) override {
        const std::string_view local = Local(name);
        if (local == "si") {
            inItem_ = false;
        } else if (local == "rPh") {
            --phonetic_;
        } else if (local == "t") {
            inText_ = false;
        }
    }

    void Text(std::string_view text) override {
        if (inText_) table_.text_ += text;
    }

private:
    XlsxSharedStrings& table_;
    bool inItem_ = false;
    bool inText_ = false;
    int phonetic_ = 0;
};

void XlsxSharedStrings::Load(const XlsxArchive& archive, const std::string& part) {
    SharedStringsHandler handler(*this);
    XmlPartParser parser(archive, part, XlsxArchive::kMaxPartBytes, handler);
    while (parser.Parse()) {
    }
    text_.shrink_to_fit();
    starts_.shrink_to_fit();
}

std::string_view XlsxSharedStrings::Text(std::size_t index) const {
    if (index >= starts_.size()) return {};
    // The last item ends with the text. Items "ab", "" and "c" have starts 0, 2, 2, so index 1
    // gives 2 to 2, which is empty, and index 2 gives "c".
    const std::size_t end = index + 1 < starts_.size() ? starts_[index + 1] : text_.size();
    return std::string_view(text_).substr(starts_[index], end - starts_[index]);
}
