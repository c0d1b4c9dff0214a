/*
 * Splits one XML part into consecutive pieces of markup and text without building a tree: Next
 * looks at the byte at pos_, finds where the piece ends and gives it out as views into buffer_.
 * pos_ counts from the start of buffer_ but scanned_ counts from pos_, so Fill can drop consumed
 * bytes and read on without losing the place. The tag and text checks run once a piece is cut out,
 * which lets them rely on its closing bytes. open_ and rootSeen_ carry the nesting from tag to
 * tag, and a failed check leaves through the exception that Damaged throws.
 */
#include "sheet/XmlMarkupScanner.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/Path.h"
#include "sheet/Utf8Text.h"

namespace {

constexpr std::size_t kScanChunkBytes = 256u << 10;
// A text longer than this that goes on past what was read is handed on in pieces.
constexpr std::size_t kTextChunkBytes = 1u << 20;
// Enough bytes to tell a comment, a CDATA section and an instruction apart ("<![CDATA[").
constexpr std::size_t kLongestOpening = 9;
// Far deeper than any sheet part nests.
constexpr std::size_t kMaxDepth = 256;
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// The four characters XML counts as white space; std::isspace would also take a form feed or a
// vertical tab.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Bytes from 0x80 up pass, so names in multi-byte UTF-8 go through byte by byte. The cast is
// needed because a plain char may be signed, and such a byte would then compare as negative. A
// colon is left to IsNameChar, so "x:row" is a name and ":row" is not.
bool IsNameStart(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || u >= 0x80;
}

bool IsNameChar(char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
}

// A character that XML allows, written as a reference.
bool IsXmlCharacter(char32_t code) {
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

constexpr std::pair<std::string_view, char> kNamedReferences[] = {
    {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};

// substr cuts its count to what is there, so a text shorter than start compares unequal instead of
// being read past its end.
bool StartsWith(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

}  // namespace

XmlMarkupScanner::XmlMarkupScanner(const XlsxArchive& archive, const std::string& part,
                                   std::uint64_t limit)
    : reader_(archive, part, limit) {}

void XmlMarkupScanner::Damaged() const {
    throw WorkbookError(WorkbookError::kDamaged, Part());
}

// Drops the bytes before pos_ and appends up to one chunk behind the rest. This moves the text, so
// views handed out earlier go stale here. A read of zero bytes marks the end of the part, and
// later calls return false without reading.
bool XmlMarkupScanner::Fill() {
    if (atEnd_) return false;
    buffer_.erase(0, pos_);
    pos_ = 0;
    const std::size_t had = buffer_.size();
    buffer_.resize(had + kScanChunkBytes);
    const std::size_t got = reader_.Read(buffer_.data() + had, kScanChunkBytes);
    buffer_.resize(had + got);
    atEnd_ = got == 0;
    return !atEnd_;
}

std::size_t XmlMarkupScanner::MarkupEnd() {
    const std::string_view rest = std::string_view(buffer_).substr(pos_);
    if (rest.size() < kLongestOpening && !atEnd_) return 0;
    if (rest.size() > 1 && (rest[1] == '!' || rest[1] == '?')) return SpecialEnd(rest);
    // Resumes at scanned_, or behind the "<" on the first look, with quote_ telling whether the
    // last call stopped inside a value. A ">" in quotes does not end the tag: in <a b="x>y"> the
    // first is passed over and the offset after the second is returned.
    for (std::size_t i = std::max<std::size_t>(scanned_, 1); i < rest.size(); ++i) {
        const char c = rest[i];
        if (quote_) {
            if (c == quote_) quote_ = 0;
            if (c == '<') Damaged();
        } else if (c == '>') {
            return pos_ + i + 1;
        } else if (c == '"' || c == '\'') {
            quote_ = c;
        } else if (c == '<') {
            Damaged();
        }
    }
    scanned_ = rest.size();
    return 0;
}

std::size_t XmlMarkupScanner::SpecialEnd(std::string_view rest) {
    // Searching from opening.size() at the earliest keeps an opening from closing itself, so <!-->
    // is not a whole comment. Later searches step back by one less than the closing's length: with
    // 10 bytes seen and "-->" sought, the search starts at 8, where a "--" may be waiting for its
    // ">".
    const auto past = [&](std::string_view opening, std::string_view closing) -> std::size_t {
        // The closing may have begun in what was looked at before.
        const std::size_t from = std::max(
            opening.size(), scanned_ >= closing.size() ? scanned_ - closing.size() + 1 : 0);
        const std::size_t at = rest.find(closing, from);
        if (at != std::string_view::npos) return pos_ + at + closing.size();
        scanned_ = rest.size();
        return 0;
    };
    if (StartsWith(rest, "<!--")) return past("<!--", "-->");
    if (StartsWith(rest, "<![CDATA[")) return past("<![CDATA[", "]]>");
    if (rest[1] == '?') return past("<?", "?>");
    Damaged();  // a DOCTYPE: a book's parts have none, and its entities could blow text up
}

// Moves pos_ past the piece and resets the scan state, without which the next piece would be
// searched from the wrong place or as if inside a quote. The kind is left to the caller.
void XmlMarkupScanner::Take(MarkupPiece& piece, std::size_t end) {
    piece.raw = std::string_view(buffer_).substr(pos_, end - pos_);
    piece.name = {};
    piece.empty = false;
    piece.attributes = nullptr;
    pos_ = end;
    scanned_ = 0;
    quote_ = 0;
}

std::size_t XmlMarkupScanner::TextCut() const {
    std::size_t cut = buffer_.size();
    // For "ab&am" the cut falls at the "&", so the reference goes out whole with the next piece.
    // For "ab]]" it falls after the "b", so a "]]>" split between two reads still reaches TakeText
    // in one piece.
    const std::size_t amp = buffer_.rfind('&');
    if (amp != std::string::npos && amp >= pos_ && buffer_.find(';', amp) == std::string::npos) {
        cut = amp;
    }
    while (cut > pos_ && buffer_[cut - 1] == ']') --cut;
    return cut;
}

void XmlMarkupScanner::TakeText(MarkupPiece& piece, std::size_t end) {
    piece.kind = MarkupPiece::kText;
    Take(piece, end);
    std::string_view text = piece.raw;
    // Only the checked view loses the byte-order mark; piece.raw keeps it, so copied bytes stay
    // the same as in the part.
    if (atStart_ && StartsWith(text, kBom)) text.remove_prefix(kBom.size());
    atStart_ = atStart_ && text.empty();  // a declaration may follow the byte-order mark
    if (!open_.empty()) {
        if (text.find("]]>") != std::string_view::npos) Damaged();
        CheckReferences(text);
        return;
    }
    for (char c : text) {
        if (!IsBlank(c)) Damaged();  // text outside the root element
    }
}

bool XmlMarkupScanner::Next(MarkupPiece& piece) {
    for (;;) {
        if (pos_ == buffer_.size() && !Fill()) {
            // The part may end only after its root element was closed, so an empty part is refused
            // as well.
            if (!open_.empty() || !rootSeen_) Damaged();
            return false;
        }
        if (buffer_[pos_] != '<') {
            // The first scanned_ bytes of this text were searched before and hold no "<".
            const std::size_t from = pos_ + scanned_;
            const void* lt = std::memchr(buffer_.data() + from, '<', buffer_.size() - from);
            if (lt) {
                TakeText(piece,
                         static_cast<std::size_t>(static_cast<const char*>(lt) - buffer_.data()));
                return true;
            }
            if (atEnd_) {
                TakeText(piece, buffer_.size());
                return true;
            }
            // A long text goes on in pieces, none of which cuts a reference.
            if (buffer_.size() - pos_ >= kTextChunkBytes) {
                const std::size_t cut = TextCut();
                // When nothing can go yet, an empty piece would bring the caller no further, so
                // more is read instead.
                if (cut > pos_) {
                    TakeText(piece, cut);
                    return true;
                }
            }
            scanned_ = buffer_.size() - pos_;
            Fill();
            continue;
        }
        const std::size_t end = MarkupEnd();
        if (end == 0) {
            if (!Fill()) Damaged();  // the markup never ends
            continue;
        }
        // Kept before it is cleared, since a declaration is recognised only as the very first
        // markup.
        const bool first = atStart_;
        atStart_ = false;
        Take(piece, end);
        const char second = piece.raw.size() > 1 ? piece.raw[1] : '\0';
        if (second == '/') {
            CheckEnd(piece);
        } else if (second == '?' || second == '!') {
            piece.kind = MarkupPiece::kOther;
            // The blank tells a declaration from an instruction such as <?xml-stylesheet ...?>,
            // which goes to CheckOther. raw[5] exists, because the shortest piece with this start
            // is <?xml?>.
            if (first && StartsWith(piece.raw, "<?xml") && IsBlank(piece.raw[5])) {
                CheckDeclaration(piece.raw);
            } else {
                CheckOther(piece.raw);
            }
        } else {
            CheckStart(piece);
        }
        return true;
    }
}

// A comment holds no "--"; an instruction begins with its target's name; CDATA stands inside
// the root element.
void XmlMarkupScanner::CheckOther(std::string_view raw) const {
    if (StartsWith(raw, "<!--")) {
        // The body lies between the four bytes of "<!--" and the three of "-->", hence the 7; for
        // <!--a--b--> it is "a--b" and is refused.
        if (raw.substr(4, raw.size() - 7).find("--") != std::string_view::npos) Damaged();
    } else if (raw[1] == '?') {
        // The loop over the name needs no bound, because the "?" of the closing "?>" is not a name
        // character.
        std::size_t end = 2;
        while (IsNameChar(raw[end])) ++end;
        if (!IsNameStart(raw[2]) || (!IsBlank(raw[end]) && raw[end] != '?')) Damaged();
    } else if (open_.empty()) {
        Damaged();
    }
}

void XmlMarkupScanner::CheckStart(MarkupPiece& piece) {
    const std::string_view raw = piece.raw;
    if (!IsNameStart(raw[1])) Damaged();
    std::size_t nameEnd = 2;
    while (IsNameChar(raw[nameEnd])) ++nameEnd;
    piece.kind = MarkupPiece::kStart;
    piece.name = raw.substr(1, nameEnd - 1);
    piece.empty = raw[raw.size() - 2] == '/';
    // The stop leaves out "/>" or ">": <c r="A1"/> has 11 bytes, the name ends at 2 and the stop
    // is 9, just behind the closing quote.
    ReadAttributes(raw, nameEnd, raw.size() - (piece.empty ? 2 : 1));
    piece.attributes = &attributes_;
    if (open_.empty() && rootSeen_) Damaged();  // a second root element
    if (piece.empty) {
        // A root such as <x/> opens and closes at once, so it is marked here; other roots are
        // marked by CheckEnd.
        rootSeen_ = rootSeen_ || open_.empty();
        return;
    }
    // Tested before the push, so 256 elements may be open and one more is refused. Empty-element
    // tags are not counted.
    if (open_.size() == kMaxDepth) Damaged();
    // A copy, because the view in piece.name goes stale before the end tag comes.
    open_.emplace_back(piece.name);
}

void XmlMarkupScanner::CheckEnd(MarkupPiece& piece) {
    const std::string_view raw = piece.raw;
    std::size_t nameEnd = 2;
    while (IsNameChar(raw[nameEnd])) ++nameEnd;
    piece.kind = MarkupPiece::kEnd;
    piece.name = raw.substr(2, nameEnd - 2);
    for (std::size_t i = nameEnd; i + 1 < raw.size(); ++i) {
        if (!IsBlank(raw[i])) Damaged();
    }
    if (open_.empty() || open_.back() != piece.name) Damaged();
    open_.pop_back();
    rootSeen_ = rootSeen_ || open_.empty();
}

// The declaration: version, then encoding and standalone if given, in that order. Office
// programs write their parts in UTF-8; bytes copied from a part in another encoding would not
// match the cells written in.
void XmlMarkupScanner::CheckDeclaration(std::string_view raw) {
    ReadAttributes(raw, std::strlen("<?xml"), raw.size() - 2);
    static constexpr std::string_view kOrder[] = {"version", "encoding", "standalone"};
    // The index of the name expected next. After "version" it is 1; if "standalone" follows, the
    // loop skips to 2, matches, and leaves 3. A repeated, unknown or misplaced name runs to 3
    // without a match and is refused.
    std::size_t next = 0;
    for (const RawAttribute& a : attributes_) {
        // Encoding and standalone may be left out; version may not.
        while (next > 0 && next < std::size(kOrder) && kOrder[next] != a.name) ++next;
        if (next == std::size(kOrder) || kOrder[next] != a.name ||
            a.value.find('<') != std::string_view::npos) {
            Damaged();
        }
        ++next;
        if (a.name == "encoding" && !vq::EqualsNoCase(a.value, "UTF-8") &&
            !vq::EqualsNoCase(a.value, "UTF8")) {
            Damaged();
        }
    }
    if (attributes_.empty()) Damaged();
}

// The names and values stored are views into raw, and each call replaces those of the last one. A
// value ends at the quote that opened it, so the other kind of quote may stand inside.
void XmlMarkupScanner::ReadAttributes(std::string_view raw, std::size_t nameEnd, std::size_t stop) {
    attributes_.clear();
    std::size_t i = nameEnd;
    for (;;) {
        const std::size_t before = i;
        while (i < stop && IsBlank(raw[i])) ++i;
        if (i == stop) break;
        if (i == before || !IsNameStart(raw[i])) Damaged();  // attributes are set apart by blanks
        const std::size_t nameStart = i;
        while (i < stop && IsNameChar(raw[i])) ++i;
        const std::string_view name = raw.substr(nameStart, i - nameStart);
        while (i < stop && IsBlank(raw[i])) ++i;
        if (i == stop || raw[i] != '=') Damaged();
        ++i;
        while (i < stop && IsBlank(raw[i])) ++i;
        if (i == stop || (raw[i] != '"' && raw[i] != '\'')) Damaged();
        const std::size_t close = raw.find(raw[i], i + 1);
        if (close == std::string_view::npos || close >= stop) Damaged();
        const std::string_view value = raw.substr(i + 1, close - i - 1);
        CheckReferences(value);
        attributes_.push_back({name, value});
        i = close + 1;
    }
}

// Each "&" begins a reference that stands for something: "&amp;" and the other four names, or a
// character that XML allows ("&#65;", "&#x41;").
void XmlMarkupScanner::CheckReferences(std::string_view text) const {
    for (std::size_t amp = text.find('&'); amp != std::string_view::npos;
         amp = text.find('&', amp + 1)) {
        const std::size_t semi = text.find(';', amp);
        if (semi == std::string_view::npos) Damaged();
        // Called for its exception alone; the character is not needed here.
        CharacterOf(text.substr(amp + 1, semi - amp - 1));
    }
}

char32_t XmlMarkupScanner::CharacterOf(std::string_view ref) const {
    for (const auto& [name, c] : kNamedReferences) {
        if (ref == name) return static_cast<unsigned char>(c);
    }
    const bool hex = StartsWith(ref, "#x");
    const std::string_view digits = ref.substr(std::min(ref.size(), std::size_t{hex ? 2u : 1u}));
    // Eight digits at most keep the sum below from overflowing: eight hex digits just fill 32
    // bits, and 99999999 fits easily.
    if (ref.empty() || ref[0] != '#' || digits.empty() || digits.size() > 8) Damaged();
    char32_t code = 0;
    for (char c : digits) {
        const int digit = c >= '0' && c <= '9'          ? c - '0'
                          : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                        : -1;
        if (digit < 0) Damaged();
        // "#x41" gives 4 * 16 + 1 = 65, the same "A" as "#65".
        code = code * (hex ? 16 : 10) + static_cast<char32_t>(digit);
    }
    if (!IsXmlCharacter(code)) Damaged();
    return code;
}

std::string XmlMarkupScanner::Decoded(std::string_view value) const {
    std::string text;
    std::size_t start = 0;
    while (start < value.size()) {
        const std::size_t amp = value.find('&', start);
        // Without a further "&" the count is far too large and substr cuts it to the rest.
        // "a&lt;b" appends "a", then "<", and goes on at index 5 with "b".
        text.append(value.substr(start, amp - start));
        if (amp == std::string_view::npos) break;
        const std::size_t semi = value.find(';', amp);
        if (semi == std::string_view::npos) Damaged();
        AppendUtf8(text, CharacterOf(value.substr(amp + 1, semi - amp - 1)));
        start = semi + 1;
    }
    return text;
}
