#pragma once

// Turning an STL model into a Z-map of the project: the stamping step of the model-to-Z-map
// panel, and the conversion the panel's callers (a project file's STL block, the IGES shape
// sets) ask for without showing it. The model is stamped into a map of its own, saved, and only
// then shown and made the work (or the product): a failure at any step leaves the work and the
// project as they were.

#include <array>
#include <optional>
#include <string>

#include "project/KvModelStamp.h"
#include "project/KvStlConversion.h"

class KvMaterialTable;
class KvModelConverter;
class KvParam;

// What the conversion needs of the main program.
class KvModelToZmapHost {
public:
    virtual ~KvModelToZmapHost() = default;
    // The project file's path; empty when the project has none yet.
    virtual std::string ProjectFile() const = 0;
    // ZMP-FILE, the work the calculation cuts; empty when the project has none.
    virtual std::string WorkMapFile() const = 0;
    // Shows the saved map as the work, as opening the file does; false when it cannot be read.
    virtual bool OpenWorkMap(const std::string& path) = 0;
    // ZMP-FILE, the work the calculation cuts.
    virtual void SetWorkMapFile(const std::string& path) = 0;
    // Loads the saved map as the project's product shape; false when it cannot be read.
    virtual bool LoadProductShape(const std::string& path) = 0;
    // A failure, through the project's error report (a box, or a line of the report in batch).
    virtual void ReportError(const std::string& text) = 0;
    // Questions and notes of an interactive stamping; batch runs ask nothing.
    virtual bool IsBatch() const = 0;
    virtual bool Confirm(const std::string& question) = 0;
    virtual void Inform(const std::string& text) = 0;
};

// One stamping: the panel's fields and what its caller adds.
struct KvStampJob {
    std::string stlPath;
    std::optional<std::array<double, 16>> transform;
    KvStampFields fields;
    std::string zmpName;  // the map's name when no output path is given
    std::string output;   // empty: zmpName where the project's Z-maps go
    int type = 0;         // see StampModel; 1 is add to work, as the fields say
    bool product = false;
    bool silent = false;  // a caller's conversion: no overwrite question, no note
    bool show = true;     // false: the map is only saved; the caller loads it where it belongs
};

enum class KvStampOutcome {
    kSaved,
    kKept,    // the user kept the existing file: nothing was saved
    kFailed,  // reported
};

class KvModelToZmap : public KvStlConverter {
public:
    // materials: the material list, whose ratios a new map of a known material takes.
    KvModelToZmap(KvParam& settings, const KvMaterialTable& materials, KvModelToZmapHost& host);

    // The project file's STL block: no output path, type 0.
    KvStlResult ConvertStl(const KvStlRequest& request) override;
    bool ConvertStlTo(const KvStlRequest& request, const std::string& output) override;
    // Through the CAD converter given to UseModelConverter; false without one.
    bool ModelToStl(const std::string& model, std::string& stl,
                    const std::string& stlFolder = {}) override;
    void UseModelConverter(KvModelConverter* converter) { modelConverter_ = converter; }

    // The job a caller's conversion makes of the panel's present fields: the model's size and
    // origin, its name unless the fields keep it, pitch, gap, material, transform and the
    // type's switches. nullopt when the STL's bounds cannot be read.
    std::optional<KvStampJob> PrepareConversion(const KvStlRequest& request, KvStampJob job,
                                                const std::string& output, int type) const;

    // Stamps, saves and shows the map.
    KvStampOutcome Execute(const KvStampJob& job);

    // The path a Z-map name is saved to: the ZMP-FOLDER setting, or the project file's folder
    // with PROJECT-FOLDER 1; ".zmp" added unless the name ends in it (any case).
    std::string BuildZmpPath(const std::string& name) const;

    // The pitch the settings give a model of this size, rounded to 0.001.
    double ComputedPitch(const KvStampFields& fields) const;

private:
    KvParam& settings_;
    const KvMaterialTable& materials_;
    KvModelToZmapHost& host_;
    KvModelConverter* modelConverter_ = nullptr;
};
