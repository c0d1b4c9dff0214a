#pragma once

// One XML part of an .xlsx book split into its pieces of markup as a stream, each with its bytes
// exactly as they stand in the part, so that a writer copies what it leaves alone instead of
// parsing and writing it again (a general XML parser takes most of the time of a large sheet).
// The scanner checks what a copy relies on: every tag, comment, instruction and CDATA section
// ends, attributes are written as name="value", values hold no "<", references ("&amp;",
// "&#65;") are well formed in text and values, end tags match their start tags, there is one
// root element and no DOCTYPE, and the part is UTF-8, as office programs write it. Anything
// else is a WorkbookError naming the part (damaged). No piece has a length limit of its own: a
// long text is handed on in chunks, and a long tag (an attribute listing many cells) is held
// only while it is read, each byte looked at once; the part's own size limit bounds both.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/XlsxArchive.h"

// An attribute of a start tag; its value as written, still escaped.
struct RawAttribute {
    std::string_view name;
    std::string_view value;
};

struct MarkupPiece {
    enum Kind { kText, kStart, kEnd, kOther };  // kOther: declaration, instruction, comment, CDATA
    Kind kind = kText;
    bool empty = false;     // kStart: an empty-element tag "<x/>"
    std::string_view raw;   // the bytes of the part
    std::string_view name;  // kStart and kEnd: the element's name with its prefix
    const std::vector<RawAttribute>* attributes = nullptr;  // kStart
};

class XmlMarkupScanner {
public:
    XmlMarkupScanner(const XlsxArchive& archive, const std::string& part, std::uint64_t limit);

    // The next piece, its views valid until the next call; false at the end of the part.
    // Throws WorkbookError.
    bool Next(MarkupPiece& piece);
    const std::string& Part() const { return reader_.Part(); }

    // An attribute value with its entity and character references replaced; throws
    // WorkbookError for a reference that is none.
    std::string Decoded(std::string_view value) const;

private:
    bool Fill();
    // The offset just past the end of the markup that starts at pos_; 0 when it does not end
    // in what was read. Goes on from where the last call stopped.
    std::size_t MarkupEnd();
    // The same for a comment, CDATA section or instruction ("<!", "<?").
    std::size_t SpecialEnd(std::string_view rest);
    // Where a long text that goes on past what was read is cut to be handed on: before a
    // reference whose end was not read yet and before closing brackets that "]]>" could
    // continue; pos_ when no part of it can go yet.
    std::size_t TextCut() const;
    // The text from pos_ to the end as the next piece (text outside the root element must be
    // blank).
    void TakeText(MarkupPiece& piece, std::size_t end);
    void Take(MarkupPiece& piece, std::size_t end);
    void CheckStart(MarkupPiece& piece);
    void CheckEnd(MarkupPiece& piece);
    void CheckDeclaration(std::string_view raw);
    void CheckOther(std::string_view raw) const;
    void ReadAttributes(std::string_view raw, std::size_t nameEnd, std::size_t stop);
    void CheckReferences(std::string_view text) const;
    // The character a reference ("amp", "#65", "#x41") stands for; throws WorkbookError when it
    // stands for none.
    char32_t CharacterOf(std::string_view ref) const;
    [[noreturn]] void Damaged() const;

    PartReader reader_;
    std::string buffer_;
    std::size_t pos_ = 0;
    // How far the piece at pos_ has been looked at, and the quote it is inside there.
    std::size_t scanned_ = 0;
    char quote_ = 0;
    bool atEnd_ = false;
    bool atStart_ = true;
    bool rootSeen_ = false;
    std::vector<std::string> open_;         // names of the elements open here
    std::vector<RawAttribute> attributes_;  // of the last start tag
};
