#pragma once

// The material conversion table Varnquil.mtb of the data folder: names as they appear in
// instruction sheets mapped to registered material names, one "sheet=registered" line each.
// Empty lines, lines beginning with "#" and lines without "=" are skipped; each side loses its
// trailing tabs, line ends and blanks but keeps leading blanks, and is cut to 63 bytes; rows beyond
// the 1024th are ignored. Built for one use:
//
//   KvMaterialConvTable conversion;
//   if (auto name = conversion.Convert(sheetName)) ratios = materials.FindRatios(*name);

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KvMaterialConvTable {
public:
    static constexpr int kCapacity = 1024;
    static constexpr std::size_t kMaxNameBytes = 63;

    // Varnquil.mtb in the data folder.
    static std::string DefaultPath();
    // Reads the default file; a missing file leaves the table empty.
    KvMaterialConvTable();
    explicit KvMaterialConvTable(const std::string& path);

    // The registered name of the first row whose sheet name equals the name (cut to 63 bytes,
    // trailing tabs, line ends and blanks removed); none, with a message, when no row has it.
    std::optional<std::string> Convert(std::string_view name) const;

    int Count() const { return static_cast<int>(rows_.size()); }

private:
    struct Row {
        std::string sheetName;
        std::string registeredName;
    };
    std::vector<Row> rows_;
};
