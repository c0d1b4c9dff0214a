#pragma once

// The installer program: with exactly one argument it builds a package from that definition
// file; otherwise the start dialog offers installing and uninstalling.

#include <string>
#include <vector>

#include "setup/SetupEnvironment.h"

class CZVKInstApp {
public:
    explicit CZVKInstApp(SetupEnvironment environment) : env_(std::move(environment)) {}

    // arguments: the command line after the program's name. The exit code: 0, 1 when a build
    // failed, -1 when no usable package lies beside setup or the user stopped at its choice.
    int InitInstance(const std::vector<std::string>& arguments);

private:
    SetupEnvironment env_;
};
