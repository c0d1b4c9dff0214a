#include "foundation/KvCalcComData.h"

#include <cmath>
#include <variant>

#include "foundation/KvCheckLog.h"

namespace {

using C = KvCalcComData;

struct ComKey {
    const char* key;
    std::variant<int C::*, double C::*> member;
};

// In the order in which the block is written.
constexpr ComKey kKeys[] = {
    {"WORK-SAVE", &C::workSave},     {"ADD-ERROR", &C::addError},
    {"BALL-CENTER", &C::ballCenter}, {"INIT-SEPA", &C::initSepa},
    {"CLEAR-COLOR", &C::clearColor}, {"TOOL-INIT-X", &C::toolInitX},
    {"TOOL-INIT-Y", &C::toolInitY},  {"TOOL-INIT-Z", &C::toolInitZ},
};

}  // namespace

int KvCalcComData::Write(KvTextFile& out) const {
    int ok = out.WriteText("SEGMENT COMMON\n");
    for (const ComKey& row : kKeys) {
        if (auto intMember = std::get_if<int C::*>(&row.member)) {
            ok = out.WriteInt(row.key, this->**intMember) && ok;
        } else {
            ok = out.WriteDouble(row.key, this->*std::get<double C::*>(row.member)) && ok;
        }
    }
    return out.WriteText("SEGMENT END\n") && ok;
}

int KvCalcComData::Read(KvTextReader& in) {
    std::string line;
    while (in.Next(line)) {
        WriteCheckLog("KvCalcComData,", true);
        WriteCheckLog(line, false);
        WriteCheckLog("\n", false);
        if (IsSegmentEnd(line)) break;
        for (const ComKey& row : kKeys) {
            auto value = MatchKey(line, row.key);
            if (!value) continue;
            if (auto intMember = std::get_if<int C::*>(&row.member)) {
                ReadIntValue(*value, this->**intMember);
            } else {
                // A start position of "nan" or "inf" would reach every move of every step.
                double scanned = 0;
                if (ReadDoubleValue(*value, scanned) && std::isfinite(scanned)) {
                    this->*std::get<double C::*>(row.member) = scanned;
                }
            }
            break;
        }
    }
    return 1;
}
