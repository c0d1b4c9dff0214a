#pragma once

// The errors of the last calculation as the error panel (and a run without a window) keeps
// them: one item per error move, filled by the calculation run, saved beside the project's error
// report as an ".els" file and read back when the project is opened.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "nc/reports/KvErrorFile.h"

struct KvNCErrorItem {
    int process = 0;  // 0-based project slot
    int block = 0;    // 0-based line of that program
    int code = 0;     // the error report's flags
    float from[3] = {};
    float to[3] = {};

    bool operator==(const KvNCErrorItem&) const = default;
};

class KvNCErrorItems : public KvNCErrorList {
public:
    // The processes a project holds: items naming any other are dropped on loading.
    static constexpr int kProcesses = 300;

    // The item of an error as the run's report tells it: its line counted from 1.
    static KvNCErrorItem ReportedItem(int step, int line, std::uint32_t flags,
                                      const std::array<float, 3>& start,
                                      const std::array<float, 3>& end);

    void ClearErrors() { items_.clear(); }
    int AddError(const KvNCErrorItem& item);
    // An error of the run's report (ReportedItem).
    void AddError(int step, int line, std::uint32_t flags, const std::array<float, 3>& start,
                  const std::array<float, 3>& end) override;

    const std::vector<KvNCErrorItem>& Items() const { return items_; }
    int Count() const { return static_cast<int>(items_.size()); }

    // The list file of an error report: its last three characters replaced by "els"; empty
    // for a name shorter than three characters.
    static std::string ListFileName(const std::string& reportName);
    // 1 written, 0 when the name gives no file or it cannot be written.
    int SaveErrorList(const std::string& reportName) const;
    // 0 when the name gives no file or it cannot be read (the list is kept); otherwise the list
    // becomes the file's valid items and 1 is returned.
    int LoadErrorList(const std::string& reportName);

private:
    std::vector<KvNCErrorItem> items_;
};
