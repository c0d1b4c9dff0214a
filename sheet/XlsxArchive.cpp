/*
 * Opens a zip archive for reading and hands out its parts, either as a pugixml tree for small
 * parts or as a stream of expat events. Both ways draw their bytes from PartReader, which holds
 * them to a size limit. In the event path, Parse feeds chunks to expat and the callbacks pass
 * elements and text to an XmlHandler. The handler may suspend, and the next Parse goes on from
 * there, or fail, and Parse then throws the stored error once expat has returned.
 */
#include "sheet/XlsxArchive.h"

#include <expat.h>

#include <optional>

#include "platform/Path.h"

namespace {

constexpr int kChunkBytes = 256 << 10;

}  // namespace

std::string_view Local(std::string_view name) {
    // Both "x:row" and "row" give "row", so callers match names whatever prefix a writer chose.
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

const char* FindAttribute(const char** attributes, std::string_view name) {
    // Names and values alternate and a null ends the list. The value is returned uncopied; those
    // that expat passes to a callback last only until it returns.
    for (const char** a = attributes; a && a[0]; a += 2) {
        if (Local(a[0]) == name) return a[1];
    }
    return nullptr;
}

pugi::xml_node Child(pugi::xml_node node, std::string_view name) {
    for (pugi::xml_node child : node.children()) {
        // Parse keeps comments and whitespace text in the tree, so nodes that are not elements
        // have to be passed over.
        if (child.type() == pugi::node_element && Local(child.name()) == name) return child;
    }
    return {};
}

// ---- the archive ----

XlsxArchive::XlsxArchive(const std::string& path) : path_(path) {
    int error = 0;
    archive_ = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (archive_) return;
    if (error == ZIP_ER_OPEN || error == ZIP_ER_READ || error == ZIP_ER_MEMORY) {
        throw WorkbookError(WorkbookError::kUnreadable);
    }
    throw WorkbookError(WorkbookError::kDamaged, vq::FileNameOf(path));
}

XlsxArchive::~XlsxArchive() {
    // Discarding closes the archive without writing. It also ends access to its open parts, so a
    // PartReader must not outlive the archive.
    if (archive_) zip_discard(archive_);
}

bool XlsxArchive::Has(const std::string& part) const {
    return zip_name_locate(archive_, part.c_str(), 0) >= 0;
}

void XlsxArchive::Parse(const std::string& part, pugi::xml_document& doc) const {
    PartReader reader(*this, part, kMaxSmallPartBytes);
    std::string xml;
    char buffer[1 << 16];
    while (const std::size_t got = reader.Read(buffer, sizeof buffer)) xml.append(buffer, got);
    // No DOCTYPE is taken (parse_doctype is off) and no entity of one is expanded.
    constexpr unsigned kFlags = pugi::parse_default | pugi::parse_declaration |
                                pugi::parse_ws_pcdata | pugi::parse_comments;
    if (!doc.load_buffer(xml.data(), xml.size(), kFlags, pugi::encoding_auto)) {
        throw WorkbookError(WorkbookError::kDamaged, part);
    }
}

// ---- one part in chunks ----

PartReader::PartReader(const XlsxArchive& archive, const std::string& part, std::uint64_t limit)
    : part_(part), limit_(limit) {
    const zip_int64_t index = zip_name_locate(archive.Handle(), part.c_str(), 0);
    zip_stat_t stat;
    if (index < 0 ||
        zip_stat_index(archive.Handle(), static_cast<zip_uint64_t>(index), 0, &stat) != 0) {
        throw WorkbookError(WorkbookError::kDamaged, part);
    }
    // Refuses an oversized part before unpacking it. The archive's stated size may be absent or
    // untrue, so Read counts the real bytes as well.
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > limit) {
        throw WorkbookError(WorkbookError::kTooLarge, part);
    }
    file_ = zip_fopen_index(archive.Handle(), static_cast<zip_uint64_t>(index), 0);
    if (!file_) throw WorkbookError(WorkbookError::kDamaged, part);
}

PartReader::~PartReader() {
    if (file_) zip_fclose(file_);
}

std::size_t PartReader::Read(char* buffer, std::size_t size) {
    const zip_int64_t got = zip_fread(file_, buffer, size);
    if (got < 0) throw WorkbookError(WorkbookError::kDamaged, part_);
    read_ += static_cast<std::uint64_t>(got);
    // The count runs over all calls, and a part of exactly limit_ bytes still passes.
    if (read_ > limit_) throw WorkbookError(WorkbookError::kTooLarge, part_);
    return static_cast<std::size_t>(got);
}

// ---- XML ----

struct XmlPartParser::Impl {
    Impl(const XlsxArchive& archive, const std::string& part, std::uint64_t limit, XmlHandler& h)
        : reader(archive, part, limit), handler(h), parser(XML_ParserCreate(nullptr)) {}
    ~Impl() {
        if (parser) XML_ParserFree(parser);
    }

    // The first error is kept, as expat may deliver a few more events after a stop. XML_FALSE
    // makes the stop final, so the parser cannot be resumed.
    void Stop(const WorkbookError& error) {
        if (!failure) failure = error;
        XML_StopParser(parser, XML_FALSE);
    }

    // The outcome of a parse or resume call: true when suspended.
    bool Check(XML_Status status) {
        if (status == XML_STATUS_SUSPENDED) return true;
        // A stop by Stop also shows as XML_STATUS_ERROR, so the stored reason has to be looked at
        // first or it would be lost behind kDamaged.
        if (failure) throw *failure;
        if (status == XML_STATUS_ERROR) throw WorkbookError(WorkbookError::kDamaged, reader.Part());
        return false;
    }

    // Built before the parser, so a missing or oversized part throws while there is no parser to
    // free yet.
    PartReader reader;
    XmlHandler& handler;
    XML_Parser parser;
    bool suspended = false;
    bool finalFed = false;
    bool ended = false;
    std::optional<WorkbookError> failure;
};

namespace {

using Impl = XmlPartParser::Impl;

XmlHandler& HandlerOf(void* data) {
    return static_cast<Impl*>(data)->handler;
}

void OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    HandlerOf(data).StartElement(name, attributes);
}
void OnEnd(void* data, const XML_Char* name) {
    HandlerOf(data).EndElement(name);
}
// Expat may split one run of text over several calls, so a handler has to join the pieces itself.
void OnText(void* data, const XML_Char* text, int length) {
    HandlerOf(data).Text(std::string_view(text, static_cast<std::size_t>(length)));
}
// A DOCTYPE ends the parse as soon as it begins, before its entity declarations are taken in.
void OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    Impl& impl = *static_cast<Impl*>(data);
    impl.Stop(WorkbookError(WorkbookError::kDamaged, impl.reader.Part()));
}

}  // namespace

XmlPartParser::XmlPartParser(const XlsxArchive& archive, const std::string& part,
                             std::uint64_t limit, XmlHandler& handler)
    : impl_(std::make_unique<Impl>(archive, part, limit, handler)) {
    if (!impl_->parser) throw std::bad_alloc();
    // Suspend, Fail and PartName work through this pointer, so they can be used only from here on
    // and while this parser exists.
    handler.parser_ = this;
    XML_Parser p = impl_->parser;
    XML_SetUserData(p, impl_.get());
    XML_SetElementHandler(p, OnStart, OnEnd);
    XML_SetCharacterDataHandler(p, OnText);
    XML_SetStartDoctypeDeclHandler(p, OnDoctype);
}

XmlPartParser::~XmlPartParser() = default;

bool XmlPartParser::Parse() {
    Impl& impl = *impl_;
    if (impl.ended) return false;
    if (impl.suspended) {
        impl.suspended = false;
        // Resuming first works through the rest of the chunk already handed over, and may suspend
        // again before new bytes are read.
        if (impl.Check(XML_ResumeParser(impl.parser))) return impl.suspended = true;
    }
    while (!impl.finalFed) {
        void* buffer = XML_GetBuffer(impl.parser, kChunkBytes);
        if (!buffer) throw std::bad_alloc();
        const std::size_t got = impl.reader.Read(static_cast<char*>(buffer), kChunkBytes);
        // An empty read is passed on as the final piece, which lets expat report a document that
        // breaks off. The flag is set before the call, so if that piece suspends, the next Parse
        // only resumes and feeds nothing more.
        impl.finalFed = got == 0;
        if (impl.Check(XML_ParseBuffer(impl.parser, static_cast<int>(got), impl.finalFed))) {
            return impl.suspended = true;
        }
    }
    impl.ended = true;
    return false;
}

void XmlHandler::Suspend() {
    // XML_TRUE makes the stop resumable. It is meant for use inside a callback, while expat is
    // parsing.
    XML_StopParser(parser_->impl_->parser, XML_TRUE);
}

void XmlHandler::Fail(WorkbookError::Reason reason, const std::string& detail) {
    parser_->impl_->Stop(WorkbookError(reason, detail));
}

const std::string& XmlHandler::PartName() const {
    return parser_->impl_->reader.Part();
}
