#pragma once

// One NC file that holds several processes (several programs, or one program with several
// tools) is split into part files before loading, one per process, so that each becomes a step
// of its own. A part ends with a program end (M30, M99, M199) or before a tool change; the part
// files lie beside the input (or in a folder the caller names), named after it with "-L" and the
// part's first line number (from 1, six digits) before the extension: part-L000001.nc,
// part-L000042.nc.

#include <string>
#include <vector>

struct KvNCRunEnv;

struct KvNCPart {
    int firstLine = 0;  // the part's first line in the input, from 0
    int lineCount = 0;
    int programNo = 0;  // its O number, or its ordinal (1, 2, ...) when it has none
    int toolNo = -1;    // its tool, -1 when none was read
    std::string fileName;
};

// What the caller wants to know of the parts. Without program numbers the file is never split;
// without tool numbers it is split at program ends only.
enum class KvSplitNumbers { kNone, kPrograms, kProgramsAndTools };

// Splits the file when splitFlag is not 0; the machine settings of env say where processes
// end and tools change (the machine's defaults without them). Returns 1 when the file is used as it
// stands (one part: the input's name and line count), 1000 + the number of parts when part files
// were written, -2 when the file cannot be read or a part file cannot be written (parts written
// before stay), -1 when memory fails (reported; no parts). At most 299 parts are made; a file that
// would need more is cut there and a message says so. The part files go into partsFolder when it
// is given, named the same.
int SplitNcFile(const KvNCRunEnv& env, const std::string& fileName, int splitFlag,
                std::vector<KvNCPart>& parts,
                KvSplitNumbers wanted = KvSplitNumbers::kProgramsAndTools,
                const std::string& partsFolder = {});
