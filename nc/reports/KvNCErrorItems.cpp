/*
 * Keeps a run's errors in memory and carries them to and from a text file named after the report.
 * Errors arrive through the AddError override, which turns the report's values into an item;
 * SaveErrorList writes one "ERROR = " line per item, and LoadErrorList reads those lines back in
 * file order. The key and the order of the nine values must agree between the two.
 */
#include "nc/reports/KvNCErrorItems.h"

#include <cstdio>
#include <string_view>

#include "foundation/KvTextFile.h"
#include "foundation/KvTextReader.h"
#include "platform/NumberText.h"

namespace {

// An item as the list file writes it: "%d, %d, %d, %f, %f, %f, %f, %f, %f".
bool ScanItem(std::string_view text, KvNCErrorItem& e) {
    vq::NumberScanner scan(text);
    // Stops at the first part that does not fit, which can leave the item half filled; the caller
    // then drops it.
    const bool head = scan.Int(e.process) && scan.Literal(',') && scan.Int(e.block) &&
                      scan.Literal(',') && scan.Int(e.code);
    if (!head) return false;
    float* const values[] = {&e.from[0], &e.from[1], &e.from[2], &e.to[0], &e.to[1], &e.to[2]};
    for (float* value : values) {
        if (!scan.Literal(',') || !scan.Float(*value)) return false;
    }
    return true;
}

}  // namespace

int KvNCErrorItems::AddError(const KvNCErrorItem& item) {
    items_.push_back(item);
    return 1;
}

KvNCErrorItem KvNCErrorItems::ReportedItem(int step, int line, std::uint32_t flags,
                                           const std::array<float, 3>& start,
                                           const std::array<float, 3>& end) {
    KvNCErrorItem item;
    item.process = step;
    // The report counts lines from 1; the list keeps block indices.
    item.block = line - 1;
    // Keeps the bits: a flag in the top bit makes the number negative, and it is written that way
    // by "%d".
    item.code = static_cast<int>(flags);
    for (std::size_t i = 0; i < 3; ++i) {
        item.from[i] = start[i];
        item.to[i] = end[i];
    }
    return item;
}

void KvNCErrorItems::AddError(int step, int line, std::uint32_t flags,
                              const std::array<float, 3>& start, const std::array<float, 3>& end) {
    AddError(ReportedItem(step, line, flags, start, end));
}

std::string KvNCErrorItems::ListFileName(const std::string& reportName) {
    // The size is unsigned, so without this test the subtraction would wrap. "job.htm" gives
    // "job.els".
    if (reportName.size() < 3) return {};
    return reportName.substr(0, reportName.size() - 3) + "els";
}

int KvNCErrorItems::SaveErrorList(const std::string& reportName) const {
    const std::string path = ListFileName(reportName);
    if (path.empty()) return 0;
    KvTextFile file(path, KvTextFile::kCreate);
    if (!file.IsOpen()) return 0;
    file.WriteHeader("Error List");
    // For readers of the file only: loading skips this line and does not compare the number.
    file.WriteInt("COUNT", Count());
    char line[512];
    for (const KvNCErrorItem& e : items_) {
        std::snprintf(line, sizeof(line), "ERROR = %d, %d, %d, %.6f, %.6f, %.6f, %.6f, %.6f, %.6f",
                      e.process, e.block, e.code, e.from[0], e.from[1], e.from[2], e.to[0], e.to[1],
                      e.to[2]);
        file.WriteVerbatim(line);
        file.NewLine();
    }
    // The result of the single writes is not looked at; success is decided by the close.
    return file.Close() ? 1 : 0;
}

int KvNCErrorItems::LoadErrorList(const std::string& reportName) {
    const std::string path = ListFileName(reportName);
    if (path.empty()) return 0;
    KvTextReader reader;
    if (!reader.Open(path)) return 0;
    // Only once the file is open, so a failed opening keeps the items held so far.
    items_.clear();
    constexpr std::string_view kKey = "ERROR = ";
    std::string line;
    while (reader.Next(line, true)) {
        // Passes over the header and the count.
        if (line.compare(0, kKey.size(), kKey) != 0) continue;
        KvNCErrorItem e;
        // One malformed line costs only its own item; loading goes on with the next.
        if (!ScanItem(std::string_view(line).substr(kKey.size()), e)) continue;
        // A file written for an earlier state of the project may name a process the project
        // cannot hold; such an item could only show the wrong slot, or none.
        if (e.process < 0 || e.process >= kProcesses || e.block < 0) continue;
        items_.push_back(e);
    }
    return 1;
}
