#pragma once

// The command ids of the main menu and the floating tool bar, and the main menu's layout: seven
// headings over 32 commands, and the error list's entry. Message catalogue group 50 ("MENU")
// holds the texts of the 32 in the same order: the headings first, then the commands in menu
// order, then the recent-project submenu's title and its clear command.

#include <array>

namespace KvCmd {

enum : int {
    kProjectNew = 32820,
    kProjectOpen = 32821,
    kProjectDetail = 32818,
    kProjectSave = 32822,
    kWorkNew = 32776,
    kWorkOpen = 32783,
    kWorkEdit = 32794,
    kStlConvert = 32777,
    kNcOpen = 32796,
    kQuit = 32784,
    kCalc = 32774,
    kGraph = 32775,
    kPickView = 32809,
    kPickXY = 32810,
    kPickZ = 32811,
    kPickShapes = 32812,
    kPickClear = 32813,
    kPickInfo = 32814,
    kViewTop = 32799,
    kViewFront = 32800,
    kViewRight = 32801,
    kViewIso = 32802,
    kViewBottom = 32803,  // tool bar only
    kViewBack = 32804,
    kViewForward = 32805,
    kOnOff = 32780,
    kTools = 32785,
    kHolderSets = 32788,
    kChuckHolders = 32787,
    kMachine = 32806,
    kEnvironment = 32807,
    kHelp = 32790,
    kAbout = 32781,
    kWizard = 32819,  // tool bar only
    kRecentFirst = 32825,
    kRecentLast = 32834,
    kRecentClear = 32835,
    kErrorList = 32836,
};

}  // namespace KvCmd

struct KvMenuEntry {
    int command;
    int heading;          // 0 .. 6
    const char* text;     // the built-in text
    bool separatorAfter;  // a separator follows the entry in its submenu
};

inline constexpr int kMenuHeadingCount = 7;
inline constexpr std::array<const char*, kMenuHeadingCount> kMenuHeadings = {
    "ファイル", "　計算　", "　情報　", "　視点　", "　設定　", "　環境設定　", "ヘルプ"};

// In menu order; the catalogue member of entry i is kMenuFirstItemMember + i.
inline constexpr int kMenuFirstItemMember = 7;
inline constexpr int kMenuRecentTitleMember = 39;
inline constexpr int kMenuRecentClearMember = 40;
inline constexpr int kMenuFoldHintMember = 41;
inline constexpr int kMenuUnfoldHintMember = 42;
inline constexpr int kMenuGroup = 50;
// Where the recent-project submenu goes in the file menu.
inline constexpr int kRecentMenuPosition = 11;

// clang-format off
inline constexpr std::array<KvMenuEntry, 32> kMenuEntries = {{
    {KvCmd::kProjectNew, 0, "新規作成　（プロジェクト）", false},
    {KvCmd::kProjectOpen, 0, "開く　（プロジェクト）", false},
    {KvCmd::kProjectDetail, 0, "詳細設定　（プロジェクト）", false},
    {KvCmd::kProjectSave, 0, "上書き保存　（プロジェクト）", true},
    {KvCmd::kWorkNew, 0, "新規作成　（ワーク）", false},
    {KvCmd::kWorkOpen, 0, "開く　(ワーク）", false},
    {KvCmd::kWorkEdit, 0, "編集 （ワ－ク）", false},
    {KvCmd::kStlConvert, 0, "STL 変換", true},
    {KvCmd::kNcOpen, 0, "開く　（NC）", true},
    {KvCmd::kQuit, 0, "終了", false},
    {KvCmd::kCalc, 1, "計算", false},
    {KvCmd::kGraph, 1, "グラフ表示", false},
    {KvCmd::kPickView, 2, "２点間 (ビュー)", false},
    {KvCmd::kPickXY, 2, "２点間 (XY)", false},
    {KvCmd::kPickZ, 2, "２点間 (Z)", false},
    {KvCmd::kPickShapes, 2, "２図形間", true},
    {KvCmd::kPickClear, 2, "消去", true},
    {KvCmd::kPickInfo, 2, "図形情報", false},
    {KvCmd::kViewTop, 3, "Top", false},
    {KvCmd::kViewFront, 3, "Front", false},
    {KvCmd::kViewRight, 3, "Right", false},
    {KvCmd::kViewIso, 3, "Iso", true},
    {KvCmd::kViewBack, 3, "視点・前", false},
    {KvCmd::kViewForward, 3, "視点・次", true},
    {KvCmd::kOnOff, 3, "表示On/Off", false},
    {KvCmd::kTools, 4, "工具", false},
    {KvCmd::kHolderSets, 4, "ホルダセット", false},
    {KvCmd::kChuckHolders, 4, "チャック・ホルダ", true},
    {KvCmd::kMachine, 4, "加工機", false},
    {KvCmd::kEnvironment, 5, "環境設定", false},
    {KvCmd::kHelp, 6, "ヘルプ", true},
    {KvCmd::kAbout, 6, "バージョン情報", false},
}};
// clang-format on

// Entries of the suite's own after the 32: built-in texts only (the catalogue has no member for
// them), each at the end of its heading.
inline constexpr std::array<KvMenuEntry, 1> kExtraMenuEntries = {{
    {KvCmd::kErrorList, 1, "エラー表示", false},
}};

inline constexpr const char* kRecentMenuTitle = "最近使ったプロジェクト";
inline constexpr const char* kRecentClearText = "履歴を削除";
