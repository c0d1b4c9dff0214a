/*
 * Turns a definition file into one package file and reports the outcome in message boxes.
 * BuildPackage has ReadDefinition collect and measure the entries, which also puts the first
 * type-1 entry's name and version into the header; then it asks for the date, and only then opens
 * the output. Header, table and contents are written in that order. The measured sizes are what
 * the table promises, so AppendPackageFile compares each file with its size again before writing
 * it.
 */
#include "setup/KvPackageBuilder.h"

#include <sys/stat.h>

#include <climits>
#include <ctime>
#include <optional>
#include <vector>

#include "foundation/KvTextReader.h"
#include "platform/AppContext.h"
#include "platform/Encoding.h"
#include "platform/NumberText.h"
#include "platform/Path.h"
#include "setup/KvAppDateD.h"
#include "setup/ProgramVersionNote.h"
#include "setup/TargetFolder.h"

namespace {

constexpr const char* kBadDefinition = "定義ファイルが間違っています。";

struct SourceEntry {
    KvPackageEntry entry;
    std::string path;  // the file whose bytes are appended; empty for a folder
};

struct Definition {
    KvPackageHeader header;
    std::vector<SourceEntry> entries;
    // Set at the first type-1 entry. It also serves as the mark that the main program has been
    // found, so later type-1 entries change neither the header nor this time.
    std::optional<std::time_t> mainProgramWritten;
};

// "%d %s": an integer, then a name without blanks.
bool ParseFileLine(std::string_view rest, int& type, std::string& name) {
    if (!vq::ScanInt(rest, type)) return false;
    constexpr const char* kBlanks = " \t\n\v\f\r";
    // The parsed value does not tell where the number ended, so the same characters are walked
    // again: blanks, one sign, digits, blanks. For "10 Varnquil.ini" the digits end at 2 and the
    // name starts at 3. A line with only a number leaves npos here and is rejected.
    std::size_t at = rest.find_first_not_of(kBlanks);
    if (rest[at] == '+' || rest[at] == '-') ++at;
    at = rest.find_first_not_of(kBlanks, rest.find_first_not_of("0123456789", at));
    if (at == std::string_view::npos) return false;
    // The name ends at the next blank, so "a b" gives "a". Without a blank the count is far too
    // large and substr limits it to the rest of the line.
    name = std::string(rest.substr(at, rest.find_first_of(kBlanks, at) - at));
    return true;
}

// Replaces the first "%s" only. The pattern must contain one, because replace throws when find
// returns npos.
std::string Format(const char* pattern, const std::string& text) {
    std::string out = pattern;
    out.replace(out.find("%s"), 2, text);
    return out;
}

// Measures the entry's file; false after the message when it cannot go into the package.
bool MeasureFile(SourceEntry& source) {
    const std::string& name = source.entry.name;
    struct stat st {};
    if (::stat(source.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) {
        vq::ShowMessage(Format("ファイル %s が見つかりません。", name));
        return false;
    }
    // The table stores the size as a signed 32-bit integer, so 2147483647 bytes is the largest
    // content and the cast below cannot change the value.
    if (st.st_size > INT_MAX) {
        vq::ShowMessage(Format("ファイル %s が大きすぎます。", name));
        return false;
    }
    source.entry.size = static_cast<std::int32_t>(st.st_size);
    return true;
}

// Reads the definition and measures its files; false after the message when nothing may be
// built.
bool ReadDefinition(const std::string& definitionPath, Definition& definition) {
    KvTextReader reader;
    if (!reader.Open(definitionPath)) {
        vq::ShowMessage(kBadDefinition);
        return false;
    }
    std::string folder;
    std::string line;
    while (reader.Next(line, true)) {
        if (line.starts_with("P ")) {
            folder = vq::ToNativePath(line.substr(2));
            if (!folder.ends_with('/')) folder += '/';
            continue;
        }
        SourceEntry source;
        int type = 0;
        if (!line.starts_with("F ") || !ParseFileLine(line.substr(2), type, source.entry.name)) {
            continue;
        }
        // The limit of 512 bytes includes the zero byte written after the name, so the longest
        // accepted name has 511 bytes in CP932, however many it has in UTF-8.
        const std::string& name = source.entry.name;
        source.entry.type = type;
        // Names every installer would refuse are refused here already.
        if (!vqsetup::SplitEntryName(name) ||
            vq::Cp932ByteLength(name) >= static_cast<std::size_t>(kMaxEntryNameBytes)) {
            vq::ShowMessage(Format("ファイル名 %s は使用できません。", name));
            return false;
        }
        // Tested before the entry is added: the 1024th entry still goes in and the 1025th stops
        // the build.
        if (definition.entries.size() == static_cast<std::size_t>(kMaxPackageEntries)) {
            vq::ShowMessage("定義ファイルのファイルが多すぎます。(最大 1024)");
            return false;
        }
        // A folder entry skips this block and keeps size 0 and an empty path, so AppendPackageFile
        // later returns 1 for it without opening anything.
        if (type != KvPackageEntry::kDataFolder) {
            // Each entry keeps the folder of the P line above it.
            source.path = folder + vq::WithForwardSlashes(name);
            if (!MeasureFile(source)) return false;
            if (type == KvPackageEntry::kProgramFile && !definition.mainProgramWritten) {
                TakeMainProgramInfo(definition.header, source.path);
                struct stat st {};
                ::stat(source.path.c_str(), &st);
                definition.mainProgramWritten = st.st_mtime;
            }
        }
        // This moves the string that the reference name stands for, so name must not be used after
        // this line.
        definition.entries.push_back(std::move(source));
    }
    if (definition.entries.empty()) {
        vq::ShowMessage(kBadDefinition);
        return false;
    }
    return true;
}

// Today at 12:00 local time. tm counts years from 1900 and months from 0, so 14 March 2026 becomes
// 126, 2, 14; tm_isdst -1 lets mktime work out whether summer time applies.
std::time_t Today() {
    const vq::LocalTime now = vq::Context().GetClock().Now();
    std::tm local{};
    local.tm_year = now.year - 1900;
    local.tm_mon = now.month - 1;
    local.tm_mday = now.day;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

}  // namespace

int TakeMainProgramInfo(KvPackageHeader& header, const std::string& path) {
    if (header.version != std::array<std::int32_t, 4>{}) return 1;
    // The name is set before the version is looked for, so a program without a version note still
    // names the package while 0 is returned.
    header.appName = vq::CutToCp932Bytes(vq::SplitPath(path).name, KvPackageHeader::kNameBytes - 1);
    const std::optional<vqsetup::ProgramVersion> version = vqsetup::ReadProgramVersion(path);
    if (!version) return 0;
    for (int i = 0; i < 4; ++i) header.version[i] = version->fileVersion[i];
    return 1;
}

int AppendPackageFile(const KvPackageEntry& entry, const std::string& path,
                      vq::AtomicFileWriter& output) {
    if (entry.size == 0) return 1;
    const std::optional<std::string> bytes = vq::ReadWholeFile(path);
    // A file that changed after it was measured would shift every later entry.
    if (!bytes || bytes->size() != static_cast<std::size_t>(entry.size)) return 0;
    output.Write(*bytes);
    return 1;
}

int BuildPackage(const std::string& definitionPath) {
    Definition definition;
    if (!ReadDefinition(definitionPath, definition)) return 0;
    KvPackageHeader& header = definition.header;

    KvAppDateD dateDialog(header.appName, definition.mainProgramWritten.value_or(Today()));
    if (dateDialog.DoModal() != vq::IdOk) return 0;
    const vq::LocalTime& date = dateDialog.InstallDate();
    header.date = PackageDate(date.year, date.month, date.day);

    const int count = static_cast<int>(definition.entries.size());
    // The count must be in the header before Bytes() is called below, because installers read
    // exactly this many table entries.
    header.entryCount = count;
    std::vector<KvPackageEntry> table;
    for (const SourceEntry& source : definition.entries) table.push_back(source.entry);

    const std::string outputPath =
        vq::FolderOf(definitionPath) + vq::SplitPath(definitionPath).name + ".dat";
    vq::AtomicFileWriter output(outputPath);
    if (!output.Open()) {
        vq::ShowMessage("出力ファイルが開けません。");
        return 0;
    }
    output.Write(header.Bytes());
    output.Write(EntryTableBytes(table));
    // The package stores no offsets: a content is found only by adding up the sizes before it.
    // This loop must therefore follow the table's order.
    for (const SourceEntry& source : definition.entries) {
        if (!AppendPackageFile(source.entry, source.path, output)) {
            vq::ShowMessage(Format("ファイル %s が使用できません。", source.entry.name));
            // Leaving without Commit keeps the previous package in place.
            return 0;
        }
    }
    if (!output.Commit()) {
        vq::ShowMessage("出力ファイルに書き込めません。");
        return 0;
    }
    vq::ShowMessage(definitionPath + "\n" + std::to_string(count) + " ファイル → " + outputPath +
                    " を作成しました。");
    return count;
}
