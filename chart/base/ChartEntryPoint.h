// The chart module's entry point: start-up, shut-down, and the nesting of
// entry calls.
//
// The host reaches the module through ChartEntryPoint alone, registered as
// the built-in plug-in 14500 ("Q7 Chart"). Selector -1 starts the module,
// -2 shuts it down; 1 (area events), -4 to -6 (picture queries) and 2 to
// 32767 (language commands) run through ChartSelectors(), the one table the
// chart area code fills; 0, -3, below -6 and above 32767 do nothing. Every
// call nests: it counts itself in `depth`, remembers the current area, and
// a nested call gives the outer call its area back when it returns (or
// leaves none when the call closed it).
#pragma once

#include "chart/base/ChartGlobals.h"
#include "platform/MacTypes.h"

inline constexpr SInt16 kChartPluginIdNumber = 14500;

// The entry selectors.
enum : SInt32 {
  kChartSelStartUp = -1,
  kChartSelShutDown = -2,
  kChartSelAreaEvent = 1,
  kChartSelPictureFromData = -4,
  kChartSelPictureFromFile = -5,
  kChartSelPictureFromArea = -6,
  kChartSelFirstCommand = 2,
  kChartSelLastCommand = 32767,
};

// The host's version below which start-up stops, and the free bytes it
// needs; the version from which the per-process error table is kept and
// an area's own window is forgotten rather than disposed at shut-down.
inline constexpr SInt16 kChartOldestHostVersion = 1317;
inline constexpr SInt32 kChartMinimumFreeMemory = 0x80000;
inline constexpr SInt16 kChartErrorTableHostVersion = 1104;

// `object` is the selector's argument (the start-up record, an area event's
// parameters, a command's argument list ...); `globalsCell` the host's cell
// that keeps the globals' handle; `result` the call's answer cell, which
// only the picture queries and the commands write.
void ChartEntryPoint(SInt32 selector, void* object, void** globalsCell, SInt32* result);

// What runs the selectors other than start-up and shut-down, filled with
// the chart area code's routines by app/ChartServices.cpp. An empty member
// does nothing and leaves the result cell as it was (as a command before
// start-up does). Tests fill it with stand-ins and put back what was there.
struct ChartSelectorTable {
  // Selector 1, with the area event's parameters (chart/area/
  // ChartAreaEvents.h, ChartAreaEventEntry).
  void (*areaEvent)(void* params) = nullptr;
  // -4, -5, -6: the object (a ChartPictureQueryBlock of chart/area/
  // ChartAreas.h: the query's object and link key in, the picture out) and
  // the result cell (1 a picture, -1 none for the key, 0 no area).
  void (*pictureQuery)(SInt32 selector, void* object, SInt32* result) = nullptr;
  // 2 to 32767, only while commandsEnabled is 1 (commandSource is 2 then).
  void (*runCommand)(SInt32 command, void* arguments, SInt32* result) = nullptr;
  // Shut-down, for each area still open before its own blocks go: what the
  // area layer owns in it (the document's objects and links, the scroll
  // bars, a handed-out picture; chart/area/ChartAreas.h,
  // ChartReleaseAreaDocument). Empty: only the area's own blocks are freed.
  void (*releaseAreaDocument)(ChartArea* area) = nullptr;
  // --- hits: the private clipboard (chart/editor/ChartClipboard.h:
  // InitPrivateClipboard, DiscardPrivateClipboard), installed by
  // app/ChartServices.cpp ---
  // Start-up, after the settings: an empty clipboard, the scrap remembered.
  void (*initClipboard)() = nullptr;
  // Shut-down, before the areas go: the copied objects, text and references.
  void (*discardClipboard)() = nullptr;
  // --- end hits ---
  // --- menus: the module's menus ---
  // Start-up, after the module's resources are loaded: the 25 menus into
  // ChartGlobals' `menus`. Installed by app/ChartServices.cpp
  // (ChartCreateMenus of chart/area/ChartMenus.h). Empty: the module runs
  // without menus.
  OSErr (*createMenus)() = nullptr;
  // --- end menus ---
};
ChartSelectorTable& ChartSelectors();

// Whether the last entry call found a member of ChartSelectors() to run its
// selector. False after a command that no code serves yet, after a command
// ignored before start-up, and for the selectors that do nothing.
bool ChartLastCallServed();

// Start-up's steps, after the globals exist (each over gChartGlobals).
// ChartModuleInit: the defaults, the host's version, the checks, the
// resources and settings; it stops silently at a host older than 1317 or
// less than 0x80000 free bytes, leaving commandsEnabled 0.
void ChartModuleInit();
// commandsEnabled and the other settings, the per-process error table, the
// defaults of 'Tmpl' 14500 and 'CHR#' 14510, the classic colours.
void ChartLoadModuleSettings();
// The seven tools with their cursors and kinds. The prototype objects of
// tools 3 to 5 come from the object records (not built yet): until then the
// tools carry none.
void ChartInitToolDefaults();

// The area's own blocks that no document code has taken over (the
// pending invalidation, the undo blocks, selection, links, objects, zoom
// history, hidden windows, series fills): disposed and cleared.
void ChartReleaseAreaBlocks(ChartArea* area);

// Shut-down's steps: the clipboard, the areas, the tools' prototypes, the
// palette, the offscreen port, the error table, the colour menu definition
// and the menus.
void ChartModuleDeinit();
// Releases every area of the chain in order; shows note alert 14536 once
// when an area a language command opened (other than the default area) was
// left open. Leaves no area, no current area and no default area.
void ChartCloseAllAreas();

// The globals as a test reads them through the plug-in's data slot: the
// block the cell holds, nil when the module is not started.
ChartGlobals* ChartGlobalsInCell(void* const* globalsCell);

// Empties ChartSelectors() and the module variables (tests).
void ResetChartEntryForTests();
