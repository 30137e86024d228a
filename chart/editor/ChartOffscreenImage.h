// Offscreen images of the chart editor: the cached rotated image of a text
// block or picture, the working images of the pixel hit test and of the
// white-margin trim, and the pixel-by-pixel rotation between two images.
//
// An image is a block of pixel rows, top to bottom, of one depth: 1 (the
// leftmost pixel in the most significant bit, 1 black, 0 white) or the
// screen's depth (the globals' displayDepth, the pixel format of the
// deepest screen). Drawing into an image goes through a working world of
// the drawing layer of the image's depth, with the caller's text and pen
// state; the caller's port and device are current again afterwards.
#pragma once

#include "chart/base/ChartDevices.h"
#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"

struct ChartArea;

// Host order: it holds a handle, so objects keep it in their side part and
// documents never store it as it is.
struct ChartOffscreenImage {
  Handle pixels = nullptr;  // nil: the image is empty
  SInt32 byteSize = 0;      // rowBytes x height
  UInt8 tempMemory = 0;     // 1: pixels came from temporary memory
  UInt8 spare = 0;          // not set by the allocator
  SInt16 pixelDepth = 0;    // 1, or the screen's depth
  SInt16 rowBytes = 0;      // always even
  Rect imageBounds = {0, 0, 0, 0};
};

// Rows wider than this are refused with kChartImageTooWide.
inline constexpr SInt16 kChartMaxImageRowBytes = 8190;
inline constexpr OSErr kChartImageTooWide = 25;

// A cleared image of rect's size. preferTemp takes temporary memory when
// the globals' useTempMemory is set, ordinary memory when that fails. A row
// over 8190 bytes: 25, nothing allocated; no memory: the Memory Manager's
// error; in both cases *image is untouched.
[[nodiscard]] OSErr NewOffscreenImage(ChartArea* area, bool preferTemp, SInt16 depth,
                                      const Rect& rect, ChartOffscreenImage* image);
// Frees the pixels (from the memory they came from) and empties the image.
void DisposeOffscreenImage(ChartArea* area, ChartOffscreenImage* image);
// *copy = source, then its own pixels; on failure the copy is empty and the
// error returned.
[[nodiscard]] OSErr DuplicateOffscreenImage(ChartArea* area, const ChartOffscreenImage& source,
                                            ChartOffscreenImage* copy);
void LockOffscreenImage(ChartArea* area, ChartOffscreenImage* image);
void UnlockOffscreenImage(ChartArea* area, ChartOffscreenImage* image);
// A BitMap view of a locked image (base address, rowBytes, imageBounds).
void OffscreenImageBitMap(ChartArea* area, const ChartOffscreenImage& image, BitMap* bitmap);

// Runs routine(area, param) with its drawing going into the image, which
// must be of depth 1 or the screen's depth (other depths: nothing drawn).
void DrawIntoOffscreenImage(ChartArea* area, ChartOffscreenImage* image, void* param,
                            ChartBitmapDrawProc routine);
// Runs the routine into a fresh white 1-bit buffer of the bitmap's bounds
// and copies the result into the caller's 1-bit bitmap; without memory for
// the buffer the routine is not run.
void DrawThroughScreenBuffer(ChartArea* area, BitMap* bitmap, void* param,
                             ChartBitmapDrawProc routine);
// Copies (and scales) between two images of the same depth; rectangles are
// in each image's bounds. Images of different depths: nothing.
void CopyOffscreenImage(ChartArea* area, ChartOffscreenImage* source, ChartOffscreenImage* target,
                        const Rect& sourceRect, const Rect& targetRect, SInt16 mode,
                        RgnHandle mask);

// The geometry of a turn: the turned bounds of a w x h rectangle about its
// centre (pixels, y down) and the Fixed steps along a row and down a column.
struct ChartRotationGeometry {
  Rect bounds = {0, 0, 0, 0};
  Fixed rowX = 0;
  Fixed rowY = 0;
  Fixed columnX = 0;
  Fixed columnY = 0;
};
void RotationSteps(SInt16 angle, SInt16 width, SInt16 height, ChartRotationGeometry* steps);
// *result = the source's objectRect-sized copy turned by angle degrees
// counter-clockwise (nearest neighbour, white where nothing maps). The
// result's pixels are nil on failure, which is the only failure report. A
// turned image beyond 16-bit coordinates or the memory budget is not made.
void RotateOffscreenImage(ChartArea* area, SInt16 angle, const Rect& sourceRect,
                          const Rect& objectRect, ChartOffscreenImage* source,
                          ChartOffscreenImage* result);
// Copies an image into the current port (CopyBits); depths that are
// neither 1 nor the screen's are not drawn.
void DrawOffscreenImage(ChartArea* area, ChartOffscreenImage* image, const Rect& sourceRect,
                        const Rect& targetRect, SInt16 mode, RgnHandle mask);
// Moves each edge of *rect in by the white margin of the 1-bit bitmap on
// that side; a bitmap with no black pixel leaves *rect as it is.
void TrimRectToBits(Rect* rect, const BitMap& bitmap);
// (Re)creates the globals' offscreenPort and refreshes displayDepth from
// the screen device; the caller's port is current again afterwards.
void RebuildOffscreenPort();
