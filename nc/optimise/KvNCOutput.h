#pragma once

// What the writers of a step's output files read besides the program: the naming settings of
// the machine and of the run, the output settings of the optimised NC program, and the routes
// the writer hands to the error report's drawing.

#include <array>
#include <string>
#include <string_view>

class KvMachineGeneral;

// The files of a step, by what MakeOutputName builds.
enum KvOutputType : int {
    kOutputOptimized = 0,       // the optimised NC program
    kOutputSplitOptimized = 1,  // the optimised NC program of a whole split file
    kOutputErrorNc = 2,         // the error moves as an NC program
    kOutputErrorIges = 3,       // the error moves as IGES lines
    kOutputCsv = 4,             // the CSV load report
};

// Where and under which name a step's outputs go.
struct KvOutputNaming {
    // SAVE-SAME-NCF, SAVE-SAME-NCN, SAVE-NC-NAME and SAVE-NC-FOLDER; required.
    const KvMachineGeneral* machine = nullptr;
    // The project file ("$PROJ/" folders), and with PROJECT-FOLDER = 1 the project's own folder
    // that takes the CSV reports.
    std::string projectPath;
    int projectFolderMode = 0;
    std::string projectFolder;
    // Instruction-sheet runs started by the project wizard put the optimised program and the
    // report into the wizard's folders.
    bool wizardSheet = false;
    std::string wizardNcFolder;
    std::string wizardReportFolder;
    std::string wizardReportSub;
};

// The settings of the optimised NC program besides the program's calculation block.
struct KvNCWriteSettings {
    int digits = 3;       // the machine's output digits (KvMachineGeneral::GetOutputDigits)
    int decimalType = 0;  // the machine's DECIMAL-TYPE, for numbers read back from the lines
    int spinSet = 0;      // SPIN-SET: S words take the step's spindle speed
    int spinData = 0;     // SPIN-DATA: the speed is set rather than scaled
    int clearFeed = 0;    // CLEAR-FEED: G01 clearance moves run at OPT-FEED-ZERO
    // Height the tool returns to between added passes (the calculation run's), mm.
    double returnHeight = 0.0;
};

// One air-cut route or raised traverse as written: from and to, mm.
struct KvNCRoute {
    std::array<float, 3> start{};
    std::array<float, 3> end{};
};

// The texts the writers leave in the error report.
inline constexpr std::string_view kOutputIsInputText =
    "出力ファイルが入力 NC プログラムと同じになるため、作成しません。 [ %s ]";
inline constexpr std::string_view kWordTableFullText =
    "ワード数が上限を超えるため、ブロックを変更せずに出力しました。 [ %s ]";
inline constexpr std::string_view kAirCutDeletedText = "-> エアカットで削除しました。";
inline constexpr std::string_view kClearanceRaisedText = "-> クリアランスを上昇させました。";
inline constexpr std::string_view kDeletedGCodesText = "エアカット削除による消去 G コード : ";
inline constexpr std::string_view kNoReferenceStepText =
    "参照できる固定サイクルの工程がありません。";
inline constexpr std::string_view kNoReferenceZText =
    "参照座標が計算できません（ワークが無い位置の加工など）。\n    ( %.3lf, %.3lf )\n";
