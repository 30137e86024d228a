/*
 * Keeps one shared hook table, built empty on first use.
 */
#include "language/commands/WirelessBitmapHooks.h"

namespace language::commands {

WirelessBitmapHooks& CurrentWirelessBitmapHooks() {
  static WirelessBitmapHooks hooks;
  return hooks;
}

}  // namespace language::commands
