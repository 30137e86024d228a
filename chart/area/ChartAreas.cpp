// Chart areas: the record's life from the host's init event (or a
// command's constructor) to its close, the chain, titles and the picture
// queries.
//
// Every area from outside arrives as a 32-bit reference and is found by
// walking the chain: the chain is the only place an area's handle is taken
// from, so a closed or invented reference is never dereferenced.
#include "chart/area/ChartAreas.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "chart/area/ChartAreaDocuments.h"
#include "chart/area/ChartAreaWindow.h"
#include "chart/area/ChartDocument.h"
#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartEntryPoint.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartHostWrappers.h"
#include "chart/editor/ChartAreaSettings.h"
#include "chart/editor/ChartAreaState.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartObjectsPicture.h"
#include "chart/editor/ChartPalette.h"
#include "chart/editor/ChartView.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TextUtils.h"

namespace {

constexpr Size kAreaBlockSize = Size(sizeof(ChartArea));
constexpr SInt16 kAreaScrollBarProc = kControlScrollBarProc;

UInt16 DrawPrefFlags() {
  return gChartGlobals != nullptr ? platform::ReadBE16(gChartGlobals->drawPrefs) : UInt16(0);
}

// A new cleared, locked block with an area constructed in it and its
// reference given; nil without memory.
ChartAreaHandle NewAreaBlock() {
  Handle block = NewHandleClear(kAreaBlockSize);
  if (block == nullptr || *block == nullptr) return nullptr;
  MoveHHi(block);
  HLock(block);
  auto* area = new (*block) ChartArea;
  // References are positive and handed out once: after 2^31 - 1 of them
  // the counter starts again at 1, skipping any still in the chain.
  ChartGlobals* g = gChartGlobals;
  do {
    g->nextAreaReference = g->nextAreaReference >= 0x7FFFFFFF ? 1 : g->nextAreaReference + 1;
  } while (ChartAreaFromReference(g->nextAreaReference) != nullptr);
  area->reference = g->nextAreaReference;
  return reinterpret_cast<ChartAreaHandle>(block);
}

// The menu states of a new area: the first record all enabled, then each
// menu's mask as loaded with every item allowed.
void InitMenuStates(ChartArea* area) {
  area->menuStates[0] = ChartMenuState{-1, -1, 0};
  for (int i = 1; i <= kChartMenuCount; ++i)
    area->menuStates[i] = ChartMenuState{SInt32(gChartGlobals->menuMasks[i - 1]), -1, 0};
}

// What a new area takes from the default area: its event mask and menu
// method (nothing when there is none).
void CopyDefaultAreaTemplate(ChartArea* area) {
  const ChartAreaHandle template_ = gChartGlobals->defaultArea;
  if (template_ == nullptr || !ChartAreaIsOpen(template_)) return;
  area->eventMask = (*template_)->eventMask;
  std::memcpy(area->menuMethod, (*template_)->menuMethod, sizeof(area->menuMethod));
}

void CopyPascal(StringPtr to, ConstStr255Param from, UInt8 limit) {
  const UInt8 n = from == nullptr ? UInt8(0) : (from[0] > limit ? limit : from[0]);
  to[0] = n;
  if (n > 0) std::memcpy(to + 1, from + 1, n);
}

void AppendPascal(StringPtr to, const UInt8* bytes, size_t count) {
  const size_t room = size_t(255 - to[0]);
  if (count > room) count = room;
  std::memcpy(to + 1 + to[0], bytes, count);
  to[0] = UInt8(to[0] + count);
}

// 'STR#' 14512 item 1 and the window count.
void DefaultAreaTitle(Str255 title) {
  GetIndString(title, kChartAreaMessagesList, kChartUntitledItem);
  char digits[12];
  const int n = std::snprintf(digits, sizeof digits, "%d", int(gChartGlobals->windowCount));
  if (n > 0) AppendPascal(title, reinterpret_cast<const UInt8*>(digits), size_t(n));
}

// Whether the title begins with the untitled text, case ignored.
bool BeginsUntitled(ConstStr255Param title) {
  Str255 untitled = {0};
  GetIndString(untitled, kChartAreaMessagesList, kChartUntitledItem);
  if (untitled[0] == 0 || title[0] < untitled[0]) return false;
  Str255 head = {0};
  CopyPascal(head, title, untitled[0]);
  return EqualString(head, untitled, false, true);
}

// Hides and disposes a scroll bar and clears its slot.
void DisposeScrollBar(ControlRef* bar) {
  if (*bar == nullptr) return;
  if (IsValidControlHandle(*bar)) {
    HideControl(*bar);
    DisposeControl(*bar);
  }
  *bar = nullptr;
}

}  // namespace

SInt32 ChartAreaReference(ChartAreaHandle area) {
  return ChartAreaIsOpen(area) ? (*area)->reference : 0;
}

ChartAreaHandle ChartAreaFromReference(SInt32 reference) {
  if (gChartGlobals == nullptr || reference == 0) return nullptr;
  for (ChartAreaHandle a = gChartGlobals->areaList; a != nullptr; a = (*a)->next)
    if ((*a)->reference == reference) return a;
  return nullptr;
}

bool ChartAreaWantsButton(const Rect& rect) {
  if ((DrawPrefFlags() & kChartPrefLargePlaceholder) == 0) return false;
  return rect.right - rect.left < kChartMinimumAreaWidth ||
         rect.bottom - rect.top < kChartMinimumAreaHeight;
}

SInt8 ChartInitialAreaMode(bool ownWindow, UInt16 modifiers, const Rect& rect) {
  if (modifiers == 0) return kChartAreaPrinted;
  if (ownWindow) return kChartAreaEditing;
  return ChartAreaWantsButton(rect) ? kChartAreaButton : kChartAreaEditing;
}

void ChartAppendArea(ChartAreaHandle area) {
  if (gChartGlobals == nullptr || area == nullptr) return;
  (*area)->next = nullptr;
  ChartAreaHandle* link = &gChartGlobals->areaList;
  while (*link != nullptr) link = &(**link)->next;
  *link = area;
}

ChartAreaHandle ChartNewArea(ConstStr255Param name, const Rect& rect, const EventRecord& event,
                             SInt32* areaRef) {
  ChartGlobals* g = gChartGlobals;
  if (g == nullptr) return nullptr;
  const bool ownWindow = SInt32(event.when) == -1;
  const bool named = name != nullptr && name[0] != 0;
  if (!ownWindow && !named) return nullptr;
  const SInt8 mode = ChartInitialAreaMode(ownWindow, event.modifiers, rect);
  const ChartAreaHandle handle = NewAreaBlock();
  if (handle == nullptr) return nullptr;
  ChartAppendArea(handle);
  g->currentArea = handle;
  ChartArea* area = *handle;
  area->ownWindow = ownWindow ? 1 : 0;
  area->mode = mode;
  area->table = SInt16(event.when & 0xFFFF);
  area->field = -1;
  area->formWindow = g->callerWindow;
  CopyPascal(area->name, name, 255);
  area->areaRect = rect;
  if (ownWindow) InsetRect(&area->areaRect, -1, -1);
  CopyDefaultAreaTemplate(area);
  area->printRemaining = -1;
  area->hasZoomBox = ownWindow ? 0 : 1;
  area->scrollBarWidth = ownWindow ? 16 : 13;
  area->saveThroughHost = g->defaultSaveThroughHost;
  area->openThroughHost = g->defaultOpenThroughHost;
  InitMenuStates(area);
  ChartAreaUpdateVisibleBounds(handle);
  ChartAreaSetupView(handle);
  // --- files: the first document, from the area's field or its default ---
  ChartAreaLoadInitialDocument(handle, false);
  area = *handle;
  // --- end files ---
  if (areaRef != nullptr) *areaRef = area->reference;
  return handle;
}

OSErr ChartNewHiddenArea(ChartAreaHandle* out) {
  if (out != nullptr) *out = nullptr;
  ChartGlobals* g = gChartGlobals;
  if (g == nullptr || out == nullptr) return paramErr;
  const ChartAreaHandle handle = NewAreaBlock();
  if (handle == nullptr) return MemError() != noErr ? MemError() : OSErr(memFullErr);
  ChartArea* area = *handle;
  area->saveThroughHost = g->defaultSaveThroughHost;
  area->openThroughHost = g->defaultOpenThroughHost;
  if (ChartNewPrivateWindow(area, &area->privateWindow) != noErr ||
      area->privateWindow == nullptr) {
    ChartAreaHandle dispose = handle;
    ChartDisposeAreaBlock(&dispose);
    return kChartNoWindow;
  }
  ChartAppendArea(handle);
  g->currentArea = handle;
  area->commandArea = 1;
  area->mode = kChartAreaHidden;
  area->ownWindow = 0;
  area->ownerProcess = 0;
  area->table = 0;
  area->field = 0;
  area->formWindow = g->callerWindow;
  area->name[0] = 0;
  area->printRemaining = -1;
  GetWindowPortBounds(area->privateWindow, &area->visibleBounds);
  area->areaRect = area->visibleBounds;
  CopyDefaultAreaTemplate(area);
  InitMenuStates(area);
  ChartAreaSetupView(handle);
  *out = handle;
  return noErr;
}

void ChartUnlinkCurrentArea() {
  ChartGlobals* g = gChartGlobals;
  if (g == nullptr || g->currentArea == nullptr) return;
  const ChartAreaHandle handle = g->currentArea;
  ChartArea* area = *handle;
  DisposeDocumentData(area);
  ChartDisposePrivateWindow(area);
  ChartSetOrigin(area, 0, 0);
  for (ChartAreaHandle* link = &g->areaList; *link != nullptr; link = &(**link)->next) {
    if (*link == handle) {
      *link = area->next;
      break;
    }
  }
  area->next = nullptr;
  if (g->lastDeactivatedArea == handle) g->lastDeactivatedArea = nullptr;
  if (g->defaultArea == handle) g->defaultArea = nullptr;
  g->currentArea = nullptr;
}

void ChartReleaseAreaDocument(ChartArea* area) {
  if (area == nullptr) return;
  // --- files: the document file the area kept open, and every link ---
  CloseDocumentFile(area);
  DisposeChartDocumentLinks(&area->links);
  // --- end files ---
  DisposeDocumentData(area);
  DisposeScrollBar(&area->vScrollBar);
  DisposeScrollBar(&area->hScrollBar);
  ChartDisposeHandle(&area->handedPicture);
}

void ChartDisposeAreaBlock(ChartAreaHandle* area) {
  if (area == nullptr || *area == nullptr) return;
  ChartArea* a = **area;
  ChartReleaseAreaDocument(a);
  ChartReleaseAreaBlocks(a);
  a->~ChartArea();
  Handle block = reinterpret_cast<Handle>(*area);
  HUnlock(block);
  ChartDisposeHandle(&block);
  *area = nullptr;
}

void ChartCloseArea(ChartAreaHandle area) {
  if (!ChartAreaIsOpen(area)) return;
  gChartGlobals->currentArea = area;
  ChartUnlinkCurrentArea();
  ChartDisposeAreaBlock(&area);
}

ChartAreaHandle ChartDefaultArea() {
  ChartGlobals* g = gChartGlobals;
  if (g == nullptr) return nullptr;
  if (g->defaultArea != nullptr && ChartAreaIsOpen(g->defaultArea)) return g->defaultArea;
  const ChartAreaHandle current = g->currentArea;
  const WindowRef caller = g->callerWindow;
  // The default area belongs to no caller: it is made with none.
  g->callerWindow = nullptr;
  ChartAreaHandle made = nullptr;
  if (ChartNewHiddenArea(&made) == noErr) g->defaultArea = made;
  g->callerWindow = caller;
  if (current != nullptr)
    (void)ChartSelectArea(current);
  else
    g->currentArea = nullptr;
  return g->defaultArea;
}

void ChartUpdateAreaTitle(ChartAreaHandle handle, Boolean keepTitle) {
  if (gChartGlobals == nullptr || handle == nullptr) return;
  ChartArea* area = *handle;
  if (area->commandArea) return;
  Str255 title = {0};
  if (!area->ownWindow) {
    if (area->name[0] != 0)
      CopyPascal(title, area->name, 255);
    else
      DefaultAreaTitle(title);
  } else {
    if (area->formWindow != nullptr) GetWTitle(area->formWindow, title);
    if (!keepTitle && (title[0] == 0 || BeginsUntitled(title))) DefaultAreaTitle(title);
  }
  if (area->editWindow != nullptr) SetWTitle(area->editWindow, title);
  CopyPascal(area->docName, title, 255);
  if (area->ownWindow && area->formWindow != nullptr) {
    // The host's window shows the title and the module's suffix.
    Str255 shown = {0};
    CopyPascal(shown, title, 255);
    const UInt8* suffix = gChartGlobals->drawPrefs + 2;
    const UInt8 suffixLength = suffix[0] > 15 ? UInt8(15) : suffix[0];
    if (suffixLength > 0) {
      const UInt8 space = ' ';
      AppendPascal(shown, &space, 1);
      AppendPascal(shown, suffix + 1, suffixLength);
    }
    SetWTitle(area->formWindow, title);
    (void)ChartSetWindowTitle(shown, area->formWindow);
  }
}

void ChartAreaUpdateVisibleBounds(ChartAreaHandle handle) {
  if (handle == nullptr) return;
  ChartArea* area = *handle;
  const WindowRef window = area->privateWindow != nullptr ? area->privateWindow : area->formWindow;
  if (window == nullptr) return;
  if (area->ownWindow || area->privateWindow != nullptr) {
    GetWindowPortBounds(window, &area->visibleBounds);
    return;
  }
  RgnHandle clip = NewRgn();
  if (clip == nullptr) return;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPortWindowPort(window);
  GetClip(clip);
  SetPort(saved);
  GetRegionBounds(clip, &area->visibleBounds);
  DisposeRgn(clip);
}

void ChartAreaSetupView(ChartAreaHandle handle) {
  if (gChartGlobals == nullptr || handle == nullptr) return;
  ChartArea* area = *handle;
  bool hideDisplay = false;
  if (area->mode == kChartAreaButton &&
      (area->ownWindow || (DrawPrefFlags() & kChartPrefLargePlaceholder) == 0)) {
    area->mode = kChartAreaEditing;
    SetAreaSetting8(area, chartset::kMenuBar, 0);
    hideDisplay = true;
  } else {
    SetAreaSetting8(area, chartset::kMenuBar, 1);
  }
  ChartContentBounds(area, &area->viewRect);
  // The editing state lays its rulers, content and palette out in the
  // area's whole rectangle.
  if (InitAreaDefaults(area->areaRect, area) != noErr) return;
  SetAreaSetting8(area, kChartSettingEditing, 1);
  if (hideDisplay)
    area->showFlags = UInt16(area->showFlags &
                             ~(kChartShowHScrollBar | kChartShowVScrollBar | kChartShowChartButton |
                               kChartShowPalette | kChartShowVRuler | kChartShowHRuler));
  (void)ChartSelectArea(handle);
  LayoutPalette(area);
  if (area->mode == kChartAreaEditing || area->mode == kChartAreaButton) {
    // The bars go along the content the view laid out in the whole area
    // (the area menu bar that viewRect leaves room for is not drawn yet).
    NewAreaScrollBars(area, area->formWindow, area->areaRect,
                      (area->showFlags & kChartShowHScrollBar) != 0,
                      (area->showFlags & kChartShowVScrollBar) != 0, kAreaScrollBarProc,
                      &area->hScrollBar, &area->vScrollBar);
    if (area->vScrollBar != nullptr) HiliteControl(area->vScrollBar, 255);
    if (area->hScrollBar != nullptr) HiliteControl(area->hScrollBar, 255);
    if (area->ownWindow) gChartGlobals->windowCount = SInt16(gChartGlobals->windowCount + 1);
    ChartUpdateAreaTitle(handle, false);
  }
}

// ---- The picture queries.

// --- files: the picture queries over the document reader ---
namespace {

// The link of the chain the key names: its name (compared as the host
// compares names, without case) when the key has one, else the key's
// number as the link's place in the chain, from 1. Nil when none.
Handle FindLinkForKey(Handle chain, const ChartLinkKey* key) {
  if (key == nullptr) return nullptr;
  SInt32 place = 0;
  SInt32 guard = 0;
  for (Handle link = chain; link != nullptr && guard++ < 32767;) {
    if (GetHandleSize(link) < Size(sizeof(ChartDocumentLink))) return nullptr;
    ChartDocumentLink head;
    std::memcpy(&head, *link, sizeof head);
    ++place;
    if (key->name[0] != 0 ? EqualString(head.name, key->name, false, true) : key->number == place)
      return link;
    link = head.next;
  }
  return nullptr;
}

// The picture of the linked entry the key names, recorded at 100 %: 1 with
// *picture the caller's, -1 when no entry is named or no picture results.
SInt32 LinkedEntryPicture(ChartArea* area, const ChartLinkKey* key, PicHandle* picture) {
  *picture = nullptr;
  Handle link = FindLinkForKey(area->links, key);
  if (link == nullptr) return -1;
  const SInt16 count = ChartLinkObjectCount(link);
  // A list of the entry's objects that does not own them: only its block
  // is freed.
  Handle list = nullptr;
  if (NewObjectArray(area, count, &list) != noErr) return -1;
  for (SInt16 k = 0; k < count; ++k) SetObjectArrayAt(list, k, ChartLinkObjectAt(link, k));
  PicHandle made = nullptr;
  const OSErr err = RecordObjectsPicture(area, list, &made, true);
  ChartDisposeHandle(&list);
  if (err != noErr || made == nullptr) return -1;
  *picture = made;
  return 1;
}

// A document read from outside (a block or an open file) into a record of
// its own, answered as -4 and -5 answer: 0 when it cannot be read.
SInt32 DocumentEntryPicture(Handle document, SInt16 fileRef, const ChartLinkKey* key,
                            PicHandle* picture) {
  *picture = nullptr;
  auto scratch = std::make_unique<ChartArea>();
  ChartInitCoordinates(scratch.get());
  OSErr err = noErr;
  if (document != nullptr) {
    err = ReadChartDocument(scratch.get(), document, 0);
  } else {
    // From the file's start, the caller's mark put back afterwards.
    SInt32 mark = 0;
    err = GetFPos(fileRef, &mark);
    if (err == noErr) err = SetFPos(fileRef, fsFromStart, 0);
    if (err == noErr) err = ReadChartDocument(scratch.get(), nullptr, fileRef);
    IgnoreError(SetFPos(fileRef, fsFromStart, mark), "the mark is the caller's");
  }
  if (err != noErr) return 0;
  // Recording draws into the port current at the call; the hidden default
  // area lends its private window when no port is.
  GrafPtr saved = nullptr;
  GetPort(&saved);
  if (saved == nullptr)
    if (ChartAreaHandle fallback = ChartDefaultArea(); fallback && (*fallback)->privateWindow)
      SetPortWindowPort((*fallback)->privateWindow);
  const SInt32 answer = LinkedEntryPicture(scratch.get(), key, picture);
  if (saved != nullptr) SetPort(saved);
  // The chain first: the document data frees only a link's own block.
  DisposeChartDocumentLinks(&scratch->links);
  DisposeDocumentData(scratch.get());
  ChartReleaseAreaBlocks(scratch.get());
  return answer;
}

}  // namespace

SInt32 ChartPictureFromArea(ChartPictureQueryBlock* query) {
  if (query == nullptr) return 0;
  query->picture = nullptr;
  const ChartAreaHandle area = ChartAreaFromReference(query->areaReference);
  if (area == nullptr || !ChartSelectArea(area)) return 0;
  return LinkedEntryPicture(*area, query->key, &query->picture);
}

SInt32 ChartPictureFromData(ChartPictureQueryBlock* query) {
  if (query == nullptr) return 0;
  query->picture = nullptr;
  if (query->document == nullptr || *query->document == nullptr) return 0;
  return DocumentEntryPicture(query->document, 0, query->key, &query->picture);
}

SInt32 ChartPictureFromFile(ChartPictureQueryBlock* query) {
  if (query == nullptr) return 0;
  query->picture = nullptr;
  const SInt16 fileRef = SInt16(query->fileRef & 0xFFFF);
  FSRef open;
  if (fileRef == 0 || FSGetForkRef(fileRef, &open) != noErr) return 0;
  return DocumentEntryPicture(nullptr, fileRef, query->key, &query->picture);
}
// --- end files ---

void ChartPictureQuery(SInt32 selector, void* object, SInt32* result) {
  auto* query = static_cast<ChartPictureQueryBlock*>(object);
  SInt32 answer = 0;
  switch (selector) {
    case kChartSelPictureFromArea: answer = ChartPictureFromArea(query); break;
    case kChartSelPictureFromData: answer = ChartPictureFromData(query); break;
    case kChartSelPictureFromFile: answer = ChartPictureFromFile(query); break;
    default: break;
  }
  if (result != nullptr) *result = answer;
}

void ResetChartAreasForTests() {
  if (gChartGlobals != nullptr) gChartGlobals->nextAreaReference = 0;
}
