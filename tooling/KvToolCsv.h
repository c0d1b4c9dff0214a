#pragma once

// The tool CSV file a tool list is exported as (CP932, a header line, then one tool a line):
// read into a tool library and its holder library. The tool window imports it on request, and
// the instruction-sheet families that keep a Tool.csv beside the sheet import it when a project
// is made of the sheet, in a window or in a batch run alike.
//
// Columns of a line, counted from 0 (column 0 is not read): 1 name, 2 kind (1, 11 and 15 end
// mill, with a taper shank when it is wider above; 2 and 5 end mill with a neck; 6 and 7
// drill), 3 diameter, 4 corner radius, 5 shank or neck diameter, 6 taper start, 7 taper end,
// 8 tool length, 9 edge length, 10 point angle, 11 insert's inner diameter, 12 stick-out,
// 13 holder row count (0..9), then per holder row its lower diameter, upper diameter and
// height. Each tool gets the holder "<name>-H" stacked from its rows.
//
//     const KvToolCsvResult result = ImportToolCsvInto(path, settings, tools, holders);
//     if (result.tools < 0) ...  // not read (said why)

#include <string>

class KvHolderLibrary;
class KvParam;
class KvToolLibrary;

struct KvToolCsvResult {
    // Tools added, or replaced when KORAL-TOOL-OW allows it; -1 when the file could not be read
    // or lies past the text files' limits (said in a message).
    int tools = 0;
    // A holder was added or replaced; the libraries need saving and their lists refilling.
    bool holdersChanged = false;

    bool Changed() const { return tools > 0 || holdersChanged; }
};

// Reads the file into the libraries. A full holder library ends the import; a tool that finds
// no room is left out and not counted.
KvToolCsvResult ImportToolCsvInto(const std::string& path, const KvParam& settings,
                                  KvToolLibrary& tools, KvHolderLibrary& holders);
