/*
 * Assigns a fresh struct over each of the three hook sets, so members added later are reset too.
 */
#include "engine/data/base/ResetForTests.h"

#include "engine/data/base/EngineErrorHooks.h"
#include "engine/data/base/EngineProgress.h"
#include "engine/data/base/EngineYield.h"

namespace engine_base {

void ResetForTests() {
  YieldHooks() = EngineYieldHooks{};
  ErrorMessageHooks() = EngineErrorHooks{};
  ProgressHooks() = EngineProgressHooks{};
}

}  // namespace engine_base
