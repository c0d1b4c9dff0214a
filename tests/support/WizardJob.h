#pragma once

// What the wizard's tests share about a job: its programs, the tools of its material and the
// result columns of its instruction sheet read back.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/FileIo.h"
#include "platform/Path.h"
#include "platform/Process.h"
#include "tests/support/CalcTestTools.h"
#include "tooling/KvHolderLibrary.h"
#include "tooling/KvToolLibrary.h"

namespace vqtest {

// A program that plunges 10 mm at F1000 and then cuts along one axis at the feed: the moves'
// lengths and times are known.
inline std::vector<std::string> WizardCutProgram(const std::string& move, int feed) {
    return {"%",
            "G90 G00 X0 Y0 Z10.",
            "G01 Z0 F1000",
            move + " F" + std::to_string(feed),
            "G00 Z10.",
            "M30",
            "%"};
}

// The tools the job's tool table names (BALL10R, D6-BALL in a BT40), as the libraries of the
// material's tool folder.
inline void WriteWizardJobTools(const std::string& folder) {
    KvToolLibrary tools;
    for (auto [name, diameter] : {std::pair{"BALL10R", 10.0}, std::pair{"D6-BALL", 6.0}}) {
        KvToolRecord tool = CalcTestTool(name, KvToolRecord::kBall, diameter, diameter / 2, "BT40");
        ASSERT_TRUE(tools.AppendTool(tool));
    }
    ASSERT_EQ(tools.WriteToolFile(vq::AppendPath(folder, "Varnquil.tld"), true), 1);
    KvHolderLibrary holders;
    holders.AddHolder(StraightHolder("BT40"));
    ASSERT_EQ(holders.WriteFile(vq::AppendPath(folder, "Varnquil.hld"), true), 1);
}

// Rows 2 and 3 of the book's sheet "指示書1", columns AG to AJ (times and lengths before and
// after optimisation), one line a row; cellsFile is a scratch file.
inline std::string WizardResultCells(const std::string& book, const std::string& cellsFile) {
    const std::string script =
        "import openpyxl, sys\n"
        "sheet = openpyxl.load_workbook(sys.argv[1])['指示書1']\n"
        "with open(sys.argv[2], 'w') as out:\n"
        "    for row in (2, 3):\n"
        "        out.write(','.join(str(sheet.cell(row, c).value) for c in range(33, 37)) + "
        "'\\n')\n";
    EXPECT_EQ(vq::RunProgram({"/usr/bin/python3", "-c", script, book, cellsFile}, 60000), 0);
    return vq::ReadWholeFile(cellsFile).value_or("");
}

}  // namespace vqtest
