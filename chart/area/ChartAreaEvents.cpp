// Area events. One call of ChartAreaEvent is one event of one area: the
// area is found from the host's reference cell by walking the chain (an
// area that is not open gets nothing done), the event is handled by the
// area's mode, and the answer goes back in the event record. Only the
// clip region of the caller's port is saved around the whole; the current
// area and port are the entry point's to restore.
//
// Handlers that later parts bring (the area menu bar, content clicks and
// tools, text editing, window mode, documents, the clipboard, menus) are
// not reached yet: their events and keys answer as unhandled ones do.
#include "chart/area/ChartAreaEvents.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "chart/area/ChartAreaDocuments.h"
#include "chart/area/ChartAreaWindow.h"
#include "chart/area/ChartAreas.h"
// --- refit ---
#include "chart/area/ChartRefit.h"
#include "chart/area/ChartWindowMode.h"
// --- end refit ---
#include "chart/area/ChartMenus.h"
#include "chart/base/ChartEntryPoint.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartHostWrappers.h"
#include "chart/base/ChartValue.h"
#include "chart/editor/ChartAreaSettings.h"
#include "chart/editor/ChartAreaState.h"
// --- arrange: publications ---
#include "chart/editor/ChartLinks.h"
// --- end arrange ---
#include "chart/editor/ChartObjectsPicture.h"
#include "chart/editor/ChartOffscreenImage.h"
#include "chart/editor/ChartPalette.h"
#include "chart/editor/ChartUndoEdits.h"
#include "chart/editor/ChartView.h"
#include "framework/system/ExternalAreaEvents.h"
#include "framework/system/HostCallback.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TextUtils.h"
#include "platform/draw/Devices.h"
#include "platform/draw/Fonts.h"
// --- hits: the private clipboard ---
#include "chart/area/ChartAreaClipboard.h"
#include "chart/base/ChartModuleResources.h"
#include "chart/editor/ChartClipboard.h"
// --- end hits ---
// --- texted: keys of the open text block ---
#include "chart/base/ChartTextEdit.h"
#include "chart/editor/ChartTextEditing.h"
#include "chart/editor/ChartTextObjects.h"
// --- end texted ---
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextEdit.h"
#include "platform/draw/TextMetrics.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Windows.h"

namespace {

constexpr SInt16 kPlaceholderIcon = 14540;
constexpr SInt16 kGrowBoxIcon = 14541;
constexpr SInt16 kPlaceholderTexts = 14522;
constexpr SInt16 kArrowCursor = 14500;
constexpr SInt16 kCrossCursor = 14502;
constexpr SInt16 kTextToolCursor = 14503;
constexpr SInt16 kIBeamCursor = 1;
constexpr SInt16 kSystemFont = 0;
constexpr SInt16 kPictureFieldType = 3;
constexpr SInt16 kBlobFieldType = 30;
// Code 50's answer: the smallest height and width an area is given.
constexpr UInt32 kMinimumSizeAnswer = (150u << 16) | 300u;
constexpr UInt16 kMinimumSizeModifiers = 121;
constexpr UInt16 kPictureSupportModifiers = 3;

// The Toolbox's modifier bits.
constexpr UInt16 kCommandKey = 0x0100;
constexpr UInt16 kShiftKey = 0x0200;
constexpr UInt16 kOptionKey = 0x0800;

// Characters and key codes of the keys the areas know.
enum : UInt8 {
  kHomeChar = 1,
  kEnterChar = 3,
  kEndChar = 4,
  kBackspaceChar = 8,
  kTabChar = 9,
  kPageUpChar = 11,
  kPageDownChar = 12,
  kReturnChar = 13,
  kLeftArrowChar = 28,
  kDownArrowChar = 31,
  kDeleteChar = 127,
};
enum : UInt8 {
  kF1Key = 122,
  kF2Key = 120,
  kF3Key = 99,
  kF4Key = 118,
};

// The keys of F5 to F15: used, and nothing is done.
bool IsSpareFunctionKey(UInt8 keyCode) {
  switch (keyCode) {
    case 96:
    case 97:
    case 98:
    case 100:
    case 101:
    case 103:
    case 105:
    case 107:
    case 109:
    case 111:
    case 113: return true;
    default: return false;
  }
}

// The main screen's pixel depth (1 without a device).
SInt16 MainScreenDepth() {
  GDHandle device = GetMainDevice();
  if (device == nullptr || *device == nullptr || (*device)->gdPMap == nullptr ||
      *(*device)->gdPMap == nullptr)
    return 1;
  return (*(*device)->gdPMap)->pixelSize;
}

// A picture's frame (big-endian at bytes 2 to 9) moved so that its top left
// corner is (0, 0).
void MovePictureFrameToOrigin(PicHandle picture) {
  Handle h = reinterpret_cast<Handle>(picture);
  if (h == nullptr || *h == nullptr || GetHandleSize(h) < 10) return;
  UInt8* bytes = reinterpret_cast<UInt8*>(*h);
  const SInt16 top = SInt16(platform::ReadBE16(bytes + 2));
  const SInt16 left = SInt16(platform::ReadBE16(bytes + 4));
  const SInt16 bottom = SInt16(platform::ReadBE16(bytes + 6));
  const SInt16 right = SInt16(platform::ReadBE16(bytes + 8));
  platform::WriteBE16(bytes + 2, 0);
  platform::WriteBE16(bytes + 4, 0);
  platform::WriteBE16(bytes + 6, UInt16(SInt16(bottom - top)));
  platform::WriteBE16(bytes + 8, UInt16(SInt16(right - left)));
}

ChartArea* AreaOf(ChartAreaHandle handle) { return handle != nullptr ? *handle : nullptr; }

bool Shows(const ChartArea* area, UInt16 flag) { return (area->showFlags & flag) != 0; }

void SetModuleCursor(SInt16 id) {
  if (gChartGlobals != nullptr) gChartGlobals->cursorId = id;
  CursHandle cursor = GetCursor(id);
  if (cursor != nullptr && *cursor != nullptr)
    SetCursor(*cursor);
  else
    InitCursor();
}

// Plots a 32-by-32 'ICON' with its top left corner at `where`, clipped to
// `within`; nothing when the resource is missing or short.
void PlotAreaIcon(SInt16 id, Point where, const Rect& within) {
  Handle icon = GetResource('ICON', id);
  if (icon == nullptr || *icon == nullptr || GetHandleSize(icon) < 128) return;
  HLock(icon);
  BitMap bits{};
  bits.baseAddr = reinterpret_cast<Ptr>(*icon);
  bits.rowBytes = 4;
  bits.bounds = Rect{0, 0, 32, 32};
  Rect source = bits.bounds;
  Rect target{where.v, where.h, SInt16(where.v + 32), SInt16(where.h + 32)};
  Rect clipped = {0, 0, 0, 0};
  if (SectRect(&target, &within, &clipped)) {
    source.top = SInt16(clipped.top - target.top);
    source.left = SInt16(clipped.left - target.left);
    source.bottom = SInt16(source.top + (clipped.bottom - clipped.top));
    source.right = SInt16(source.left + (clipped.right - clipped.left));
    GrafPtr port = nullptr;
    GetPort(&port);
    CopyBits(&bits, GetPortBitMapForCopyBits(port), &source, &clipped, srcCopy, nullptr);
  }
  HUnlock(icon);
}

// The 16-by-16 square in the bottom right corner of areaRect.
Rect GrowBoxRect(const ChartArea* area) {
  return Rect{SInt16(area->areaRect.bottom - 16), SInt16(area->areaRect.right - 16),
              area->areaRect.bottom, area->areaRect.right};
}

void DrawGrowBox(ChartArea* area) {
  if (!area->ownWindow || (area->vScrollBar == nullptr && area->hScrollBar == nullptr)) return;
  Rect box = GrowBoxRect(area);
  if (area->active) {
    PlotAreaIcon(kGrowBoxIcon, Point{box.top, box.left}, box);
  } else {
    InsetRect(&box, 1, 1);
    EraseRect(&box);
  }
}

void AppendText(StringPtr to, ConstStr255Param text) {
  const UInt8 n = UInt8(std::min<int>(text[0], 255 - to[0]));
  std::memcpy(to + 1 + to[0], text + 1, n);
  to[0] = UInt8(to[0] + n);
}
void AppendChar(StringPtr to, UInt8 c) {
  if (to[0] < 255) to[++to[0]] = c;
}

// The storage description of a design-mode placeholder: which field of the
// table keeps the area's document ("<name>_"), with the first "$" of the
// item replaced by "[table]field".
// Answers the item used: 1 only when the field is there and of a kind that
// stores documents.
SInt16 StorageDescription(SInt16 table, ConstStr255Param name, Str255 text) {
  text[0] = 0;
  Str255 tableName = {0};
  Boolean visible = false;
  (void)ChartHostGetTableInfo(table, &visible, tableName);
  Str255 fieldName = {0};
  AppendText(fieldName, name);
  AppendChar(fieldName, '_');
  SInt16 item = 3;
  SInt32 count = 0;
  if (ChartHostCountFields(table, &count) == 0) {
    for (SInt32 f = 1; f <= count && f <= 32767; ++f) {
      SInt16 type = -1;
      UInt16 attributes = 0;
      Str255 candidate = {0};
      if (ChartHostGetFieldInfo(table, SInt16(f), true, &type, &attributes, candidate) != 0)
        continue;
      if (!EqualString(candidate, fieldName, false, true)) continue;
      item = type == kPictureFieldType || type == kBlobFieldType ? 1 : 2;
      break;
    }
  }
  Str255 pattern = {0};
  GetIndString(pattern, kPlaceholderTexts, item);
  Str255 reference = {0};
  const SInt16* listChars = gChartGlobals->listChars;
  AppendChar(reference, UInt8(listChars[0] != 0 ? listChars[0] : '['));
  AppendText(reference, tableName);
  AppendChar(reference, UInt8(listChars[1] != 0 ? listChars[1] : ']'));
  AppendText(reference, fieldName);
  bool replaced = false;
  for (UInt8 i = 1; i <= pattern[0]; ++i) {
    if (!replaced && pattern[i] == '$') {
      AppendText(text, reference);
      replaced = true;
    } else {
      AppendChar(text, pattern[i]);
    }
  }
  return item;
}

// Code 26: the area as the form's design mode shows it.
void DrawDesignPlaceholder(const EventRecord& event, const Rect& rect, ConstStringPtr name) {
  const bool named = name != nullptr && name[0] != 0;
  PenNormal();
  TextFont(kSystemFont);
  TextSize(12);
  TextFace(0);
  if (ChartAreaWantsButton(rect)) {
    EraseRect(&rect);
    FrameRoundRect(&rect, 12, 12);
    if (named) {
      FontInfo info{};
      GetFontInfo(&info);
      const SInt16 width = StringWidth(name);
      MoveTo(SInt16((rect.left + rect.right - width) / 2),
             SInt16((rect.top + rect.bottom + info.ascent - info.descent) / 2));
      DrawString(name);
    }
    return;
  }
  EraseRect(&rect);
  PlotAreaIcon(kPlaceholderIcon, Point{SInt16(rect.top + 3), SInt16(rect.left + 3)}, rect);
  Rect box = rect;
  InsetRect(&box, 3, 3);
  box.left = SInt16(box.left + 32 + 3);
  const SInt16 table = SInt16(event.modifiers);
  Str255 text = {0};
  bool missing = false;
  if (table > 0 && named) {
    AppendText(text, name);
    AppendChar(text, kReturnChar);
    Str255 storage = {0};
    missing = StorageDescription(table, name, storage) != 1;
    AppendText(text, storage);
  } else {
    GetIndString(text, kPlaceholderTexts, table > 0 ? 5 : 4);
  }
  RGBColor saved{};
  GetForeColor(&saved);
  if (missing) {
    const RGBColor red{0xFFFF, 0, 0};
    RGBForeColor(&red);
  }
  TETextBox(text + 1, text[0], &box, teFlushLeft);
  RGBForeColor(&saved);
  FrameRect(&rect);
}

// The window whose port an area draws in: the private one, the window of
// window mode, or the form's.
WindowRef DrawingWindow(const ChartArea* area) {
  if (area->privateWindow != nullptr) return area->privateWindow;
  if (area->editWindow != nullptr) return area->editWindow;
  return area->formWindow;
}

// Moves a scroll bar by (dh, dv), hidden during the move.
void MoveScrollBar(ControlRef bar, SInt16 dh, SInt16 dv) {
  if (bar == nullptr || !IsValidControlHandle(bar)) return;
  const bool visible = IsControlVisible(bar);
  if (visible) (void)SetControlVisibility(bar, false, false);
  Rect bounds;
  GetControlBounds(bar, &bounds);
  OffsetRect(&bounds, dh, dv);
  SetControlBounds(bar, &bounds);
  if (visible) (void)SetControlVisibility(bar, true, false);
}

// Follows a move and a resize of the host's rectangle.
void FollowAreaGeometry(ChartArea* area, const Rect& before) {
  const SInt16 dh = SInt16(area->areaRect.left - before.left);
  const SInt16 dv = SInt16(area->areaRect.top - before.top);
  const bool moved = dh != 0 || dv != 0;
  const bool sized = area->areaRect.right - area->areaRect.left != before.right - before.left ||
                     area->areaRect.bottom - area->areaRect.top != before.bottom - before.top;
  if (!moved && !sized) return;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  if (WindowRef window = DrawingWindow(area)) SetPortWindowPort(window);
  if (moved) {
    ChartContentBounds(area, &area->viewRect);
    for (Rect& r : area->toolRects) OffsetRect(&r, dh, dv);
    OffsetRect(&area->chartTypeButtonRect, dh, dv);
    MoveScrollBar(area->vScrollBar, dh, dv);
    MoveScrollBar(area->hScrollBar, dh, dv);
  }
  // --- refit: a new size lays the whole area out and refits its charts ---
  if (sized) {
    AreaResized(area);
  } else {
    LayoutAreaRulers(area);
    LayoutContent(area);
  }
  // --- end refit ---
  SetPort(saved);
}

// Whether the area has objects at all.
SInt16 ObjectCount(const ChartArea* area) {
  if (area->objects == nullptr || *area->objects == nullptr || GetHandleSize(area->objects) < 2)
    return 0;
  return SInt16(platform::ReadBE16(*area->objects));
}

// ---- Printing with the form (mode 3).

// The height still to print, in pixels at 100 % from the view's origin
// down to the lowest object; never below 0.
SInt32 PrintHeight(ChartArea* area) {
  if (area->printRemaining == -1) {
    area->printDone = 0;
    if (ObjectCount(area) <= 0) {
      area->printRemaining = 0;
    } else {
      const ChartDocRect bounds = area->docBounds;
      const SInt32 originY = area->coords.docOriginY;
      // Document y grows upward: what lies below the origin is its height.
      const SInt64 below = SInt64(originY) - SInt64(bounds.bottom);
      area->printRemaining = below > 0 ? SInt32(std::min<SInt64>(below / 1024, 0x7FFFFFFF)) : 0;
    }
  }
  return std::max<SInt32>(area->printRemaining, 0);
}

// One band: the objects drawn into areaRect with the print flag, placed so
// that the part not yet printed starts at its top.
void PrintBand(ChartArea* area) {
  if (area->printRemaining == 0) {
    area->printRemaining = -1;
    return;
  }
  (void)PrintHeight(area);
  const SInt32 bandHeight = area->areaRect.bottom - area->areaRect.top;
  const UInt8 savedKind = area->outputKind;
  area->outputKind = 3;
  ClipToRect(area, area->areaRect);
  DrawContent(area, area->areaRect);
  area->outputKind = savedKind;
  area->printRemaining = std::max<SInt32>(area->printRemaining - bandHeight, 0);
  area->printDone += bandHeight;
}

void PrintedAreaEvent(ChartArea* area, EventRecord* event) {
  switch (event->what) {
    case kChartAreaUpdate:
      (void)PrintHeight(area);
      PrintBand(area);
      area->printRemaining = -1;
      break;
    case kChartAreaPrintBegin:
      event->message = 0;
      area->printDone = 0;
      break;
    case kChartAreaPrintHeight: event->message = UInt32(PrintHeight(area)); break;
    case kChartAreaPrintBand: PrintBand(area); break;
    default: break;
  }
}

// ---- Activation.

void Activate(ChartAreaHandle handle, EventRecord* event) {
  ChartArea* area = *handle;
  gChartGlobals->lastDeactivatedArea = nullptr;
  if (event->message == 1 || area->active) return;
  ChartAreaSetActive(handle, true);
  area->eventCode = kChartEventActivate;
}

void Deactivate(ChartAreaHandle handle, EventRecord* event) {
  ChartArea* area = *handle;
  gChartGlobals->lastDeactivatedArea = handle;
  if (event->message == 1 || !area->active) return;
  ChartAreaSetActive(handle, false);
  area->eventCode = kChartEventDeactivate;
}

// Sends a copy of the event, with the code and message 0, to an area of the
// chain through the whole event handling; the current area is given back.
void SendActivation(ChartAreaHandle target, const EventRecord& event, UInt16 code,
                    ChartAreaHandle back) {
  if (!ChartAreaIsOpen(target)) return;
  EventRecord copy = event;
  copy.what = code;
  copy.message = 0;
  Rect rect = (*target)->areaRect;
  if ((*target)->ownWindow) InsetRect(&rect, 1, 1);
  SInt32 reference = ChartAreaReference(target);
  ChartAreaEventParams params{&copy, &rect, (*target)->name, &reference};
  ChartAreaEvent(&params);
  (void)ChartSelectArea(back);
}

}  // namespace

bool ChartAreaIsEditable(ChartAreaHandle handle) {
  ChartArea* area = AreaOf(handle);
  return area != nullptr && area->privateWindow == nullptr &&
         AreaSetting8(area, kChartSettingEditing) != 0;
}

bool ChartRunAreaCallback(ChartAreaHandle handle) {
  ChartArea* area = AreaOf(handle);
  if (area == nullptr || gChartGlobals == nullptr) return false;
  const SInt16 code = area->eventCode;
  if (code < 1 || code > 32) return false;
  const UInt32 bit = UInt32(1) << (code - 1);
  if ((UInt32(area->eventMask) & bit) == 0) return false;
  const ConstStr255Param method = gChartGlobals->eventMethod;
  if (method[0] == 0) return true;
  const SInt32 table = area->ownWindow ? -1 : area->mode == kChartAreaHidden ? 0 : area->table;
  const SInt32 field = area->ownWindow || area->mode == kChartAreaHidden ? 0 : area->field;
  const SInt32 values[4] = {area->reference, SInt32(bit), table, field};
  if (gChartGlobals->hostVersion >= kChartErrorTableHostVersion) {
    SInt32 number = 0;
    if (ChartFindMethod(method, &number) != noErr || number < 1) return true;
    Handle params = nullptr;
    if (ChartNewMethodParams(4, &params) != noErr || params == nullptr) return true;
    for (SInt16 i = 1; i <= 4; ++i) {
      HostValueImage* value = ChartMethodParamValue(i, &params);
      value->type = 9;  // longint
      value->longint = values[i - 1];
    }
    (void)ChartCallMethod(number, params, 4);
    ChartDisposeHandle(&params);
    return true;
  }
  // An older host runs the call as a line of the language.
  char line[320];
  const int n = std::snprintf(line, sizeof line, "%.*s(%d;%d;%d;%d)", int(method[0]),
                              reinterpret_cast<const char*>(method + 1), int(values[0]),
                              int(values[1]), int(values[2]), int(values[3]));
  if (n > 0) (void)ChartHostExecuteFormula(line, std::min<SInt32>(n, SInt32(sizeof line) - 1));
  return true;
}

void ChartAreaSetActive(ChartAreaHandle handle, Boolean on) {
  ChartArea* area = AreaOf(handle);
  if (area == nullptr) return;
  PenNormal();
  if (on) {
    area->active = 1;
    DrawAreaSelectionHandles(area);
    // --- texted: the open block's selection shows while the area is active ---
    if (area->textEdit != nullptr)
      ChartTEActivate(area, true, TextObjectParts(area->textEdit).textRecord);
    // --- end texted ---
    if (area->vScrollBar != nullptr) HiliteControl(area->vScrollBar, 0);
    if (area->hScrollBar != nullptr) HiliteControl(area->hScrollBar, 0);
  } else {
    DrawAreaSelectionHandles(area);
    // --- texted ---
    if (area->textEdit != nullptr)
      ChartTEActivate(area, false, TextObjectParts(area->textEdit).textRecord);
    // --- end texted ---
    if (Shows(area, kChartShowPalette)) DrawTool(area, area->currentTool, 0);
    area->active = 0;
    if (area->vScrollBar != nullptr) HiliteControl(area->vScrollBar, 255);
    if (area->hScrollBar != nullptr) HiliteControl(area->hScrollBar, 255);
  }
  DrawGrowBox(area);
  ClipToContent(area);
}

void ChartAreaIdle(ChartAreaHandle handle) {
  ChartArea* area = AreaOf(handle);
  if (area == nullptr) return;
  TrackTips(area, nullptr);
  // --- texted: the open block's caret blinks ---
  if (area->textEdit != nullptr) ChartTEIdle(area, TextObjectParts(area->textEdit).textRecord);
  // --- end texted ---
  Point mouse{0, 0};
  GetMouse(&mouse);
  if (PtInRect(mouse, &area->visibleBounds)) MoveRulerMarks(area, mouse);
  bool changed = false;
  for (int i = 0; i < kChartToolCount; ++i) {
    const UInt8 over = PtInRect(mouse, &area->toolRects[i]) ? 1 : 0;
    changed = changed || over != area->hover[i];
    area->hover[i] = over;
  }
  const UInt8 overButton = PtInRect(mouse, &area->chartTypeButtonRect) ? 1 : 0;
  changed = changed || overButton != area->hover[kChartToolCount];
  area->hover[kChartToolCount] = overButton;
  if (!changed) return;
  if (Shows(area, kChartShowChartButton)) InvalidateRect(area, area->chartTypeButtonRect);
  if (Shows(area, kChartShowPalette)) InvalidateStrip(area);
}

void ChartAdjustCursor(ChartAreaHandle handle) {
  ChartArea* area = AreaOf(handle);
  if (area == nullptr || gChartGlobals == nullptr) return;
  Point mouse{0, 0};
  GetMouse(&mouse);
  if (!PtInRect(mouse, &area->visibleBounds)) {
    SetModuleCursor(kArrowCursor);
    return;
  }
  MoveRulerMarks(area, mouse);
  if (!PtInRect(mouse, &area->contentRect)) {
    SetModuleCursor(kArrowCursor);
    return;
  }
  const SInt16 index = std::clamp<SInt16>(area->currentTool, 0, kChartToolCount - 1);
  const ChartTool& tool = gChartGlobals->tools[index];
  if (tool.kind != 0)
    SetModuleCursor(kCrossCursor);
  else if (tool.option != 1)
    SetModuleCursor(kArrowCursor);
  else
    SetModuleCursor(area->textEdit != nullptr ? kIBeamCursor : kTextToolCursor);
}

void ChartCheckDisplayChange(ChartAreaHandle handle) {
  ChartArea* area = AreaOf(handle);
  ChartGlobals* g = gChartGlobals;
  if (area == nullptr || g == nullptr || !g->colorQD) return;
  const SInt16 depth = MainScreenDepth();
  if (depth != g->displayDepth) {
    BeginBusy(area);
    g->displayDepth = depth;
    RebuildOffscreenPort();
    InvalidateContent(area);
    EndBusy();
  }
  const SInt16 colors = SInt16(depth >= 8 ? 256 : (1 << std::max<SInt16>(depth, 1)));
  if (colors != g->displayColors) {
    g->displayColors = colors;
    // --- menus: the colour menus follow the screen's colour count ---
    ChartUpdateColorMenus(colors);
    // --- end menus ---
  }
}

void ChartDrawArea(ChartAreaHandle handle) {
  ChartArea* area = AreaOf(handle);
  if (area == nullptr) return;
  Rect visible = area->visibleBounds;
  if (area->formWindow != nullptr && area->privateWindow == nullptr && !area->ownWindow) {
    Rect window = {0, 0, 0, 0};
    GetWindowPortBounds(area->formWindow, &window);
    if (!SectRect(&visible, &window, &visible)) return;
  }
  if (EmptyRect(&visible)) return;
  PenNormal();
  if (Shows(area, kChartShowChartButton) || Shows(area, kChartShowPalette)) {
    // The strip the view laid out (chart/editor/ChartView.h), one pixel
    // wider on each side.
    Rect strip = area->stripRect;
    InsetRect(&strip, -1, 0);
    const RGBColor face{0xDDDD, 0xDDDD, 0xDDDD};
    const RGBColor grey{0x8888, 0x8888, 0x8888};
    const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    RGBColor savedFore{};
    GetForeColor(&savedFore);
    RGBForeColor(&face);
    PaintRect(&strip);
    RGBForeColor(&grey);
    MoveTo(strip.left, SInt16(strip.bottom - 1));
    LineTo(SInt16(strip.right - 1), SInt16(strip.bottom - 1));
    RGBForeColor(&white);
    MoveTo(strip.left, strip.bottom);
    LineTo(SInt16(strip.right - 1), strip.bottom);
    RGBForeColor(&savedFore);
    if (Shows(area, kChartShowChartButton)) DrawChartButton(area);
    if (Shows(area, kChartShowPalette)) DrawPalette(area);
  }
  DrawContent(area, area->contentRect);
  ClipToArea(area);
  // --- menus: the area menu bar ---
  if (ChartAreaMenuBarShown(area)) ChartDrawAreaMenuBar(area);
  // --- end menus ---
  for (ControlRef bar : {area->vScrollBar, area->hScrollBar})
    if (bar != nullptr && IsValidControlHandle(bar) && IsControlVisible(bar)) Draw1Control(bar);
  DrawGrowBox(area);
  if (Shows(area, kChartShowZoomBox)) DrawZoomBox(area);
  if (AreaSetting8(area, kChartSettingFrame) != 0) FrameRect(&area->areaRect);
}

bool ChartAreaKeyDown(ChartAreaHandle handle, UInt32 message, UInt16 modifiers) {
  ChartArea* area = AreaOf(handle);
  if (area == nullptr) return false;
  UInt8 character = UInt8(message & 0xFF);
  const UInt8 keyCode = UInt8((message >> 8) & 0xFF);
  if (character == kHomeChar || character == kEndChar || character == kPageUpChar ||
      character == kPageDownChar) {
    ControlRef bar = area->vScrollBar;
    if (bar == nullptr || !IsValidControlHandle(bar)) return true;
    const SInt32 value = GetControlValue(bar);
    const SInt32 minimum = GetControlMinimum(bar);
    const SInt32 maximum = GetControlMaximum(bar);
    const SInt32 eighth = (area->contentRect.bottom - area->contentRect.top) / kChartScrollStep;
    SInt32 target = value;
    switch (character) {
      case kHomeChar: target = minimum; break;
      case kEndChar: target = maximum; break;
      case kPageUpChar: target = std::max(value - eighth, minimum); break;
      default: target = std::min(value + eighth, maximum); break;
    }
    if (target != value) ScrollByControl(area, true, (target - value) * kChartScrollStep, bar);
    return true;
  }
  if (character == kDeleteChar) character = kBackspaceChar;
  // Function keys arrive with a message of 0x6000 to 0x7AFF in its low half.
  const bool functionKey = (message & 0xFFFF) >= 0x6000 && (message & 0xFFFF) <= 0x7AFF;
  const auto runFunctionKey = [&]() -> int {
    if (!functionKey) return -1;
    switch (keyCode) {
      case kF1Key: (void)UndoLastEdit(area); return 1;
      case kF2Key:
      case kF3Key:
      case kF4Key: {
        // The Edit menu's cut, copy and paste: of the open text block, else
        // of the selected objects through the scrap, the option key leaving
        // the document out; a failure shown as the menu shows it.
        const SInt16 item = keyCode == kF2Key ? 3 : keyCode == kF3Key ? 4 : 5;
        if (const SInt16 err = ChartClipboardCommand(area, item, (modifiers & kOptionKey) == 0);
            err != noErr)
          ShowModuleError(area, err);
        return 1;
      }
      default: return IsSpareFunctionKey(keyCode) ? 1 : -1;
    }
  };
  // --- texted: Enter closes the open block, arrows move its caret ---
  const auto closeOpenBlock = [&] {
    SelectTool(area, 0);
    ChartSetTool(area, 0);
    EndTextEditing(area, area->textEdit);
    return true;
  };
  const bool arrow = character >= kLeftArrowChar && character <= kDownArrowChar;
  if (area->textEdit != nullptr && character == kEnterChar) return closeOpenBlock();
  if (area->textEdit != nullptr && arrow) {
    NoteTextArrow(area, character);
    return true;
  }
  // --- end texted ---
  if ((modifiers & kCommandKey) != 0) {
    if (character == kEnterChar && area->textEdit != nullptr) return true;
    if (character >= kLeftArrowChar && character <= kDownArrowChar) return true;
    if (character == kBackspaceChar) return true;
    if (const int used = runFunctionKey(); used >= 0) return used == 1;
    if ((modifiers & kOptionKey) == 0) {
      gChartGlobals->commandSource = 1;
      // --- menus: command keys of the module's menus, with shift in an area ---
      // Without shift the key is the host's (its own menus' equivalents).
      if ((modifiers & kShiftKey) != 0) {
        SInt16 menu = 0, item = 0;
        if (ChartFindMenuKey(area, character, &menu, &item)) {
          if (menu > 0) (void)ChartAreaMenuCommand(handle, menu, item);
          return true;
        }
      }
      // --- end menus ---
    }
    return false;
  }
  if ((character > 31 && character != kDeleteChar) || character == kReturnChar ||
      character == kTabChar) {
    if (area->textEdit == nullptr) return false;
    // --- texted: typing into the open block ---
    MarkAreaDirty(area);
    TypeKey(area, character);
    // --- end texted ---
    return true;
  }
  // --- texted: backspace deletes inside the open block ---
  if (character == kBackspaceChar && area->textEdit != nullptr) {
    MarkAreaDirty(area);
    DeleteInText(area, character);
    return true;
  }
  // --- end texted ---
  if (character == kEnterChar && area->textEdit != nullptr) return true;
  if (character >= kLeftArrowChar && character <= kDownArrowChar && area->textEdit != nullptr)
    return true;
  if (const int used = runFunctionKey(); used >= 0) return used == 1;
  return false;
}

void ChartAreaEditEvent(ChartAreaHandle handle, EventRecord* event) {
  ChartArea* area = *handle;
  switch (event->what) {
    case kChartAreaIdle:
      if (area->active) ChartAreaIdle(handle);
      break;
    case kChartAreaMouseDown: {
      // --- refit: every click of an area counts toward double and triple clicks ---
      {
        Point global = event->where;
        LocalToGlobal(&global);
        ChartCountClicks(event->when, global);
      }
      // --- end refit ---
      if (AreaSetting8(area, kChartSettingEditing) == 0 && area->privateWindow != nullptr) break;
      // --- menus: the area menu bar and its zoom box ---
      if (ChartAreaMouseDown(handle, ChartAreaIsEditable(handle), event->where)) break;
      // --- end menus ---
      // Only the scroll bars answer clicks until the content's tools land.
      for (ControlRef bar : {area->vScrollBar, area->hScrollBar}) {
        if (bar == nullptr || !IsValidControlHandle(bar)) continue;
        const ControlPartCode part = TestControl(bar, event->where);
        if (part != 0) {
          TrackScrollBar(area, bar, part, event->where);
          break;
        }
      }
      break;
    }
    case kChartAreaKeyDown:
    case kChartAreaAutoKey:
      if (!area->active || !ChartAreaIsEditable(handle) ||
          !ChartAreaKeyDown(handle, event->message, event->modifiers))
        event->message = kChartAnswerKeyNotUsed;
      break;
    case kChartAreaUpdate:
      // --- files: an update whose `when` is 2 reads the document again ---
      if (event->when == 2) ChartAreaLoadInitialDocument(handle, true);
      // --- end files ---
      ChartCheckDisplayChange(handle);
      ChartDrawArea(handle);
      break;
    case kChartAreaSetCursor:
      if (area->active)
        ChartAdjustCursor(handle);
      else
        SetModuleCursor(kArrowCursor);
      break;
    case kChartAreaSelect: Activate(handle, event); break;
    case kChartAreaDeselect: Deactivate(handle, event); break;
    case kChartAreaPrintBegin:
    case kChartAreaPrintHeight:
    case kChartAreaPrintBand: event->message = 0; break;
    case kChartAreaEditSelectAll:
      if (ChartAreaIsEditable(handle)) SelectAll(area);
      break;
    case kChartAreaMinimumSize:
      event->message = kMinimumSizeAnswer;
      event->modifiers = kMinimumSizeModifiers;
      break;
    case kChartAreaProcessSwitch: {
      const bool owner = event->when == area->ownerProcess;
      if (area->hScrollBar != nullptr)
        (void)SetControlVisibility(area->hScrollBar, owner && Shows(area, kChartShowHScrollBar),
                                   false);
      if (area->vScrollBar != nullptr)
        (void)SetControlVisibility(area->vScrollBar, owner && Shows(area, kChartShowVScrollBar),
                                   false);
      break;
    }
    case kChartAreaPendingInval:
      if (area->pendingInval != nullptr) {
        if ((event->when == 0 || event->when == event->message) && area->formWindow != nullptr) {
          GrafPtr saved = nullptr;
          GetPort(&saved);
          SetPortWindowPort(area->formWindow);
          InvalWindowRgn(area->formWindow, area->pendingInval);
          SetPort(saved);
        }
        DisposeRgn(area->pendingInval);
        area->pendingInval = nullptr;
      }
      break;
    case kChartAreaPictureSupport: event->modifiers = kPictureSupportModifiers; break;
    case kChartAreaPicture: {
      PicHandle picture = nullptr;
      size_t size = 0;
      UInt8* record = AreaHostRecordFromMessage(event->message, &size);
      if (record == nullptr || size < sizeof(ChartAreaPictureAnswer)) break;
      ChartDisposeHandle(&area->handedPicture);
      if (RecordObjectsPicture(area, area->objects, &picture, false) != noErr || picture == nullptr)
        break;
      MovePictureFrameToOrigin(picture);
      area->handedPicture = reinterpret_cast<Handle>(picture);
      HLock(area->handedPicture);
      ChartAreaPictureAnswer answer{};
      std::memcpy(&answer, record, sizeof answer);
      answer.replyKind = kChartAreaPictureKind;
      answer.bytes = *picture;
      answer.length = SInt32(GetHandleSize(reinterpret_cast<Handle>(picture)));
      std::memcpy(record, &answer, sizeof answer);
      event->where = Point{0, 0};
      event->modifiers = 0;
      break;
    }
    case kChartAreaPictureDone: {
      size_t size = 0;
      UInt8* record = AreaHostRecordFromMessage(event->message, &size);
      if (record == nullptr || size < sizeof(ChartAreaPictureAnswer)) break;
      ChartAreaPictureAnswer answer{};
      std::memcpy(&answer, record, sizeof answer);
      // Only the picture this area handed out goes, whatever the record
      // says: an address from outside is never taken for a block.
      if (area->handedPicture != nullptr && answer.bytes == *area->handedPicture)
        ChartDisposeHandle(&area->handedPicture);
      break;
    }
    case kChartAreaHelpTag: TrackTips(area, &event->where); break;
    default: break;
  }
}

void ChartAreaButtonEvent(ChartAreaHandle handle, EventRecord* event) {
  ChartArea* area = *handle;
  switch (event->what) {
    case kChartAreaMouseDown:
      if (PtInRect(event->where, &area->areaRect)) {
        area->active = 1;
        area->enterWindowMode = 1;
      }
      break;
    case kChartAreaKeyDown:
    case kChartAreaAutoKey: event->message = kChartAnswerKeyNotUsed; break;
    case kChartAreaUpdate: {
      ChartCheckDisplayChange(handle);
      Rect rect = area->areaRect;
      EventRecord design = *event;
      design.modifiers = 0;
      DrawDesignPlaceholder(design, rect, area->name);
      break;
    }
    case kChartAreaSetCursor: SetModuleCursor(kArrowCursor); break;
    case kChartAreaPrintBegin:
    case kChartAreaPrintHeight:
    case kChartAreaPrintBand: event->message = 0; break;
    default: break;
  }
}

void ChartAreaDispatchEvent(ChartAreaHandle handle, EventRecord* event) {
  ChartArea* area = *handle;
  if (!area->opened) {
    area->opened = 1;
    ChartUpdateAreaTitle(handle, false);
  }
  if (event->what == kChartAreaWantsKeys) {
    event->message = kChartAnswerTakesKeys;
    return;
  }
  GrafPtr callers = nullptr;
  GetPort(&callers);
  bool privatePort = false;
  if (event->what == kChartAreaUpdate) {
    if (area->closeWindowOnUpdate && area->privateWindow != nullptr) {
      (void)ChartDisposePrivateWindow(area);
      area->closeWindowOnUpdate = 0;
    }
    SInt32 process = 0;
    if (ChartCurrentProcess(&process) == noErr) area->ownerProcess = UInt16(process);
    if (WindowRef window = DrawingWindow(area)) {
      SetPortWindowPort(window);
      privatePort = window != area->formWindow;
    }
    EraseRect(&area->areaRect);
  } else {
    if (area->privateWindow != nullptr) {
      SetPortWindowPort(area->privateWindow);
      privatePort = true;
    }
    Rect clip = {0, 0, 0, 0};
    (void)SectRect(&area->contentRect, &area->visibleBounds, &clip);
    ClipRect(&clip);
  }
  // --- hits: the private clipboard follows the scrap ---
  // Someone else wrote the scrap since the module last did: the copies the
  // module keeps are no longer what Paste should give.
  FollowScrapChanges();
  // --- end hits ---
  if (area->mode == kChartAreaEditing)
    ChartAreaEditEvent(handle, event);
  else
    ChartAreaButtonEvent(handle, event);
  gChartGlobals->eventSeen = 1;
  // Window mode comes with its own part; until then the request is
  // dropped so that it does not stay pending.
  area->enterWindowMode = 0;
  // --- arrange: changed publications are reported and republished, their
  // subscribers in the module's other areas refreshed ---
  ReportChangedLinks(area);
  // --- end arrange ---
  area->linkFlags = 0;
  area->linksNeedRedraw = 0;
  area->linksToRefresh = 0;
  if (area->menusChanged) {
    area->menusChanged = 0;
    area->refreshPending = 0;
  }
  if (event->what != kChartAreaIdle) {
    GrafPtr port = nullptr;
    GetPort(&port);
    Rect bounds;
    GetPortBounds(port, &bounds);
    ClipRect(&bounds);
  }
  if (privatePort) SetPort(callers);
}

void ChartAreaEvent(ChartAreaEventParams* params) {
  if (params == nullptr || params->event == nullptr || params->rect == nullptr ||
      params->areaRef == nullptr || gChartGlobals == nullptr)
    return;
  EventRecord* event = params->event;
  Rect rect = *params->rect;
  if (event->what == kChartAreaDesignDraw) {
    DrawDesignPlaceholder(*event, rect, params->nameRef);
    event->message = kChartAnswerDesignDrawn;
    return;
  }
  ChartAreaHandle handle = ChartAreaFromReference(*params->areaRef);
  RgnHandle savedClip = NewRgn();
  if (savedClip != nullptr) GetClip(savedClip);
  if (event->what == kChartAreaInit) {
    handle = ChartNewArea(params->nameRef, rect, *event, params->areaRef);
    if (handle != nullptr) {
      (*handle)->eventCode = kChartEventInit;
      if (ChartRunAreaCallback(handle)) event->message = kChartAnswerEventMethod;
    }
  } else if (handle != nullptr && ChartSelectArea(handle)) {
    ChartArea* area = *handle;
    if (event->what != kChartAreaClose && area->mode != kChartAreaPrinted)
      ChartAreaUpdateVisibleBounds(handle);
    if (area->ownWindow) InsetRect(&rect, -1, -1);
    const Rect before = area->areaRect;
    area->areaRect = rect;
    area->eventCode = 0;
    if (event->what == kChartAreaClose) {
      bool refused = false;
      if (area->mode == kChartAreaEditing && AreaSetting8(area, kChartSettingAskToSave) != 0) {
        const bool ask = area->ownWindow ? event->message != 130
                                         : area->dirty && (area->table == 0 || area->field <= 0);
        if (ask) {
          Str255 question = {0};
          GetIndString(question, kChartAreaMessagesList, kChartCloseQuestionItem);
          // Saving comes with the area's documents: until then the question
          // only lets the user keep the area open.
          refused = !ChartConfirm(question);
        }
      }
      if (refused) {
        event->message = kChartAnswerCloseRefused;
      } else {
        area->eventCode = kChartEventClose;
        if (ChartRunAreaCallback(handle)) event->message = kChartAnswerEventMethod;
        ChartCloseArea(handle);
        *params->areaRef = 0;
      }
    } else {
      if (area->mode == kChartAreaPrinted) {
        PrintedAreaEvent(area, event);
      } else if (area->mode == kChartAreaEditing || area->mode == kChartAreaButton) {
        FollowAreaGeometry(area, before);
        if (event->what == kChartAreaMouseDown && handle != gChartGlobals->lastDeactivatedArea) {
          if (gChartGlobals->lastDeactivatedArea != nullptr)
            SendActivation(gChartGlobals->lastDeactivatedArea, *event, kChartAreaDeselect, handle);
          SendActivation(handle, *event, kChartAreaSelect, handle);
        }
        if (ChartAreaIsOpen(handle)) ChartAreaDispatchEvent(handle, event);
      }
      if (ChartAreaIsOpen(handle) && (*handle)->eventCode != 0 && ChartRunAreaCallback(handle))
        event->message = kChartAnswerEventMethod;
    }
  }
  if (savedClip != nullptr) {
    SetClip(savedClip);
    DisposeRgn(savedClip);
  }
}

void ChartAreaEventEntry(void* object) {
  if (object == nullptr) return;
  void** slots = static_cast<void**>(object);
  auto* hostEvent = static_cast<HostAreaEvent*>(slots[0]);
  auto* state = static_cast<HostAreaState*>(slots[1]);
  if (hostEvent == nullptr || state == nullptr) return;
  const auto* name = static_cast<ConstStringPtr>(slots[3]);
  EventRecord event{hostEvent->what, hostEvent->message, hostEvent->when,
                    Point{hostEvent->whereV, hostEvent->whereH}, hostEvent->modifiers};
  Rect rect{state->portTop, state->portLeft, state->portBottom, state->portRight};
  SInt32 reference = state->areaReference;
  ChartAreaEventParams params{&event, &rect, name, &reference};
  ChartAreaEvent(&params);
  *hostEvent = HostAreaEvent{event.what,    event.message, event.when,
                             event.where.v, event.where.h, event.modifiers};
  // The state's flags are the host's own bookkeeping: only the reference
  // is the module's answer.
  state->areaReference = reference;
}
