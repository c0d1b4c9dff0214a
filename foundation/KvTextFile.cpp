#include "foundation/KvTextFile.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/AppContext.h"
#include "platform/Encoding.h"
#include "platform/NumberText.h"

namespace {

// Index 0 is plain text: the page's own black, as white would vanish on the white page.
const char* const kTextFileColors[] = {"#000000", "#0000FF", "#FF0000", "#FF00FF",
                                       "#00C000", "#00C0C0", "#808000", "#808080"};

constexpr std::size_t kCopyChunk = 1 << 16;
// Gathered bytes are handed to the file once they pass this.
constexpr std::size_t kPendingBytes = 1 << 16;

// The old file's bytes at the start of its replacement; a file that does not exist yet has none.
bool CopyOldBytes(const std::string& path, vq::AtomicFileWriter& out) {
    vq::InputKind kind = vq::InputKind::kMissing;
    std::FILE* old = vq::OpenForReading(path, &kind);
    if (!old) return kind == vq::InputKind::kMissing;
    std::vector<char> buffer(kCopyChunk);
    bool ok = true;
    std::size_t n;
    while (ok && (n = std::fread(buffer.data(), 1, buffer.size(), old)) > 0) {
        ok = out.Write(buffer.data(), n);
    }
    ok = !std::ferror(old) && ok;
    std::fclose(old);
    return ok;
}

}  // namespace

// Eight bytes at a time. A byte of the word that is a line feed becomes 0 after the exclusive
// or, and only a zero byte (of ASCII bytes) sets its high bit in (x - 0x01..) & ~x.
bool KvTextFile::IsPlainText(std::string_view text) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    std::uint64_t marks = 0;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, sizeof word);
        const std::uint64_t feeds = word ^ (kOnes * '\n');
        marks |= word | ((feeds - kOnes) & ~feeds);
    }
    for (; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        marks |= c == '\n' ? 0x80 : c;
    }
    return (marks & kHighs) == 0;
}

namespace {

std::string TwoDigits(int n) {
    std::string text = std::to_string(n);
    return text.size() < 2 ? "0" + text : text;
}

}  // namespace

std::string HtmlEscaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

KvTextFile::KvTextFile(const std::string& path, int mode) {
    switch (mode) {
        case kNoFile:
            return;
        case kRead:
            stream_ = vq::OpenForReading(path);
            return;
        case kAppend:
            stream_ = std::fopen(path.c_str(), "ab");
            writable_ = stream_ != nullptr;
            return;
        default:
            replaced_ = std::make_unique<vq::AtomicFileWriter>(path);
            if (!replaced_->Open() || (mode == kExtend && !CopyOldBytes(path, *replaced_))) {
                replaced_.reset();
            }
            writable_ = replaced_ != nullptr;
            return;
    }
}

KvTextFile::~KvTextFile() {
    // Only Close commits a new file; without it the writer's own destructor drops the
    // temporary. An appended file keeps what was written.
    if (stream_) {
        WritePending();
        std::fclose(stream_);
    }
}

bool KvTextFile::IsOpen() const {
    return replaced_ != nullptr || stream_ != nullptr;
}

bool KvTextFile::Close() {
    WritePending();
    bool ok = !failed_;
    if (replaced_) {
        ok = replaced_->Commit() && ok;
        replaced_.reset();
    } else if (stream_) {
        ok = std::fclose(stream_) == 0 && ok;
        stream_ = nullptr;
    } else {
        ok = false;
    }
    writable_ = false;
    return ok;
}

bool KvTextFile::Flush() {
    if (!IsOpen()) return false;
    WritePending();
    if (stream_ && writable_ && std::fflush(stream_) != 0) failed_ = true;
    if (replaced_ && std::fflush(replaced_->Stream()) != 0) {
        replaced_->Fail();  // the new file must not take the old one's place
        failed_ = true;
    }
    return !failed_;
}

bool KvTextFile::WritePending() {
    if (pending_.empty()) return !failed_;
    bool ok = false;
    if (!failed_) {
        ok = replaced_
                 ? replaced_->Write(pending_)
                 : std::fwrite(pending_.data(), 1, pending_.size(), stream_) == pending_.size();
    }
    if (!ok) failed_ = true;
    pending_.clear();
    return ok;
}

void KvTextFile::Queue(std::string_view bytes) {
    // Each line feed gets its carriage return unless the bytes have one before it.
    std::size_t from = 0;
    for (;;) {
        const std::size_t feed = bytes.find('\n', from);
        if (feed == std::string_view::npos) {
            pending_.append(bytes.substr(from));
            break;
        }
        pending_.append(bytes.substr(from, feed - from));
        if (feed == 0 || bytes[feed - 1] != '\r') pending_ += '\r';
        pending_ += '\n';
        from = feed + 1;
    }
    if (pending_.size() >= kPendingBytes) WritePending();
}

int KvTextFile::Put(std::string_view text) {
    if (!IsOpen()) return 0;
    if (!writable_) {
        failed_ = true;
        return 0;
    }
    if (failed_) return 0;
    if (vq::IsAscii(text)) {
        Queue(text);
    } else {
        Queue(vq::Utf8ToCp932Lenient(text));
    }
    return failed_ ? 0 : 1;
}

int KvTextFile::WritePlainLine(std::string_view text) {
    if (!IsOpen() || !writable_ || failed_ || format_ == kHtml) return PutLine(text);
    // The common line of a long report, with its line end, in one piece.
    pending_.append(text);
    pending_.append("\r\n", 2);
    if (pending_.size() >= kPendingBytes) WritePending();
    return failed_ ? 0 : 1;
}

int KvTextFile::WriteLine(std::string_view text) {
    return IsPlainText(text) ? WritePlainLine(text) : PutLine(text);
}

int KvTextFile::PutLine(std::string_view text) {
    if (!Put(text)) return 0;
    // NewLine's bytes, straight to the gathered ones: its line feed always gets a carriage
    // return of its own.
    if (format_ == kHtml) pending_ += "<BR>";
    pending_ += "\r\n";
    if (pending_.size() >= kPendingBytes) WritePending();
    return failed_ ? 0 : 1;
}

int KvTextFile::WriteText(std::string_view text) {
    if (!IsOpen()) return 0;
    // Most texts have no "%%" and, in HTML, nothing to escape: they go as they stand, without
    // a copy.
    std::string unpaired;
    std::string_view plain = text;
    if (text.find("%%") != std::string_view::npos) {
        unpaired.reserve(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            unpaired += text[i];
            if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') ++i;
        }
        plain = unpaired;
    }
    if (format_ != kHtml) return Put(plain);
    int ok =
        plain.find_first_of("&<>") == std::string_view::npos ? Put(plain) : Put(HtmlEscaped(plain));
    if (!text.empty() && text.back() == '\n') ok = Put("<BR>\n") && ok;
    return ok;
}

int KvTextFile::NewLine() {
    return Put(format_ == kHtml ? "<BR>\n" : "\n");
}

int KvTextFile::WriteSpaces(int count) {
    if (!IsOpen()) return 0;
    std::string spaces;
    for (int i = 0; i < count; ++i) spaces += format_ == kHtml ? "&nbsp;" : " ";
    return spaces.empty() ? 1 : Put(spaces);
}

int KvTextFile::SetColor(int index) {
    if (!IsOpen()) return 0;
    if (format_ != kHtml) return 1;
    // Colours do not nest: a new one ends the one before, and an end without a colour writes
    // nothing, so every font element the page holds is closed once.
    int ok = 1;
    if (fontOpen_) {
        ok = Put("</font>\n");
        fontOpen_ = false;
    }
    if (index < 0 || index >= 8) return ok;
    fontOpen_ = true;
    return Put(std::string(" <font color=\"") + kTextFileColors[index] + "\">") && ok;
}

int KvTextFile::WriteHeader(std::string_view title) {
    if (!IsOpen()) return 0;
    const vq::LocalTime t = vq::Context().GetClock().Now();
    if (format_ == kCsv) {
        const auto& v = vq::Context().programVersion;
        std::string text = "==== SYSTEM DATA ====\nVERSION";
        for (int part : v) text += "," + std::to_string(part);
        text += "\nDATE";
        for (int part : {t.year, t.month, t.day, t.hour, t.minute, t.second}) {
            text += "," + std::to_string(part);
        }
        return Put(text + "\n");
    }
    int ok = Put("#") && NewLine();
    if (!title.empty()) {
        ok = ok && Put("# ") && Put(format_ == kHtml ? HtmlEscaped(title) : std::string(title)) &&
             NewLine();
    }
    std::string date = "# " + std::to_string(t.year) + "/" + TwoDigits(t.month) + "/" +
                       TwoDigits(t.day) + "-" + TwoDigits(t.hour) + ":" + TwoDigits(t.minute) +
                       ":" + TwoDigits(t.second);
    return ok && Put(date) && NewLine() && Put("#") && NewLine();
}

std::string KvTextFile::FormatDouble(double value) {
    if (std::fabs(value) > 0.001 || value == 0) return vq::FormatFixed(value);
    return vq::FormatExponent(value);
}

int KvTextFile::WriteString(std::string_view key, std::string_view text) {
    if (!IsOpen()) return 0;
    std::string line(key);
    line += format_ == kCsv ? "," : " = ";
    line += text;
    return Put(line) && NewLine();
}

int KvTextFile::WriteInt(std::string_view key, int value) {
    return WriteString(key, std::to_string(value));
}

int KvTextFile::WriteDouble(std::string_view key, double value) {
    return WriteString(key, FormatDouble(value));
}

int KvTextFile::WriteStringList(std::string_view key, std::span<const std::string> texts) {
    if (!IsOpen()) return 0;
    std::string line(key);
    for (const std::string& text : texts) line += text.empty() ? ", " : "," + text;
    return Put(line) && NewLine();
}

int KvTextFile::WriteIntList(std::string_view key, std::span<const int> values) {
    if (!IsOpen()) return 0;
    std::string line(key);
    for (int value : values) line += "," + std::to_string(value);
    return Put(line) && NewLine();
}

int KvTextFile::WriteDoubleList(std::string_view key, std::span<const double> values) {
    if (!IsOpen()) return 0;
    std::string line(key);
    for (double value : values) line += "," + FormatDouble(value);
    return Put(line) && NewLine();
}
