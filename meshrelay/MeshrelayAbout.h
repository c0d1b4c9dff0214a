#pragma once

// The about box of Meshrelay's menu.

#include <string>
#include <string_view>

// The menu command of the about box, and its entry with the accelerator marked as a Windows
// menu marks it: "&" before the letter.
inline constexpr int kAboutCommand = 16;
inline constexpr const char* kAboutMenuText = "バージョン情報 Meshrelay(&A)...";

// The entry as the GUI host's menus show it: the host draws texts as they are and has no
// accelerator keys, so the mark goes and its letter stays ("&&" is a plain "&").
std::string MenuLabel(std::string_view text);

// The about box: the program's name and version, and OK.
void ShowMeshrelayAbout();
