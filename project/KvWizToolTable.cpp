/*
 * Reads the wizard's tool table and turns an NC name into a library tool's name. ReadFile decodes
 * the file to UTF-8 and hands it line by line to ReadLine, which keeps the current section and
 * passes rows to AddMaterial or AddTool. Tool rows resolve material names as they are read, so the
 * materials must stand before them. MapToolName then searches the stored rows.
 */
#include "project/KvWizToolTable.h"

#include <optional>
#include <span>

#include "foundation/KvCsvCell.h"
#include "foundation/KvTextLimits.h"
#include "platform/Encoding.h"

namespace {

// A cell's text; nullopt when it is longer than the table keeps (a key or a material cut short
// would match other names).
std::optional<std::string> TextCell(const std::string& line, int cell) {
    std::string text;
    const std::span<const std::string> cells(&line, 1);
    if (!GetCsvCellText(cells, cell, KvWizToolTable::kMaxText + 1, text) && !text.empty()) {
        return std::nullopt;
    }
    // The limit counts CP932 bytes although the text is UTF-8: 60 kanji are 120 bytes here and
    // pass, while in UTF-8 they take 180.
    if (vq::Cp932ByteLength(text) > KvWizToolTable::kMaxText) return std::nullopt;
    return text;
}

// The part of an NC name that names its tool: after the second "-", up to a "-UP".
std::string ToolPartOfName(std::string_view name) {
    // Needs two dashes, which MapToolName checks first. A12-03-D10R-UP2 has them at 3 and 6, so
    // the part is D10R-UP2 and the result D10R.
    const std::size_t first = name.find('-');
    const std::size_t second = name.find('-', first + 1);
    std::string_view part = name.substr(second + 1);
    part = part.substr(0, part.find("-UP"));
    return std::string(part);
}

}  // namespace

void KvWizToolTable::Clear() {
    materials_.clear();
    tools_.clear();
}

bool KvWizToolTable::ReadFile(const std::string& path) {
    Clear();
    // Only read, so that a read-only table (a shared tool folder) is as good as any.
    const std::optional<std::string> bytes = ReadTextFileBytes(path);
    if (!bytes) return false;
    const std::string text = vq::Cp932ToUtf8Lenient(*bytes);
    Section section = Section::kParam;
    std::size_t start = 0;
    while (start < text.size() && static_cast<int>(tools_.size()) < kMaxTools) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        start = end + 1;
        ReadLine(line, section);
    }
    // A table with materials but no tool row gives false, yet its materials stay loaded.
    return !tools_.empty();
}

void KvWizToolTable::ReadLine(const std::string& line, Section& section) {
    if (line.empty() || line.front() == '#') return;
    if (line.starts_with("PARAM")) {
        section = Section::kParam;
    } else if (line.starts_with("MATERIAL")) {
        section = Section::kMaterial;
    } else if (line.starts_with("TOOL")) {
        section = Section::kTool;
    } else if (section == Section::kMaterial) {
        AddMaterial(line);
    } else if (section == Section::kTool) {
        AddTool(line);
    }
    // Parameter rows set values nothing of the wizard uses.
}

void KvWizToolTable::AddMaterial(const std::string& line) {
    // Materials past the list's room are dropped, the tool rows after them still read.
    if (static_cast<int>(materials_.size()) >= kMaxMaterials) return;
    int number = 0;
    const std::span<const std::string> cells(&line, 1);
    if (!GetCsvCellInt(cells, 0, number) || number <= 0) return;
    const std::optional<std::string> name = TextCell(line, 1);
    // An empty name would be a prefix of every cell in MaterialOfName.
    if (!name || name->empty()) return;
    materials_.push_back(Material{number, *name});
}

void KvWizToolTable::AddTool(const std::string& line) {
    const std::optional<std::string> key = TextCell(line, 0);
    const std::optional<std::string> materialCell = TextCell(line, 1);
    const std::optional<std::string> name = TextCell(line, 2);
    if (!key || !materialCell || !name || key->empty() || name->empty()) return;
    int material = kAnyMaterial;
    const std::span<const std::string> cells(&line, 1);
    if (!materialCell->empty() && !GetCsvCellInt(cells, 1, material)) {
        material = MaterialOfName(*materialCell);
        // 0 can stand for no match because AddMaterial refuses numbers below 1. The row is dropped
        // rather than kept for any material.
        if (material == 0) return;
    }
    tools_.push_back(Tool{*key, material, *name});
}

int KvWizToolTable::MaterialOfName(std::string_view cell) const {
    int number = 0;
    for (const Material& material : materials_) {
        // The loop runs on after a match, so the last one counts: with 1,S50 before 2,S50C the
        // cell S50C gives 2.
        if (cell.starts_with(material.name)) number = material.number;
    }
    return number;
}

// The index is a place in the list, not the number MapToolName compares: after the rows 5,S50C and
// 7,S55C, index 2 gives number 7.
const KvWizToolTable::Material* KvWizToolTable::MaterialAt(int index) const {
    if (index <= 0 || index > static_cast<int>(materials_.size())) return nullptr;
    return &materials_[static_cast<std::size_t>(index - 1)];
}

int KvWizToolTable::MapToolName(std::string_view ncName, int material, std::string& out) const {
    out = ncName;
    const std::size_t first = ncName.find('-');
    const bool twoDashes =
        first != std::string_view::npos && ncName.find('-', first + 1) != std::string_view::npos;
    if (vq::Cp932ByteLength(ncName) <= 9 || !twoDashes) return 0;
    out = ToolPartOfName(ncName);
    const Tool* best = nullptr;
    for (const Tool& tool : tools_) {
        if (tool.material != kAnyMaterial && tool.material != material) continue;
        if (!out.starts_with(tool.key)) continue;
        // A material's own row beats one for any material, which holds -1; key length has no say.
        // For D10R and material 1, the rows D10,-1,FLAT10 and D10R,1,BALL10R both match and
        // BALL10R wins; for material 2 only FLAT10 is left.
        if (!best || tool.material > best->material) best = &tool;
    }
    // Assigned after the loop, because the keys are compared with out while it runs.
    if (best) out = best->name;
    return 1;
}
