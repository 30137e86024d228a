/*
 * Holds the one hook table that installers and callers share, built on first use.
 */
#include "shell/EngineHooks.h"

namespace shell {

EngineHooks& EngineCalls() {
  static EngineHooks hooks;
  return hooks;
}

}  // namespace shell
