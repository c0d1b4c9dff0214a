#pragma once

// What a program reports once it has been simulated: its block errors into the run's error
// report, its CSV load report, and its row of the project report. Each takes the program and
// what the report needs of the step.

#include <array>
#include <cstdint>
#include <string>

class KvErrorFile;
class KvNCData;
struct KvNCReportColumns;
struct KvNCReportStep;

// Every block whose flags are left after the program's error mask (on the holder-part bits)
// goes into the report; counts them in errorBlockCount. 1, or -1 when the report could not be
// written.
int ReportErrors(KvNCData& program, int stepIndex, KvErrorFile& errorFile);
// The same for one block (from: where its move starts), counted when it has an error: 1
// reported, 0 nothing to report, -1 the report could not be written. The optimised-NC writer
// reports the blocks it writes this way, so a program's errors are reported once.
int ReportBlock(KvNCData& program, int stepIndex, int index, const std::array<float, 3>& from,
                KvErrorFile& errorFile);

// The CSV load report: 1 written; -2 when the file cannot be created or written. Rapid pieces
// are reported at the machine's rapid feed.
int WriteCsvReport(const KvNCData& program, const std::string& path, int rapidFeed);

// The program's row of the project report: index below 1000 a main row, 1000 + n sub-program
// row n. 1, or 0 when the index lies outside the report's rows.
int FillReportRow(KvNCData& program, int index, KvNCReportColumns& report,
                  const KvNCReportStep& step);
