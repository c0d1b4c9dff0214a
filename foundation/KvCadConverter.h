#pragma once

// One run of the CAD-to-STL converter, for the main program and for Meshrelay alike. The
// converter (Meshconv unless the user names another) is started from an argument vector, never
// through a shell, in a process group of its own, with the command line every converter takes:
//
//   converter -log <log> -xtunits 2 -binary_stl -i <model> -o <stl>
//             -srf_fineness 1.500 -crv_fineness 0.600
//
// The run tells what really happened: the old STL is deleted before the start, so an STL found
// afterwards is the converter's own; it must be non-empty, written after the start, and the
// converter must have ended with exit code 0. A converter still running at the time-out or when
// the caller cancels is ended with everything it started, and the STL it may have begun goes.

#include <functional>
#include <string>
#include <vector>

// How a run ended, as the windows and Meshrelay's history tell it.
inline constexpr const char* kCannotStartText = "変換プログラムが実行できません。";
inline constexpr const char* kCannotEndText = "変換プログラムが終了できません。";
inline constexpr const char* kNoStlText = "STL ファイルが作成されませんでした";
inline constexpr const char* kEmptyStlText = "STL ファイルが空です";
inline constexpr const char* kKilledText = "変換プログラムが異常終了しました";
// The converter's own failure: "変換プログラムの終了コード n".
std::string ExitCodeText(int exitCode);

// The converter programs the suite brings, beside the program that starts it.
inline constexpr const char* kMeshconvProgramName = "Meshconv";

// The converter of the suite in the folder of the running program's path; empty when it is not
// an executable file there.
std::string KvDefaultConverter(const std::string& programPath);

struct KvConverterRun {
    std::string converter;
    std::string model;
    std::string stl;
    std::string log;
    double srf = 1.5;
    double crv = 0.6;
    int timeoutMs = 600'000;
    int pollMs = 100;
    std::function<void()> pump;       // called between waits: redraws, progress
    std::function<bool()> cancelled;  // asked between waits; true ends the converter
};

enum class KvConverterEnd {
    kConverted,
    kNotStarted,  // no such executable, or the start failed
    kTimedOut,
    kCancelled,
    kNoStl,
    kEmptyStl,
    kFailed,  // ended with a non-zero exit code
    kKilled,  // ended by a signal
};

struct KvConverterResult {
    KvConverterEnd end = KvConverterEnd::kConverted;
    int exitCode = 0;  // the converter's, once it ended by itself
};

// The converter's arguments, its own path first.
std::vector<std::string> KvConverterArguments(const KvConverterRun& run);

// What the converter's end adds to a missing or empty STL: its exit code or its death, in
// brackets after a space; nothing when it ended with 0.
std::string KvConverterEndNote(const KvConverterResult& result);

// Runs the converter once and waits for it (see above).
KvConverterResult KvRunCadConverter(const KvConverterRun& run);
