#pragma once

// The about box of Meshrelay's menu.

// The menu command of the about box.
inline constexpr int kAboutCommand = 16;
inline constexpr const char* kAboutMenuText = "バージョン情報 Meshrelay(&A)...";

// The about box: the program's name and version, and OK.
void ShowMeshrelayAbout();
