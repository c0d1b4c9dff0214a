#include "nc/KvNCState.h"

#include <memory>

#include "platform/AppContext.h"

KvNCState& InstallNCState(vq::AppContext& context) {
    KvNCState& state = context.ProvideOwned<KvNCState>(std::make_unique<KvNCState>());
    context.Provide<KvSubProgramRegistry>(&state.subPrograms);
    return state;
}
