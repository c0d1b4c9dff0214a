#pragma once

// A small project as a user would set one up, written to a folder: a work Z-map (a 100 x 60 block
// 10 mm high), a tool folder with the tool, holder and machine files, and a batch project file
// with four processes: a D10 flat pocket that calls a sub-program, the sub-program, and a D6 ball
// finish split into three parts (the split file's processes make five slots in all). The
// optimised programs go beside their NC files with "-OPT".
//
//     CalcFixture fixture;             // the variations before Write
//     fixture.Write(folder.Path());
//     ... fixture.ProjectPath() ...

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "foundation/KvMachineSettings.h"
#include "foundation/KvParam.h"
#include "geometry/KvZmap2.h"
#include "nc/program/KvNCRunEnv.h"
#include "nc/program/KvNCSplitter.h"
#include "nc/program/KvNCState.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/Path.h"
#include "tests/support/CalcTestTools.h"
#include "tooling/KvHolder.h"
#include "tooling/KvHolderLibrary.h"
#include "tooling/KvToolLibrary.h"
#include "tooling/KvToolRecord.h"

namespace vqtest {

struct CalcFixture {
    // Variations of the refusal cases.
    std::string pocketTool = "D10-FLAT";
    double startZ = 50.0;      // TOOL-INIT-Z of every process
    double taperAngle = -1.0;  // >= 0: the D6 gets a taper shank with this angle
    bool d6WithoutHolder = false;
    // The pocket gets a data-setting line (a warning, line 6) and a rapid move inside the stock
    // (an error, line 7) after its first cut: 15 lines in all.
    bool pocketFaults = false;
    int subProgramMode = 0;  // SUB-PRO

    static constexpr float kTop = 10.0f;

    std::string folder;
    std::vector<std::string> finishParts;  // the split file's part files, in order

    std::string ProjectPath() const { return vq::AppendPath(folder, "job.prb"); }
    std::string WorkPath() const { return vq::AppendPath(folder, "work.zmp"); }
    std::string NcPath(const std::string& name) const {
        return vq::AppendPath(vq::AppendPath(folder, "nc"), name);
    }
    std::string ToolFolder() const { return vq::AppendPath(folder, "tools"); }
    // The settings' tool folder and machine become the fixture's.
    void UseToolFolder(KvParam& settings) const {
        settings.toolFolder = ToolFolder();
        settings.machineFile = "mill.mcn";
    }
    // The optimised name of an NC file: "-OPT" before the extension.
    static std::string Optimized(const std::string& path, const std::string& extension = ".nc") {
        vq::PathParts parts = vq::SplitPath(path);
        return parts.drive + parts.folder + parts.name + "-OPT" + extension;
    }

    void Write(const std::string& into) {
        folder = into;
        std::filesystem::create_directories(vq::AppendPath(folder, "nc"));
        std::filesystem::create_directories(ToolFolder());
        KvZmap2 work;
        ASSERT_EQ(work.CreateBox(1, 100, 60, kTop, 0.5f, 0, 0, 0, 0), 1);
        ASSERT_EQ(work.Save(WorkPath()), 1);
        WriteLibraries();
        std::vector<std::string> pocket{"%", "O0001", "G90 G00 X20. Y20. Z30. S8000",
                                        "G01 Z8. F400", "X50. F800"};
        if (pocketFaults)
            pocket.insert(pocket.end(), {"G10 L2 P1 X0. Y0. Z0.", "G00 X52.", "G01 X50."});
        pocket.insert(pocket.end(), {"Y40.", "X20.", "Y20.", "M98 P1000", "G00 Z30.", "M30", "%"});
        WriteNc("pocket.nc", pocket);
        WriteNc("sub.nc", {"%", "O1000", "G90 G01 Z7. F400", "X50. F800", "G00 Z30.", "M99", "%"});
        std::vector<std::string> finish{"%"};
        for (int k = 0; k < 3; ++k) {
            const std::string y = std::to_string(25 + 5 * k) + ".";
            for (const std::string& line :
                 {"O000" + std::to_string(2 + k), "G90 G00 X30. Y" + y + " Z30. S10000",
                  std::string("G01 Z9.5 F600"), std::string("X70. F1200"), std::string("G00 Z30."),
                  std::string("M30")}) {
                finish.push_back(line);
            }
        }
        finish.push_back("%");
        WriteNc("finish.nc", finish);
        SplitFinish();
        WriteProject();
    }

private:
    void WriteNc(const std::string& name, const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        ASSERT_TRUE(vq::WriteFileAtomically(NcPath(name), text));
    }

    void WriteLibraries() {
        KvToolLibrary tools;
        auto add = [&](const std::string& name, int type, double diameter, double radius,
                       const std::string& holder) -> KvToolRecord& {
            KvToolRecord tool = CalcTestTool(name, type, diameter, radius, holder);
            tool.cutVolume = 0.02;
            tool.tDiam = diameter;
            tools.AppendTool(tool);
            return tools.Tools().back();
        };
        add("D10-FLAT", KvToolRecord::kFlat, 10, 0, "BT40");
        KvToolRecord& ball = add("D6-BALL", KvToolRecord::kBall, 6, 3,
                                 d6WithoutHolder ? std::string() : std::string("BT40"));
        if (taperAngle >= 0) {
            ball.tType = KvToolRecord::kTaperShank;
            ball.tStart = 25;
            ball.tDiam = 10;
            ball.tAng = taperAngle;
        }
        ASSERT_EQ(tools.WriteToolFile(vq::AppendPath(ToolFolder(), "Varnquil.tld"), true), 1);

        KvHolderLibrary holders;
        holders.AddHolder(StraightHolder("BT40"));
        ASSERT_EQ(holders.WriteFile(vq::AppendPath(ToolFolder(), "Varnquil.hld"), true), 1);

        const std::string machine =
            "#\r\n# Machine File\r\n#\r\nSEGMENT GENERAL\r\nATC-NUM = 10\r\n"
            "SAVE-SAME-NCF = 1\r\nSAVE-SAME-NCN = 0\r\n"
            "SAVE-NC-NAME = -OPT\r\nSEGMENT END\r\n";
        ASSERT_TRUE(vq::WriteFileAtomically(vq::AppendPath(ToolFolder(), "mill.mcn"), machine));
    }

    void SplitFinish() {
        KvParam settings{KvParam::DefaultsOnly{}};
        KvMachineSettings machine;
        KvNCState state;
        const KvNCRunEnv env{.state = state, .machine = &machine, .settings = &settings};
        std::vector<KvNCPart> parts;
        ASSERT_EQ(SplitNcFile(env, NcPath("finish.nc"), 1, parts), 1003);
        for (const KvNCPart& part : parts) finishParts.push_back(part.fileName);
    }

    void WriteProject() {
        const std::string z = std::to_string(startZ);
        std::string text =
            "#\r\n# Project File\r\n# 2026/12/13-09:05:07\r\n#\r\n"
            "MACHINE-FILE = mill.mcn\r\nZMP-FILE = .\\work.zmp\r\nTOOL-FOLDER = 0\r\n"
            "MATERIAL = S50C\r\nSEGMENT COMMON\r\nWORK-SAVE = 1\r\nINIT-SEPA = 0\r\n"
            "TOOL-INIT-X = 0.000000\r\nTOOL-INIT-Y = 0.000000\r\nTOOL-INIT-Z = " +
            z + "\r\nSEGMENT END\r\nSUB-PRO = " + std::to_string(subProgramMode) +
            "\r\nNC-COUNT = 5\r\n";
        auto process = [&](int number, const std::string& tool, const std::string& file,
                           int firstSlot) {
            text += "#\r\nPROCESS = " + std::to_string(number) + "\r\n";
            if (firstSlot >= 0) {
                text +=
                    "ORG-NC-FILE = .\\nc\\finish.nc\r\nORG-NC-NO = " + std::to_string(firstSlot) +
                    "\r\n";
            }
            text += "TOOLNAME = " + tool + "\r\nNC-FILE = .\\nc\\" + file + "\r\n";
        };
        process(1, pocketTool, "pocket.nc", -1);
        process(2, pocketTool, "sub.nc", -1);
        for (std::size_t k = 0; k < finishParts.size(); ++k) {
            process(3 + static_cast<int>(k), "D6-BALL", vq::SplitPath(finishParts[k]).name + ".nc",
                    2);
        }
        text += "WIZ-TOOL-FOLDER = .\\tools\\\\\r\n";
        ASSERT_TRUE(vq::WriteFileAtomically(ProjectPath(), text));
    }
};

}  // namespace vqtest
