/*
 * Keeps one program-wide hook and passes error messages to it when set.
 */
#include "engine/data/base/EngineErrorHooks.h"

EngineErrorHooks& ErrorMessageHooks() {
  static EngineErrorHooks hooks;
  return hooks;
}

void ShowEngineErrorMessage(SInt16 kind, OSErr code) {
  if (auto show = ErrorMessageHooks().showErrorMessage) show(kind, code);
}
