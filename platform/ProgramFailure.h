#pragma once

// The last guard of every program of the suite: an exception that escapes a program's run (a
// fault of ours, or memory that ran out where nothing closer could handle it) ends the program
// with a line that says what failed and exit code 1, never with an abort. Catching it also
// unwinds the stack, so the atomic writers on the way drop their temporaries and the old files
// stay as they were.
//
//     int main(int argc, char** argv) {
//         return vq::RunCatchingFailures("Blankmaker", "the run", [&] { return Run(argc, argv); });
//     }

#include <functional>
#include <string>

namespace vq {

inline constexpr int kExitAfterFailure = 1;

// What the exception being handled says: the text of a standard exception, "out of memory" for
// std::bad_alloc, and a plain note for anything else. Only inside a catch block.
std::string CurrentExceptionText();

// Runs body; an exception escaping it is told on standard error as
// "<program>: <what> failed: <the exception's text>" and gives kExitAfterFailure.
int RunCatchingFailures(const char* program, const char* what, const std::function<int()>& body);

}  // namespace vq
