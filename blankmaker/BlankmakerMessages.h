#pragma once

// Blankmaker's message boxes: OK boxes captioned with the program's name, shown through the
// context's message service (a dialog in the GUI, standard error in the argument modes).

#include <string>

class KvBlankParam;
struct RuzProblem;

inline constexpr const char* kProgramTitle = "Blankmaker";

inline constexpr const char* kSizeWrongText = "サイズが間違っています。";
inline constexpr const char* kCannotCreateText = "ファイルが作成できません";
inline constexpr const char* kNoFileNameText = "ファイル名が指定されていません";
inline constexpr const char* kPitchTooSmallText = "ピッチが小さすぎます";
inline constexpr const char* kSizeTooSmallText = "サイズが小さすぎます";

// "[path] を作成しました" with WORK-NAME, and on a second line what was made: the shape and its
// size, the pitch and the grid's cells ("直方体 100 x 50 x 20 mm、ピッチ 1 mm、101 x 51 セル").
std::string CreatedText(const KvBlankParam& param);
// The failed .ruz conversion's code and output path.
std::string RuzErrorText(int code, const std::string& path);
// Why the conversion of the .ruz file failed, and the file ("\n[ path ]"), for a line after
// RuzErrorText.
std::string RuzProblemText(const RuzProblem& problem, const std::string& ruzPath);
// Why the stock of a parameter file was not made (status from KvBlankParam::CreateZmap, not
// kWritten or kExtentTooSmall, which has its own message): the key and value that failed,
// and the file.
std::string FailedStockText(const KvBlankParam& param, int status, const std::string& prmPath);

// An OK box with the program's caption; type adds the icon.
void ShowBlankmakerMessage(const std::string& text, unsigned type = 0);
