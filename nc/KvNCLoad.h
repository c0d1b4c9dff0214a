#pragma once

// Reading an NC program into its slot: the file's lines become the program's text and blocks,
// and the program is interpreted (KvNCInterpreter). Each takes the program it fills; the
// machine, settings, project and run state come with the run's KvNCRunEnv.

#include <string>

class KvNCData;
struct KvNCRunEnv;

// Reads the NC file (a line ending in "~" is joined with the next one, empty lines are
// dropped) into the program's text buffer and blocks, growing the blocks as needed, and
// interprets it with the slot, first slot (KvNCData::kKeepFirstSlot keeps the program's),
// tool diameter and tool comments: the interpreter's result, -1 when memory fails (reported;
// while reading nothing changed, while interpreting see KvNCInterpreter::Interpret), -2 when
// the file cannot be read, -3 when it is refused (reported): past limits.maxFileBytes or
// limits.maxLines, or without a line that is not blank. Nothing changed on -2, nor on -3 but
// the refused flag.
int LoadProgram(KvNCData& program, const KvNCRunEnv& env, const std::string& fileName, int slot,
                int firstSlot, double toolDiameter, int toolComments);
// LoadProgram of the program's stored file name with its stored first slot and tool diameter.
int ReloadProgram(KvNCData& program, const KvNCRunEnv& env, int slot);
// The lines only, without joins, dialect detection or interpretation: 1, -1 (empty file,
// memory or past the limits, the latter two reported), -2 (cannot be read).
int LoadProgramText(KvNCData& program, const std::string& fileName);
// A 2-D plot command file (KvNCPlotFile.h) as G-code lines, then interpreted with first slot
// -1 and a 10 mm tool: as LoadProgram, -1 also for an empty file (not reported).
int LoadPlotProgram(KvNCData& program, const KvNCRunEnv& env, const std::string& fileName,
                    int slot);
