/*
 * Converts a file of plotter commands into NC program text. ConvertPlotFile reads the whole file,
 * passes its lines in order to one PlotConverter and copies the collected lines to the caller's
 * buffer. The order matters, because scale and pen height carry over from one command to the next.
 * A line with an unknown command, or with values that do not all read, adds nothing.
 */
#include "nc/KvNCPlotFile.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "nc/KvNCLines.h"
#include "platform/FileIo.h"
#include "platform/NumberText.h"

namespace {

constexpr double kPenUp = 50;

std::string Fixed(double v) {
    return vq::FormatFixed(v, 2);
}

// "%lf %lf ..." after the command: false unless every value reads.
bool ReadValues(std::string_view text, std::span<double> values) {
    std::size_t pos = 0;
    for (double& v : values) {
        if (pos > text.size()) return false;
        const std::size_t used = vq::ScanDoublePrefix(text.substr(pos), v);
        if (used == 0) return false;
        pos += used;
    }
    return true;
}

class PlotConverter {
public:
    void Line(std::string_view line) {
        const std::string_view command = line.substr(0, 2);
        const std::string_view rest = line.substr(std::min<std::size_t>(2, line.size()));
        if (command == "MG") Scale(rest);
        if (command == "MO") Move(rest);
        if (command == "DR") Draw(rest);
        if (command == "CI") Arc(rest);
    }
    std::vector<std::string> lines{"%"};

private:
    void Scale(std::string_view rest) {
        double v[2];
        if (!ReadValues(rest, v)) return;
        sx_ = v[0] / 10000;
        sy_ = v[1] / 10000;
    }
    void Move(std::string_view rest) {
        double v[2];
        if (!ReadValues(rest, v)) return;
        if (std::abs(kPenUp - h_) > 0.1) lines.push_back("G00Z" + Fixed(kPenUp));
        lines.push_back("G00X" + Fixed(X(v[0])) + "Y" + Fixed(Y(v[1])));
        h_ = kPenUp;
    }
    void Draw(std::string_view rest) {
        double v[2];
        if (!ReadValues(rest, v)) return;
        // The pen reaches the drawing height before the XY move. That height rises by 1 with each
        // DR and MO does not reset it: the first DR draws at Z0.00, the second at Z1.00.
        if (std::abs(h_ - d_) > 0.1) lines.push_back("G01Z" + Fixed(d_) + "F1000");
        lines.push_back("G01X" + Fixed(X(v[0])) + "Y" + Fixed(Y(v[1])) + "Z" + Fixed(d_) + "F1000");
        h_ = d_;
        d_ += 1;
    }
    void Arc(std::string_view rest) {
        double v[7];
        if (!ReadValues(rest, v)) return;
        const int code = v[6] == 1 ? 2 : 3;
        lines.push_back("G00X" + Fixed(X(v[0])) + "Y" + Fixed(Y(v[1])));
        lines.push_back("G0" + std::to_string(code) + "X" + Fixed(X(v[4])) + "Y" + Fixed(Y(v[5])) +
                        "I" + Fixed((v[2] - v[0]) * sx_ / 100) + "J" +
                        Fixed((v[3] - v[1]) * sy_ / 100) + "F1000");
    }
    // After "MG" with 5000 the factor is 0.5, so x 200 becomes 200 * 0.5 / 100 = 1.
    double X(double x) const { return x * sx_ / 100; }
    double Y(double y) const { return y * sy_ / 100; }

    double sx_ = 1;
    double sy_ = 1;
    double h_ = kPenUp;  // pen height
    double d_ = 0;       // height of the next draw
};

}  // namespace

int ConvertPlotFile(const std::string& fileName, std::string& buffer, std::size_t& lineCount) {
    const std::optional<std::string> bytes = vq::ReadWholeFile(fileName);
    if (!bytes) return -2;
    const std::vector<std::string_view> input = SplitPhysicalLines(*bytes);
    if (input.empty()) return -1;
    PlotConverter converter;
    for (const std::string_view line : input) converter.Line(line);
    converter.lines.push_back("%");
    // Appends, so earlier buffer content stays. Each line ends with a NUL, and lineCount includes
    // both "%" lines.
    for (const std::string& line : converter.lines) buffer.append(line).push_back('\0');
    lineCount = converter.lines.size();
    return 1;
}
