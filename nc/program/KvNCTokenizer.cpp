#include "nc/program/KvNCTokenizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "nc/program/KvNCBlock.h"
#include "nc/program/KvNCNumber.h"
#include "platform/NumberText.h"

// Writes into a word table; every write stays inside its entry and inside the table.
class KvNCWordEditor {
public:
    explicit KvNCWordEditor(KvNCWords& words) : w_(words) {}

    int Count() const { return w_.count_; }
    void SetCount(int count) { w_.count_ = count; }
    std::string_view Word(int i) const { return w_[i]; }

    void SetEntry(int i, std::string_view word) {
        if (word.size() > KvNCWords::kMaxWordLength)
            word = word.substr(0, KvNCWords::kMaxWordLength);
        CopyWordBytes(w_.entries_[i].data(), word.data(), word.size());
        w_.entries_[i][word.size()] = '\0';
        w_.lengths_[i] = static_cast<std::uint8_t>(word.size());
        w_.Touch(i);
    }
    // Appends a character; a full entry keeps its first 127 characters.
    void Append(int i, char c) {
        std::uint8_t& length = w_.lengths_[i];
        if (length >= KvNCWords::kMaxWordLength) return;
        w_.Touch(i);
        w_.entries_[i][length++] = c;
        w_.entries_[i][length] = '\0';
    }
    // Entry i becomes the word from `pos` on: its first character and the characters after it
    // that `takes` takes; pos ends past them. A word longer than an entry keeps its first 127
    // characters.
    template <class Takes>
    void TakeWord(int i, std::string_view line, std::size_t& pos, Takes takes) {
        const std::size_t begin = pos;
        const char* const data = line.data();
        for (++pos; pos < line.size() && takes(data[pos]); ++pos) {
        }
        const std::size_t length = std::min<std::size_t>(pos - begin, KvNCWords::kMaxWordLength);
        char* entry = w_.entries_[i].data();
        CopyWordBytes(entry, data + begin, length);
        entry[length] = '\0';
        w_.lengths_[i] = static_cast<std::uint8_t>(length);
        w_.Touch(i);
    }
    int Length(int i) const { return w_.lengths_[i]; }
    // Entry i takes entry i - 1 for i from last down to first + 1.
    void ShiftDown(int first, int last) {
        for (int i = last; i > first; --i) w_.CopyEntry(i, w_, i - 1);
    }

private:
    // Copies n bytes; a word of a usual length goes in two fixed copies that may overlap, stores
    // rather than a call.
    static void CopyWordBytes(char* to, const char* from, std::size_t n) {
        if (n >= 8 && n <= 16) {
            std::memcpy(to, from, 8);
            std::memcpy(to + n - 8, from + n - 8, 8);
        } else if (n >= 4 && n < 8) {
            std::memcpy(to, from, 4);
            std::memcpy(to + n - 4, from + n - 4, 4);
        } else if (n > 0) {
            std::memcpy(to, from, n);
        }
    }

    KvNCWords& w_;
};

namespace {

struct DialectKeyword {
    std::string_view text;
    bool takesRestOfLine;
};

// Tried in this order: the first keyword the text begins with wins, so longer keywords come
// before their prefixes ("CC" and "CR" before "C", "LBL" and "LN" before "L").
constexpr DialectKeyword kDialectKeywords[] = {
    {"CALL", true}, {"CYCL", true}, {"FMAX", false}, {"CC", false},  {"CR", false},   {"C", false},
    {"LBL", true},  {"DR", true},   {"LN", false},   {"L", false},   {"BEGIN", true}, {"END", true},
    {"FN", true},   {"STOP", true}, {"PLANE", true}, {"TOOL", true},
};

// Where the comment opened at `open` ends: the ")" that brings the nesting back to the level
// before it, or npos when the line ends first.
std::size_t ClosingParenthesis(std::string_view line, std::size_t open) {
    int depth = 0;
    for (std::size_t pos = open; pos < line.size(); ++pos) {
        if (line[pos] == '(') {
            ++depth;
        } else if (line[pos] == ')' && --depth == 0) {
            return pos;
        }
    }
    return std::string_view::npos;
}

// The characters that go on a word in the ISO dialect when they follow it: digits, signs,
// points, lower-case letters and the like, but no address letter and no ";". "(", "*" and
// the characters below "+" lie outside the range; "/" belongs to a word but at a line's start.
constexpr auto kWordTail = [] {
    std::array<bool, 256> tail{};
    for (int c = '+'; c <= 0x7F; ++c) tail[static_cast<std::size_t>(c)] = !(c >= 'A' && c <= 'Z');
    tail[';'] = false;
    return tail;
}();

// Whether the letter at pos begins IF or GO: the line is a macro's.
bool OpensMacro(std::string_view line, std::size_t pos) {
    const char c = line[pos];
    const char next = pos + 1 < line.size() ? line[pos + 1] : '\0';
    return (c == 'I' && next == 'F') || (c == 'G' && next == 'O');
}

// The scanning state of one line.
class LineScanner {
public:
    LineScanner(KvNCWords& words, int dialect) : out_(words), dialect_(dialect) {}

    int Run(std::string_view line);

private:
    // Closes the current entry and opens the next one; an entry without characters is reused,
    // and past the last entry the last one is written again.
    void StartEntry() {
        NextEntry();
        out_.SetEntry(current_, {});
    }
    // The entry the next word goes to, left as it is for the word to fill.
    void NextEntry() {
        if (current_ < 0) {
            current_ = 0;
        } else if (out_.Length(current_) > 0 && current_ < KvNCWords::kMaxWords - 1) {
            ++current_;
        }
    }
    void Append(char c) {
        if (current_ >= 0) out_.Append(current_, c);
    }
    bool Conversational() const { return dialect_ == kDialectConversational; }

    KvNCWordEditor out_;
    int dialect_;
    int current_ = -1;
};

int LineScanner::Run(std::string_view line) {
    // A line feed ends the line.
    line = line.substr(0, line.find('\n'));
    for (std::size_t pos = 0; pos < line.size();) {
        const char c = line[pos];
        if (c >= 'A' && c <= 'Z' && !Conversational()) {
            // The usual start of a word, and its whole word in one go: in this dialect only
            // the characters the loop below would add to it follow a letter until the next
            // letter or mark.
            if (OpensMacro(line, pos)) return -1;
            NextEntry();
            out_.TakeWord(current_, line, pos,
                          [](char t) { return kWordTail[static_cast<unsigned char>(t)]; });
            continue;
        }
        // Spaces between words belong to none.
        if (c == ' ') {
            ++pos;
            continue;
        }
        if (c == '(') {
            // A comment ends at the ")" that closes it, as on the machine; one without its ")"
            // runs to the end of the line.
            const std::size_t close = ClosingParenthesis(line, pos);
            if (close == std::string_view::npos) break;
            pos = close + 1;
            continue;
        }
        // The rest of the line is a comment: after ";" in both dialects (shop programs end their
        // blocks with it as on paper), after "*" in the conversational one.
        if (c == ';' || (c == '*' && Conversational())) break;
        if (c == '/' && pos == 0) {
            StartEntry();
            out_.Append(current_, '/');
            ++pos;
            continue;
        }
        if (Conversational()) {
            const int match = MatchDialectKeyword(line.substr(pos));
            if (match != 0) {
                StartEntry();
                const std::size_t take =
                    match > 0 ? static_cast<std::size_t>(match) : line.size() - pos;
                for (std::size_t k = 0; k < take; ++k) out_.Append(current_, line[pos + k]);
                pos += take;
                continue;
            }
        }
        if (c >= 'A' && c <= 'Z') {
            // In the conversational dialect a letter not in a keyword is a word of its own.
            if (OpensMacro(line, pos)) return -1;
            StartEntry();
            out_.Append(current_, c);
            ++pos;
            continue;
        } else if (static_cast<unsigned char>(c) >= '+' && static_cast<unsigned char>(c) <= 0x7F) {
            // Digits, signs, points, lower-case letters and the like belong to the current word;
            // before the first word they are dropped. ")" without "(" falls in neither range.
            Append(c);
        }
        ++pos;
    }
    if (current_ < 0) return 0;
    return out_.Length(current_) > 0 ? current_ + 1 : current_;
}

}  // namespace

int TokenizeLine(KvNCWords& words, int dialect, std::string_view line) {
    words.Clear();
    if (dialect == kDialectScript || line.empty()) return 0;
    const int count = LineScanner(words, dialect).Run(line);
    KvNCWordEditor(words).SetCount(count < 0 ? 0 : count);
    return count;
}

int MatchDialectKeyword(std::string_view text) {
    for (const DialectKeyword& keyword : kDialectKeywords) {
        if (text.starts_with(keyword.text)) {
            const int length = static_cast<int>(keyword.text.size());
            return keyword.takesRestOfLine ? -length : length;
        }
    }
    return 0;
}

std::string JoinWords(const KvNCWords& words) {
    vq::TextLine line;
    AppendWords(line, words);
    return std::string(line.View());
}

void AppendWords(vq::TextLine& line, const KvNCWords& words) {
    for (int i = 0; i < words.Count(); ++i) {
        // Each entry has its whole room to read.
        const std::string_view word = words[i];
        line.TextWithin(word.data(), word.size(), KvNCWords::kMaxWordLength + 1);
    }
}

int InsertWord(KvNCWords& words, std::string_view word) {
    KvNCWordEditor edit(words);
    const int count = edit.Count();
    for (int i = 0; i < count; ++i) {
        if (edit.Word(i) == word) return count;
    }
    if (words.IsFull()) return count;
    // The sequence number stays first.
    const int at = count > 0 && edit.Word(0).starts_with('N') ? 1 : 0;
    edit.ShiftDown(at, count);
    edit.SetEntry(at, word);
    edit.SetCount(count + 1);
    return count + 1;
}

int SetWord(KvNCWords& words, std::string_view word) {
    KvNCWordEditor edit(words);
    const int count = edit.Count();
    const char letter = word.empty() ? '\0' : word.front();
    for (int i = 0; i < count; ++i) {
        const std::string_view entry = edit.Word(i);
        if ((entry.empty() ? '\0' : entry.front()) == letter) {
            edit.SetEntry(i, word);
            return count;
        }
    }
    if (words.IsFull()) {
        edit.SetEntry(KvNCWords::kMaxWords - 1, word);
        return count;
    }
    edit.SetEntry(count, word);
    edit.SetCount(count + 1);
    return count + 1;
}

int ReplaceWord(KvNCWords& words, std::string_view oldWord, std::string_view newWord) {
    KvNCWordEditor edit(words);
    for (int i = 0; i < edit.Count(); ++i) {
        if (edit.Word(i) == oldWord) {
            edit.SetEntry(i, newWord);
            return edit.Count();
        }
    }
    return -1;
}

void SetWordAt(KvNCWords& words, int i, std::string_view word) {
    KvNCWordEditor(words).SetEntry(i, word);
}

int StripWords(KvNCWords& words) {
    KvNCWordEditor edit(words);
    for (int i = 0; i < edit.Count(); ++i) {
        const std::string_view word = edit.Word(i);
        if (word.starts_with('N') || word.starts_with("G00")) edit.SetEntry(i, {});
    }
    const std::string joined = JoinWords(words);
    return TokenizeLine(words, kDialectIso, joined);
}

namespace {

// The zeros at the end of the number written from `start` on, all but its first two
// characters ("1.500" → "1.5", "2.000" → "2.", "0.000" → "0.").
void DropTrailingZeros(vq::TextLine& line, std::size_t start) {
    const std::string_view text = line.View();
    std::size_t size = text.size();
    while (size - start > 2 && text[size - 1] == '0') --size;
    line.Truncate(size);
}

void AppendCoordText(vq::TextLine& line, int digits, double value) {
    const auto single = static_cast<float>(value);
    if (digits <= 0) {
        line.Fixed(static_cast<double>(single) * (digits == -4 ? 10000.0 : 1000.0), 0);
        return;
    }
    const std::size_t start = line.View().size();
    line.FixedOfFloat(single, digits == 4 ? 4 : 3);
    DropTrailingZeros(line, start);
}

}  // namespace

std::string FormatCoordText(int digits, double value) {
    vq::TextLine line;
    AppendCoordText(line, digits, value);
    return std::string(line.View());
}

void AppendCoordTextIn(vq::TextLine& line, int digits, double mm, bool inch) {
    if (!inch) {
        AppendCoordText(line, digits, mm);
    } else {
        AppendCoordText(line, digits > 0 ? 4 : -4, mm / kMmPerInch);
    }
}

std::string FormatCoordTextIn(int digits, double mm, bool inch) {
    vq::TextLine line;
    AppendCoordTextIn(line, digits, mm, inch);
    return std::string(line.View());
}

void AppendFeedWord(vq::TextLine& line, int feed, bool inch) {
    line.Char('F');
    if (!inch) {
        line.Int(feed);
        return;
    }
    const std::size_t start = line.View().size();
    line.Fixed(feed / kMmPerInch, 2);
    DropTrailingZeros(line, start);
}

int KvNCBlock::Tokenize(KvNCWords& words, int dialect, const char* lineText) const {
    const char* line = lineText ? lineText : text;
    if (!line) {
        words.Clear();
        return 0;
    }
    return TokenizeLine(words, dialect, line);
}

namespace {

// Index of the first word with the address letter S, or -1.
int FindSpindleWord(const KvNCWords& words) {
    for (int i = 0; i < words.Count(); ++i) {
        if (words[i].starts_with('S')) return i;
    }
    return -1;
}

}  // namespace

void KvNCBlock::SetSpindleWord(int speed, std::string& output) const {
    KvNCWords words;
    Tokenize(words, kDialectIso);
    SetWord(words, "S" + std::to_string(speed));
    output = JoinWords(words);
}

int KvNCBlock::ScaleSpindleWord(double factor, std::string& output) const {
    KvNCWords words;
    Tokenize(words, kDialectIso);
    const int at = FindSpindleWord(words);
    int speed = 0;
    if (at < 0 || !vq::ScanInt(words[at].substr(1), speed)) return 0;
    // A factor from outside could push the speed past the int range: it saturates.
    double scaled = std::trunc(speed * factor + 0.5);
    if (std::isnan(scaled)) scaled = 0;
    scaled = std::clamp(scaled, double{std::numeric_limits<int>::min()},
                        double{std::numeric_limits<int>::max()});
    const int result = static_cast<int>(scaled);
    SetWord(words, "S" + std::to_string(result));
    output = JoinWords(words);
    return result;
}
