#pragma once

// Holds a page the suite writes to the rules of HTML with a real parser: the page checker
// (tests/support/check-html-page, Python's HTML parser) run on the file.

#include <string>

#include "platform/Process.h"
#include "tests/support/BatchRun.h"

namespace vqtest {

// What the checker found wrong with the page; empty when it is valid. scratch: a file for the
// checker's findings.
inline std::string HtmlPageFaults(const std::string& page, const std::string& scratch) {
    const std::string python = vq::FindProgramInPath("python3");
    if (python.empty()) return "python3 is not installed";
    const BatchRun run = RunWithoutDisplay({python, VARNQUIL_HTML_CHECKER, page}, scratch);
    if (run.exitCode == 0) return {};
    return "check-html-page ended with " + std::to_string(run.exitCode) + ":\n" + run.errors;
}

}  // namespace vqtest
