#pragma once

// The reverse-side work: the project's work turned over about the line through (centre x,
// centre z) parallel to Y, as unmachined stock for machining the other side. Every material
// cell becomes a full column up to 2 Z - base z; the columns are mirrored in X; empty cells lie
// at 2 Z - max z, the new base.

#include <string>

class KvZmap2;

struct KvReverseCentre {
    double x = 0;
    double y = 0;
    double z = 0;
};

// The centre proposed for a work map: its origin, and halfway between its base and its top.
KvReverseCentre ProposedReverseCentre(const KvZmap2& work);

// Builds the reverse-side map of work into out (its old contents dropped). false when work has
// no grid or memory runs out.
bool MakeReverseWork(const KvZmap2& work, const KvReverseCentre& centre, KvZmap2& out);

// Paths beside the work file: the reverse-side map of the name ("<folder><name><ext>") and the
// map its machined result is shown from ("<folder><name>-00<ext>").
std::string ReverseWorkPath(const std::string& workFile, const std::string& name);
std::string ReverseResultPath(const std::string& workFile, const std::string& name);
// The name proposed for a work file: its base name followed by "-R".
std::string ProposedReverseName(const std::string& workFile);
