/*
 * Gathers parameters in text_, each ending in a comma, and cuts the finished record into numbered
 * 80-column lines. Start, Global and Directory lines go straight to the output, while Parameter
 * lines wait in params_ because their section follows the whole Directory. For each entity
 * WriteParamRecord must run before WriteDirectoryEntry, which takes its line numbers from the
 * counters the former advances. The first failed write clears open_, after which WriteLine does
 * nothing and Close returns false.
 */
#include "geometry/KvIgesWriter.h"

#include <charconv>
#include <cstdarg>
#include <vector>

namespace {

constexpr int kColumns = 80;
constexpr std::size_t kGlobalWidth = 72;
constexpr std::size_t kParamWidth = 64;
// Lines end as on the Windows machines the files are exchanged with.
constexpr char kLineEnd[] = "\r\n";

// The global parameters after the file name (IGES global parameters 5 to 25); the two date
// texts are fixed values, not the time of writing.
constexpr char kSystemId[] = "Ro-Zedezo";
constexpr char kPreprocessor[] = "Ro-Zedezo V.1.6.0.1 (2009/11/17)";
constexpr char kDate[] = "091117.120000";

// The buffer holds one line of 80 characters and the terminator; longer text is cut off.
[[gnu::format(printf, 1, 2)]] std::string Format(const char* format, ...) {
    char buffer[kColumns + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// The text cut into pieces of width columns, the last padded with blanks.
std::vector<std::string> Pieces(std::string text, std::size_t width) {
    // Rounds up: 130 characters at width 64 make three pieces, the last with 62 blanks. Empty text
    // makes none.
    const std::size_t count = (text.size() + width - 1) / width;
    text.resize(count * width, ' ');
    std::vector<std::string> pieces;
    for (std::size_t i = 0; i < count; ++i) pieces.push_back(text.substr(i * width, width));
    return pieces;
}

// The record's trailing comma becomes its end mark.
void EndRecord(std::string& text) {
    if (!text.empty()) text.back() = ';';
}

}  // namespace

KvIgesWriter::KvIgesWriter(const std::string& path) : output_(path) {
    if (path.empty() || !output_.Open()) return;
    params_ = std::tmpfile();
    if (!params_) return;
    // Must precede the first WriteLine, which writes nothing while open_ is false.
    open_ = true;
    WriteLine(output_.Stream(), Format("%-72.72sS%7d", "JAMA-IS VERSION  1.0", 1));
    // The first two parameters declare the separator and the end mark that the Add methods and
    // EndRecord use; text_ now begins 1H,,1H;, in Hollerith form.
    AddString(",");
    AddString(";");
    AddString("NONE");
    AddString(path);
    AddString(kSystemId);
    AddString(kPreprocessor);
    AddInt(32);
    AddInt(38);
    AddInt(6);
    AddInt(308);
    AddInt(15);
    // Parameter 12 stays empty; 13 is the model scale in its double-precision form.
    AppendParam(",1.0D0,");
    AddInt(2);
    AddString("MM");
    AddInt(8);
    AddReal(1.0);
    AddString(kDate);
    AddReal(0.001);
    AddReal(1000000.0);
    AddString("AUTHOR");
    AddString("Orgnization");
    AddInt(8);
    AddInt(7);
    AddString(kDate);
    WriteGlobalSection();
}

KvIgesWriter::~KvIgesWriter() {
    // Still set only if Close did not reach its end; the output is then not committed here.
    if (params_) std::fclose(params_);
}

void KvIgesWriter::Fail() {
    open_ = false;
    output_.Fail();
}

void KvIgesWriter::WriteLine(std::FILE* file, const std::string& line) {
    if (!open_) return;
    if (std::fputs(line.c_str(), file) < 0 || std::fputs(kLineEnd, file) < 0) Fail();
}

void KvIgesWriter::AddString(const std::string& text) {
    text_ += std::to_string(text.size());
    text_ += 'H';
    text_ += text;
    text_ += ',';
}

void KvIgesWriter::AddInt(int n) {
    text_ += std::to_string(n);
    text_ += ',';
}

void KvIgesWriter::AddReal(double x) {
    char digits[512];
    // to_chars ignores the locale, so the point is never a comma, which would split the parameter.
    // The largest double needs 309 digits before the point, well within the buffer.
    const std::to_chars_result r =
        std::to_chars(digits, digits + sizeof digits, x, std::chars_format::fixed, 6);
    std::string number(digits, r.ptr);
    const std::size_t point = number.find('.');
    if (point != std::string::npos) {
        // 12.500000 becomes 12.5 and 3.000000 becomes 3.0.
        std::size_t end = number.size();
        while (end > point + 2 && number[end - 1] == '0') --end;
        number.resize(end);
    }
    text_ += number;
    text_ += ',';
}

void KvIgesWriter::WriteGlobalSection() {
    EndRecord(text_);
    for (const std::string& piece : Pieces(text_, kGlobalWidth)) {
        WriteLine(output_.Stream(), Format("%72.72sG%7d", piece.c_str(), ++globalLines_));
    }
    text_.clear();
}

int KvIgesWriter::WriteParamRecord() {
    EndRecord(text_);
    const int first = paramLines_ + 1;
    const int pointer = 2 * entities_ + 1;
    for (const std::string& piece : Pieces(text_, kParamWidth)) {
        WriteLine(params_, Format("%64.64s%8dP%7d", piece.c_str(), pointer, ++paramLines_));
    }
    ++entities_;
    text_.clear();
    return first;
}

int KvIgesWriter::WriteDirectoryEntry(int entityType, int paramPointer, int colourIndex,
                                      int matrixPointer, int lineFont) {
    // Entity 124 (a transformation matrix) is the one entity on level 0 and subordinate.
    const bool matrix = entityType == 124;
    WriteLine(output_.Stream(), Format("%8d%8d%8d%8d%8d%8d%8d%8d%2.2d000000D%7d", entityType,
                                       paramPointer, 0, lineFont, matrix ? 0 : 1, 0, matrixPointer,
                                       0, matrix ? 1 : 0, 2 * entities_ - 1));
    WriteLine(output_.Stream(),
              Format("%8d%8d%8d%8d%8d%31s0D%7d", entityType, 0, ColourNumber(colourIndex),
                     paramLines_ - paramPointer + 1, 0, "", 2 * entities_));
    return 1;
}

int KvIgesWriter::AddLine(int colourIndex, double x1, double y1, double z1, double x2, double y2,
                          double z2, int lineFont) {
    if (!open_) return 0;
    AddInt(kLineEntity);
    for (double v : {x1, y1, z1, x2, y2, z2}) AddReal(v);
    const int first = WriteParamRecord();
    WriteDirectoryEntry(kLineEntity, first, colourIndex, 0, lineFont);
    // A write that failed during this call has cleared open_, so it is reported here as 0.
    return open_ ? 1 : 0;
}

int KvIgesWriter::ColourNumber(int colourIndex) {
    // Indexed by the colour bits: 3, blue and red together, gives 6, magenta.
    static constexpr int kColours[8] = {1, 4, 2, 6, 3, 7, 5, 8};
    return colourIndex >= 0 && colourIndex < 8 ? kColours[colourIndex] : 8;
}

bool KvIgesWriter::Close() {
    if (!open_) {
        text_.clear();
        return false;
    }
    std::FILE* out = output_.Stream();
    // The stream must be repositioned between writing and reading; this also starts the copy at
    // the first Parameter line.
    if (std::fflush(params_) != 0 || std::fseek(params_, 0, SEEK_SET) != 0) Fail();
    std::vector<char> buffer(1 << 16);
    std::size_t n;
    while (open_ && (n = std::fread(buffer.data(), 1, buffer.size(), params_)) > 0) {
        if (!output_.Write(buffer.data(), n)) Fail();
    }
    // fread returns 0 both at the end and on an error, so only this tells a shortened copy from a
    // full one.
    if (std::ferror(params_)) Fail();
    // The Terminate line repeats the number of lines in each section, so it is written once all
    // counters are final.
    WriteLine(out, Format("S%7dG%7dD%7dP%7d%40sT%7d", 1, globalLines_, 2 * entities_, paramLines_,
                          "", 1));
    std::fclose(params_);
    // Keeps the destructor from closing the stream a second time.
    params_ = nullptr;
    const bool ok = open_ && output_.Commit();
    open_ = false;
    return ok;
}
