#pragma once

// A model named in a project file's STL block, converted into the work Z-map while the project
// is opened. The model-to-Z-map conversion (KvModelToZmap) implements the converter.

#include <array>
#include <string>

struct KvStlRequest {
    std::string stlPath;
    double pitch = 0;   // Z-map pitch; 0 lets the conversion choose it
    double offset = 0;  // the gap; negative keeps the conversion panel's
    std::string material;
    // Number of matrix values read: 0 no transform, else the rows read (16 for a whole one).
    int transformValues = 0;
    std::array<double, 16> matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

enum class KvStlResult {
    kConverted,
    kFileError,    // the model or the work could not be read or written
    kReported,     // the conversion failed and reported why itself
    kUnavailable,  // this program cannot convert models
};

class KvStlConverter {
public:
    virtual ~KvStlConverter() = default;
    // Converts the model into the work Z-map (no output path, type 0). Throws std::bad_alloc
    // when memory runs out.
    virtual KvStlResult ConvertStl(const KvStlRequest& request) = 0;
    // Stamps the model into a new Z-map saved as `output`, shown nowhere: the caller loads it
    // where it belongs. False after a report; a program that cannot convert models says no.
    virtual bool ConvertStlTo(const KvStlRequest& request, const std::string& output) {
        (void)request;
        (void)output;
        return false;
    }
    // The STL of a CAD model (made by the outside converter, or the one made before); false
    // when there is none. A new STL goes into stlFolder when it is given, else where the
    // converter's own rule puts it.
    virtual bool ModelToStl(const std::string& model, std::string& stl,
                            const std::string& stlFolder = {}) {
        (void)model;
        (void)stl;
        (void)stlFolder;
        return false;
    }
};
