// Wires the chart module (chart/base) into the program: its entry point
// becomes the code of the built-in plug-in 14500 ("Q7 Chart"), given to
// plugins/loading before the plug-ins load, and the graph windows of
// shell/ui reach the same entry through GraphHooks().chartEntryPoint.
#pragma once

#include "platform/MacTypes.h"

namespace app {

void InstallChartServices();
// The code of plug-in 14500: ChartEntryPoint, with the chart engine's
// start-up (InitChartEngine) run at the module's start (selector -1).
void ChartModuleEntry(SInt32 selector, void* object, void** globalsCell, SInt32* result);
void RemoveChartServices();

// The graph windows' call into the chart module (what
// GraphHooks().chartEntryPoint holds): the selector and its argument
// addresses go to ChartEntryPoint over the globals cell of the registered
// plug-in 14500 (the window hands none of its own). The answer tells the
// window whether the module did anything:
//   noErr     the module ran the selector; *result holds its answer.
//   unimpErr  nothing in the module serves the selector yet (the chart
//             commands arrive with the chart area code), or the module is
//             not loaded or not started: the module did nothing and *result
//             is left exactly as the caller set it. A chart command answered
//             so made no chart.
OSErr CallChartForGraphWindow(SInt32 selector, void** arguments, void* globals, SInt32* result);

}  // namespace app
