/*
 * Gathers what chart drawing needs from its surroundings: display settings at start-up, icons,
 * screen devices, off-screen bitmaps, page rectangles in 72 dpi and free menu ids. The icon
 * plotters end in one bounds-checked copy, and bitmap creation goes through one row-bytes
 * calculation that can refuse a size. Drawing into a bitmap happens in a temporary 1-bit world
 * that borrows the caller's text and pen state. The page functions share one reader of the print
 * record and fall back to fixed rectangles when it refuses the record.
 */
#include "chart/base/ChartDevices.h"

#include <cstring>

#include "chart/base/ChartDrawingState.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "platform/DateTimeUtils.h"
#include "platform/Endian.h"
#include "platform/FixedMath.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/Script.h"
#include "platform/draw/ColorIcons.h"
#include "platform/draw/Regions.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Windows.h"

void ChartInitDisplayGlobals(ChartGlobals* globals) {
  globals->colorQD = 1;
  globals->usePalette = 1;
  globals->eventSeen = 1;
  globals->reserved1 = 1;
  globals->useTempMemory = 0;
  globals->enabledScripts = SInt16(GetScriptManagerVariable(smEnabled));
  globals->decimalPoint = '.';
  globals->dateOrder = 0;
  if (auto itl0 = reinterpret_cast<Intl0Hndl>(GetIntlResource(0)); itl0 && *itl0) {
    // The byte goes through UInt8 so that a separator above 127 stays positive in the SInt16.
    globals->decimalPoint = SInt16(UInt8((*itl0)->decimalPt));
    globals->dateOrder = SInt16((*itl0)->dateOrder);
  }
  GDHandle main = GetMainDevice();
  // Without a main device screenRect keeps the value it had.
  if (main) globals->screenRect = (*main)->gdRect;
}

// ---- Icons ----

void ChartCopyIconBits(SInt16 mode, const Rect& rect, SInt16 size, Handle bits) {
  if (!ChartIsUsableHandle(bits) || !*bits || size <= 0) return;
  // The icon's rows, size / 8 bytes each; a resource shorter than the icon
  // is not read past its end.
  const Size needed = Size(size / 8) * size;
  if (GetHandleSize(bits) < needed) return;
  // source holds a raw pointer into the handle's block, so the block must not move until CopyBits
  // has finished.
  ChartHLock(bits);
  const Rect square{0, 0, size, size};
  BitMap source{*bits, SInt16(size / 8), square};
  // Just the top left corner of rect counts here: the copy is size pixels square and is not
  // stretched.
  const Rect destination{rect.top, rect.left, SInt16(rect.top + size), SInt16(rect.left + size)};
  GrafPtr port = nullptr;
  GetPort(&port);
  if (const BitMap* target = GetPortBitMapForCopyBits(port))
    CopyBits(&source, target, &square, &destination, mode, nullptr);
  ChartHUnlock(bits);
}

void ChartPlotIcon(SInt16 mode, SInt16 id, const Rect& rect) {
  // Id 0 also takes this branch and asks for colour icon 0. The colour icon is scaled to the whole
  // of rect and mode is not used.
  if (id <= 0) {
    CIconHandle icon = GetCIcon(SInt16(-id));
    if (!icon) return;
    PlotCIcon(&rect, icon);
    DisposeCIcon(icon);
    return;
  }
  // At 32 pixels the copy takes 4 x 32 = 128 bytes, the first image of the 'ICN#'; the mask behind
  // it is not drawn.
  ChartCopyIconBits(mode, rect, 32, GetResource(MakeOSType("ICN#"), id));
}

void ChartPlotSmallIcon(SInt16 mode, SInt16 id, const Rect& rect) {
  ChartCopyIconBits(mode, rect, 16, GetResource(MakeOSType("SICN"), id));
}

// ---- Devices ----

GDHandle ChartBestDeviceForRect(const Rect& rect) {
  GDHandle best = nullptr;
  SInt64 bestArea = 0;
  for (GDHandle gd = GetDeviceList(); gd; gd = GetNextDevice(gd)) {
    if (!TestDeviceAttribute(gd, screenDevice) || !TestDeviceAttribute(gd, screenActive)) continue;
    Rect common;
    if (!SectRect(&rect, &(*gd)->gdRect, &common)) continue;
    const SInt64 area = SInt64(common.bottom - common.top) * (common.right - common.left);
    // The strict comparison leaves a tie with the device that comes first in the list, and a
    // rectangle off every active screen leaves best null for the main device to stand in.
    if (area > bestArea) {
      bestArea = area;
      best = gd;
    }
  }
  return best ? best : GetMainDevice();
}

// A null device counts as black and white. Depth 8 gives 256, and depths above 30 give the largest
// SInt32 because 1 << 31 would not fit.
SInt32 ChartDeviceColorCount(GDHandle device) {
  if (!device) return 2;
  const SInt16 depth = (*device)->pixelSize;
  if (depth > 30) return 2147483647;
  return SInt32(1) << (depth < 0 ? 0 : depth);
}

void ChartMaxDevice(GDHandle* out) {
  Rect bounds{0, 0, 0, 0};
  // The gray region spans the desktop, so its bounds let GetMaxDevice compare the screens of the
  // whole desktop.
  GetRegionBounds(GetGrayRgn(), &bounds);
  *out = GetMaxDevice(&bounds);
}

// ---- Bitmaps ----

bool ChartBitMapRowBytes(SInt16* rowBytes, SInt32* size, SInt16 depth, const Rect& rect) {
  const SInt64 width = SInt64(rect.right) - rect.left;
  const SInt64 height = SInt64(rect.bottom) - rect.top;
  if (width <= 0 || height <= 0 || depth <= 0) return false;
  // Rounds up to whole 16-bit words: 17 pixels at depth 1 give (16 / 16 + 1) x 2 = 4 bytes.
  const SInt64 bytes = ((width * depth - 1) / 16 + 1) * 2;
  // bytes is even, so 8190 is the largest that passes. Times at most 65,535 rows, the size still
  // fits an SInt32.
  if (bytes > 8191) return false;
  *rowBytes = SInt16(bytes);
  *size = SInt32(bytes * height);
  return true;
}

// The map is written last, so a refused size or a failed allocation leaves it as it was. On
// success the caller owns the bits and gives them back with ChartDisposeBitMap.
bool ChartNewBitsBuffer(BitMap* map, const Rect& rect) {
  SInt16 rowBytes = 0;
  SInt32 size = 0;
  if (!ChartBitMapRowBytes(&rowBytes, &size, 1, rect)) return false;
  Ptr bits = NewPtrClear(size);
  if (!bits) return false;
  map->baseAddr = bits;
  map->rowBytes = rowBytes;
  map->bounds = rect;
  return true;
}

bool ChartNewBitMap(BitMap* map, const Rect& bounds) { return ChartNewBitsBuffer(map, bounds); }

void ChartDisposeBitMap(BitMap* map) {
  if (!map) return;
  ChartDisposePtrField(&map->baseAddr);
}

void ChartDrawIntoBitmap(ChartArea* area, BitMap* map, void* argument, ChartBitmapDrawProc draw) {
  if (!map || !map->baseAddr || !draw) return;
  CGrafPtr callerPort = nullptr;
  GDHandle callerDevice = nullptr;
  // The port, text, pen and colour are read before the world is made current, since the getters
  // read the current port.
  GetGWorld(&callerPort, &callerDevice);
  ChartTextState text;
  ChartSaveTextState(&text);
  PenState pen;
  GetPenState(&pen);
  RGBColor fore;
  GetForeColor(&fore);

  GWorldPtr world = nullptr;
  // Nothing has been switched yet, so the caller's port is still current on this return.
  if (NewGWorld(&world, 1, &map->bounds, nullptr, nullptr, 0) != noErr || !world) return;
  SetGWorld(world, nullptr);
  // A new world starts with default settings, so the caller's are applied again here. World and
  // bitmap share their bounds, so draw can use the bitmap's own coordinates.
  ChartRestoreTextState(text);
  SetPenState(&pen);
  RGBForeColor(&fore);
  ClipRect(&map->bounds);
  EraseRect(&map->bounds);
  draw(area, argument);
  SetGWorld(callerPort, callerDevice);

  PixMapHandle pixels = GetGWorldPixMap(world);
  // If the pixels cannot be locked, the bitmap keeps its former contents.
  if (pixels && LockPixels(pixels)) {
    const BitMap* source = GetPortBitMapForCopyBits(world);
    if (source) CopyBits(source, map, &map->bounds, &map->bounds, srcCopy, nullptr);
    UnlockPixels(pixels);
  }
  DisposeGWorld(world);
}

// ---- Page geometry ----

namespace {

// The classic record: iVRes at 4, iHRes at 6, rPage at 8, rPaper at 16.
bool ReadClassicRecord(Handle record, SInt16* vRes, SInt16* hRes, Rect* page, Rect* paper) {
  // 24 bytes reach just past rPaper, which starts at 16 and takes 8.
  if (!ChartIsUsableHandle(record) || !*record || GetHandleSize(record) < 24) return false;
  const auto* b = reinterpret_cast<const UInt8*>(*record);
  auto rect = [&](int at) {
    return Rect{SInt16(platform::ReadBE16(b + at)), SInt16(platform::ReadBE16(b + at + 2)),
                SInt16(platform::ReadBE16(b + at + 4)), SInt16(platform::ReadBE16(b + at + 6))};
  };
  *vRes = SInt16(platform::ReadBE16(b + 4));
  *hRes = SInt16(platform::ReadBE16(b + 6));
  *page = rect(8);
  *paper = rect(16);
  // Resolutions of zero or less are refused because the callers divide by them. The outputs are
  // already written by then, so a caller must ignore them on false.
  return *vRes > 0 && *hRes > 0;
}

// The division truncates towards zero: at 300 dpi, 3150 becomes 756 and -75 becomes -18.
SInt16 To72(SInt16 v, SInt16 res) { return SInt16(SInt32(v) * 72 / res); }

Rect RectTo72(const Rect& r, SInt16 vRes, SInt16 hRes) {
  return Rect{To72(r.top, vRes), To72(r.left, hRes), To72(r.bottom, vRes), To72(r.right, hRes)};
}

}  // namespace

void ChartPaperRect(Rect* out, Handle printRecord) {
  SInt16 vRes = 0;
  SInt16 hRes = 0;
  Rect page;
  Rect paper;
  if (!ReadClassicRecord(printRecord, &vRes, &hRes, &page, &paper)) {
    *out = Rect{-18, -18, 774, 594};
    return;
  }
  *out = RectTo72(paper, vRes, hRes);
}

void ChartPageRect(Rect* out, Handle printRecord) {
  SInt16 vRes = 0;
  SInt16 hRes = 0;
  Rect page;
  Rect paper;
  if (!ReadClassicRecord(printRecord, &vRes, &hRes, &page, &paper)) {
    *out = Rect{0, 0, 756, 576};
    return;
  }
  *out = RectTo72(page, vRes, hRes);
}

// Works in floating point and so keeps fractions that ChartPageRect truncates: 2401 units at 300
// dpi are 576.24 points here and 576 there.
void ChartPageSize(Fixed* width, Fixed* height, Handle printRecord) {
  SInt16 vRes = 0;
  SInt16 hRes = 0;
  Rect page;
  Rect paper;
  if (!ReadClassicRecord(printRecord, &vRes, &hRes, &page, &paper)) {
    *width = 576 * kFixed1;
    *height = 756 * kFixed1;
    return;
  }
  *width = X2Fix((double(page.right) - page.left) * 72.0 / hRes);
  *height = X2Fix((double(page.bottom) - page.top) * 72.0 / vRes);
}

// ---- Menus ----

namespace {

constexpr SInt16 kChartFirstMenuID = 80;

}  // namespace

// A result of 32767 means the search ran out, since that id is returned without being looked up.
SInt16 ChartFirstFreeMenuID() {
  SInt16 id = kChartFirstMenuID;
  while (id < 32767 && GetMenuHandle(id) != nullptr) ++id;
  return id;
}

SInt16 ChartFreeMenuID(const ChartArea* area) {
  if (!area) return ChartFirstFreeMenuID();
  // The ids the area's menus carry while they are inserted for tracking
  // are taken even when their menus are out of the bar for a moment.
  for (SInt16 id = kChartFirstMenuID; id < 32767; ++id) {
    if (GetMenuHandle(id) != nullptr) continue;
    bool recorded = false;
    // Slots count from 1. With 80 and 81 recorded and no such menus in the bar, the result is 82.
    for (int i = 1; i <= kChartMenuCount; ++i) recorded = recorded || area->menuTracking[i] == id;
    if (!recorded) return id;
  }
  return 32767;
}
