// What the 3D chart types share about their elements: the walls, legend,
// axis labels and titles, grids and series faces, numbered inside the chart
// (kind << 16 | index, the form of `selection`) and towards commands and
// documents (an external kind and code: a series face is series x 100 +
// its face code); finding the element under a point, front-most first;
// marking the selected element; reading, setting and undoing fills, lines
// and text styles (the flag rules and the undo slot of chart/engine/core/ChartElements.h);
// replacing the data with the per-face style tables kept in step; and the
// text describing the data point under the mouse.
//
// Face style tables: seriesFills and seriesLines hold faces x n entries
// (n the number of series titles): entries 1 to n the first face of series
// 1 to n, n + 1 to 2n the second face, and so on. The legend shows entries
// 1 to n.
//
// Thin lines and walls are hit by drawing: a drawing probe renders into a
// 1-bit image 16 pixels wide and 1 high whose first pixel is the tested
// point, everything solid black (the area's probeMode), and reads the
// image's first 16-bit word after each element: negative means covered.
#pragma once

#include "chart/engine/core/ChartElements.h"
#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecord.h"
#include "chart/engine/core/ChartUndo.h"
#include "chart/engine/types3d/Chart3DFrame.h"
#include "platform/MacTypes.h"

// External face codes (ChartFaceCode); each type says which it accepts.
enum : SInt16 {
  kChartFaceAll = 0,  // every face of the series (setting styles only)
  kChartFaceFront = 1,
  kChartFaceSide2 = 2,  // the 3D column's other name for its side
  kChartFaceSide = 3,
  kChartFaceTop = 4,
  kChartFaceThird = 5,  // the 3D triangle's third face
};

// The drawing probe: a 1-bit world of 16 x 1 pixels at `where`, current
// while Chart3DRunProbe's callback draws.
struct Chart3DProbe {
  Point where{0, 0};
  GWorldPtr world = nullptr;
};
// Runs draw inside a probe at `where` with the area's probeMode and
// probeThickLines set (both restored after), the pen normal and black;
// answers whether the probe's pixel turned black. False without memory.
bool Chart3DRunProbe(ChartArea* area, Point where, void* argument,
                     void (*draw)(ChartArea* area, const Chart3DProbe* probe, void* argument));
// Inside the callback: whether the probe's first word is negative now.
bool Chart3DProbeCovered(const Chart3DProbe* probe);

// The type's series hit callback of Chart3DHitTest: the type's own element
// id (kind 8 | entry) at the point, or 0.
using Chart3DSeriesHitProc = SInt32 (*)(ChartArea* area, Point where, ChartRecordHandle chart);

// What a type geometry's hit probe reports of the face it hit: the fields
// of ChartPointQuery after its Point.
struct Chart3DHitInfo {
  SInt16 category = 0;  // 1-based, 0 none
  SInt16 series = 0;
  Rect mark{0, 0, 0, 0};
};
// A type's geometry: mode 0 draws the data, 1 the handles of face entry
// *entry, 2 hit-tests `where` and answers the face entry in *entry (0 for
// none) and, when info is not nil, the hit face's category, series and
// bounding rectangle (types without hit information leave it).
using Chart3DGeometryProc = void (*)(ChartArea* area, SInt16 mode, Point where, SInt16* entry,
                                     Chart3DHitInfo* info, ChartRecordHandle chart);

// External kind and code to the internal kind and index, and for series
// faces (kinds 8 and 9) the face code: index = the series (code / 100,
// 1 to 32767), *faceCode = code mod 100. Kinds 3 to 7: 1 and 2 trade
// places, other codes than 0 to 2 give kind 0; kind 1 takes 1 to 3 (others
// give kind 0); kind 2 index 0.
void Chart3DExternalToElement(ChartArea* area, SInt16 kind, SInt32 code, SInt16* outKind,
                              SInt16* outIndex, SInt16* faceCode);
// The selection in external form; a series face entry e of group g reports
// (the series) x 100 + faceCodes[g]. faceCount: the codes given.
void Chart3DGetSelection(ChartArea* area, SInt16* kind, SInt32* code, const SInt16* faceCodes,
                         SInt16 faceCount, ChartRecordHandle chart);

// The element under the point, front-most first: legend, titles, labels,
// the type's data (seriesHit, may be nil), grids, walls; 0 for nothing.
SInt32 Chart3DHitTest(ChartArea* area, Chart3DSeriesHitProc seriesHit, Point where,
                      ChartRecordHandle chart);
// The grids by drawing probe: category (6, 0), series (6, 2), major value
// (6, 1), minor value (7, 1); the first id that covers the point, or 0.
SInt32 Chart3DHitGrids(ChartArea* area, Point where, ChartRecordHandle chart);
// The walls by drawing probe: back, side, floor; (1, wall + 1) or 0.
SInt32 Chart3DHitWalls(ChartArea* area, Point where, ChartRecordHandle chart);

// The handles of the selected element when it is not a series face.
void Chart3DDrawSelection(ChartArea* area, ChartRecordHandle chart);

// Attributes of (kind, index) in the internal numbering, a series face
// given by its entry. The setters record the undo (kind 2, 3 or 4 with the
// value replaced), apply the flags (ApplyFillFlags ...) and answer them;
// an element without the attribute answers 0 and changes nothing, the undo
// slot included. A face fill goes to the legend entry of the same number as
// well when the legend has it. The getters answer 1 with *out set, or 0.
SInt32 Chart3DSetFill(ChartArea* area, SInt16 kind, SInt16 index, SInt16 flags,
                      const ChartFill& fill, ChartRecordHandle chart);
SInt32 Chart3DSetLine(ChartArea* area, SInt16 kind, SInt16 index, SInt16 flags,
                      const ChartLine& line, ChartRecordHandle chart);
SInt32 Chart3DSetTextStyle(ChartArea* area, SInt16 kind, SInt16 index, SInt16 flags,
                           const ChartExternalStyle& style, ChartRecordHandle chart);
SInt32 Chart3DGetFill(ChartArea* area, SInt16 kind, SInt16 index, ChartFill* out,
                      ChartRecordHandle chart);
SInt32 Chart3DGetLine(ChartArea* area, SInt16 kind, SInt16 index, ChartLine* out,
                      ChartRecordHandle chart);
SInt32 Chart3DGetTextStyle(ChartArea* area, SInt16 kind, SInt16 index, ChartExternalStyle* out,
                           ChartRecordHandle chart);
// Undoes the recorded change by setting the saved value again (so a second
// undo redoes); kind 5 swaps the legend's placement and rectangle back.
// Answers 1 when done; 0 with nothing recorded, an unknown kind, or a
// setter that found nothing.
// *undoneKind (may be nil): the kind acted on (ChartUndo.h), so that the
// handler lays the chart out again after a text style or a legend move.
UInt8 Chart3DUndo(ChartArea* area, ChartRecordHandle chart, SInt16* undoneKind = nullptr);

// Replaces the data: 27 with fewer categories than minCategories, 29 with
// fewer series titles than minSeries (nothing touched); else the new tables
// go in, the face styles are resized (on its error the old tables are put
// back and the error answered, the new ones stay the caller's); on success
// the old tables are disposed and the data range computed.
[[nodiscard]] OSErr Chart3DSetData(ChartArea* area, SInt16 minCategories, SInt16 minSeries,
                                   SInt16 facesPerSeries, const ChartSetDataArg* data,
                                   ChartRecordHandle chart);
// Gives the face style tables facesPerSeries x (series titles) entries:
// new entries from the area's default fills (cyclically) and the default
// line, the styles of remaining series kept face by face; faceStyleSeries
// becomes n; the legend's entries are rebuilt. On a failed allocation the
// old tables stay and the error is answered.
[[nodiscard]] OSErr Chart3DResizeFaceStyles(ChartArea* area, SInt16 facesPerSeries,
                                            ChartRecordHandle chart);

// The text of the data point under query->where (category, series, value
// by the bits of labelShow, 0 to 2), with the category, series and mark the
// geometry's hit probe fills in. Nothing for a point on no data.
void Chart3DDescribePoint(ChartArea* area, ChartRecordHandle chart, Chart3DGeometryProc geometry,
                          ChartPointQuery* query);
