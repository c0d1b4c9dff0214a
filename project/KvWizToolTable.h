#pragma once

// The project wizard's tool table: the materials of the wizard's material list and the rows that
// turn the tool part of an instruction sheet's NC name into the name of a library tool.
//
// File "ToolTable.csv" in the settings' tool folder (CP932), cells from 0:
//   # comment               and empty lines: skipped
//   PARAM                   starts the parameter section (where the file starts): rows passed
//                           over, nothing uses them
//   MATERIAL                starts the material section:
//   1,S50C                    cell 0 the material number (above 0), cell 1 its name
//   TOOL                    starts the tool section:
//   D10,-1,FLAT10             cell 0 the key, cell 1 the material (a number, empty for any
//   D10R,S50C,BALL10R         material, or the name of a material read before), cell 2 the tool
//
// The NC interpreter's tool table (KvToolTable) has the same file name in the data folder. When
// the tool folder is the data folder both read the one file and each passes over the other's
// lines: the interpreter takes only lines with a name in cell 6 (the wizard's have three cells),
// and its rows written before the first section line fall into the parameter section here.

#include <string>
#include <string_view>
#include <vector>

class KvWizToolTable {
public:
    static constexpr const char* kFileName = "ToolTable.csv";
    static constexpr int kMaxTools = 1000;
    static constexpr int kMaxMaterials = 50;
    // Longest key, material cell, name and material name, in CP932 bytes.
    static constexpr std::size_t kMaxText = 127;
    // A tool row for every material.
    static constexpr int kAnyMaterial = -1;

    struct Material {
        int number = 0;
        std::string name;
    };
    struct Tool {
        std::string key;
        int material = kAnyMaterial;
        std::string name;  // the library tool's name
    };

    // Reads the file over an empty table: true when at least one tool row was read. A missing
    // or unreadable file leaves the table empty. A read-only file is read as any other.
    bool ReadFile(const std::string& path);
    void Clear();

    const std::vector<Material>& Materials() const { return materials_; }
    const std::vector<Tool>& Tools() const { return tools_; }
    // The material of the wizard's material list (1-based); null for 0 or beyond the list.
    const Material* MaterialAt(int index) const;

    // The library tool for an NC name of an instruction sheet: names of 9 characters or fewer
    // and names without two "-" stay as they are (0). Otherwise the part after the second "-",
    // cut at the first "-UP", is looked up among the rows of any material and of the material
    // number: the row whose key equals it or is a prefix of it, the highest material winning
    // (the first in the file among equals), gives the tool name. 1 then, out holding the
    // tool name when a row was found, else the cut part.
    int MapToolName(std::string_view ncName, int material, std::string& out) const;

private:
    enum class Section { kParam, kMaterial, kTool };
    void ReadLine(const std::string& line, Section& section);
    void AddMaterial(const std::string& line);
    void AddTool(const std::string& line);
    // The number of the last material whose name is a prefix of the cell; 0 when none.
    int MaterialOfName(std::string_view cell) const;

    std::vector<Material> materials_;
    std::vector<Tool> tools_;
};
