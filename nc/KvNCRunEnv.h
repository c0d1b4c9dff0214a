#pragma once

// What the NC core reads of its surroundings while it splits, loads and interprets programs:
// the run state, the machine settings, the settings (spindle and CSV choices, the tool table)
// and the project. The caller that composed them (the main object, a test, a benchmark) builds
// one for a run and hands it in; the NC core looks none of them up itself. The objects must
// outlive every call they are handed to.
//
//     KvNCRunEnv env{.state = state, .machine = &machine, .settings = &settings,
//                    .project = &project};
//     LoadProgram(program, env, path, slot, -1, diameter, 0);

class KvMachineSettings;
class KvNCProjectServices;
class KvParam;
struct KvNCState;

struct KvNCRunEnv {
    // The work offset, the sub-program mode flag, the registry and the chain of calls.
    KvNCState& state;
    // Null: the machine's defaults.
    const KvMachineSettings* machine = nullptr;
    // Null: no spindle setting, no rotation choice, no tool table.
    const KvParam* settings = nullptr;
    // Null: no tool-changer table, so programs take no D offsets.
    const KvNCProjectServices* project = nullptr;
};
