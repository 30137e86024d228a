// Screens, icons, bitmaps and page geometry for the chart module, and the
// display fields of its globals taken at start-up.
#pragma once

#include "platform/MacTypes.h"
#include "platform/draw/Devices.h"
#include "platform/draw/QuickDraw.h"

struct ChartArea;
struct ChartGlobals;

// The colour mode and the three other display flags, the script count, the
// number format's separator and date order ('.' and 0 without one) and the
// main screen's rectangle.
void ChartInitDisplayGlobals(ChartGlobals* globals);

// Icons: id <= 0 plots colour icon -id, id > 0 the 'ICN#' id at 32 pixels.
void ChartPlotIcon(SInt16 mode, SInt16 id, const Rect& rect);
void ChartPlotSmallIcon(SInt16 mode, SInt16 id, const Rect& rect);
void ChartCopyIconBits(SInt16 mode, const Rect& rect, SInt16 size, Handle bits);

// Devices.
GDHandle ChartBestDeviceForRect(const Rect& rect);
SInt32 ChartDeviceColorCount(GDHandle device);
void ChartMaxDevice(GDHandle* out);

// Bitmaps. Row bytes are ((width x depth - 1) div 16 + 1) x 2; above 8191
// the bitmap is refused (false).
bool ChartBitMapRowBytes(SInt16* rowBytes, SInt32* size, SInt16 depth, const Rect& rect);
bool ChartNewBitsBuffer(BitMap* map, const Rect& rect);
// A cleared 1-bit bitmap over bounds; false when refused or memory is short.
bool ChartNewBitMap(BitMap* map, const Rect& bounds);
// Frees the bits; the base address becomes nil.
void ChartDisposeBitMap(BitMap* map);
using ChartBitmapDrawProc = void (*)(ChartArea* area, void* argument);
// Runs draw in a white 1-bit world of the bitmap's bounds, with the
// caller's text and pen state and clip, then copies the world into the
// bitmap. The caller's port is current again afterwards; without memory for
// the world nothing is drawn.
void ChartDrawIntoBitmap(ChartArea* area, BitMap* map, void* argument, ChartBitmapDrawProc draw);

// Page geometry from a classic 120-byte print record (big-endian), in 72 dpi.
void ChartPaperRect(Rect* out, Handle printRecord);
void ChartPageRect(Rect* out, Handle printRecord);
void ChartPageSize(Fixed* width, Fixed* height, Handle printRecord);

// Menu ids from 80 upward that no menu holds.
SInt16 ChartFirstFreeMenuID();
SInt16 ChartFreeMenuID(const ChartArea* area);
