/*
 * Draws a column chart whose bars and legend swatches are filled with one picture per series, and
 * answers the chart's messages. PictureChartHandler keeps the messages that involve pictures or
 * their placement and passes the rest to the column chart, whose bar rectangles, data range and
 * layout are reused here. The pictures live in a handle owned by the chart record. Defaults, saved
 * data, copying or a set-picture message fill it; drawing reads it, and disposal kills its
 * pictures. Changed options go through ComputeDataRange, ColumnChartLayout and then
 * ColumnChartFit, so the bar rectangles match before the next draw.
 */
#include "chart/engine/types2d/PictureChart.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "chart/base/ChartDrawingState.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartHostWrappers.h"
#include "chart/engine/core/Chart2DFrame.h"
#include "chart/engine/core/ChartAxes.h"
#include "chart/engine/core/ChartBlockSlots.h"
#include "chart/engine/core/ChartElements.h"
#include "chart/engine/core/ChartLegend.h"
#include "chart/engine/core/ChartOptionsDialog.h"
#include "chart/engine/core/ChartValueLabels.h"
#include "chart/engine/draw/ChartPrimitives.h"
#include "chart/engine/types2d/ColumnChart.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/draw/PictFrames.h"
#include "platform/draw/Regions.h"
#include "platform/draw/TextMetrics.h"

namespace {

namespace cr = chartrec;
namespace cb = chartbars;
namespace cpict = chartpicture;

constexpr const char* kPictureOptionsForm = "ct_PictureChartOptions";
constexpr SInt16 kPictureAlignMenu = 14554;
constexpr SInt16 kPictureSizeMenu = 14550;
// A picture list is one handle: a 2-byte count, then a 4-byte place per series. Place n starts at
// 2 + 4 * (n - 1), so the third picture sits at offset 10.
constexpr Size kPictureListHeader = 2;
constexpr Size kPicturePlace = 4;
// A picture's header words that a document of the other byte order swaps:
// its size and its frame.
constexpr Size kPictureHeaderWords = 5;

// Assembled byte by byte with the high byte first, so the result doesn't depend on the machine's
// byte order or on the alignment of p. The bytes 01 02 give 0x0102, which is 258.
SInt16 PictureRead16(const UInt8* p) { return SInt16(UInt16((UInt16(p[0]) << 8) | p[1])); }
SInt32 PictureRead32(const UInt8* p) {
  return SInt32((UInt32(p[0]) << 24) | (UInt32(p[1]) << 16) | (UInt32(p[2]) << 8) | p[3]);
}
void PictureWrite16(UInt8* p, SInt16 v) {
  p[0] = UInt8(UInt16(v) >> 8);
  p[1] = UInt8(UInt16(v));
}
// The shifts run 24, 16, 8, 0, so the highest byte lands first and PictureRead32 reads back the
// same value.
void PictureWrite32(UInt8* p, SInt32 v) {
  for (int k = 0; k < 4; ++k) p[k] = UInt8(UInt32(v) >> (24 - 8 * k));
}

ChartPictureList PictureListOf(ChartRecordHandle chart) {
  return ChartGetHandleField(chart, cpict::kPictures);
}
// The field is emptied before the handle goes, so the record doesn't point at a disposed handle at
// any moment.
void DisposePictureBarRects(ChartRecordHandle chart) {
  Handle rects = GetChartBarRects(chart);
  ChartSetHandleField(chart, cb::kBarRects, nullptr);
  ChartDisposeHandle(&rects);
}
// Kills the pictures as well as the list, because the chart owns both. The field is cleared first,
// for the same reason as with the bar rectangles.
void DisposePictureChartPictures(ChartRecordHandle chart) {
  ChartPictureList list = PictureListOf(chart);
  ChartSetHandleField(chart, cpict::kPictures, nullptr);
  DisposeChartPictureList(&list);
}
SInt16 PictureSeriesCount(ChartRecordHandle chart) {
  return std::max<SInt16>(0, ChartLabelTableCount(GetChartSeries(chart)));
}
// The size of a picture's frame (0 for a picture without one).
void PictureFrameSize(PicHandle picture, SInt32* width, SInt32* height) {
  *width = 0;
  *height = 0;
  Handle h = reinterpret_cast<Handle>(picture);
  if (h == nullptr || *h == nullptr) return;
  Rect frame{};
  // The handle's size goes along with the bytes as the limit for parsing them. On an error both
  // results stay 0, which DrawPictureInBar takes as a picture without cells and stretches over the
  // bar.
  if (platform::ReadPictFrame(reinterpret_cast<const UInt8*>(*h), GetHandleSize(h), &frame) !=
      noErr)
    return;
  *width = SInt32(frame.right) - frame.left;
  *height = SInt32(frame.bottom) - frame.top;
}
// Acts only while the area is recording a picture. It sets the line width to 1/1 and the pen to 1
// by 1, so a thick bar outline doesn't carry over to what is recorded next.
void PictureLineWidthComment(ChartArea* area) {
  if (area == nullptr || !area->recordingPicture) return;
  ChartPicLineWidth(area, 1, 1);
  ChartPenSize(area, 1, 1);
}

// One axis of DrawPictureInBar: the first cell's edge, the step and the
// number of cells, for the bar's [low, high), the cell size, the
// alignment and whether the cell repeats.
struct PictureCells {
  SInt32 first = 0;
  SInt32 step = 0;
  SInt32 count = 1;
};
// Works along one axis and knows nothing of the other. The cells may stick out past low or high,
// and the caller's clip cuts them off. Example with low 10, high 50, cell 15, repeated: alignment
// 0 gives starts 10, 25, 40; alignment 2 gives 35, 20, 5; centring gives 8, 23, 38.
PictureCells PictureCellsAlong(SInt32 low, SInt32 high, SInt32 cell, UInt8 align, bool repeated) {
  PictureCells c;
  switch (align) {
    case 0:
      c.first = low;
      c.step = cell;
      break;
    // Anchored at the high end and walked backwards, so that when cells repeat, the partly cut one
    // falls at the low end.
    case 2:
      c.first = high - cell;
      c.step = -cell;
      break;
    default:
      // Halving the sum and the cell separately makes a stretched cell start exactly at low: for
      // 11 to 14 with cell 3, 12 - 1 = 11. A stretched picture therefore ignores its alignment.
      c.first = ((low + high) >> 1) - (cell >> 1);
      c.step = cell;
      // Steps back from the centred cell until one starts at or before low, so the forward count
      // covers the whole bar while one cell stays centred. The test for a positive cell keeps the
      // loop finite.
      if (repeated && cell > 0)
        while (c.first > low) c.first -= cell;
      break;
  }
  // One cell is enough when nothing repeats. A zero or negative cell stops here too, as the
  // counting loops below could not advance with it.
  if (!repeated || cell <= 0) return c;
  // Bounded by the bar's size in pixels, whatever the cell.
  const SInt32 most = std::max<SInt32>(1, high - low + 1);
  c.count = 0;
  if (c.step > 0) {
    // Counts the cells whose leading edge lies before high. A bar with low equal to high gets none
    // under alignment 0, and nothing is drawn.
    for (SInt32 edge = c.first; edge < high && c.count < most; edge += c.step) ++c.count;
  } else {
    // The step is negative here, so the test follows each cell's far edge: a cell counts while
    // that edge is still above low. For 10 to 50 with cell 15 the edges 50, 35 and 20 count and 5
    // ends the loop.
    for (SInt32 edge = c.first + cell; edge > low && c.count < most; edge += c.step) ++c.count;
  }
  return c;
}

// The swatch squares of the legend as ChartDrawLegend lays them out, in
// entry order (entry k at index k - 1). The port holds the legend's text
// style.
std::vector<Rect> PictureLegendSwatches(ChartArea* area, ChartRecordHandle chart) {
  // Repeats the legend's walk instead of getting positions from it, so the gaps, margins and text
  // measuring here have to stay in step with ChartDrawLegend. Otherwise the pictures drift away
  // from their entries.
  std::vector<Rect> squares;
  const Size at = cr::kLegend;
  const Rect plot = GetChartPlotRect(chart);
  Rect r = ChartGetRect(chart, at + cr::kLegendRect);
  // The legend's rectangle is stored relative to the plot's top left corner, so it has to be moved
  // before use.
  OffsetRect(&r, plot.left, plot.top);
  ChartTextState text;
  ChartSaveTextState(&text);
  // The legend's style must be in the port before GetFontInfo and TextWidth, since both measure
  // with the current font. The port's earlier text state is put back before returning.
  ChartApplyTextStyle(area, ChartGetTextStyleAt(chart, at + cr::kLegendStyle));
  FontInfo info{};
  GetFontInfo(&info);
  const SInt32 sw = info.ascent;
  const bool vertical = ChartGetByte(chart, at + cr::kLegendVertical) != 0;
  const bool reversed = ChartGetByte(chart, at + cr::kLegendReversed) != 0;
  const bool swatchRight = ChartGetByte(chart, at + cr::kLegendSwatchRight) != 0;
  const SInt32 marginH = ChartGet16(chart, at + cr::kLegendMarginH);
  const SInt32 marginV = ChartGet16(chart, at + cr::kLegendMarginV);
  Handle entries = GetChartLegendEntries(chart);
  const SInt16 count = std::max<SInt16>(0, ChartAttributeCount(entries));
  squares.resize(size_t(count));
  SInt32 h = SInt32(r.left) + marginH;
  SInt32 v = SInt32(r.top) + marginV;
  for (SInt16 k = 1; k <= count; ++k) {
    // In a reversed legend the walk visits the last entry first: with 4 entries, k = 1 handles
    // entry 4. The square is still stored under the entry's own number, so callers can index by
    // series.
    const SInt16 index = reversed ? SInt16(count + 1 - k) : k;
    Handle t = GetLegendEntry(entries, index).text;
    const SInt16 length =
        ChartIsUsableHandle(t) && *t ? SInt16(std::min<Size>(GetHandleSize(t), 255)) : SInt16(0);
    const SInt32 tw = length > 0 ? TextWidth(*t, 0, length) : 0;
    SInt32 left = h;
    // With the swatch on the right, a vertical legend lines the squares up against the right
    // margin, while a horizontal one puts each square just after its own text.
    if (swatchRight)
      left = vertical ? SInt32(r.right) - marginH - sw : h + tw + kChartLegendTextGap;
    squares[size_t(index - 1)] =
        Rect{ChartClampToPixel(double(v)), ChartClampToPixel(double(left)),
             ChartClampToPixel(double(v + sw)), ChartClampToPixel(double(left + sw))};
    // Rows advance by the swatch height, which is the font's ascent, and ignore the text's width.
    // Columns advance by text, swatch and both gaps, so each position depends on the texts before
    // it.
    if (vertical)
      v += sw + kChartLegendRowGap;
    else
      h += tw + sw + kChartLegendTextGap + kChartLegendColumnGap;
  }
  ChartRestoreTextState(text);
  return squares;
}

}  // namespace

// ---------------------------------------------------------------------------
// The picture list.

OSErr NewChartPictureList(SInt16 count, ChartPictureList* out) {
  if (out == nullptr) return paramErr;
  *out = nullptr;
  if (count < 0) return paramErr;
  // The cleared memory makes each place a null picture, so a list that is only partly filled can
  // already be read and disposed. Three pictures take 2 + 3 * 4 = 14 bytes.
  Handle list = NewHandleClear(kPictureListHeader + kPicturePlace * count);
  if (list == nullptr) {
    const OSErr err = MemError();
    // If the allocation fails while MemError reports no error, memFullErr stands in, so a null
    // list isn't returned as success.
    return err != noErr ? err : OSErr(memFullErr);
  }
  PictureWrite16(reinterpret_cast<UInt8*>(*list), count);
  *out = list;
  return noErr;
}

SInt16 ChartPictureCount(ChartPictureList list) {
  if (list == nullptr || *list == nullptr || GetHandleSize(list) < kPictureListHeader) return 0;
  const SInt16 count = PictureRead16(reinterpret_cast<const UInt8*>(*list));
  // The stored count is trusted only as far as the handle has room. A 10-byte list holds (10 - 2)
  // / 4 = 2 places, so a stored 5 counts as 2, and a negative count becomes 0.
  const Size room = (GetHandleSize(list) - kPictureListHeader) / kPicturePlace;
  return SInt16(std::clamp<Size>(count, 0, room));
}

// Index runs from 1. An index out of range gives null just like an empty place, so callers may ask
// for a series the list doesn't cover. The list keeps ownership of what it returns.
PicHandle GetChartPicture(ChartPictureList list, SInt16 index) {
  if (index < 1 || index > ChartPictureCount(list)) return nullptr;
  return reinterpret_cast<PicHandle>(
      ChartGetSlot(list, kPictureListHeader + kPicturePlace * (index - 1)));
}

// The list takes ownership of the picture and kills the one it replaces; null empties the place.
// With an index out of range nothing is taken over and the picture stays the caller's.
void SetChartPicture(ChartPictureList list, SInt16 index, PicHandle picture) {
  if (index < 1 || index > ChartPictureCount(list)) return;
  const Size place = kPictureListHeader + kPicturePlace * (index - 1);
  PicHandle old = reinterpret_cast<PicHandle>(ChartGetSlot(list, place));
  // Storing the same handle again must do nothing, or the next line would kill the picture that is
  // about to be stored.
  if (old == picture) return;
  if (old != nullptr) KillPicture(old);
  ChartSetSlot(list, place, reinterpret_cast<Handle>(picture));
}

void DisposeChartPictureList(ChartPictureList* list) {
  if (list == nullptr || *list == nullptr) return;
  const SInt16 count = ChartPictureCount(*list);
  // The pictures have to go first, since their handles can be reached only through the list's
  // places. ChartForgetSlots likewise needs the list handle while it still exists.
  for (SInt16 s = 1; s <= count; ++s) {
    PicHandle p = GetChartPicture(*list, s);
    if (p != nullptr) KillPicture(p);
  }
  ChartForgetSlots(*list);
  DisposeHandle(*list);
  *list = nullptr;
}

// ---------------------------------------------------------------------------
// Options.

PictureChartPlacement GetPictureChartPlacement(ChartRecordHandle chart) {
  PictureChartPlacement p;
  p.alignH = ChartGetByte(chart, cpict::kAlignH);
  p.alignV = ChartGetByte(chart, cpict::kAlignV);
  p.widthMode = ChartGetByte(chart, cpict::kWidthMode);
  p.heightMode = ChartGetByte(chart, cpict::kHeightMode);
  return p;
}

void SetPictureChartPlacement(ChartRecordHandle chart, const PictureChartPlacement& p) {
  ChartSetByte(chart, cpict::kAlignH, p.alignH);
  ChartSetByte(chart, cpict::kAlignV, p.alignV);
  ChartSetByte(chart, cpict::kWidthMode, p.widthMode);
  ChartSetByte(chart, cpict::kHeightMode, p.heightMode);
}

// Gives each series a picture from the default resource range and starts over when the range runs
// out. With a range of three, series 4 gets the same picture as series 1. On an error the pictures
// loaded so far stay in the list for its owner to dispose.
OSErr LoadDefaultChartPictures(ChartArea*, ChartPictureList list) {
  SInt16 r = cpict::kFirstDefaultPicture;
  const SInt16 count = ChartPictureCount(list);
  for (SInt16 s = 1; s <= count; ++s) {
    if (r > cpict::kLastDefaultPicture) r = cpict::kFirstDefaultPicture;
    Handle h = GetResource('PICT', r);
    OSErr err = ResError();
    // A gap in the numbering also sends the search back to the first picture. If that one is
    // missing too, h stays null and the load fails instead of looping.
    if (h == nullptr && err == resNotFound) {
      r = cpict::kFirstDefaultPicture;
      h = GetResource('PICT', r);
      err = ResError();
    }
    if (h == nullptr) return err != noErr ? err : OSErr(resNotFound);
    // Detaching takes the handle away from the Resource Manager, so the list may own it and later
    // kill it. It also makes the next GetResource for the same number load a separate copy, which
    // keeps two series from sharing one handle.
    DetachResource(h);
    HUnlock(h);
    // Once detached, the picture can't be reloaded from its resource, so it must not be purgeable.
    HNoPurge(h);
    HClrRBit(h);
    SetChartPicture(list, s, reinterpret_cast<PicHandle>(h));
    ++r;
  }
  return noErr;
}

OSErr PictureChartDefaults(ChartArea* area, ChartRecordHandle chart) {
  DisposePictureBarRects(chart);
  DisposePictureChartPictures(chart);
  const SInt16 S = PictureSeriesCount(chart);
  ChartPictureList list = nullptr;
  OSErr err = NewChartPictureList(S, &list);
  if (err != noErr) return err;
  // Stored before it is filled, so the record already owns the list if a later step fails and the
  // normal disposal frees it.
  ChartSetHandleField(chart, cpict::kPictures, list);
  err = LoadDefaultChartPictures(area, list);
  if (err == noErr) err = ResizeLineTable(area, S, GetChartSeriesLines(chart));
  // The steps that can fail run one after another and stop at the first error, so the tables match
  // the series count before anything further is set. An error return leaves the record only partly
  // set up.
  if (err == noErr)
    err = ResizeFillTable(area, false, S, ChartGetHandleField(chart, cr::kValueLabelFills));
  if (err == noErr)
    err = ResizeTextStyleTable(area, S, ChartGetHandleField(chart, cr::kValueLabelStyles));
  if (err == noErr)
    err = UpdateLegendTexts(area, GetChartSeriesTitles(chart), GetChartLegendEntries(chart));
  if (err != noErr) return err;
  SetLegendFills(area, GetChartSeriesFills(chart), GetChartLegendEntries(chart));
  if (S < 2) {
    const Size show = cr::kLabelOptions + cr::kLabelShow;
    // With fewer than two series, bit 1 of the label options is cleared and the others are kept: 7
    // becomes 5.
    ChartSetByte(chart, show, UInt8(ChartGetByte(chart, show) & ~2u));
  }
  ChartSet32(chart, cr::kRecordVersion, kChartRecordVersion);
  ChartSet16(chart, cr::kDepthH, 0);
  ChartSet16(chart, cr::kDepthV, 0);
  SetColumnChartOptionsFields(chart, ColumnChartOptions{});
  SetPictureChartPlacement(chart, PictureChartPlacement{});
  ChartSetByte(chart, cr::kCategoriesOnTicks2D, 0);
  ComputeDataRange(area, kChartSideBySide, chart);
  ChartLabelTableHandle series = GetChartSeries(chart);
  // Only the first series decides. With 11 values the orientation of the axis labels becomes 3;
  // with 10 it stays as it was.
  if (ChartLabelTableCount(series) >= 1 &&
      ChartValueTableCount(GetSeriesEntry(series, 1).values) > 10)
    ChartSetByte(chart, cr::kAxisLabels2D + cr::kTextBlockOrientation, 3);
  return noErr;
}

// ---------------------------------------------------------------------------
// Saved pictures.

OSErr ReadChartPictures(ChartArea*, const UInt8* bytes, Size length, Size at, ChartPictureList* out,
                        Size* next) {
  if (out == nullptr) return paramErr;
  *out = nullptr;
  const bool swapped = ChartDocumentSwapped;
  auto read16 = [&](Size p) {
    // The bytes are first read with the high byte in front, then exchanged if the document has the
    // other order. The bytes 03 00 read as 0x0300 and become 3.
    const SInt16 v = PictureRead16(bytes + p);
    return swapped ? SInt16(UInt16((UInt16(v) >> 8) | (UInt16(v) << 8))) : v;
  };
  auto read32 = [&](Size p) {
    const UInt32 v = UInt32(PictureRead32(bytes + p));
    return swapped
               ? SInt32(((v & 0xFF) << 24) | ((v & 0xFF00) << 8) | ((v >> 8) & 0xFF00) | (v >> 24))
               : SInt32(v);
  };
  // The whole section is walked before a byte is allocated.
  if (bytes == nullptr || at < 0 || length - at < 2) return paramErr;
  // The section holds a 2-byte count, then for each picture a 4-byte length and that many bytes.
  const SInt16 n = read16(at);
  if (n < 0) return paramErr;
  Size p = at + 2;
  for (SInt16 k = 0; k < n; ++k) {
    if (length - p < 4) return paramErr;
    const SInt32 L = read32(p);
    // Compares the length with what is left instead of adding it to p, so a huge value can't
    // overflow the sum. In a 20-byte section starting at 0, the first picture may have at most 20
    // - 2 - 4 = 14 bytes.
    if (L < 0 || L > length - p - 4) return paramErr;
    p += 4 + L;
  }
  ChartPictureList list = nullptr;
  OSErr err = NewChartPictureList(n, &list);
  if (err != noErr) return err;
  p = at + 2;
  for (SInt16 k = 1; k <= n; ++k) {
    // The second pass reads the lengths without testing them again. It relies on the first walk
    // having covered the same bytes.
    const SInt32 L = read32(p);
    Handle h = NewHandle(L);
    if (h == nullptr) {
      err = MemError();
      // Also kills the pictures already placed, so a failure halfway leaves nothing behind and out
      // stays null.
      DisposeChartPictureList(&list);
      return err != noErr ? err : OSErr(memFullErr);
    }
    std::memcpy(*h, bytes + p + 4, size_t(L));
    if (swapped) {
      UInt8* q = reinterpret_cast<UInt8*>(*h);
      // Swaps whole words only, and only those the picture really has: a 7-byte picture gets three
      // words swapped and its last byte is left alone. The bytes after the header are kept as they
      // came.
      for (Size w = 0; w < kPictureHeaderWords && (w + 1) * 2 <= Size(L); ++w)
        std::swap(q[2 * w], q[2 * w + 1]);
    }
    SetChartPicture(list, k, reinterpret_cast<PicHandle>(h));
    p += 4 + L;
  }
  *out = list;
  if (next) *next = p;
  return noErr;
}

// Must add up exactly what WriteChartPictures writes, because PictureChartSave allocates this many
// bytes. A list with a 100-byte picture and an empty place needs 2 + 104 + 4 = 110.
Size ChartPicturesSize(ChartPictureList list) {
  Size size = 2;
  const SInt16 count = ChartPictureCount(list);
  for (SInt16 s = 1; s <= count; ++s) {
    Handle h = reinterpret_cast<Handle>(GetChartPicture(list, s));
    size += 4 + (h != nullptr && *h != nullptr ? GetHandleSize(h) : 0);
  }
  return size;
}

// The caller provides the room, measured with ChartPicturesSize. Numbers go out high byte first,
// and an empty place is written as length 0 so that later pictures keep their series number.
void WriteChartPictures(ChartArea*, UInt8* bytes, Size at, ChartPictureList list, Size* next) {
  const SInt16 count = ChartPictureCount(list);
  PictureWrite16(bytes + at, count);
  Size p = at + 2;
  for (SInt16 s = 1; s <= count; ++s) {
    Handle h = reinterpret_cast<Handle>(GetChartPicture(list, s));
    const Size L = h != nullptr && *h != nullptr ? GetHandleSize(h) : 0;
    PictureWrite32(bytes + p, SInt32(L));
    if (L > 0) std::memcpy(bytes + p + 4, *h, size_t(L));
    p += 4 + L;
  }
  if (next) *next = p;
}

OSErr CopyChartPictures(ChartArea*, ChartPictureList source, ChartPictureList* out) {
  if (out == nullptr) return paramErr;
  *out = nullptr;
  const SInt16 count = ChartPictureCount(source);
  ChartPictureList list = nullptr;
  OSErr err = NewChartPictureList(count, &list);
  if (err != noErr) return err;
  for (SInt16 s = 1; s <= count; ++s) {
    Handle h = reinterpret_cast<Handle>(GetChartPicture(source, s));
    // An empty place needs no work, since the new list starts with null in each one.
    if (h == nullptr) continue;
    // ChartHandToHand replaces h with the duplicate, so the source list keeps its own picture and
    // the two charts can be disposed independently.
    err = ChartHandToHand(&h);
    if (err != noErr) {
      DisposeChartPictureList(&list);
      return err;
    }
    SetChartPicture(list, s, reinterpret_cast<PicHandle>(h));
  }
  *out = list;
  return noErr;
}

// Copies the option bytes in one piece and then duplicates the two handles the chart owns. The
// handle fields are overwritten without disposing anything, so the target record must not own bar
// rectangles or pictures on entry.
OSErr PictureChartCopy(ChartArea* area, ChartRecordHandle source, ChartRecordHandle chart) {
  if (source == nullptr || *source == nullptr) return paramErr;
  // The copy's places start empty: the bytes are copied, not the handles.
  std::memcpy(reinterpret_cast<UInt8*>(*chart) + cb::kHorizontal,
              reinterpret_cast<const UInt8*>(*source) + cb::kHorizontal,
              size_t(cpict::kPictures - cb::kHorizontal));
  ChartSetHandleField(chart, cb::kBarRects, nullptr);
  ChartSetHandleField(chart, cpict::kPictures, nullptr);
  OSErr err = noErr;
  Handle rects = GetChartBarRects(source);
  if (rects != nullptr) {
    err = ChartHandToHand(&rects);
    // After a failed duplication rects may still name the source's handle. Storing it would make
    // both charts dispose the same memory.
    if (err != noErr) rects = nullptr;
    ChartSetHandleField(chart, cb::kBarRects, rects);
  }
  ChartPictureList list = nullptr;
  if (err == noErr) err = CopyChartPictures(area, PictureListOf(source), &list);
  if (err != noErr) {
    DisposePictureBarRects(chart);
    return err;
  }
  ChartSetHandleField(chart, cpict::kPictures, list);
  return noErr;
}

// ---------------------------------------------------------------------------
// Messages 23 and 24.

namespace {

// The series n the item names, or 0 when it names no series of the list.
SInt16 PictureItemSeries(ChartArea* area, const ChartPictureItemArg& item,
                         ChartRecordHandle chart) {
  SInt16 kind = 0;
  SInt16 index = 0;
  // A nonzero mode means the chart's current selection; otherwise the item and value passed in are
  // translated to an element. Either way only a series with a place in the picture list is
  // accepted.
  if (item.mode != 0) {
    const SInt32 selection = GetChartSelectionId(chart);
    kind = ChartElementKindOf(selection);
    index = ChartElementIndexOf(selection);
  } else {
    ExternalToElement(area, item.item, item.value, &kind, &index);
  }
  if (kind != kChartElementSeries) return 0;
  if (index < 1 || index > ChartPictureCount(PictureListOf(chart))) return 0;
  return index;
}

}  // namespace

void GetSeriesPicture(ChartArea* area, ChartPictureItemArg* item, ChartRecordHandle chart) {
  if (item == nullptr) return;
  const SInt16 n = PictureItemSeries(area, *item, chart);
  if (n == 0) return;
  // Hands out the chart's own handle, not a copy, so the caller must not dispose it. If the item
  // names no series, item->picture keeps the value it came with.
  item->picture = reinterpret_cast<Handle>(GetChartPicture(PictureListOf(chart), n));
}

void SetSeriesPicture(ChartArea* area, ChartPictureItemArg* item, ChartRecordHandle chart) {
  if (item == nullptr) return;
  const SInt16 n = PictureItemSeries(area, *item, chart);
  if (n == 0) return;
  // Ownership of the handle passes to the chart here. When the item names no series the method has
  // already returned, and the caller still owns the picture.
  SetChartPicture(PictureListOf(chart), n, reinterpret_cast<PicHandle>(item->picture));
  ChartSetByte(chart, cr::kChartChanged, 1);
}

// ---------------------------------------------------------------------------
// Options, dialog, command mask.

OSErr PictureChartGetOptions(ChartArea*, ChartMessageResult* result, ChartRecordHandle chart) {
  const ColumnChartOptions o = GetColumnChartOptions(chart);
  const PictureChartPlacement p = GetPictureChartPlacement(chart);
  // The first word is the number of option words after it. The order must match the indexes
  // PictureChartSetOptions reads.
  const SInt16 block[9] = {8,        o.horizontal, o.stacking,  o.overlap,   o.gap,
                           p.alignH, p.alignV,     p.widthMode, p.heightMode};
  Handle h = NewHandle(sizeof block);
  if (h == nullptr) {
    const OSErr err = MemError();
    return err != noErr ? err : OSErr(memFullErr);
  }
  std::memcpy(*h, block, sizeof block);
  if (result) *result = ChartMessageResult(h);
  return noErr;
}

// Accepts a short or partly invalid block: an option that is absent or out of range keeps its
// current value, so a caller can change just the leading ones.
void PictureChartSetOptions(ChartArea* area, Handle block, ChartRecordHandle chart) {
  if (block == nullptr || *block == nullptr) return;
  SInt16 values[9] = {};
  const Size words = std::min<Size>(GetHandleSize(block) / 2, 9);
  std::memcpy(values, *block, size_t(words) * 2);
  // Takes the smaller of the announced and the actual count. A block of five words that announces
  // 8 gives 4, so the column options are read and the placement stays. An empty block gives -1 and
  // changes no option.
  const SInt16 given = std::min<SInt16>(words > 0 ? values[0] : 0, SInt16(words - 1));
  ColumnChartOptions o = GetColumnChartOptions(chart);
  PictureChartPlacement p = GetPictureChartPlacement(chart);
  auto inRange = [&](SInt16 k, SInt16 low, SInt16 high) {
    return given >= k && values[k] >= low && values[k] <= high;
  };
  if (given >= 1 && values[1] >= 0) o.horizontal = values[1] != 0 ? 1 : 0;
  if (inRange(2, 0, 2)) o.stacking = SInt8(values[2]);
  if (inRange(3, 0, 100)) o.overlap = values[3];
  if (inRange(4, 0, 100)) o.gap = values[4];
  if (inRange(5, 0, 2)) p.alignH = UInt8(values[5]);
  if (inRange(6, 0, 2)) p.alignV = UInt8(values[6]);
  if (inRange(7, 0, 2)) p.widthMode = UInt8(values[7]);
  if (inRange(8, 0, 2)) p.heightMode = UInt8(values[8]);
  SetColumnChartOptionsFields(chart, o);
  SetPictureChartPlacement(chart, p);
  // The stacking mode influences the data range, so the range is computed before the bars are laid
  // out again.
  ComputeDataRange(area, o.stacking, chart);
  ColumnChartLayout(area, chart);
}

UInt8 PictureChartOptionsDialog(ChartArea* area, ChartMessageArg, ChartRecordHandle chart) {
  const ColumnChartOptions before = GetColumnChartOptions(chart);
  const PictureChartPlacement placed = GetPictureChartPlacement(chart);
  // The overlap, the gap and the lists' items are in place before the form
  // loads, as its own fields read them.
  ChartOptionsDialog dialog(kPictureOptionsForm, kChart2DTitlePicture, [&](ChartDialogRef made) {
    ChartSetDialogLong(made, "vOver", before.overlap);
    ChartSetDialogLong(made, "vGap", before.gap);
    ChartFillArrayFromList(made, "vLiAlign", 'MENU', kPictureAlignMenu);
    // The dialog's lists count from 1 and the record from 0, hence the + 1 here and the - 1 when
    // the choice is read back.
    ChartSetDialogLong(made, "vLiAlign", placed.alignH + 1);
    ChartFillArrayFromList(made, "vLiVert", 'MENU', kPictureSizeMenu);
    ChartSetDialogLong(made, "vLiVert", placed.heightMode + 1);
    ChartFillArrayFromList(made, "vLiHoriz", 'MENU', kPictureSizeMenu);
    ChartSetDialogLong(made, "vLiHoriz", placed.widthMode + 1);
  });
  if (!dialog.Loaded()) return 0;
  dialog.Enter();
  dialog.SetLong("vStack", before.stacking != 0 ? 1 : 0);
  dialog.SetLong("vProp", before.stacking == 2 ? 1 : 0);
  dialog.SetLong("vHoriz", before.horizontal != 0 ? 1 : 0);
  // Proportional bars exist only as a form of stacking, so the box is disabled until stacking is
  // on.
  dialog.SetEnabled("vProp", before.stacking != 0);
  dialog.Leave();

  const bool accepted = dialog.Run([&](ConstStr255Param object) {
    if (!ChartNameEquals(object, "vStack")) return;
    dialog.Enter();
    const bool stacked = dialog.GetLong("vStack") != 0;
    // Turning stacking off also clears the proportional box; left set, it would still be read as
    // stacking mode 2 on acceptance. The overlap moves along: 100 puts stacked bars in one column,
    // 0 sets them side by side.
    if (!stacked) dialog.SetLong("vProp", 0);
    dialog.SetEnabled("vProp", stacked);
    dialog.SetLong("vOver", stacked ? 100 : 0);
    dialog.Leave();
  });
  ColumnChartOptions after = before;
  PictureChartPlacement placedAfter = placed;
  if (accepted) {
    // The fields have to be read while the dialog is still open; the record is changed only after
    // Close, and not at all on cancel.
    const bool stacked = dialog.GetLong("vStack") != 0;
    const bool proportional = dialog.GetLong("vProp") != 0;
    after.horizontal = dialog.GetLong("vHoriz") != 0 ? 1 : 0;
    after.overlap = SInt16(std::clamp<SInt32>(dialog.GetLong("vOver"), 0, 100));
    after.gap = SInt16(std::clamp<SInt32>(dialog.GetLong("vGap"), 0, 100));
    after.stacking = proportional ? 2 : (stacked ? 1 : 0);
    auto item = [&](const char* name, UInt8* field) {
      const SInt32 chosen = dialog.GetLong(name);
      // A list without a valid choice leaves the earlier setting in place. The vertical alignment
      // has no field in the dialog, so it passes through unchanged.
      if (chosen >= 1 && chosen <= 3) *field = UInt8(chosen - 1);
    };
    item("vLiAlign", &placedAfter.alignH);
    item("vLiHoriz", &placedAfter.widthMode);
    item("vLiVert", &placedAfter.heightMode);
  }
  dialog.Close();
  if (!accepted) return 0;
  SetColumnChartOptionsFields(chart, after);
  SetPictureChartPlacement(chart, placedAfter);
  ComputeDataRange(area, after.stacking, chart);
  ColumnChartLayout(area, chart);
  // Reports acceptance, not a real difference: confirming without an edit also returns 1 and makes
  // the handler fit the chart again.
  return 1;
}

// The mask depends only on the kind of the selected element. Kinds without a case of their own get
// the default mask.
SInt32 PictureChartCommandMask(ChartRecordHandle chart) {
  switch (ChartElementKindOf(GetChartSelectionId(chart))) {
    case kChartElementPlot: return 0x02D6DBE0;
    case kChartElementLegend: return 0x02D6DBEF;
    case kChartElementAxis:
    case kChartElementMajorGrid:
    case kChartElementMinorGrid:
    case kChartElementSeries: return 0x02D6DB80;
    case kChartElementAxisLabels:
    case kChartElementAxisTitle: return 0x02D6D80F;
    case kChartElementValueLabels: return 0x02D6D86F;
    default: return 0x02D6D800;
  }
}

// ---------------------------------------------------------------------------
// Drawing.

void DrawPictureInBar(ChartArea* area, const Rect& bar, const PictureChartPlacement& placement,
                      PicHandle picture) {
  if (picture == nullptr || *picture == nullptr) return;
  SInt32 pw = 0;
  SInt32 ph = 0;
  PictureFrameSize(picture, &pw, &ph);
  const SInt32 bw = SInt32(bar.right) - bar.left;
  const SInt32 bh = SInt32(bar.bottom) - bar.top;
  // A picture without a frame's width or height has no cell to repeat: it
  // is stretched to the bar once.
  const bool noFrame = pw <= 0 || ph <= 0;
  // Mode 0 draws the picture once at its own size, 1 stretches it to the bar and 2 repeats it at
  // its own size. Width and height are chosen separately, so a picture can be stretched across and
  // stacked upwards.
  const SInt32 cw = noFrame || placement.widthMode == 1 ? bw : pw;
  const SInt32 ch = noFrame || placement.heightMode == 1 ? bh : ph;
  const bool repeatH = !noFrame && placement.widthMode == 2;
  const bool repeatV = !noFrame && placement.heightMode == 2;
  RgnHandle savedClip = nullptr;
  ChartSaveClip(&savedClip);
  // Cells may reach past the bar, and this clip is what crops them. For a bar from 0 to 100 with a
  // 30-pixel picture repeated from the bottom, the rows start at 70, 40, 10 and -20, and the last
  // shows only its lower 10 pixels.
  ClipToRect(area, bar, savedClip);
  const PictureCells across =
      noFrame ? PictureCells{bar.left, bw, 1}
              : PictureCellsAlong(bar.left, bar.right, cw, placement.alignH, repeatH);
  const PictureCells down =
      noFrame ? PictureCells{bar.top, bh, 1}
              : PictureCellsAlong(bar.top, bar.bottom, ch, placement.alignV, repeatV);
  SInt32 top = down.first;
  for (SInt32 row = 0; row < down.count; ++row, top += down.step) {
    SInt32 left = across.first;
    for (SInt32 column = 0; column < across.count; ++column, left += across.step) {
      const Rect cell{ChartClampToPixel(double(top)), ChartClampToPixel(double(left)),
                      ChartClampToPixel(double(top + ch)), ChartClampToPixel(double(left + cw))};
      DrawPicture(picture, &cell);
    }
  }
  ChartRestoreClip(&savedClip);
}

void DrawPictureBars(ChartArea* area, ChartRecordHandle chart) {
  Handle rects = GetChartBarRects(chart);
  const SInt16 S = PictureSeriesCount(chart);
  const SInt32 count = BarRectCount(rects);
  if (S == 0 || count == 0) return;
  ChartSavedPen pen;
  ChartSavePenState(area, &pen);
  ChartPictureList list = PictureListOf(chart);
  Handle lines = GetChartSeriesLines(chart);
  const PictureChartPlacement placement = GetPictureChartPlacement(chart);
  for (SInt32 entry = 0; entry < count; ++entry) {
    // The rectangles are stored category by category with the series in order inside each one.
    // With 3 series, entry 7 belongs to the third category and to series 7 % 3 + 1 = 2.
    const SInt16 s = SInt16(entry % S + 1);
    const Rect r = GetBarRect(rects, entry);
    PicHandle picture = GetChartPicture(list, s);
    if (picture != nullptr) DrawPictureInBar(area, r, placement, picture);
    // The outline comes after the picture so that it isn't painted over. A series without a
    // picture still gets its outline.
    const ChartLine line = GetLineEntry(lines, s);
    if (line.fill.kind != kChartFillNone) {
      ChartApplyLineStyle(area, nullptr, line);
      ChartFrameRect(area, r);
      PictureLineWidthComment(area);
    }
  }
  PictureLineWidthComment(area);
  ChartRestorePenState(area, pen);
}

void DrawPictureLegend(ChartArea* area, bool draw, ChartRecordHandle chart) {
  Handle entries = GetChartLegendEntries(chart);
  const SInt16 count = std::max<SInt16>(0, ChartAttributeCount(entries));
  // Without drawing no swatch is painted, so the legend's entries needn't be touched.
  if (!draw) {
    ChartDrawLegend(area, false, chart);
    return;
  }
  // The legend is drawn with empty swatches; the pictures go into the
  // squares after, where the legend's own walk put them.
  std::vector<ChartFill> swatches;
  for (SInt16 k = 1; k <= count; ++k) {
    ChartLegendEntry entry = GetLegendEntry(entries, k);
    swatches.push_back(entry.swatch);
    entry.swatch.kind = kChartFillNone;
    SetLegendEntry(entries, k, entry);
  }
  ChartDrawLegend(area, true, chart);
  // The emptied swatches were written into the chart's own entries, so they must be put back;
  // otherwise the series would lose their legend fills for good.
  for (SInt16 k = 1; k <= count; ++k) {
    ChartLegendEntry entry = GetLegendEntry(entries, k);
    entry.swatch = swatches[size_t(k - 1)];
    SetLegendEntry(entries, k, entry);
  }
  const ChartPictureList list = PictureListOf(chart);
  const std::vector<Rect> squares = PictureLegendSwatches(area, chart);
  for (SInt16 k = 1; k <= count; ++k) {
    PicHandle picture = GetChartPicture(list, k);
    // An entry without a picture keeps the empty square.
    if (picture == nullptr) continue;
    Rect square = squares[size_t(k - 1)];
    // One pixel is left free on each side, so the picture stays inside the swatch's edge.
    InsetRect(&square, 1, 1);
    DrawPicture(picture, &square);
  }
}

void PictureChartDraw(ChartArea* area, ChartRecordHandle chart) {
  RgnHandle savedClip = nullptr;
  // Clip, text style and pen are saved before anything changes them and restored at the end, so
  // the caller's port comes back as it was.
  ChartSaveClip(&savedClip);
  ChartTextState text;
  ChartSaveTextState(&text);
  ChartSavedPen pen;
  ChartSavePenState(area, &pen);
  PenNormal();
  ChartForeBlack();
  const Rect total = GetChartTotalRect(chart);
  ClipToRect(area, total, savedClip);
  if (ChartGetByte(chart, cb::kHorizontal) != 0)
    ChartDrawAxesSideways(area, chart);
  else
    ChartDrawAxesUpright(area, chart);
  // The bars are confined to the plot and drawn over the axes and grid. The clip then goes back to
  // the whole chart, because value labels and the legend may lie outside the plot.
  ChartClipPlot(area, savedClip, chart);
  if (GetChartBarRects(chart) != nullptr) DrawPictureBars(area, chart);
  ClipToRect(area, total, savedClip);
  if (ChartGetByte(chart, cr::kValueLabelPlacement) != 0) {
    Rect none;
    SInt16 series = 0;
    BarValueLabels(area, kBarLabelsDraw, &none, Point{0, 0}, &series, chart);
  }
  if (ChartGetByte(chart, cr::kLegend + cr::kLegendShown) != 0)
    DrawPictureLegend(area, true, chart);
  ChartRestoreClip(&savedClip);
  ChartRestorePenState(area, pen);
  ChartRestoreTextState(text);
}

// ---------------------------------------------------------------------------
// The handler.

namespace {

// Builds the record either from defaults, when no saved handle is given, or from a block made by
// PictureChartSave: the column options, the placement bytes, then the picture section.
OSErr PictureChartInit(ChartArea* area, ChartMessageArg argument, ChartRecordHandle chart) {
  OSErr err = InitChart2D(area, chart, cpict::kRecordSize);
  if (err != noErr) return err;
  ChartHLock(AsHandle(chart));
  Handle saved = reinterpret_cast<Handle>(argument);
  if (saved == nullptr) {
    err = PictureChartDefaults(area, chart);
  } else {
    const Size length = *saved ? GetHandleSize(saved) : 0;
    const UInt8* bytes = reinterpret_cast<const UInt8*>(*saved);
    DisposePictureBarRects(chart);
    DisposePictureChartPictures(chart);
    // The column options are read (and swapped) as the column chart reads
    // them; then the placement bytes and the pictures.
    err = ColumnChartReadSavedOptions(area, bytes, std::min<Size>(length, cb::kTailSize), chart);
    // Must come before the placement bytes are read, since the column part alone may be shorter
    // than this chart's tail.
    if (err == noErr && length < cpict::kTailSize) err = paramErr;
    ChartPictureList list = nullptr;
    if (err == noErr) {
      PictureChartPlacement p;
      auto take = [&](Size at, UInt8* field) {
        // A saved value above 2 is no valid mode or alignment, so the default in p stays. These
        // are single bytes and need no swapping.
        if (bytes[at] <= 2) *field = bytes[at];
      };
      take(10, &p.alignH);
      take(11, &p.alignV);
      take(12, &p.widthMode);
      take(13, &p.heightMode);
      SetPictureChartPlacement(chart, p);
      err = ReadChartPictures(area, bytes, length, cpict::kTailSize, &list, nullptr);
    }
    // Reached only after all pictures were read. On an error ReadChartPictures has disposed its
    // partial list, and the record's field stays empty.
    if (err == noErr) ChartSetHandleField(chart, cpict::kPictures, list);
  }
  ChartHUnlock(AsHandle(chart));
  return err;
}

// Writes the record's tail followed by the picture section, the layout PictureChartInit reads
// back. The caller receives the new handle through result.
OSErr PictureChartSave(ChartArea* area, ChartMessageResult* result, ChartRecordHandle chart) {
  ChartPictureList list = PictureListOf(chart);
  const Size size = cpict::kTailSize + ChartPicturesSize(list);
  Handle h = ChartNewLockedHandle(size);
  if (h == nullptr) {
    const OSErr err = MemError();
    return err != noErr ? err : OSErr(memFullErr);
  }
  UInt8* p = reinterpret_cast<UInt8*>(*h);
  // The handle places of the tail hold 0 in the record's bytes.
  std::memcpy(p, reinterpret_cast<const UInt8*>(*chart) + cb::kBarRects, cpict::kTailSize);
  WriteChartPictures(area, p, cpict::kTailSize, list, nullptr);
  ChartHUnlock(h);
  if (result) *result = ChartMessageResult(h);
  return noErr;
}

}  // namespace

OSErr PictureChartHandler(ChartArea* area, SInt32 message, ChartMessageArg argument,
                          ChartMessageResult* result, ChartRecordHandle chart) {
  if (chart == nullptr || *chart == nullptr) return paramErr;
  // Sorts the messages before the record is locked. Init leaves here because it sizes the record
  // and does its own locking. A message meant for this chart must be listed here and also get a
  // case in the second switch; with only the first, it would return noErr and do nothing.
  switch (message) {
    case kChartMsgInit: return PictureChartInit(area, argument, chart);
    case kChartMsgGetDepth:
    case kChartMsgSetDepth:
    case kChartMsgUnused34: return kChartErrNotHandled;
    case kChartMsgDispose:
    case kChartMsgCopy:
    case kChartMsgDraw:
    case kChartMsgGetOptions:
    case kChartMsgSetOptions:
    case kChartMsgOptionsDialog:
    case kChartMsgGetPictureItem:
    case kChartMsgSetPictureItem:
    case kChartMsgSaveOptions:
    case kChartMsgGetCommandMask: break;
    default:
      // Everything else is the column chart's, over the same tail.
      return ColumnChartHandler(area, message, argument, result, chart);
  }
  // The record stays locked while the methods below work, since some of them use its address
  // directly. Each case leaves through the unlock at the end, so don't return from inside the
  // switch.
  ChartHLock(AsHandle(chart));
  OSErr err = noErr;
  switch (message) {
    case kChartMsgDispose:
      DisposePictureBarRects(chart);
      DisposePictureChartPictures(chart);
      break;
    case kChartMsgCopy:
      err = PictureChartCopy(area, reinterpret_cast<ChartRecordHandle>(argument), chart);
      break;
    case kChartMsgDraw: PictureChartDraw(area, chart); break;
    case kChartMsgGetOptions: err = PictureChartGetOptions(area, result, chart); break;
    case kChartMsgSetOptions:
      PictureChartSetOptions(area, reinterpret_cast<Handle>(argument), chart);
      ColumnChartFit(area, chart);
      break;
    case kChartMsgOptionsDialog: {
      const UInt8 changed = PictureChartOptionsDialog(area, argument, chart);
      // Needed only after acceptance; a cancelled dialog has left the record unchanged.
      if (changed) ColumnChartFit(area, chart);
      if (result) *result = changed;
      break;
    }
    case kChartMsgGetPictureItem:
      GetSeriesPicture(area, reinterpret_cast<ChartPictureItemArg*>(argument), chart);
      break;
    case kChartMsgSetPictureItem:
      SetSeriesPicture(area, reinterpret_cast<ChartPictureItemArg*>(argument), chart);
      break;
    case kChartMsgSaveOptions: err = PictureChartSave(area, result, chart); break;
    case kChartMsgGetCommandMask:
      if (result) *result = PictureChartCommandMask(chart);
      break;
    default: break;
  }
  ChartHUnlock(AsHandle(chart));
  return err;
}
