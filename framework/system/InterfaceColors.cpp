/*
 * Keeps the program's one interface colour set and restores its defaults.
 */
#include "framework/system/InterfaceColors.h"

namespace {
InterfaceColorSet gInterfaceColors;
}  // namespace

InterfaceColorSet& InterfaceColors() { return gInterfaceColors; }

void ResetInterfaceColors() { gInterfaceColors = InterfaceColorSet{}; }
