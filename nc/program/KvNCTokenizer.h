#pragma once

// Splitting an NC line into address words (a letter and what follows it: G01, X10.5, S1200),
// the keywords of the conversational dialect, rebuilding a line from its words after some were
// changed, and coordinate values in the machine's number style.
//
// A line keeps at most 32 words of at most 127 characters each. The tokenizer keeps a longer
// line's first 31 words and its last one and cuts a longer word; the word edits never let the
// table grow past 32 entries.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vq {
class TextLine;
}

// Dialects of a program.
enum KvNCDialect : int {
    kDialectIso = 0,
    kDialectConversational = 1,
    kDialectScript = 2,  // work scripts: no words
};

class KvNCWords {
public:
    static constexpr int kMaxWords = 32;
    static constexpr int kMaxWordLength = 127;
    // Words up to this many bytes, their zero included, are copied as a whole block of it.
    static constexpr std::size_t kShortCopy = 16;

    KvNCWords() = default;
    // A copy holds the same words; the room of the entries beyond them is not copied (a line
    // writer copies a table for every line it writes).
    KvNCWords(const KvNCWords& other) { CopyFrom(other); }
    KvNCWords& operator=(const KvNCWords& other) {
        if (this != &other) CopyFrom(other);
        return *this;
    }

    int Count() const { return count_; }
    bool IsFull() const { return count_ >= kMaxWords; }
    // Entry i of the table (0 <= i < kMaxWords; entries at or past Count() are empty or stale).
    std::string_view operator[](int i) const { return {entries_[i].data(), lengths_[i]}; }
    void Clear() { count_ = 0; }

private:
    friend class KvNCWordEditor;

    // Entry i takes the word of another entry, and the zero after it.
    void CopyEntry(int i, const KvNCWords& from, int fromIndex) {
        lengths_[i] = from.lengths_[fromIndex];
        if (lengths_[i] == 0) return;
        Touch(i);
        // A word of a usual length in one fixed copy, a store rather than a call: both entries
        // have the room, and nothing reads past a word's zero.
        const std::size_t size = lengths_[i] + 1u;
        if (size <= kShortCopy) {
            std::memcpy(entries_[i].data(), from.entries_[fromIndex].data(), kShortCopy);
        } else {
            std::memcpy(entries_[i].data(), from.entries_[fromIndex].data(), size);
        }
    }
    void CopyFrom(const KvNCWords& other) {
        count_ = other.count_;
        // Past both tables' touched entries every length is 0 already.
        const int touched = std::max(touched_, other.touched_);
        for (int i = 0; i < touched; ++i) CopyEntry(i, other, i);
        touched_ = other.touched_;
    }
    // Entry i may hold characters from now on.
    void Touch(int i) { touched_ = std::max(touched_, i + 1); }

    // Only the first lengths_[i] characters of an entry (and the zero after them) are ever
    // read: the rest is left as it is, not cleared for every line.
    std::array<std::array<char, kMaxWordLength + 1>, kMaxWords> entries_;
    std::array<std::uint8_t, kMaxWords> lengths_{};
    int count_ = 0;
    // Every entry from this one on has length 0: a copy need not look at them.
    int touched_ = 0;
};

// The words of one line: their count, or -1 for a macro line (IF or GO anywhere outside a
// comment), in which case the table holds no words. Dialect 2 and an empty line give 0.
// Comments: "(" to the ")" that closes it (nested parentheses included), and everything after
// ";" (and after "*" in the conversational dialect).
int TokenizeLine(KvNCWords& words, int dialect, std::string_view line);

// For the conversational dialect: the length of the keyword the text begins with when that
// keyword is a word of its own, minus the length when the keyword takes the rest of the line,
// 0 when none matches (case-sensitive).
int MatchDialectKeyword(std::string_view text);

// The words one after another, without separators.
std::string JoinWords(const KvNCWords& words);
// JoinWords put at the end of the line.
void AppendWords(vq::TextLine& line, const KvNCWords& words);

// Each returns the new count.
// Puts the word first (second, after a sequence number N...) unless an equal word is there;
// refused (count unchanged) when the table is full.
int InsertWord(KvNCWords& words, std::string_view word);
// Replaces the first word with the same address letter, else appends the word; on a full table
// the last entry is replaced, as the tokenizer does with a line's surplus words.
int SetWord(KvNCWords& words, std::string_view word);
// The first word equal to oldWord becomes newWord; -1 (nothing changed) when there is none.
int ReplaceWord(KvNCWords& words, std::string_view oldWord, std::string_view newWord);
// Entry i (0 <= i < Count()) becomes the word.
void SetWordAt(KvNCWords& words, int i, std::string_view word);
// Drops sequence numbers (N...) and rapid codes (G00...), then tokenises the rest again in the
// ISO dialect.
int StripWords(KvNCWords& words);

// A coordinate in the machine's number style (digits: 3 or 4 decimals, negated for output
// without a decimal point), from the value rounded to single precision: -4 gives the value in
// 0.0001 units and -3 (any other setting up to 0) in 0.001 units as integers; 4 gives "%.4f"
// and 3 (any other positive setting) "%.3f" with trailing zeros dropped ("1.5", "2.", "0.").
std::string FormatCoordText(int digits, double value);
// A coordinate held in millimetres, written in the line's own unit: in inches (a line of G20)
// with four decimals, or 0.0001 inch counts where the machine writes no decimal point.
std::string FormatCoordTextIn(int digits, double mm, bool inch);
// FormatCoordTextIn put at the end of the line.
void AppendCoordTextIn(vq::TextLine& line, int digits, double mm, bool inch);
// A feed held in millimetres a minute, put at the end of the line in the line's own unit
// ("F20." in inches).
void AppendFeedWord(vq::TextLine& line, int feed, bool inch);
