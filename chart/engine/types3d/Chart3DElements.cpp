// The 3D elements: numbering, hit tests, selection handles, attributes with
// undo, data replacement with the face style tables, point descriptions.
//
// Where each element keeps its attributes is decided in one place
// (Elements3DLocate); the setters, getters and undo all go through it, so a
// setter and its undo can never disagree about the record they touch.
#include "chart/engine/types3d/Chart3DElements.h"

#include <algorithm>
#include <cstring>

#include "chart/base/ChartDevices.h"
#include "chart/base/ChartDrawingState.h"
#include "chart/base/ChartHandles.h"
#include "chart/base/ChartValue.h"
#include "chart/engine/core/Chart2DFrame.h"
#include "chart/engine/core/ChartElementMarks.h"
#include "chart/engine/core/ChartElementPlace.h"
#include "chart/engine/core/ChartElements.h"
#include "chart/engine/core/ChartLegend.h"
#include "chart/engine/core/ChartUndo.h"
#include "chart/engine/draw/ChartAttributes.h"
#include "chart/engine/draw/ChartPrimitives.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace cr = chartrec;

namespace {

// The series count is the number of series titles, held within SInt16. It is also the row length
// of the face style tables, so a change of titles changes how an entry number splits into face and
// series.
SInt16 Elements3DSeriesCount(ChartRecordHandle c) {
  return SInt16(std::clamp<SInt32>(ChartValueTableCount(GetChartSeriesTitles(c)), 0, 0x7FFF));
}

// Answers where an attribute lives in one of two ways: a byte offset into the chart record, or a
// table handle with an entry counted from 1. False means the element has no such attribute or the
// index is out of range, and the setters and getters then return 0 without reading or writing
// anything.
bool Elements3DLocate(ChartRecordHandle c, SInt16 kind, SInt16 index,
                      ChartElementAttribute attribute, ChartElementPlace* place) {
  *place = ChartElementPlace{};
  // Tested before any offset is handed out, so a record too short for the 3D part is never read or
  // written through one.
  if (ChartRecordLength(c) < kChartRecord3DBase) return false;
  switch (attribute) {
    case kChartAttributeFill:
      if (kind == kChartElementPlot && index >= 1 && index <= 3) {
        // Walls count from 1 as elements but from 0 in the record. A wall's block starts with its
        // line, so the fill lies kLineSize further on.
        place->offset = Chart3DWallOffset(SInt16(index - 1)) + cr::kLineSize;
        return true;
      }
      if (kind == kChartElementLegend) {
        place->offset = cr::kLegend + cr::kLegendFill;
        return true;
      }
      if (kind == kChartElementSeries) {
        Handle fills = GetChartSeriesFills(c);
        // For a series element the index is an entry of the face style table, not a series number.
        // Face by face the table lists every series: with 4 series, entry 6 is series 2 of the
        // second face.
        if (index < 1 || index > ChartAttributeCount(fills)) return false;
        place->table = fills;
        place->entry = index;
        return true;
      }
      return false;
    case kChartAttributeLine:
      if (kind == kChartElementPlot && index >= 1 && index <= 3) {
        place->offset = Chart3DWallOffset(SInt16(index - 1));
        return true;
      }
      if (kind == kChartElementLegend) {
        place->offset = cr::kLegend + cr::kLegendLine;
        return true;
      }
      if ((kind == kChartElementMajorGrid || kind == kChartElementMinorGrid) && index >= 0 &&
          index <= 2) {
        // The line begins two bytes into the grid's block, unlike a wall's, which begins at the
        // block's start.
        place->offset = Chart3DGridOffset(index, kind == kChartElementMajorGrid) + 2;
        return true;
      }
      if (kind == kChartElementSeries) {
        Handle lines = GetChartSeriesLines(c);
        if (index < 1 || index > ChartAttributeCount(lines)) return false;
        place->table = lines;
        place->entry = index;
        return true;
      }
      return false;
    case kChartAttributeTextStyle:
      if (kind == kChartElementLegend) {
        place->offset = cr::kLegend + cr::kLegendStyle;
        return true;
      }
      if (kind == kChartElementAxisLabels && index >= 0 && index <= 2) {
        place->offset = Chart3DLabelsOffset(index) + cr::kTextBlockStyle;
        return true;
      }
      if (kind == kChartElementAxisTitle && index >= 0 && index <= 2) {
        place->offset = Chart3DTitleOffset(index) + cr::kTextBlockStyle;
        return true;
      }
      return false;
  }
  return false;
}

// The probe's trampoline through ChartDrawIntoBitmap.
struct Elements3DProbeCall {
  Chart3DProbe probe;
  void* argument = nullptr;
  void (*draw)(ChartArea*, const Chart3DProbe*, void*) = nullptr;
};
void Elements3DProbeTrampoline(ChartArea* area, void* argument) {
  auto* call = static_cast<Elements3DProbeCall*>(argument);
  GDHandle device = nullptr;
  // The world is fetched here because it is the current port only while the bitmap is being drawn
  // into. Chart3DProbeCovered compares the port with it later.
  GetGWorld(&call->probe.world, &device);
  // A normal black pen makes whatever is drawn over the probed pixel show up as black, which is
  // what the covered test looks for.
  PenNormal();
  ChartForeBlack();
  call->draw(area, &call->probe, call->argument);
}

// What a grid probe walks and what it found.
struct Elements3DGridProbe {
  ChartRecordHandle chart = nullptr;
  SInt32 found = 0;
};
// The first grid hit wins, so where a major and a minor value line fall on the same pixel the
// major grid is answered. The flag needs no clearing between calls, since the walk returns as soon
// as it is set.
void Elements3DProbeGrids(ChartArea* area, const Chart3DProbe* probe, void* argument) {
  auto* g = static_cast<Elements3DGridProbe*>(argument);
  UInt8 hit = 0;
  Chart3DCategoryGrid(area, kChart3DModeProbe, probe, &hit, g->chart);
  if (hit) {
    g->found = ChartElementId(kChartElementMajorGrid, kChart3DCategoryAxis);
    return;
  }
  Chart3DSeriesGrid(area, kChart3DModeProbe, probe, &hit, g->chart);
  if (hit) {
    g->found = ChartElementId(kChartElementMajorGrid, kChart3DSeriesAxis);
    return;
  }
  Chart3DValueGrid(area, kChart3DModeProbe, probe, &hit, 1, g->chart);
  if (hit) {
    g->found = ChartElementId(kChartElementMajorGrid, kChart3DValueAxis);
    return;
  }
  Chart3DValueGrid(area, kChart3DModeProbe, probe, &hit, 0, g->chart);
  if (hit) g->found = ChartElementId(kChartElementMinorGrid, kChart3DValueAxis);
}

void Elements3DProbeWalls(ChartArea* area, const Chart3DProbe* probe, void* argument) {
  auto* g = static_cast<Elements3DGridProbe*>(argument);
  // All walls go into the same pixels, so the test has to follow each single wall; after the last
  // one nothing would tell which wall left the mark. The first to cover the point is answered,
  // with its number raised by 1 to the element index.
  for (SInt16 wall = 0; wall < 3; ++wall) {
    Chart3DDrawWall(area, wall, g->chart);
    if (Chart3DProbeCovered(probe)) {
      g->found = ChartElementId(kChartElementPlot, SInt16(wall + 1));
      return;
    }
  }
}

// The formatted value appended to text (at most 255 characters in all).
void Elements3DAppendFormatted(ChartArea* area, const ChartDisplayFormat& format,
                               const ChartValue& value, StringPtr text) {
  Handle h = ChartFormatValueText(area, format, value);
  if (!h) return;
  const Size size = GetHandleSize(h);
  // text is a Pascal string with its length in byte 0. With 250 characters present only the first
  // 5 of a longer value are copied, which keeps the length byte from wrapping.
  const Size room = 255 - text[0];
  const Size n = std::min(size, room);
  if (n > 0) {
    std::memcpy(text + 1 + text[0], *h, size_t(n));
    text[0] = UInt8(text[0] + n);
  }
  // The formatted handle belongs to this function once returned, and it is released even when
  // there was no room to copy from it.
  DisposeHandle(h);
}
void Elements3DAppendC(StringPtr text, const char* s) {
  // The length byte is raised first and then serves as the position of the new character, so the
  // length is right after every step.
  for (; *s && text[0] < 255; ++s) text[++text[0]] = UInt8(*s);
}

// The old face styles copied into a new table by the rule of the face style
// resize: old faces = old count / old series; a table of one face per series
// gives it to every face.
template <typename Copy>
void Elements3DCopyFaces(SInt16 oldCount, SInt16 oldSeries, SInt16 faces, SInt16 n, Copy&& copy) {
  // A chart that has had no face styles yet has an old series count of 0. It has nothing to copy,
  // and the division below must not be reached.
  if (oldSeries <= 0) return;
  const SInt16 oldFaces = SInt16(oldCount / oldSeries);
  if (oldFaces <= 0) return;
  // A worked case: 6 old entries for 3 series are 2 faces. Resized to 3 faces of 4 series, old
  // entries 1 to 3 go to 1 to 3 and old 4 to 6 go to 5 to 7. Entries 4 and 8 and the whole third
  // face keep what the caller filled in beforehand.
  const SInt16 copied = (oldFaces > 1 && oldFaces < faces) ? oldFaces : faces;
  const SInt16 series = std::min(oldSeries, n);
  for (SInt16 g = 0; g < copied; ++g) {
    const SInt16 from = oldFaces == 1 ? 0 : g;
    if (from >= oldFaces) continue;
    // The two tables have different row lengths, so the source steps by oldSeries and the target
    // by n. Using one length for both would shift the styles of every face after the first.
    for (SInt16 s = 1; s <= series; ++s) copy(SInt16(from * oldSeries + s), SInt16(g * n + s));
  }
}

}  // namespace

// ---------------------------------------------------------------------------

bool Chart3DRunProbe(ChartArea* area, Point where, void* argument,
                     void (*draw)(ChartArea* area, const Chart3DProbe* probe, void* argument)) {
  if (!area || !draw) return false;
  BitMap map{};
  // One row of 16 pixels with the probed point at its left end, so the whole bitmap is a single
  // 16-bit word and the point is its top bit.
  const Rect bounds{where.v, where.h, SInt16(where.v + 1), SInt16(where.h + 16)};
  if (!ChartNewBitMap(&map, bounds)) return false;
  // Both area flags are kept and put back after the draw, so that ordinary drawing does not
  // continue in probe mode. The returns above come before the change and have nothing to restore.
  const UInt8 probeMode = area->probeMode;
  const UInt8 thick = area->probeThickLines;
  area->probeMode = 1;
  area->probeThickLines = 1;
  ChartSavedPen pen;
  ChartSavePenState(area, &pen);
  Elements3DProbeCall call;
  call.probe.where = where;
  call.argument = argument;
  call.draw = draw;
  ChartDrawIntoBitmap(area, &map, &call, Elements3DProbeTrampoline);
  ChartRestorePenState(area, pen);
  area->probeMode = probeMode;
  area->probeThickLines = thick;
  // Read as a signed big-endian word, the value is negative exactly when the top bit is set:
  // 0x8000 means the point was covered, 0x4000 only its neighbour. The read has to come before the
  // bitmap is disposed of.
  const bool covered = SInt16(platform::ReadBE16(map.baseAddr)) < 0;
  ChartDisposeBitMap(&map);
  return covered;
}

// Usable only from inside a probe's draw callback, where it tells whether anything drawn so far
// has reached the point.
bool Chart3DProbeCovered(const Chart3DProbe* probe) {
  if (!probe || !probe->world) return false;
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&port, &device);
  // If another port is current, the pixel read would come from the wrong drawing, so the answer is
  // no.
  if (port != probe->world) return false;
  // Starting from white means a colour that is never filled in counts as uncovered.
  RGBColor c{0xFFFF, 0xFFFF, 0xFFFF};
  GetCPixel(probe->where.h, probe->where.v, &c);
  return c.red == 0 && c.green == 0 && c.blue == 0;
}

void Chart3DExternalToElement(ChartArea*, SInt16 kind, SInt32 code, SInt16* outKind,
                              SInt16* outIndex, SInt16* faceCode) {
  SInt16 k = kind;
  SInt16 index = 0;
  SInt16 face = 0;
  // The range test relies on the axis kinds, from axis to minor grid, having consecutive numbers.
  // Codes 1 and 2 trade places and 0 stays; the swap is its own inverse, and Chart3DGetSelection
  // applies it on the way out.
  if (kind >= kChartElementAxis && kind <= kChartElementMinorGrid) {
    if (code == 0 || code == 1 || code == 2)
      index = SInt16(code == 1 ? 2 : code == 2 ? 1 : 0);
    else
      k = kChartElementNothing;
  } else if (kind == kChartElementSeries || kind == kChartElementValueLabels) {
    // The code is series times 100 plus a face code, so 305 is series 3 with face code 5. Codes
    // below 100 name no series and become kChartElementNothing. The index returned is the series
    // alone; turning it into a table entry needs the face code as well.
    const SInt32 series = code / 100;
    if (code < 0 || series < 1 || series > 32767) {
      k = kChartElementNothing;
    } else {
      index = SInt16(series);
      face = SInt16(code % 100);
    }
  } else if (kind == kChartElementPlot) {
    if (code >= 1 && code <= 3)
      index = SInt16(code);
    else
      k = kChartElementNothing;
  }
  if (outKind) *outKind = k;
  if (outIndex) *outIndex = index;
  if (faceCode) *faceCode = face;
}

// The reverse of Chart3DExternalToElement for the selected element. A series index is split into
// its face and its series, and the position of the face is translated through the caller's
// faceCodes.
void Chart3DGetSelection(ChartArea*, SInt16* kind, SInt32* code, const SInt16* faceCodes,
                         SInt16 faceCount, ChartRecordHandle c) {
  const SInt32 id = GetChartSelectionId(c);
  const SInt16 k = ChartElementKindOf(id);
  const SInt16 index = ChartElementIndexOf(id);
  SInt32 number = 0;
  if (k >= kChartElementAxis && k <= kChartElementMinorGrid) {
    number = index == 1 ? 2 : index == 2 ? 1 : index;
  } else if (k == kChartElementSeries || k == kChartElementValueLabels) {
    const SInt16 n = Elements3DSeriesCount(c);
    // With no series titles the division below has no divisor, and the code stays 0.
    if (n > 0 && index >= 1) {
      // With 4 series, entry 6 gives group 1 and series 2; if faceCodes[1] is 7 the code is 207. A
      // group beyond the given codes is reported with face 0, here 200.
      const SInt16 group = SInt16((index - 1) / n);
      const SInt16 series = SInt16((index - 1) % n + 1);
      const SInt16 face = (faceCodes && group < faceCount) ? faceCodes[group] : 0;
      number = SInt32(series) * 100 + face;
    }
  } else if (k == kChartElementPlot) {
    number = index;
  }
  if (kind) *kind = k;
  if (code) *code = number;
}

SInt32 Chart3DHitGrids(ChartArea* area, Point where, ChartRecordHandle chart) {
  Elements3DGridProbe g;
  g.chart = chart;
  // The covered answer is not needed, because the callback names the grid in g. If the bitmap
  // cannot be made the callback never runs and found stays 0, the same as a miss.
  Chart3DRunProbe(area, where, &g, Elements3DProbeGrids);
  return g.found;
}

SInt32 Chart3DHitWalls(ChartArea* area, Point where, ChartRecordHandle chart) {
  Elements3DGridProbe g;
  g.chart = chart;
  Chart3DRunProbe(area, where, &g, Elements3DProbeWalls);
  return g.found;
}

// Tests run in a fixed order and the first hit is answered: legend, axis titles, axis labels, the
// type's own series, grids, walls. The order decides what a click on overlapping elements selects,
// so a wall is found only where nothing before it was hit.
SInt32 Chart3DHitTest(ChartArea* area, Chart3DSeriesHitProc seriesHit, Point where,
                      ChartRecordHandle c) {
  if (ChartGetByte(c, cr::kLegend + cr::kLegendShown) != 0 && ChartPointInLegend(area, where, c))
    return ChartElementId(kChartElementLegend, 0);
  for (SInt16 i = 0; i < 3; ++i) {
    const Rect r = ChartGetRect(c, Chart3DTitleOffset(i) + cr::kTextBlockRect);
    if (PtInRect(where, &r)) return ChartElementId(kChartElementAxisTitle, i);
  }
  for (SInt16 j = 0; j < 3; ++j) {
    const Rect r = ChartGetRect(c, Chart3DLabelsOffset(j) + cr::kTextBlockRect);
    if (!PtInRect(where, &r)) continue;
    if (j == kChart3DValueAxis) return ChartElementId(kChartElementAxisLabels, j);
    // For the category and series axes the block's rectangle is only a first filter; the labels
    // themselves are probed. A miss between them goes on to the next axis and then to the series,
    // so the rectangle does not hide what lies under it.
    UInt8 hit = 0;
    if (j == kChart3DCategoryAxis)
      Chart3DCategoryLabels(area, kChart3DModeProbe, &hit, where, nullptr, c);
    else
      Chart3DSeriesLabels(area, kChart3DModeProbe, &hit, where, nullptr, c);
    if (hit) return ChartElementId(kChartElementAxisLabels, j);
  }
  if (seriesHit) {
    // The chart type supplies this test and answers a complete element id, with 0 for a miss.
    const SInt32 id = seriesHit(area, where, c);
    if (id != 0) return id;
  }
  if (const SInt32 id = Chart3DHitGrids(area, where, c); id != 0) return id;
  return Chart3DHitWalls(area, where, c);
}

// Handles come from the same grid and label functions that draw and probe, run in handles mode, so
// the marks follow the geometry that was hit.
void Chart3DDrawSelection(ChartArea* area, ChartRecordHandle c) {
  const SInt32 id = GetChartSelectionId(c);
  const SInt16 kind = ChartElementKindOf(id);
  const SInt16 index = ChartElementIndexOf(id);
  switch (kind) {
    case kChartElementPlot: {
      if (index < 1 || index > 3) return;
      Chart3DProjection p;
      // The wall's corners are worked out afresh from the chart's current projection, so the
      // handles follow a changed view.
      ReadChart3DProjection(c, &p);
      Point pts[4];
      Chart3DWallCorners(pts, SInt16(index - 1), p);
      DrawPointHandles(area, 4, pts);
      return;
    }
    case kChartElementLegend: ChartLegendHandles(area, c); return;
    case kChartElementAxisLabels:
      if (index == kChart3DValueAxis)
        DrawRectHandles(area, ChartGetRect(c, Chart3DLabelsOffset(index) + cr::kTextBlockRect));
      else if (index == kChart3DCategoryAxis)
        Chart3DCategoryLabels(area, kChart3DModeHandles, nullptr, Point{0, 0}, nullptr, c);
      else if (index == kChart3DSeriesAxis)
        Chart3DSeriesLabels(area, kChart3DModeHandles, nullptr, Point{0, 0}, nullptr, c);
      return;
    case kChartElementAxisTitle:
      if (index >= 0 && index <= 2)
        DrawRectHandles(area, ChartGetRect(c, Chart3DTitleOffset(index) + cr::kTextBlockRect));
      return;
    case kChartElementMajorGrid:
      if (index == kChart3DCategoryAxis)
        Chart3DCategoryGrid(area, kChart3DModeHandles, nullptr, nullptr, c);
      else if (index == kChart3DValueAxis)
        Chart3DValueGrid(area, kChart3DModeHandles, nullptr, nullptr, 1, c);
      else if (index == kChart3DSeriesAxis)
        Chart3DSeriesGrid(area, kChart3DModeHandles, nullptr, nullptr, c);
      return;
    case kChartElementMinorGrid:
      // Only the value axis has minor grid handles, matching Elements3DProbeGrids, which never
      // answers a minor grid for another axis.
      if (index == kChart3DValueAxis)
        Chart3DValueGrid(area, kChart3DModeHandles, nullptr, nullptr, 0, c);
      return;
    // A selected series or value label ends here without marks; this function draws none for them.
    default: return;
  }
}

// Answers the flags it was given, or 0 if the element has no fill. A call with no flags therefore
// looks the same as a failure.
SInt32 Chart3DSetFill(ChartArea* area, SInt16 kind, SInt16 index, SInt16 flags,
                      const ChartFill& fill, ChartRecordHandle c) {
  ChartElementPlace place;
  if (!Elements3DLocate(c, kind, index, kChartAttributeFill, &place)) return 0;
  ChartFill current = ChartReadPlaceFill(c, place);
  // The undo takes the fill as it was, so it has to be recorded before the flags change current.
  RecordFillUndo(c, flags, kind, index, current);
  ApplyFillFlags(area, flags, fill, &current);
  ChartWritePlaceFill(c, place, current);
  if (kind == kChartElementSeries) {
    Handle legend = GetChartLegendEntries(c);
    // The legend is matched by the same index. When it has one entry per series, a fill of a later
    // face lies past its end and changes no swatch: with 4 entries, face entry 6 leaves the legend
    // alone.
    if (index <= ChartAttributeCount(legend)) {
      ChartLegendEntry entry = GetLegendEntry(legend, index);
      // The flags are applied to the swatch's own fill instead of copying current over it, so
      // parts that were not flagged keep their legend values.
      ApplyFillFlags(area, flags, fill, &entry.swatch);
      SetLegendEntry(legend, index, entry);
    }
  }
  return flags;
}

SInt32 Chart3DSetLine(ChartArea* area, SInt16 kind, SInt16 index, SInt16 flags,
                      const ChartLine& line, ChartRecordHandle c) {
  ChartElementPlace place;
  if (!Elements3DLocate(c, kind, index, kChartAttributeLine, &place)) return 0;
  ChartLine current = ChartReadPlaceLine(c, place);
  // As with fills, the old line is recorded before it is changed. Lines have no counterpart to
  // update in the legend.
  RecordLineUndo(c, flags, kind, index, current);
  ApplyLineFlags(area, flags, line, &current);
  ChartWritePlaceLine(c, place, current);
  return flags;
}

SInt32 Chart3DSetTextStyle(ChartArea* area, SInt16 kind, SInt16 index, SInt16 flags,
                           const ChartExternalStyle& style, ChartRecordHandle c) {
  ChartElementPlace place;
  if (!Elements3DLocate(c, kind, index, kChartAttributeTextStyle, &place)) return 0;
  ChartTextStyle current = ChartReadPlaceStyle(c, place);
  ChartExternalStyle previous;
  // The undo keeps the style in its external form, because Chart3DUndo hands it back through this
  // same setter, which takes that form.
  TextStyleToExternal(area, current, &previous);
  RecordTextStyleUndo(c, flags, kind, index, previous);
  ApplyTextStyleFlags(area, flags, style, &current);
  ChartWritePlaceStyle(c, place, current);
  return flags;
}

SInt32 Chart3DGetFill(ChartArea*, SInt16 kind, SInt16 index, ChartFill* out, ChartRecordHandle c) {
  ChartElementPlace place;
  if (!Elements3DLocate(c, kind, index, kChartAttributeFill, &place)) return 0;
  // out may be null; the call then only tells whether the element has a fill.
  if (out) *out = ChartReadPlaceFill(c, place);
  return 1;
}

SInt32 Chart3DGetLine(ChartArea*, SInt16 kind, SInt16 index, ChartLine* out, ChartRecordHandle c) {
  ChartElementPlace place;
  if (!Elements3DLocate(c, kind, index, kChartAttributeLine, &place)) return 0;
  if (out) *out = ChartReadPlaceLine(c, place);
  return 1;
}

SInt32 Chart3DGetTextStyle(ChartArea* area, SInt16 kind, SInt16 index, ChartExternalStyle* out,
                           ChartRecordHandle c) {
  ChartElementPlace place;
  if (!Elements3DLocate(c, kind, index, kChartAttributeTextStyle, &place)) return 0;
  if (out) TextStyleToExternal(area, ChartReadPlaceStyle(c, place), out);
  return 1;
}

UInt8 Chart3DUndo(ChartArea* area, ChartRecordHandle c, SInt16* undoneKind) {
  // The undo is read into a local copy first, because the setter called below records an undo of
  // its own in the same chart. That record holds the value being replaced, so undoing again brings
  // the change back.
  const ChartUndoRecord undo = ReadChartUndo(c);
  // The kind is reported even when the undo then fails or there is nothing to undo.
  if (undoneKind) *undoneKind = undo.undoKind;
  switch (undo.undoKind) {
    case kChartUndoFill:
      return Chart3DSetFill(area, undo.undoElementKind, undo.undoIndex, undo.undoFlags,
                            ChartUndoFill(undo), c) != 0;
    case kChartUndoLine:
      return Chart3DSetLine(area, undo.undoElementKind, undo.undoIndex, undo.undoFlags,
                            ChartUndoLine(undo), c) != 0;
    case kChartUndoTextStyle:
      return Chart3DSetTextStyle(area, undo.undoElementKind, undo.undoIndex, undo.undoFlags,
                                 ChartUndoTextStyle(undo), c) != 0;
    case kChartUndoLegendMoved: return UndoLegendMove(c);
    default: return 0;
  }
}

OSErr Chart3DResizeFaceStyles(ChartArea* area, SInt16 faces, ChartRecordHandle c) {
  if (faces < 1) return paramErr;
  const SInt16 n = Elements3DSeriesCount(c);
  const SInt32 wanted = SInt32(faces) * n;
  // Entry numbers are SInt16, so the product is formed in 32 bits and refused above 32767; 400
  // faces of 100 series would be 40000.
  if (wanted > 0x7FFF) return paramErr;
  const SInt16 count = SInt16(wanted);
  Handle oldFills = GetChartSeriesFills(c);
  Handle oldLines = GetChartSeriesLines(c);
  if (oldFills && ChartAttributeCount(oldFills) == count) return noErr;
  // The series count the old tables were built with, needed to split them into faces: 6 entries
  // could be 2 faces of 3 series or 3 of 2. It must be read before the new count is stored below.
  const SInt16 oldSeries = ChartGet16(c, cr::kFaceStyleSeries);

  Handle fills = nullptr;
  OSErr err = NewFillTable(area, count, &fills);
  if (err != noErr) return err;
  Handle defaults = area ? area->defaultSeriesFills : nullptr;
  // The default colours repeat after m entries. With 5 defaults and 3 series, m is 3, so entry 4,
  // series 1 of the second face, gets default 1 again and the series keeps its colour on every
  // face.
  const SInt16 m = std::min(ChartAttributeCount(defaults), n);
  ChartFill solid;
  InitSolidFill(area, &solid);
  for (SInt16 e = 1; e <= count; ++e)
    SetFillEntry(fills, e, m > 0 ? GetFillEntry(defaults, SInt16((e - 1) % m + 1)) : solid);
  // Laid over the defaults, so that old styles win and only new faces or series show default ones.
  Elements3DCopyFaces(ChartAttributeCount(oldFills), oldSeries, faces, n,
                      [&](SInt16 from, SInt16 to) {
                        if (from <= ChartAttributeCount(oldFills))
                          SetFillEntry(fills, to, GetFillEntry(oldFills, from));
                      });

  Handle lines = nullptr;
  err = NewLineTable(area, count, &lines);
  if (err != noErr) {
    // Up to here the chart still holds its old tables, so releasing the new fills is all the
    // cleanup needed.
    ChartDisposeHandle(&fills);
    return err;
  }
  const ChartLine line = DefaultChartLine();
  for (SInt16 e = 1; e <= count; ++e) SetLineEntry(lines, e, line);
  Elements3DCopyFaces(ChartAttributeCount(oldLines), oldSeries, faces, n,
                      [&](SInt16 from, SInt16 to) {
                        if (from <= ChartAttributeCount(oldLines))
                          SetLineEntry(lines, to, GetLineEntry(oldLines, from));
                      });

  // The chart is pointed at the new tables before the old ones are released, so its fields never
  // name a disposed handle.
  ChartSetHandleField(c, cr::kSeriesFills, fills);
  ChartSetHandleField(c, cr::kSeriesLines, lines);
  ChartDisposeHandle(&oldFills);
  ChartDisposeHandle(&oldLines);
  ChartSet16(c, cr::kFaceStyleSeries, n);
  Handle legend = GetChartLegendEntries(c);
  err = UpdateLegendTexts(area, GetChartSeriesTitles(c), legend);
  SetLegendFills(area, fills, legend);
  return err;
}

OSErr Chart3DSetData(ChartArea* area, SInt16 minCategories, SInt16 minSeries, SInt16 faces,
                     const ChartSetDataArg* data, ChartRecordHandle c) {
  if (!data) return paramErr;
  // Both counts are checked before any field is changed, so a refusal leaves the chart as it was
  // and the new tables with the caller.
  if (ChartValueTableCount(data->categories) < minCategories) return kChartErrTooFewCategories;
  if (ChartValueTableCount(data->seriesTitles) < minSeries) return kChartErrTooFewSeries;
  Handle oldSeries = ChartGetHandleField(c, cr::kSeries);
  Handle oldCategories = ChartGetHandleField(c, cr::kCategories);
  Handle oldTitles = ChartGetHandleField(c, cr::kSeriesTitles);
  // The handles themselves are stored, so after success the chart owns the caller's tables. They
  // go in before the resize because Chart3DResizeFaceStyles takes the series count from the
  // chart's titles.
  ChartSetHandleField(c, cr::kSeries, AsHandle(data->series));
  ChartSetHandleField(c, cr::kCategories, AsHandle(data->categories));
  ChartSetHandleField(c, cr::kSeriesTitles, AsHandle(data->seriesTitles));
  const OSErr err = Chart3DResizeFaceStyles(area, faces, c);
  if (err != noErr) {
    // The old tables have not been disposed of yet, which is what makes putting them back
    // possible; the caller keeps the new ones.
    ChartSetHandleField(c, cr::kSeries, oldSeries);
    ChartSetHandleField(c, cr::kCategories, oldCategories);
    ChartSetHandleField(c, cr::kSeriesTitles, oldTitles);
    return err;
  }
  auto series = reinterpret_cast<ChartLabelTableHandle>(oldSeries);
  auto categories = reinterpret_cast<ChartValueTableHandle>(oldCategories);
  auto titles = reinterpret_cast<ChartValueTableHandle>(oldTitles);
  DisposeChartLabelTable(area, &series);
  DisposeChartValueTable(area, &categories);
  DisposeChartValueTable(area, &titles);
  // The range is computed last, from the new data.
  ComputeDataRange(area, kChartSideBySide, c);
  return noErr;
}

void Chart3DDescribePoint(ChartArea* area, ChartRecordHandle c, Chart3DGeometryProc geometry,
                          ChartPointQuery* query) {
  if (!query || !geometry) return;
  ChartSavedPen pen;
  ChartSavePenState(area, &pen);
  PenNormal();
  ChartForeBlack();
  Chart3DHitInfo info;
  SInt16 entry = 0;
  // Runs the type's geometry in probe mode, where it records the hit category, series and mark in
  // info. The pen is saved around it because the walk may draw.
  geometry(area, kChart3DModeProbe, query->where, &entry, &info, c);
  ChartRestorePenState(area, pen);
  query->category = info.category;
  query->series = info.series;
  query->mark = info.mark;
  // Numbers count from 1, so a 0 means no data point was hit; the label is then left as the caller
  // passed it.
  if (info.category == 0 || info.series == 0) return;
  // Bit 1 shows the category, 2 the series title and 4 the value. Separators appear only between
  // parts that are shown: 7 gives "May / North : 12", 5 gives "May : 12".
  const UInt8 show = ChartGetByte(c, cr::kLabelOptions + cr::kLabelShow);
  StringPtr text = query->label;
  const ChartDisplayFormat plain;
  if (show & 1) {
    text[0] = 0;
    Elements3DAppendFormatted(
        area, plain, ChartTableEntryValue(nullptr, info.category, GetChartCategories(c)), text);
  }
  if ((show & 1) && (show & 2)) Elements3DAppendC(text, " / ");
  if (show & 2)
    Elements3DAppendFormatted(
        area, plain, ChartTableEntryValue(nullptr, info.series, GetChartSeriesTitles(c)), text);
  if ((show & 4) && (show & 3)) Elements3DAppendC(text, " : ");
  if (show & 4) {
    ChartDisplayFormat format;
    // The value uses the chart's own label format, while the category and series names go through
    // the plain one.
    format.dateFormat = ChartGetByte(c, kLabelFormatTriple.dateIndex);
    format.timeFormat = ChartGetByte(c, kLabelFormatTriple.timeIndex);
    format.formatText = ChartGetHandleField(c, kLabelFormatTriple.text);
    const ChartSeriesEntry series = GetSeriesEntry(GetChartSeries(c), info.series);
    Elements3DAppendFormatted(area, format,
                              ChartTableEntryValue(nullptr, info.category, series.values), text);
  }
}
