#pragma once

// The main menu as the GUI host shows it: the seven headings over the 32 commands and the error
// list's entry, with the catalogue's texts (group 50) when a catalogue is loaded, and in the file
// menu the submenu of recent projects while the settings' list has a first entry. It is built
// anew whenever the recent list changes, so it can never hold a submenu or an entry twice.

#include <functional>
#include <string>
#include <vector>

#include "platform/gui/GuiTypes.h"

class KvParam;

// enabled: whether a command reaches a handler; the others are shown disabled.
std::vector<vq::MenuItem> BuildMainMenu(const KvParam& settings,
                                        const std::function<bool(int command)>& enabled);

// The hint of a tool bar button or the text of a menu entry: catalogue group 50's member when a
// catalogue is loaded, else the built-in text.
std::string MenuText(int member, const char* builtIn);
