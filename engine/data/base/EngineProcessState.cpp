#include "engine/data/base/EngineProcessState.h"

#include "platform/ProcessGlobals.h"

namespace {

// Registered while the program starts, before any process exists.
const int gBlockOffset =
    platform::RegisterProcessBlock(sizeof(EngineProcessState), kEngineErrorWordBytes);

}  // namespace

EngineProcessState& EngineProcess() {
  return *static_cast<EngineProcessState*>(platform::LiveProcessBlock(gBlockOffset));
}
