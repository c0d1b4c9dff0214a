#pragma once

// What a step writes of its program once it has been simulated: the optimised program (feeds
// recomputed, air cuts deleted, clearances raised), the canned-cycle rewrite, and the names of
// its output files. Each takes the program and the settings of the write.

#include <span>
#include <string>
#include <vector>

#include "geometry/KvCoordValue.h"

class KvErrorFile;
class KvNCData;
class KvTextFile;
struct KvNCRoute;
struct KvNCWriteSettings;
struct KvOptimizeEnv;
struct KvOutputNaming;

// Recomputes the feeds, writes the optimised program and its load report and reports into the
// error file (KvOptimizeResult). keepFeeds leaves the feeds ApplyConstantFeed set.
int OptimizeProgram(KvNCData& program, KvErrorFile* errorFile, int stepIndex,
                    const KvCoordPoint& start, const KvOptimizeEnv& env,
                    std::vector<KvNCRoute>* routes, bool keepFeeds);

// Writes the optimised program (CP932, CRLF) to the file, replacing it only when every line and
// the close succeeded: 1; -2 when the file cannot be created or written; -3 when an added pass
// meets a return height above 100000 (nothing is written). Routes, when given, receive the
// air-cut routes and raised traverses.
int WriteOptimized(KvNCData& program, const std::string& fileName,
                   const KvNCWriteSettings& settings, KvErrorFile* report,
                   const KvCoordPoint& start, std::vector<KvNCRoute>* routes);
// Writes the program with the R and Z levels of its canned cycles set from the work
// (CYCLE-MODE): 1; 0 when CYCLE-REFZ asks for a reference step and none of the earlier programs
// is one (reported); -2 when the file cannot be created or written. Earlier holds the programs
// of the slots before this one.
int WriteCycleRewrite(const KvNCData& program, const std::string& fileName,
                      const KvNCWriteSettings& settings, std::span<const KvNCData* const> earlier,
                      KvErrorFile* report);

// The name of the step's output file of the type (KvOutputType); empty, with a line in the
// report when one is given, when that name is the program's own file or the file it was split
// from (which the output would overwrite), and empty when the machine's save folder could not
// be made (a message said so).
std::string MakeOutputName(const KvNCData& program, int type, const KvOutputNaming& naming,
                           KvErrorFile* report);
std::string GetCsvName(const KvNCData& program, const KvOutputNaming& naming, KvErrorFile* report);
// Copies the step's optimised program (or, when the step changed nothing, its own file) line
// by line to the open file: 1; 0 when the source cannot be read; -1 when a write failed.
int AppendOutput(const KvNCData& program, KvTextFile& out, const KvOutputNaming& naming);
