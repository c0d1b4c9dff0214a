/*
 * Keeps named strings and integers in one text file per store, a line for each value. Load parses
 * the file into values_, the getters answer from that map alone, and a setter loads, changes one
 * entry and writes the whole file anew. Getters therefore see nothing of an existing file until
 * Load or a setter has run.
 */
#include "platform/RegistryStore.h"

#include <cstdlib>
#include <sstream>

#include "platform/FileIo.h"
#include "platform/Path.h"
#include "platform/PercentEscape.h"

namespace vq {
namespace {

// Values are kept in one ASCII line each: bytes outside printable ASCII and the characters
// that delimit the line are written as %XX, so any text survives the round trip.
std::string Escape(const std::string& text) {
    // For example "a b=1" becomes "a%20b%3D1"; the blank is escaped too, as it lies below 0x21.
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x21 || c > 0x7E || c == '%' || c == '=') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace

RegistryStore::RegistryStore(std::vector<std::string> keyPath) : keyPath_(std::move(keyPath)) {}

std::string RegistryStore::RootFolder() {
    // A variable that is set but empty counts as unset, here and for the two below.
    if (const char* dir = std::getenv("VARNQUIL_REGISTRY_DIR"); dir && *dir) return dir;
    if (const char* dir = std::getenv("XDG_CONFIG_HOME"); dir && *dir) return dir;
    const char* home = std::getenv("HOME");
    return AppendPath(home && *home ? home : ".", ".config");
}

std::string RegistryStore::FilePath() const {
    std::string path = RootFolder();
    // The last key names the file and the ones before it folders: {"Brenvolt", "Varnquil"} ends in
    // Brenvolt/Varnquil.reg.
    for (const std::string& key : keyPath_) path = AppendPath(path, key);
    return path + ".reg";
}

bool RegistryStore::Exists() const {
    return FileExists(FilePath());
}

bool RegistryStore::Load() {
    // Cleared before reading, so a failed load leaves no values from an earlier one.
    values_.clear();
    std::optional<std::string> data = ReadWholeFile(FilePath());
    if (!data) return false;
    std::istringstream in(*data);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A value line is a type letter, a blank, then name=value. A class line has no blank in
        // second place and so is picked out here.
        if (line.size() < 3 || line[1] != ' ') {
            if (line.rfind("class=", 0) == 0) keyClass_ = line.substr(6);
            continue;
        }
        std::size_t eq = line.find('=', 2);
        // The heading that Save writes also has a blank in second place; it is dropped here,
        // having no '='.
        if (eq == std::string::npos) continue;
        // The first '=' ends the name, since Escape writes one inside a name as %3D. A line that
        // does not decode is skipped and the rest still load.
        std::optional<std::string> name = DecodePercentEscapes(line.substr(2, eq - 2));
        std::optional<std::string> text = DecodePercentEscapes(line.substr(eq + 1));
        if (!name || !text) continue;
        Value value;
        if (line[0] == 'D') {
            char* end = nullptr;
            unsigned long n = std::strtoul(text->c_str(), &end, 10);
            if (text->empty() || *end != '\0') continue;
            value.isInt = true;
            value.number = static_cast<std::uint32_t>(n);
        } else if (line[0] == 'S') {
            value.text = *text;
        } else {
            continue;
        }
        values_[*name] = value;
    }
    return true;
}

std::optional<std::string> RegistryStore::GetString(const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end() || it->second.isInt) return std::nullopt;
    return it->second.text;
}

std::optional<std::uint32_t> RegistryStore::GetInt(const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end() || !it->second.isInt) return std::nullopt;
    return it->second.number;
}

bool RegistryStore::SetString(const std::string& name, const std::string& value) {
    // Reading first keeps values that were stored in the file since the last load. keyClass_
    // changes only if the file has a class line, so a class set before the first write reaches the
    // new file.
    Load();
    values_[name] = Value{false, value, 0};
    return Save();
}

bool RegistryStore::SetInt(const std::string& name, std::uint32_t value) {
    Load();
    values_[name] = Value{true, {}, value};
    return Save();
}

bool RegistryStore::Save() const {
    std::string path = FilePath();
    if (!CreateFolders(FolderOf(path))) return false;
    std::string text = "# Varnquil registry store\n";
    if (!keyClass_.empty()) text += "class=" + keyClass_ + "\n";
    // The map is sorted by name, so equal contents give an identical file.
    for (const auto& [name, value] : values_) {
        text += value.isInt ? "D " : "S ";
        text += Escape(name) + "=";
        text += value.isInt ? std::to_string(value.number) : Escape(value.text);
        text += "\n";
    }
    return WriteFileAtomically(path, text);
}

}  // namespace vq
