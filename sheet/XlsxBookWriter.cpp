/*
 * Builds a changed copy of an .xlsx archive in memory, then writes it to the target path.
 * WriteXlsxBook prepares small parts as finished XML strings and sheets as pull sources, then
 * walks the old entries in order and replaces, rewrites, copies or omits each. Adding an entry
 * only registers its source; the sheets are rewritten inside Finish, when libzip pulls data
 * through RewriteSource. The strings, sources and old archive must therefore live until Finish
 * returns. A failure during that pull is stored and rethrown afterwards.
 */
#include "sheet/XlsxBookWriter.h"

#include <ctime>
#include <memory>
#include <optional>
#include <sstream>

#include "platform/FileIo.h"
#include "platform/Path.h"
#include "sheet/XlsxArchive.h"

namespace {

constexpr const char* kContentTypes = "[Content_Types].xml";

// Raw format adds no indentation or line breaks, and the output is UTF-8 whatever encoding the
// part was read from.
std::string Serialize(const pugi::xml_document& doc) {
    std::ostringstream xml;
    doc.save(xml, "", pugi::format_raw, pugi::encoding_utf8);
    return xml.str();
}

// The workbook part with calcPr fullCalcOnLoad="1", the element placed where the schema wants it.
std::string MarkedForRecalculation(const XlsxArchive& archive, const std::string& part) {
    pugi::xml_document doc;
    archive.Parse(part, doc);
    pugi::xml_node workbook = Child(doc, "workbook");
    if (!workbook) throw WorkbookError(WorkbookError::kDamaged, part);
    pugi::xml_node calc = Child(workbook, "calcPr");
    if (!calc) {
        const std::string_view name = workbook.name();
        // The new element needs the root's namespace prefix: "x:workbook" less its local name
        // leaves "x:", which gives "x:calcPr".
        const std::string prefix(name.substr(0, name.size() - Local(name).size()));
        // Elements that the schema puts after calcPr. The new one goes before the first of these
        // in the document, or at the end when there are none.
        static constexpr const char* kAfter[] = {
            "oleSize",        "customWorkbookViews", "pivotCaches",
            "smartTagPr",     "smartTagTypes",       "webPublishing",
            "fileRecoveryPr", "webPublishObjects",   "extLst"};
        pugi::xml_node before;
        for (pugi::xml_node child : workbook.children()) {
            for (const char* after : kAfter) {
                if (!before && child.type() == pugi::node_element && Local(child.name()) == after) {
                    before = child;
                }
            }
        }
        const std::string calcName = prefix + "calcPr";
        calc = before ? workbook.insert_child_before(calcName.c_str(), before)
                      : workbook.append_child(calcName.c_str());
    }
    pugi::xml_attribute full = calc.attribute("fullCalcOnLoad");
    if (!full) full = calc.append_attribute("fullCalcOnLoad");
    full.set_value("1");
    return Serialize(doc);
}

// The part without the child elements whose attribute ends with the text.
std::string Without(const XlsxArchive& archive, const std::string& part, const char* element,
                    const char* attribute, std::string_view ending) {
    pugi::xml_document doc;
    archive.Parse(part, doc);
    pugi::xml_node root = doc.document_element();
    for (pugi::xml_node child = root.first_child(); child;) {
        // Fetched before the removal, which destroys child and its link to the next node.
        const pugi::xml_node next = child.next_sibling();
        const std::string_view value = child.attribute(attribute).as_string();
        // The size test must come before the subtraction, which would wrap for a value shorter
        // than the ending.
        if (child.type() == pugi::node_element && Local(child.name()) == element &&
            value.size() >= ending.size() && value.substr(value.size() - ending.size()) == ending) {
            root.remove_child(child);
        }
        child = next;
    }
    return Serialize(doc);
}

// A zip source that pulls a sheet part through the rewriter while the archive is written.
class RewriteSource {
public:
    // Keeps references to the archive and the cells, so both must outlive the source.
    RewriteSource(const XlsxArchive& archive, std::string part, const XlsxSheetRewriter::Cells& c)
        : archive_(archive), part_(std::move(part)), cells_(c) {
        zip_error_init(&error_);
    }
    ~RewriteSource() { zip_error_fini(&error_); }

    static zip_int64_t Callback(void* state, void* data, zip_uint64_t length,
                                zip_source_cmd_t command) {
        return static_cast<RewriteSource*>(state)->Handle(data, length, command);
    }

    // The failure that ended the write, if one did.
    const std::optional<WorkbookError>& Failure() const { return failure_; }

private:
    zip_int64_t Handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
        try {
            switch (command) {
                case ZIP_SOURCE_OPEN:
                    rewriter_ = std::make_unique<XlsxSheetRewriter>(archive_, part_, cells_);
                    return 0;
                case ZIP_SOURCE_READ:
                    return static_cast<zip_int64_t>(rewriter_->Read(
                        static_cast<char*>(data), static_cast<std::size_t>(length)));
                case ZIP_SOURCE_CLOSE:
                    rewriter_.reset();
                    return 0;
                case ZIP_SOURCE_STAT: {
                    zip_stat_t* stat = static_cast<zip_stat_t*>(data);
                    zip_stat_init(stat);
                    // Only the time is stated; the new size is not known until the sheet has been
                    // rewritten.
                    stat->mtime = std::time(nullptr);
                    stat->valid |= ZIP_STAT_MTIME;
                    return sizeof(zip_stat_t);
                }
                case ZIP_SOURCE_ERROR:
                    return zip_error_to_data(&error_, data, length);
                case ZIP_SOURCE_FREE:
                    // Nothing is deleted here: WriteXlsxBook owns the object and may still ask for
                    // its Failure.
                    return 0;
                case ZIP_SOURCE_SUPPORTS:
                    // The list ends at -1. Seeking is not offered, so libzip has to read the
                    // source from front to back.
                    return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                          ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                          ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
                default:
                    zip_error_set(&error_, ZIP_ER_OPNOTSUPP, 0);
                    return -1;
            }
        } catch (const WorkbookError& e) {
            failure_ = e;
        } catch (const std::bad_alloc&) {
            failure_ = WorkbookError(WorkbookError::kTooLarge, part_);
        }
        // Exceptions must not pass through libzip's C code. The cause stays in failure_, and
        // libzip sees only a read error, which makes zip_close fail.
        rewriter_.reset();
        zip_error_set(&error_, ZIP_ER_READ, 0);
        return -1;
    }

    const XlsxArchive& archive_;
    std::string part_;
    const XlsxSheetRewriter::Cells& cells_;
    std::unique_ptr<XlsxSheetRewriter> rewriter_;
    std::optional<WorkbookError> failure_;
    zip_error_t error_;
};

// The new archive, built in memory (its compressed size, about the file's).
class ArchiveBuilder {
public:
    ArchiveBuilder() {
        zip_error_t error;
        zip_error_init(&error);
        buffer_ = zip_source_buffer_create(nullptr, 0, 0, &error);
        target_ = buffer_ ? zip_open_from_source(buffer_, ZIP_TRUNCATE, &error) : nullptr;
        zip_error_fini(&error);
        // The archive takes over the buffer only when the open succeeds, so a failed open frees it
        // here; the destructor does not run after a throwing constructor.
        if (!target_) {
            if (buffer_) zip_source_free(buffer_);
            throw std::bad_alloc();
        }
        // A second reference, because zip_close releases the archive's own and WriteTo still has
        // to read the buffer.
        zip_source_keep(buffer_);
    }
    ~ArchiveBuilder() {
        if (target_) zip_discard(target_);
        zip_source_free(buffer_);
    }

    // Adds the entry; false when libzip refuses it.
    bool Add(const char* name, zip_source_t* source, bool compress) {
        if (!source) return false;
        // libzip owns the source once it is added, so it is freed here only on refusal. Raw names
        // pass through byte for byte, and a name that was already added is refused.
        const zip_int64_t index = zip_file_add(target_, name, source, ZIP_FL_ENC_RAW);
        if (index < 0) {
            zip_source_free(source);
            return false;
        }
        // Fast deflate: a large sheet part is compressed on every save.
        if (compress)
            zip_set_file_compression(target_, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
        return true;
    }

    // libzip keeps a pointer and makes no copy, so bytes must stay unchanged until Finish returns.
    zip_source_t* Bytes(const std::string& bytes) {
        return zip_source_buffer(target_, bytes.data(), bytes.size(), 0);
    }
    // Start 0 and length -1 take the whole entry.
    zip_source_t* Copy(zip_t* from, zip_uint64_t index) {
        return zip_source_zip(target_, from, index, 0, 0, -1);
    }
    zip_source_t* Function(RewriteSource& source) {
        return zip_source_function(target_, RewriteSource::Callback, &source);
    }

    // Writes the archive out; false when it could not be finished.
    bool Finish() {
        // This is where the sources are read. zip_close frees target_ only on success; after a
        // failure the pointer stays set for the destructor to discard.
        if (zip_close(target_) != 0) return false;
        target_ = nullptr;
        return true;
    }

    // Streams the finished archive into the file atomically.
    bool WriteTo(const std::string& path) {
        vq::AtomicFileWriter file(path);
        if (!file.Open() || zip_source_open(buffer_) != 0) return false;
        std::string chunk(1 << 20, '\0');
        zip_int64_t got = 0;
        bool ok = true;
        while (ok && (got = zip_source_read(buffer_, chunk.data(), chunk.size())) > 0) {
            ok = file.Write(chunk.data(), static_cast<std::size_t>(got));
        }
        zip_source_close(buffer_);
        // got is 0 at a proper end and negative after a read error, so Commit is reached only when
        // the whole archive was written.
        return ok && got == 0 && file.Commit();
    }

private:
    zip_source_t* buffer_ = nullptr;
    zip_t* target_ = nullptr;
};

}  // namespace

void WriteXlsxBook(const XlsxArchive& archive, const XlsxBookParts& parts, const XlsxEdits& edits,
                   const std::string& path) {
    std::map<std::string, std::string> replaced;  // part name to its new XML
    replaced[parts.workbook] = MarkedForRecalculation(archive, parts.workbook);
    // The calculation chain lists formula cells and could name cells that now hold plain values.
    // It is left out together with its relationship and its content type, which would otherwise
    // point to a missing part.
    if (!parts.calcChain.empty()) {
        replaced[parts.workbookRelationships] =
            Without(archive, parts.workbookRelationships, "Relationship", "Type", "/calcChain");
        if (archive.Has(kContentTypes)) {
            replaced[kContentTypes] =
                Without(archive, kContentTypes, "Override", "PartName", "/" + parts.calcChain);
        }
    }
    // Static because RewriteSource keeps a reference to the cells.
    static const XlsxSheetRewriter::Cells kNoCells;
    // Declared before builder and so destroyed after it: discarding an unfinished archive still
    // calls back into these sources.
    std::map<std::string, std::unique_ptr<RewriteSource>> rewritten;
    for (const std::string& sheet : parts.sheets) {
        const auto written = edits.find(sheet);
        // A sheet without edits is rewritten too when it has formulas, since their stored results
        // may depend on cells written elsewhere. Other sheets are copied.
        if (written != edits.end() || PartHasFormulas(archive, sheet)) {
            rewritten[sheet] = std::make_unique<RewriteSource>(
                archive, sheet, written != edits.end() ? written->second : kNoCells);
        }
    }

    ArchiveBuilder builder;
    zip_t* source = archive.Handle();
    const zip_int64_t count = zip_get_num_entries(source, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* name = zip_get_name(source, index, ZIP_FL_ENC_RAW);
        if (!name) throw WorkbookError(WorkbookError::kDamaged, vq::FileNameOf(path));
        if (name == parts.calcChain) continue;
        bool added = false;
        if (const auto edited = replaced.find(name); edited != replaced.end()) {
            added = builder.Add(name, builder.Bytes(edited->second), true);
        } else if (const auto sheet = rewritten.find(name); sheet != rewritten.end()) {
            added = builder.Add(name, builder.Function(*sheet->second), true);
        } else {
            added = builder.Add(name, builder.Copy(source, index), false);
        }
        if (!added) throw WorkbookError(WorkbookError::kDamaged, name);
    }
    if (!builder.Finish()) {
        // libzip tells only that closing failed, so a failure kept by a sheet is thrown first for
        // its exact reason.
        for (const auto& [part, sheet] : rewritten) {
            if (sheet->Failure()) throw *sheet->Failure();
        }
        throw WorkbookError(WorkbookError::kDamaged, vq::FileNameOf(path));
    }
    // The new archive is complete in memory by now, which matters because path can be the very
    // file that archive reads from.
    if (!builder.WriteTo(path)) throw WorkbookError(WorkbookError::kWriteFailed);
}
