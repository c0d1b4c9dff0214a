#include "foundation/KvCalcComData.h"

#include <span>

#include "foundation/KvKeyTable.h"

namespace {

using C = KvCalcComData;

// In the order in which the block is written. The defaults are the members' own.
constexpr KvKeyRow<C> kCalcComDataKeys[] = {
    {"WORK-SAVE", &C::workSave},     {"ADD-ERROR", &C::addError},
    {"BALL-CENTER", &C::ballCenter}, {"INIT-SEPA", &C::initSepa},
    {"CLEAR-COLOR", &C::clearColor}, {"TOOL-INIT-X", &C::toolInitX},
    {"TOOL-INIT-Y", &C::toolInitY},  {"TOOL-INIT-Z", &C::toolInitZ},
};

}  // namespace

int KvCalcComData::Write(KvTextFile& out) const {
    return WriteKeyBlock(out, *this, std::span(kCalcComDataKeys), "SEGMENT COMMON");
}

int KvCalcComData::Read(KvTextReader& in) {
    // A start position of "nan" or "inf" would reach every move of every step: the table's
    // reading keeps doubles finite.
    ReadKeyBlock(in, *this, std::span(kCalcComDataKeys), "KvCalcComData,");
    return 1;
}
