#include "foundation/KvAlterSettings.h"

#include <span>

#include "foundation/KvKeyTable.h"

namespace {

using A = KvAlterSettings;

// In the order in which the block is written; the Z-map file is not part of it.
constexpr KvKeyRow<A> kKeys[] = {
    {"ALTER-VIEW", &A::view},      {"ALTER-SIDE", &A::side}, {"ALTER-LAST", &A::last},
    {"ALTER-COLOR", &A::color},    {"ALTER-TOL", &A::tol},   {"BURR-ERASE", &A::burrErase},
    {"BURR-COLOR", &A::burrColor},
};

}  // namespace

int KvAlterSettings::Read(KvTextReader& in) {
    ReadKeyBlock(in, *this, std::span(kKeys));
    return 1;
}

int KvAlterSettings::Write(KvTextFile& out) const {
    return WriteKeyBlock(out, *this, std::span(kKeys), "SEGMENT ALTER");
}

void KvAlterSettings::Copy(const KvAlterSettings& source, bool withName) {
    std::string name = withName ? source.zmpFile : zmpFile;
    *this = source;
    zmpFile = std::move(name);
}
