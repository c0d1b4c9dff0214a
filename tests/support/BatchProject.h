#pragma once

// A small project written to a folder as a user sets one up for a batch run: a work Z-map (a
// 100 x 60 block 10 mm high on a 0.5 mm pitch) unless there is none, a tool folder with a D10 flat
// and a D6 ball in a straight holder and the machine file, the NC programs and work scripts of
// its processes under nc/, and the batch project file job.prb. The optimised programs go beside
// their NC files with "-OPT".
//
//     BatchProject job;
//     job.processes = {{"slot.nc", "D10-FLAT", {"G90 G00 X20. Y20. Z30.", ...}}};
//     job.Write(folder.Path());
//     ... run the program on job.ProjectPath() ...

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "geometry/KvZmap2.h"
#include "platform/FileIo.h"
#include "platform/Path.h"
#include "tests/support/CalcTestTools.h"
#include "tooling/KvHolderLibrary.h"
#include "tooling/KvToolLibrary.h"
#include "tooling/KvToolRecord.h"

namespace vqtest {

struct BatchProject {
    struct Process {
        std::string file;  // under nc/; ".scr" makes it a work script
        std::string tool;  // empty for a work script
        std::vector<std::string> lines;
        // Lines of the process's SEGMENT CALC block (without its SEGMENT lines).
        std::vector<std::string> calc;
        // Its process number; 0: its place in the list. Numbers may leave gaps (1, 2, 4).
        int number = 0;
    };

    static constexpr float kTop = 10.0f;
    static constexpr float kPitch = 0.5f;

    bool withWork = true;
    int subProgramMode = 0;
    std::string material = "S50C";
    std::vector<Process> processes;
    // Further lines of the project file (blocks of its own, the product shape).
    std::vector<std::string> extraLines;
    // Further segments of the machine file (work offsets).
    std::vector<std::string> machineLines;

    std::string folder;

    std::string ProjectPath() const { return File("job.prb"); }
    std::string WorkPath() const { return File("work.zmp"); }
    std::string ReportPath() const { return File("job.lst"); }
    std::string NcPath(const std::string& name) const { return File("nc/" + name); }
    std::string ToolFolder() const { return File("tools"); }
    std::string File(const std::string& name) const { return vq::AppendPath(folder, name); }
    // The optimised name of an NC file: "-OPT" before the extension.
    std::string Optimized(const std::string& name, const std::string& extension = ".nc") const {
        const vq::PathParts parts = vq::SplitPath(NcPath(name));
        return parts.drive + parts.folder + parts.name + "-OPT" + extension;
    }

    // A block stock like the work, height above its base: for the maps scripts load or check.
    static void WriteBox(const std::string& path, float height) {
        KvZmap2 map;
        ASSERT_EQ(map.CreateBox(1, 100, 60, height, kPitch, 0, 0, 0, 0), 1);
        ASSERT_EQ(map.Save(path), 1);
    }

    void Write(const std::string& into) {
        folder = into;
        std::filesystem::create_directories(File("nc"));
        std::filesystem::create_directories(ToolFolder());
        if (withWork) WriteBox(WorkPath(), kTop);
        WriteLibraries();
        for (const Process& process : processes) WriteLines(NcPath(process.file), process.lines);
        WriteProject();
    }

    // Adds to the written tool library a copy of a tool under another name (schedules name
    // their tools by number).
    void CopyTool(const std::string& known, const std::string& name) const {
        KvToolLibrary tools;
        const std::string library = vq::AppendPath(ToolFolder(), "Varnquil.tld");
        ASSERT_EQ(tools.ReadToolFile(library), 1);
        KvToolRecord tool;
        ASSERT_TRUE(tools.GetToolByName(known, tool, 0));
        tool.name = name;
        ASSERT_TRUE(tools.AppendTool(tool));
        ASSERT_EQ(tools.WriteToolFile(library, true), 1);
    }

    static void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        ASSERT_TRUE(vq::WriteFileAtomically(path, text));
    }

private:
    void WriteLibraries() {
        KvToolLibrary tools;
        for (auto [name, type, diameter, radius] :
             {std::tuple{"D10-FLAT", KvToolRecord::kFlat, 10.0, 0.0},
              std::tuple{"D6-BALL", KvToolRecord::kBall, 6.0, 3.0}}) {
            KvToolRecord tool = CalcTestTool(name, type, diameter, radius, "BT40");
            tool.cutVolume = 0.02;
            tool.tDiam = diameter;
            ASSERT_TRUE(tools.AppendTool(tool));
        }
        ASSERT_EQ(tools.WriteToolFile(vq::AppendPath(ToolFolder(), "Varnquil.tld"), true), 1);
        KvHolderLibrary holders;
        holders.AddHolder(StraightHolder("BT40"));
        ASSERT_EQ(holders.WriteFile(vq::AppendPath(ToolFolder(), "Varnquil.hld"), true), 1);
        std::vector<std::string> machine{"#",
                                         "# Machine File",
                                         "#",
                                         "SEGMENT GENERAL",
                                         "ATC-NUM = 10",
                                         "SAVE-SAME-NCF = 1",
                                         "SAVE-SAME-NCN = 0",
                                         "SAVE-NC-NAME = -OPT",
                                         "SEGMENT END"};
        machine.insert(machine.end(), machineLines.begin(), machineLines.end());
        WriteLines(vq::AppendPath(ToolFolder(), "mill.mcn"), machine);
    }

    void WriteProject() {
        std::vector<std::string> lines{"#", "# Project File", "#", "MACHINE-FILE = mill.mcn"};
        if (withWork) lines.push_back("ZMP-FILE = .\\work.zmp");
        lines.insert(lines.end(), {"TOOL-FOLDER = 0", "MATERIAL = " + material, "SEGMENT COMMON",
                                   "WORK-SAVE = 1", "INIT-SEPA = 0", "TOOL-INIT-X = 0.000000",
                                   "TOOL-INIT-Y = 0.000000", "TOOL-INIT-Z = 50.000000",
                                   "SEGMENT END", "SUB-PRO = " + std::to_string(subProgramMode),
                                   "NC-COUNT = " + std::to_string(processes.size())});
        for (std::size_t i = 0; i < processes.size(); ++i) {
            const Process& process = processes[i];
            lines.insert(
                lines.end(),
                {"#",
                 "PROCESS = " +
                     std::to_string(process.number > 0 ? process.number : static_cast<int>(i) + 1),
                 "TOOLNAME = " + process.tool, "NC-FILE = .\\nc\\" + process.file});
            if (process.calc.empty()) continue;
            lines.push_back("SEGMENT CALC");
            lines.insert(lines.end(), process.calc.begin(), process.calc.end());
            lines.push_back("SEGMENT END");
        }
        lines.insert(lines.end(), extraLines.begin(), extraLines.end());
        lines.push_back("WIZ-TOOL-FOLDER = .\\tools\\\\");
        WriteLines(ProjectPath(), lines);
    }
};

}  // namespace vqtest
