#include "chart/base/ChartEntryPoint.h"

#include <new>

#include "chart/base/ChartDevices.h"
#include "chart/base/ChartDrawingState.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartHostWrappers.h"
#include "chart/base/ChartModuleResources.h"
// --- arrange: the store of published items ---
#include "chart/base/ChartPublishedItems.h"
// --- end arrange ---
#include "platform/DateTimeUtils.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/Script.h"
#include "platform/TextUtils.h"
#include "platform/draw/Devices.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/Palettes.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "platform/draw/TextServices.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Windows.h"
#include "shell/ui/Alerts.h"

ChartGlobals* gChartGlobals = nullptr;
Boolean ChartDocumentSwapped = false;

namespace {

ChartSelectorTable gSelectors;
bool gLastCallServed = false;

// 'Tmpl' 14500 and 'CHR#' 14510, the module's own resources.
constexpr ResType kTemplateType = 0x546D706C;  // 'Tmpl'
constexpr SInt16 kTemplateId = 14500;
constexpr SInt16 kCharacterListId = 14510;
// 'STR#' 14510 item 4: the note that command areas were left open.
constexpr SInt16 kMessagesList = 14510;
constexpr SInt16 kAreasLeftOpenItem = 4;
constexpr OSType kPictureFileType = 0x50494354;  // 'PICT'

// QuickDraw's classic colours in the order the globals keep them: black,
// red, green, blue, cyan, magenta, yellow.
constexpr SInt16 kClassicColorNumbers[7] = {33, 205, 341, 409, 273, 137, 69};

WindowRef WindowOfCurrentPort() {
  GrafPtr port = nullptr;
  GetPort(&port);
  return port != nullptr ? GetWindowFromPort(port) : nullptr;
}

ChartGlobals* GlobalsOf(void* const* cell) {
  if (cell == nullptr || *cell == nullptr) return nullptr;
  Handle h = static_cast<Handle>(*cell);
  return *h != nullptr ? reinterpret_cast<ChartGlobals*>(*h) : nullptr;
}

void StartUp(void** cell) {
  Handle h = NewHandleClear(Size(sizeof(ChartGlobals)));
  // A failed allocation is not reported: the module stays without globals
  // and ignores every later selector.
  if (h == nullptr) return;
  *cell = h;
  MoveHHi(h);
  HLock(h);
  gChartGlobals = new (*h) ChartGlobals;
  gChartGlobals->callerWindow = WindowOfCurrentPort();
  gChartGlobals->depth = 0;
  const OSType kinds[1] = {kUnicodeDocument};
  if (NewTSMDocument(1, kinds, &gChartGlobals->tsmDocument, 0) != noErr)
    gChartGlobals->tsmDocument = nullptr;
  ChartModuleInit();
  // --- hits: the private clipboard ---
  if (gSelectors.initClipboard != nullptr) gSelectors.initClipboard();
  // --- end hits ---
  platform::Logf(platform::LogLevel::kInfo, "the chart module is started (host %d, commands %s)",
                 int(gChartGlobals->hostVersion),
                 gChartGlobals->commandsEnabled ? "enabled" : "ignored");
}

void ShutDown(void** cell) {
  if (gChartGlobals == nullptr) return;
  ChartModuleDeinit();
  if (gChartGlobals->tsmDocument != nullptr) {
    (void)DeleteTSMDocument(gChartGlobals->tsmDocument);
    gChartGlobals->tsmDocument = nullptr;
  }
  gChartGlobals->~ChartGlobals();
  gChartGlobals = nullptr;
  Handle h = static_cast<Handle>(*cell);
  HUnlock(h);
  DisposeHandle(h);
  *cell = nullptr;
  platform::Logf(platform::LogLevel::kInfo, "the chart module is shut down");
}

bool DoesNothing(SInt32 selector) {
  return selector == 0 || selector == -3 || selector < kChartSelPictureFromArea ||
         selector > kChartSelLastCommand;
}

// Runs the selector through its member of the table; whether one ran.
bool RunSelector(SInt32 selector, void* object, SInt32* result) {
  if (selector == kChartSelAreaEvent) {
    if (gSelectors.areaEvent == nullptr) return false;
    gSelectors.areaEvent(object);
    return true;
  }
  if (selector < 0) {
    if (gSelectors.pictureQuery == nullptr) return false;
    gSelectors.pictureQuery(selector, object, result);
    return true;
  }
  if (!gChartGlobals->commandsEnabled) return false;
  gChartGlobals->commandSource = 2;
  if (gSelectors.runCommand == nullptr) return false;
  gSelectors.runCommand(selector, object, result);
  return true;
}

}  // namespace

// What no document code has taken over is freed as plain blocks, so that
// shut-down and an area's close leave nothing behind.
void ChartReleaseAreaBlocks(ChartArea* area) {
  if (area->pendingInval != nullptr) {
    DisposeRgn(area->pendingInval);
    area->pendingInval = nullptr;
  }
  ChartDisposeHandle(&area->undo.record);
  ChartDisposeHandle(&area->undoData[0]);
  ChartDisposeHandle(&area->undoData[1]);
  ChartDisposeHandle(&area->selection);
  ChartDisposeHandle(&area->links);
  ChartDisposeHandle(&area->objects);
  ChartDisposeHandle(&area->zoomHistory);
  ChartDisposeHandle(&area->hiddenWindows);
  ChartDisposeHandle(&area->defaultSeriesFills);
  // chartdoc: the print record a document read gave the area.
  ChartDisposeHandle(&area->printRecord);
}

ChartSelectorTable& ChartSelectors() { return gSelectors; }

bool ChartLastCallServed() { return gLastCallServed; }

ChartGlobals* ChartGlobalsInCell(void* const* globalsCell) { return GlobalsOf(globalsCell); }

bool ChartAreaIsOpen(ChartAreaHandle area) {
  if (gChartGlobals == nullptr || area == nullptr) return false;
  for (ChartAreaHandle a = gChartGlobals->areaList; a != nullptr; a = (*a)->next)
    if (a == area) return true;
  return false;
}

bool ChartSelectArea(ChartAreaHandle area) {
  if (gChartGlobals == nullptr) return false;
  if (!ChartAreaIsOpen(area)) {
    gChartGlobals->currentArea = nullptr;
    return false;
  }
  // The view's drawing origin and the keyboard script follow the area's
  // settings once the area layer sets its view up; the choice is made here.
  gChartGlobals->currentArea = area;
  return true;
}

void ChartEntryPoint(SInt32 selector, void* object, void** globalsCell, SInt32* result) {
  gLastCallServed = false;
  if (globalsCell == nullptr) return;
  if (selector == kChartSelStartUp) {
    if (GlobalsOf(globalsCell) == nullptr) StartUp(globalsCell);
    return;
  }
  gChartGlobals = GlobalsOf(globalsCell);
  if (selector == kChartSelShutDown) {
    ShutDown(globalsCell);
    return;
  }
  if (gChartGlobals == nullptr || DoesNothing(selector)) return;
  gChartGlobals->callerWindow = WindowOfCurrentPort();
  gChartGlobals->depth = SInt16(gChartGlobals->depth + 1);
  const ChartAreaHandle callersArea = gChartGlobals->currentArea;
  // A nested call answers for itself: the outer one's answer is set last.
  const bool served = RunSelector(selector, object, result);
  gLastCallServed = served;
  // A nested call may have run anything (even the module's end): the cell
  // says whether the globals are still there.
  gChartGlobals = GlobalsOf(globalsCell);
  if (gChartGlobals == nullptr) return;
  if (gChartGlobals->depth > 1 && callersArea != nullptr) (void)ChartSelectArea(callersArea);
  gChartGlobals->depth = SInt16(gChartGlobals->depth - 1);
}

void ChartModuleInit() {
  ChartGlobals* g = gChartGlobals;
  if (g == nullptr) return;
  ChartInitDisplayGlobals(g);
  // The screen the module places its windows on lies below the menu bar.
  g->screenRect = GetMainScreenBounds();
  g->commandSource = 0;
  ChartHostEnvironment();
  if (g->hostVersion < kChartOldestHostVersion) return;
  g->colorQD = 1;
  if (FreeMem() < kChartMinimumFreeMemory) return;
  LoadModulePreferences(g);
  // --- menus: the module's menus ---
  // Without them the areas have no menu bar to draw; nothing else depends
  // on them, so a missing menu resource leaves the module running.
  if (gSelectors.createMenus != nullptr) (void)gSelectors.createMenus();
  // --- end menus ---
  g->pictureFileTypes[0] = kPictureFileType;
  g->pictureFileTypes[1] = kPictureFileType;
  SetFractEnable(false);
  ChartLoadModuleSettings();
  ChartInitToolDefaults();
  g->defaultArea = nullptr;
}

void ChartLoadModuleSettings() {
  ChartGlobals* g = gChartGlobals;
  if (g == nullptr) return;
  g->reserved2 = 0;
  g->commandsEnabled = 1;
  g->waitWithMouseRegion = 1;
  ChartDisposeHandle(&g->lastErrors);
  if (g->hostVersion >= kChartErrorTableHostVersion) g->lastErrors = ChartNewLockedHandle(4);
  g->defaultSaveThroughHost = 1;
  g->defaultOpenThroughHost = 1;
  if (Handle t = GetResource(kTemplateType, kTemplateId);
      t != nullptr && *t != nullptr && GetHandleSize(t) >= 2) {
    g->defaultSaveThroughHost = UInt8((*t)[0]);
    g->defaultOpenThroughHost = UInt8((*t)[1]);
  }
  g->doubleClick = 0;
  g->tripleClick = 0;
  g->lastClickTime = 0;
  g->lastClickV = 0;
  g->lastClickH = 0;
  g->windowCount = 0;
  g->displayColors = 2;
  g->colorMenuColors = 2;
  g->markChar = GetListChar(nullptr, 1, kCharacterListId);
  g->char3 = GetListChar(nullptr, 3, kCharacterListId);
  for (SInt16 i = 0; i < 4; ++i)
    g->listChars[i] = GetListChar(nullptr, SInt16(4 + i), kCharacterListId);
  g->lastError = 0;
  g->errorMethod[0] = 0;
  g->eventMethod[0] = 0;
  for (int i = 0; i < 7; ++i)
    g->classicColors[i] = SInt32(ChartClassicToPacked(kClassicColorNumbers[i]));
}

void ChartInitToolDefaults() {
  ChartGlobals* g = gChartGlobals;
  if (g == nullptr) return;
  // Kind and subtype per tool; the text tool's option byte is 1.
  struct ToolDefault {
    UInt8 kind, option, subtype;
  };
  constexpr ToolDefault kTools[kChartToolCount] = {{0, 0, 0}, {0, 1, 0}, {2, 0, 0}, {1, 0, 0},
                                                   {1, 0, 0}, {1, 0, 0}, {2, 0, 1}};
  for (int i = 0; i < kChartToolCount; ++i) {
    ChartTool& tool = g->tools[i];
    ChartDisposeHandle(&tool.prototype);
    tool = ChartTool{};
    tool.kind = kTools[i].kind;
    tool.option = kTools[i].option;
    tool.subtype = kTools[i].subtype;
    tool.cursorId = SInt16(kChartFirstCursorID + i);
  }
}

void ChartCloseAllAreas() {
  ChartGlobals* g = gChartGlobals;
  if (g == nullptr) return;
  bool leftOpen = false;
  ChartAreaHandle area = g->areaList;
  while (area != nullptr) {
    g->currentArea = area;
    HLock(reinterpret_cast<Handle>(area));
    ChartArea* a = *area;
    const ChartAreaHandle next = a->next;
    if (gSelectors.releaseAreaDocument != nullptr) gSelectors.releaseAreaDocument(a);
    ChartReleaseAreaBlocks(a);
    // From host 1104 on the host owns the window it gave the area; an
    // older host left it to the module.
    if (a->privateWindow != nullptr && g->hostVersion < kChartErrorTableHostVersion)
      DisposeWindow(a->privateWindow);
    a->privateWindow = nullptr;
    if (a->commandArea && area != g->defaultArea) leftOpen = true;
    a->~ChartArea();
    Handle block = reinterpret_cast<Handle>(area);
    ChartDisposeHandle(&block);
    area = next;
  }
  g->areaList = nullptr;
  g->currentArea = nullptr;
  g->defaultArea = nullptr;
  g->lastDeactivatedArea = nullptr;
  if (leftOpen) {
    Str255 message = {0};
    GetIndString(message, kMessagesList, kAreasLeftOpenItem);
    shell::ShowAlert(message);
  }
}

void ChartModuleDeinit() {
  ChartGlobals* g = gChartGlobals;
  if (g == nullptr) return;
  // --- hits: the private clipboard ---
  // The copies are objects with blocks of their own: freed by their kinds
  // before the plain release below catches whatever is left.
  if (gSelectors.discardClipboard != nullptr) gSelectors.discardClipboard();
  // --- end hits ---
  for (Handle& h : g->clip) ChartDisposeHandle(&h);
  ChartCloseAllAreas();
  for (ChartTool& tool : g->tools)
    if (tool.kind == 1) ChartDisposeHandle(&tool.prototype);
  if (g->palette != nullptr) {
    DisposePalette(g->palette);
    g->palette = nullptr;
  }
  if (g->offscreenPort != nullptr) {
    DisposeGWorld(g->offscreenPort);
    g->offscreenPort = nullptr;
  }
  ChartDisposeHandle(&g->lastErrors);
  ChartDisposeHandle(&g->colorMenuDef);
  // --- arrange: the store of published items ---
  ChartDisposePublishedItems();
  // --- end arrange ---
  for (MenuRef& menu : g->menus) {
    if (menu != nullptr) ReleaseMenu(menu);
    menu = nullptr;
  }
}

void ResetChartEntryForTests() {
  gSelectors = ChartSelectorTable{};
  gLastCallServed = false;
  gChartGlobals = nullptr;
  ChartDocumentSwapped = false;
}
