#pragma once

// A one-sheet .xlsx book written through openpyxl, as a user's spreadsheet program would leave
// it: each cell given as "B4=slot.nc"; a value that reads as a whole number is stored as a number.
// A cell given with a number format, "C2|# ?/?=0.5", holds the number shown in that format.

#include <string>
#include <vector>

#include "platform/Process.h"

namespace vqtest {

inline bool WriteXlsxBook(const std::string& path, const std::string& sheetTitle,
                          const std::vector<std::string>& cells) {
    const std::string script =
        "import openpyxl, sys\n"
        "book = openpyxl.Workbook()\n"
        "sheet = book.active\n"
        "sheet.title = sys.argv[2]\n"
        "for arg in sys.argv[3:]:\n"
        "    cell, value = arg.split('=', 1)\n"
        "    cell, _, number_format = cell.partition('|')\n"
        "    if number_format:\n"
        "        sheet[cell] = float(value)\n"
        "        sheet[cell].number_format = number_format\n"
        "    else:\n"
        "        sheet[cell] = int(value) if value.lstrip('-').isdigit() else value\n"
        "book.save(sys.argv[1])\n";
    std::vector<std::string> argv{"/usr/bin/python3", "-c", script, path, sheetTitle};
    argv.insert(argv.end(), cells.begin(), cells.end());
    return vq::RunProgram(argv, 60000) == 0;
}

}  // namespace vqtest
