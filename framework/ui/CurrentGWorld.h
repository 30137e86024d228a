// The one-line setter of the current graphics world that views, streams and
// report code share when they draw into a port of their own.
#pragma once

#include "platform/draw/QuickDraw.h"

// Makes the port current and leaves the device as it is.
void SetCurrentGWorld(CGrafPtr port);
