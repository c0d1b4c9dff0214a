#pragma once

// The tool table of one kind of instruction sheet: it maps a tool described by two numbers and
// a key text to a name. When an NC program's tool comment gives a diameter (DIA=), a margin
// (MGN=) and a holder word (HOL=), the NC interpreter asks the table for the name that belongs
// to them: value 1 is the diameter, value 2 the margin, the key the holder word. The settings
// own the table (KvParam::LoadToolTable).
//
// File "ToolTable.csv" in the data folder (CP932), one record per line, cells from 0:
//   # comment                  and empty lines: skipped
//   MODE,1                     cell 1: the mode (non-zero: a found name is the program's holder
//                              name; 0: it overrides the holder of the step's calculation block)
//   0,10,0,1,,HOLA,BT40-HOLA   cells 0-3: low 1, high 1, low 2, high 2 (inclusive bounds, 0
//                              when empty); cell 4 unused; cell 5 the key (empty: any key);
//                              cell 6 the name (a row without one is ignored)

#include <string>
#include <string_view>
#include <vector>

class KvToolTable {
public:
    static constexpr const char* kFileName = "ToolTable.csv";
    // Longest key and name, in CP932 bytes.
    static constexpr std::size_t kMaxText = 127;

    struct Row {
        double low1 = 0;
        double high1 = 0;
        double low2 = 0;
        double high2 = 0;
        std::string key;
        std::string name;
    };

    // A table of `capacity` rows, read from ToolTable.csv of the data folder.
    explicit KvToolTable(int capacity);

    // Reads the rows of a file until the table is full. 1 when the file could be opened, else 0.
    int ReadFile(const std::string& path);
    // Appends a row; 0 when the table is full.
    int AddRow(double low1, double high1, double low2, double high2, std::string_view key,
               std::string_view name);

    // The first row in range (low 1 <= value 1 <= high 1 and low 2 <= value 2 <= high 2) whose
    // key equals the key; failing that, the last row in range with an empty key; -1 when none.
    int FindRow(double value1, double value2, std::string_view key) const;
    // The name of FindRow's row; null when there is none.
    const std::string* FindName(double value1, double value2, std::string_view key) const;

    int Capacity() const { return capacity_; }
    int Count() const { return static_cast<int>(rows_.size()); }
    int Mode() const { return mode_; }
    const Row& RowAt(int index) const { return rows_.at(static_cast<std::size_t>(index)); }

    // Path of the table in the data folder.
    static std::string DefaultPath();

private:
    // One line of the file; false when a row did not fit (reading stops).
    bool ReadLine(const std::string& line);

    int capacity_;
    int mode_ = 0;
    std::vector<Row> rows_;
};
