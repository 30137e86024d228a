/*
 * Makes a port current, passing a null device to SetGWorld.
 */
#include "framework/ui/CurrentGWorld.h"

void SetCurrentGWorld(CGrafPtr port) { SetGWorld(port, nullptr); }
