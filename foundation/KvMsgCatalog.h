#pragma once

// The message catalogue: user texts of the main program (message boxes, captions, labels, menu
// texts, report phrases) read from "Varnquil.mes" to replace the built-in Japanese ones. The
// main object creates one at start-up with the installation folder and hands it to the
// application context (vq::Context().ProvideOwned<KvMsgCatalog>(...)); it is read once and
// never written.
//
// File format (CP932 on disk, decoded to UTF-8 before anything else is looked at):
//   # comment
//   SEGMENT TOOL-MSG                      group; "SEGMENT END" closes it
//   NO-TOOL-SELECT = 工具が\n選択されていません    key = value, escapes \\ \n \r
//   & 続きの行                             continues the member of the key line just before
// In a value, a TAB followed by ";" starts a comment.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/KvMsgSource.h"
#include "foundation/KvMsgTables.h"

class KvMsgCatalog : public KvMsgSource {
public:
    static constexpr const char* kFileName = "Varnquil.mes";

    // An empty catalogue.
    KvMsgCatalog() = default;
    // LoadFile(folder).
    explicit KvMsgCatalog(const std::string& folder);

    // Looks for the file beside the running program, then in the folder, and reads the first
    // that can be read. -1 when neither can (the catalogue stays empty), else 0.
    int LoadFile(const std::string& folder);
    // Reads the catalogue from the file's bytes (CP932).
    void LoadBytes(std::string_view cp932);

    // One trimmed key or SEGMENT line, read while `group` is in force (-1: outside any group);
    // returns the group in force after it.
    int ParseLine(std::string_view line, int group);
    // Replaces the member's text by the decoded value; the member becomes the current one.
    void SetText(int group, int member, std::string_view rawValue);
    // Appends the decoded value to the current member's text (nothing when there is none).
    void AppendText(std::string_view rawValue);

    // The member's text, or an error text: "Msg Group Error %d", "Msg Member Error %d",
    // "No Msg Data %d:%d" (a member the file did not set).
    std::string GetText(int group, int member) const;

    // At least 10 known groups and 100 texts: the file counts as a catalogue.
    bool IsComplete() const { return segmentCount_ >= 10 && textCount_ >= 100; }
    bool IsLoaded() const override { return IsComplete(); }
    std::string Text(int group, int member) const override { return GetText(group, member); }
    int SegmentCount() const { return segmentCount_; }
    int TextCount() const { return textCount_; }
    // The path tried last by LoadFile.
    const std::string& Path() const { return path_; }

private:
    static std::string DecodeValue(std::string_view raw);
    void ReadLine(std::string_view line, int& group);

    int segmentCount_ = 0;
    int textCount_ = 0;
    int currentGroup_ = -1;
    int currentMember_ = -1;
    std::array<std::array<std::optional<std::string>, kMsgMaxMembers>, kMsgGroupCount> texts_;
    std::string path_;
};

// The catalogue of the application context is there and complete; sites use its texts only
// then and their built-in texts otherwise.
bool IsMsgLoaded();
// The text of the context's catalogue; "Msg Data Error" when there is none.
std::string GetMsgText(int group, int member);
inline std::string GetMsgText(MsgId id) {
    return GetMsgText(id.group, id.member);
}
// GetMsgText cut to what a buffer of bufferSize bytes held: at most bufferSize - 1 CP932 bytes,
// never splitting a character.
std::string CopyMsgText(int group, int member, std::size_t bufferSize);

// For relabelling dialogs, menus and hints: the catalogue text of the entry when the catalogue
// is loaded, nullopt when the built-in label is to stay.
std::optional<std::string> LookupCatalogText(MsgId id);
// The same by names; an unknown group or key is a programming error (std::invalid_argument).
std::optional<std::string> LookupCatalogText(std::string_view group, std::string_view member);
