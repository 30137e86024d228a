/*
 * Points three framework hooks at the language core's number and text formatting, or clears them.
 */
#include "app/DisplayFormatServices.h"

#include "framework/system/FrameworkGlobals.h"
#include "language/core/DisplayFormats.h"

namespace app {

void InstallDisplayFormatServices() {
  FrameworkHooks& hooks = HostHooks();
  hooks.realToText = language::RealToText;
  hooks.numericFormat = language::ApplyDisplayFormat;
  hooks.alphaFormat = language::ApplyTextDisplayFormat;
}

// Clears the same three hooks that installation fills; one left out would keep calling the
// language core.
void RemoveDisplayFormatServices() {
  FrameworkHooks& hooks = HostHooks();
  hooks.realToText = nullptr;
  hooks.numericFormat = nullptr;
  hooks.alphaFormat = nullptr;
}

}  // namespace app
