#pragma once

// Writes an IGES file of line entities only, in the fixed-column ASCII form (80 columns a
// line) of the JAMA-IS 1.0 profile: the Start and Global sections at opening, two Directory
// Entry lines per entity as it is added, the Parameter Data lines gathered in an unnamed
// temporary file and appended at closing with the Terminate line. The file appears only when
// Close succeeds; a writer that failed to open writes nothing.

#include <cstdio>
#include <string>

#include "platform/FileIo.h"

class KvIgesWriter {
public:
    static constexpr int kLineEntity = 110;

    explicit KvIgesWriter(const std::string& path);
    ~KvIgesWriter();
    KvIgesWriter(const KvIgesWriter&) = delete;
    KvIgesWriter& operator=(const KvIgesWriter&) = delete;

    // False when the output or the temporary file could not be opened (or a write failed).
    bool IsOpen() const { return open_; }

    // Adds a line from (x1, y1, z1) to (x2, y2, z2); the colour index's bits 0, 1 and 2 are
    // blue, red and green. 1, or 0 when the writer is not open.
    int AddLine(int colourIndex, double x1, double y1, double z1, double x2, double y2, double z2,
                int lineFont);
    // Appends the Parameter Data and the Terminate line and puts the file in place; false
    // (any old file left as it was) when the writer is not open or a write failed.
    bool Close();

    // The parameter text of the record being gathered.
    void AppendParam(const std::string& text) { text_ += text; }
    void AddString(const std::string& text);  // Hollerith: "<bytes>H<text>,"
    void AddInt(int n);
    // "%lf" with the trailing zeros dropped down to one digit after the point.
    void AddReal(double x);
    const std::string& Text() const { return text_; }

    // Writes the gathered text as the Global section.
    void WriteGlobalSection();
    // Writes the gathered text as the next entity's Parameter Data; returns its first P line.
    int WriteParamRecord();
    // Writes the two Directory Entry lines of the entity just counted.
    int WriteDirectoryEntry(int entityType, int paramPointer, int colourIndex, int matrixPointer,
                            int lineFont);

    // The IGES colour number of a colour index (8, white, for any other index).
    static int ColourNumber(int colourIndex);

private:
    void WriteLine(std::FILE* file, const std::string& line);
    void Fail();

    vq::AtomicFileWriter output_;
    std::FILE* params_ = nullptr;  // the Parameter Data lines until closing
    bool open_ = false;
    int paramLines_ = 0;
    int entities_ = 0;
    int globalLines_ = 0;
    std::string text_;
};
