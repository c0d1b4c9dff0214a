#pragma once

// The first half of turning a CAD model into a Z-map: the model's kind, and for IGES and STEP
// the STL the converter makes of it. A model whose STL and conversion cache (the STL path with
// ".rep" appended: the model's path and length and the two finenesses) are current is not
// converted again. The converter is the one the user set (TRANS-USE, TRANS-EXE), else Meshconv
// beside the main program; it is looked up once per object.
//
// The STL is derived from the model (its folder, or the project's with PROJECT-FOLDER 1, the
// model's base name and ".stl"), or named by the caller; that file, its cache and the
// converter's log beside it are the only ones deleted and written here.

#include <functional>
#include <string>

#include "foundation/KvCadConverter.h"

class KvParam;

namespace vq {
class MessageService;
}

// The model's kind by its extension (any case): 0 STL, 1 IGES, 2 Parasolid or ACIS, 3 STEP.
// Any other extension: IGES when every line of the file is 75 to 85 bytes long (line end
// included), else STL; a file that cannot be opened counts as STL.
enum KvModelType { kModelStl = 0, kModelIges = 1, kModelParasolid = 2, kModelStep = 3 };
KvModelType DetectModelType(const std::string& path);

// Progress of a conversion: the position grows by step about every two seconds from start
// while it is below last; cancelled is asked between waits.
struct KvConversionProgress {
    std::function<void(int)> setPosition;
    std::function<bool()> cancelled;
    std::function<void()> pump;
    int start = 1;
    int last = 80;
    int step = 1;
};

// Results of CheckRepFile.
enum KvRepCheck {
    kRepCurrent = 1,
    kRepDiffers = 0,
    kRepNoModel = -1,
    kRepNoCache = -2,
    kRepNoStl = -3,
    kRepStlOlder = -4,
};

class KvModelConverter {
public:
    // programPath: the main program's, beside which Meshconv is looked for.
    KvModelConverter(const KvParam& settings, vq::MessageService& messages,
                     std::string programPath);

    // The converter; empty when there is none.
    const std::string& FindConverter();

    // The STL the model converts to; projectFile empty when the project has no file yet.
    std::string StlPathFor(const std::string& model, const std::string& projectFile) const;

    // Makes (or reuses) the STL of the model: 1 with its path in stl, else 0 after a message
    // (none for a model that cannot be opened or a cancel).
    int RunConverter(const std::string& model, const std::string& projectFile, std::string& stl,
                     const KvConversionProgress& progress = {});
    // The same with the STL at the target path.
    int RunConverterTo(const std::string& model, const std::string& target, std::string& stl,
                       const KvConversionProgress& progress = {});

    // Limits of one converter run (tests shorten them).
    void SetTimeout(int timeoutMs, int pollMs);

    static KvRepCheck CheckRepFile(const std::string& model, const std::string& stl, double srf,
                                   double crv);
    // Records the model and the finenesses; false when the model or the cache cannot be used.
    static bool WriteRepFile(const std::string& model, const std::string& stl, double srf,
                             double crv);

private:
    void Tell(const std::string& text) const;

    const KvParam& settings_;
    vq::MessageService& messages_;
    std::string programPath_;
    std::string converter_;
    bool looked_ = false;
    int timeoutMs_ = 600'000;
    int pollMs_ = 100;
};
