#pragma once

// What the NC benchmarks run the NC code with: default settings and machine, and a run state of
// their own.

#include "foundation/KvMachineSettings.h"
#include "foundation/KvParam.h"
#include "nc/program/KvNCRunEnv.h"
#include "nc/program/KvNCState.h"

namespace vqbench {

class NcSetting {
public:
    const KvNCRunEnv& Env() const { return env_; }
    const KvCalcSetData& CalcDefaults() const { return settings_.calcDefaults; }

private:
    KvParam settings_{KvParam::DefaultsOnly{}};
    KvMachineSettings machine_;
    KvNCState state_;
    KvNCRunEnv env_{.state = state_, .machine = &machine_, .settings = &settings_};
};

}  // namespace vqbench
