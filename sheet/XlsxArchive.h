#pragma once

// The zip archive of an .xlsx book, read from its file, and its parts: small parts (the
// workbook, relationships, styles) parsed whole, large ones (sheets, shared strings) streamed
// through an XML parser in chunks, so that memory does not grow with a part's size. Every part
// is checked against a limit on its inflated size, counted while it inflates (a zip entry's
// stated size may lie); a part past it, broken data or broken XML is a WorkbookError.

#include <zip.h>

#include <cstdint>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "sheet/WorkbookError.h"

class XlsxArchive {
public:
    static constexpr std::uint64_t kMaxFileBytes = 256u << 20;
    // Sheets and shared strings; far above what an instruction book holds (a 22 MB book of
    // a million rows unpacks its sheet to about 290 MB).
    static constexpr std::uint64_t kMaxPartBytes = 384u << 20;
    // Parts parsed whole into a tree.
    static constexpr std::uint64_t kMaxSmallPartBytes = 32u << 20;

    // Throws WorkbookError when the file is not a readable zip archive.
    explicit XlsxArchive(const std::string& path);
    ~XlsxArchive();
    XlsxArchive(const XlsxArchive&) = delete;
    XlsxArchive& operator=(const XlsxArchive&) = delete;

    zip_t* Handle() const { return archive_; }
    const std::string& Path() const { return path_; }
    bool Has(const std::string& part) const;
    // The part parsed whole; throws WorkbookError when it is missing, too large or broken.
    void Parse(const std::string& part, pugi::xml_document& doc) const;

private:
    std::string path_;
    zip_t* archive_ = nullptr;
};

// One part read in chunks, its inflated bytes counted against the limit.
class PartReader {
public:
    // Throws WorkbookError when the part is missing or states a size past the limit.
    PartReader(const XlsxArchive& archive, const std::string& part, std::uint64_t limit);
    ~PartReader();
    PartReader(const PartReader&) = delete;
    PartReader& operator=(const PartReader&) = delete;

    // Up to size bytes; 0 at the end. Throws WorkbookError for broken data or past the limit.
    std::size_t Read(char* buffer, std::size_t size);
    const std::string& Part() const { return part_; }

private:
    std::string part_;
    std::uint64_t limit_;
    std::uint64_t read_ = 0;
    zip_file_t* file_ = nullptr;
};

class XmlPartParser;

// What an XmlPartParser reports. Names come with their namespace prefix ("x:row"); Local()
// drops it. Handlers must not throw: they call Fail, which ends the parse with that error, or
// Suspend, which makes Parse return until it is called again.
class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    virtual void StartElement(const char* name, const char** attributes) = 0;
    virtual void EndElement(const char* name) = 0;
    virtual void Text(std::string_view text) = 0;

protected:
    void Suspend();
    void Fail(WorkbookError::Reason reason, const std::string& detail);
    const std::string& PartName() const;

private:
    friend class XmlPartParser;
    XmlPartParser* parser_ = nullptr;
};

// Streams one part through expat. Documents with a DOCTYPE are refused: a book's parts have
// none, and entities declared there could blow the text up.
class XmlPartParser {
public:
    XmlPartParser(const XlsxArchive& archive, const std::string& part, std::uint64_t limit,
                  XmlHandler& handler);
    ~XmlPartParser();
    XmlPartParser(const XmlPartParser&) = delete;
    XmlPartParser& operator=(const XmlPartParser&) = delete;

    // Parses on until the handler suspends (true) or the part ends (false). Throws
    // WorkbookError for broken XML, broken data, the limit, or a handler's Fail.
    bool Parse();

    struct Impl;

private:
    friend class XmlHandler;
    std::unique_ptr<Impl> impl_;
};

// An element or attribute name without its namespace prefix.
std::string_view Local(std::string_view name);
// The value of the attribute of that local name, or null.
const char* FindAttribute(const char** attributes, std::string_view name);
// The first child element of that local name ("x:row" is found as "row"), or none.
pugi::xml_node Child(pugi::xml_node node, std::string_view name);
