#pragma once

// One run of the outside CAD-to-STL converter for a request. The converter is the program named
// in the settings, started from an argument vector (never through a shell) in a process group of
// its own:
//
//   converter -log <model>.log -xtunits 2 -binary_stl -i <model> -o <model>.stl
//             -srf_fineness 1.500 -crv_fineness 0.600
//
// and is expected to write a binary STL beside the model. Since the STL path is derived from the
// model and an old STL there is deleted first, a model is converted only when it is an existing
// regular file with a CAD extension inside one of the allowed folders; a request file written by
// anyone on the share can name nothing else.

#include <optional>
#include <string>
#include <vector>

#include "foundation/KvCadConverter.h"

// Results of RunConverter besides the converter's own exit code.
inline constexpr int kConverterNotStarted = -1;
inline constexpr int kConverterNotEnded = -2;  // the time-out passed or the wait failed
inline constexpr int kModelRefused = -3;
inline constexpr int kStlEmpty = -4;
inline constexpr int kNoStl = -5;
inline constexpr int kConverterKilled = -6;  // ended by a signal, with an STL

// The reasons a request ends with an error, as the history and the window show them.
inline constexpr const char* kNotFullPathText = "モデルがフルパスで指定されていません";
inline constexpr const char* kNoModelText = "モデルファイルがありません";
inline constexpr const char* kNotCadFileText = "CAD ファイルではありません";
inline constexpr const char* kOutsideFoldersText = "許可されたフォルダの外のモデルです";
inline constexpr const char* kLinkBesideText = "STL またはログの位置にリンクがあります";

struct KvConversionJob {
    std::string model;  // FILE of the request, as the client wrote it
    double srf = 1.5;   // fineness of surfaces and curves; outside (0, 100]: the default
    double crv = 0.6;
    std::string converter;  // the converter program
    // Folders the model must lie in (after links are resolved); the root folder counts as none.
    std::vector<std::string> allowedFolders;
};

struct KvConverterLimits {
    int timeoutMs = 600'000;  // 6000 waits of 100 ms
    int pollMs = 100;
};

// The files of a model that may be converted.
struct KvModelFiles {
    std::string model;  // the model's real path
    std::string stl;    // beside it, with the extension .stl
    std::string log;    // beside it, with the extension .log
};

// A model checked: its files, or why it may not be converted.
struct KvModelCheck {
    std::optional<KvModelFiles> files;
    const char* refusal = nullptr;
};

// The model's files, or the refusal: a relative path, no existing file, not a regular file with a
// CAD extension (IGES, STEP, Parasolid, ACIS), or outside the allowed folders.
KvModelCheck CheckModel(const std::string& model, const std::vector<std::string>& allowedFolders);

// The fineness handed on: the value when it is a number in (0, 100], else the default.
double SafeFineness(double value, double fallback);

// How a conversion ended: the result, and for any result but 0 the reason.
struct KvConversionOutcome {
    int result = 0;
    std::string reason;
};

// Converts the model: 0 (or the converter's exit code) when the converter ended and left a
// non-empty STL file; kModelRefused without starting anything; kConverterNotStarted and
// kConverterNotEnded with their messages; kStlEmpty, kNoStl and kConverterKilled. The old STL
// beside the model is deleted first, and so is a log that is a link (the converter would write
// through it); a link that cannot be deleted refuses the model. A converter still running at the
// time-out is ended with everything it started, and the STL it may have begun is deleted.
// Window messages are pumped while the converter runs.
KvConversionOutcome RunConverter(const KvConversionJob& job, const KvConverterLimits& limits = {});
