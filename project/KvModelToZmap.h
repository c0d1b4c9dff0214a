#pragma once

// Turning an STL model into the project's work Z-map without the panel: the conversion a
// project file's STL block asks for. The model is stamped into a map of its own (sized to the
// model, type 0), saved as "<model's base name>.zmp" where Z-maps of the project go, and only
// then made the work: a failure at any step leaves the work and the project as they were.

#include <string>

#include "project/KvModelStamp.h"
#include "project/KvStlConversion.h"

class KvMaterialTable;
class KvParam;

// What the conversion needs of the main program.
class KvModelToZmapHost {
public:
    virtual ~KvModelToZmapHost() = default;
    // The project file's path; empty when the project has none yet.
    virtual std::string ProjectFile() const = 0;
    // Shows the saved map as the work, as opening the file does; false when it cannot be read.
    virtual bool OpenWorkMap(const std::string& path) = 0;
    // ZMP-FILE, the work the calculation cuts.
    virtual void SetWorkMapFile(const std::string& path) = 0;
    // A failure, through the project's error report (a box, or a line of the report in batch).
    virtual void ReportError(const std::string& text) = 0;
};

class KvModelToZmap : public KvStlConverter {
public:
    // materials: the material list, whose ratios a new map of a known material takes.
    KvModelToZmap(KvParam& settings, const KvMaterialTable& materials, KvModelToZmapHost& host);

    KvStlResult ConvertStl(const KvStlRequest& request) override;

    // The path a Z-map name is saved to: the ZMP-FOLDER setting, or the project file's folder
    // with PROJECT-FOLDER 1; ".zmp" added unless the name ends in it (any case).
    std::string BuildZmpPath(const std::string& name) const;

private:
    // Reads the model, stamps and saves it; reports what went wrong and returns false.
    bool Execute(const KvStlRequest& request, const KvStampFields& fields,
                 const std::string& output);

    KvParam& settings_;
    const KvMaterialTable& materials_;
    KvModelToZmapHost& host_;
};
