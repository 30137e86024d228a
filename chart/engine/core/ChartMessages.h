// The chart messages and their dispatch.
//
// Each chart type is one handler function answering numbered messages;
// every operation on a chart is a message sent through SendChartMessage,
// which picks the handler by the record's type byte from one table. The
// table is emptied by InitChartEngine (the module's start-up, called from
// app/ChartServices.cpp) and filled by each type library's installer
// (InstallChart2DTypes, InstallChart3DTypes); a record of a type with no
// handler answers 0 with a result of 0, as an unknown type does.
//
// The argument and the result are pointer-wide: the argument carries a
// number, a packed point or offset, a handle or the address of an argument
// record, and results include new handles.
#pragma once

#include <cstdint>

#include "chart/engine/core/ChartRecord.h"

using ChartMessageArg = std::intptr_t;
using ChartMessageResult = std::intptr_t;

enum ChartMessage : SInt32 {
  kChartMsgInit = 1,
  kChartMsgDispose = 2,
  kChartMsgPrepareType = 3,
  kChartMsgCopy = 4,
  kChartMsgDraw = 5,
  kChartMsgOffset = 6,
  kChartMsgDrawSelection = 7,
  kChartMsgGetOptions = 8,
  kChartMsgSetOptions = 9,
  kChartMsgOptionsDialog = 10,
  kChartMsgBoundsChanged = 11,
  kChartMsgLayout = 12,
  kChartMsgSetData = 13,
  kChartMsgLayoutParts = 14,
  kChartMsgGetOrientation = 15,
  kChartMsgHitTest = 16,
  kChartMsgGetLine = 17,
  kChartMsgSetLine = 18,
  kChartMsgGetFill = 19,
  kChartMsgSetFill = 20,
  kChartMsgGetTextStyle = 21,
  kChartMsgSetTextStyle = 22,
  kChartMsgGetPictureItem = 23,
  kChartMsgSetPictureItem = 24,
  kChartMsgTrackLegend = 25,
  kChartMsgGetSelection = 26,
  kChartMsgSaveOptions = 27,
  kChartMsgGetCommandMask = 28,
  kChartMsgUndo = 29,
  kChartMsgGetDepth = 30,
  kChartMsgSetDepth = 31,
  kChartMsgGetValueLabels = 32,
  kChartMsgSetValueLabels = 33,
  kChartMsgUnused34 = 34,  // no type answers it
  kChartMsgDescribePoint = 35,
  kChartMsgGetLabelOptions = 36,
  kChartMsgSetLabelOptions = 37,
};

// Answers of handlers.
enum : OSErr {
  kChartErrNotHandled = 55,
  kChartErrTooFewCategories = 27,
  kChartErrTooFewSeries = 29,
  kChartErrUnsuitableValues = 66,
  kChartErrBadBlock = 17,  // a stored block that does not hold what it says
};

using ChartTypeHandler = OSErr (*)(ChartArea* area, SInt32 message, ChartMessageArg argument,
                                   ChartMessageResult* result, ChartRecordHandle chart);

// Empties the type table.
void InitChartEngine();
// How many times InitChartEngine ran in this process.
SInt32 ChartEngineInitCount();
// Installs (or, with nil, removes) the handler of a type byte.
void InstallChartType(UInt8 type, ChartTypeHandler handler);
ChartTypeHandler ChartTypeHandlerFor(UInt8 type);

// Stores 0 through result when it is not nil, then calls the handler of the
// record's type; 0 for a nil record or a type without handler.
OSErr SendChartMessage(ChartArea* area, SInt32 message, ChartMessageArg argument,
                       ChartMessageResult* result, ChartRecordHandle chart);

// ---------------------------------------------------------------------------
// Argument records, host order (they are never stored).
struct ChartExternalStyle {
  SInt16 font = 0;
  UInt8 face = 0;
  UInt8 spare = 0;
  SInt16 size = 0;
  RGBColor color = {0, 0, 0};
};
struct ChartGetLineArg {
  ChartLine line;
  SInt16 kind = 0;
  SInt32 number = 0;
};
struct ChartSetLineArg {
  SInt16 flags = 0;
  ChartLine line;
  UInt8 useSelection = 0;
  UInt8 spare = 0;
  SInt16 kind = 0;
  SInt32 number = 0;
};
struct ChartGetFillArg {
  ChartFill fill;
  SInt16 kind = 0;
  SInt32 number = 0;
};
struct ChartSetFillArg {
  SInt16 flags = 0;
  ChartFill fill;
  UInt8 useSelection = 0;
  UInt8 spare = 0;
  SInt16 kind = 0;
  SInt32 number = 0;
};
struct ChartGetTextStyleArg {
  ChartExternalStyle style;
  SInt16 kind = 0;
  SInt32 number = 0;
};
struct ChartSetTextStyleArg {
  SInt16 flags = 0;
  ChartExternalStyle style;
  UInt8 useSelection = 0;
  UInt8 spare = 0;
  SInt16 kind = 0;
  SInt32 number = 0;
};
struct ChartSelectionArg {
  SInt16 kind = 0;
  SInt32 number = 0;
};
struct ChartDepthArg {
  SInt16 dh = 0;
  SInt16 dv = 0;
};
struct ChartValueLabelsArg {
  SInt16 placement = 0;
  SInt16 content = 0;
  SInt16 orientation = 0;
  StringPtr format = nullptr;  // Str255 or nil
};
struct ChartSetDataArg {
  ChartLabelTableHandle series = nullptr;
  ChartValueTableHandle categories = nullptr;
  ChartValueTableHandle seriesTitles = nullptr;
};
struct ChartPointQuery {
  Point where = {0, 0};
  SInt16 category = 0;
  SInt16 series = 0;
  Rect mark = {0, 0, 0, 0};
  UInt8 reserved[4] = {};
  Str255 label = {0};
};
struct ChartLabelOptionsArg {
  UInt8 labelShow = 0;
  UInt8 second = 0;
  UInt8 tipMode = 0;
  UInt8 valueMode = 0;
  StringPtr format = nullptr;       // Str255
  StringPtr format2 = nullptr;      // Str255
  StringPtr hoverMethod = nullptr;  // Str15
};
// The picture chart's item record (its Part fills the meaning).
struct ChartPictureItemArg {
  SInt16 item = 0;
  SInt16 mode = 0;
  Handle picture = nullptr;
  SInt32 value = 0;
};

// Packs (dh, dv) and points the way the messages carry them.
inline ChartMessageArg ChartPackOffset(SInt16 dh, SInt16 dv) {
  return ChartMessageArg(SInt32((UInt32(UInt16(dh)) << 16) | UInt16(dv)));
}
inline ChartMessageArg ChartPackPoint(Point p) {
  return ChartMessageArg(SInt32((UInt32(UInt16(p.v)) << 16) | UInt16(p.h)));
}
inline Point ChartUnpackPoint(ChartMessageArg arg) {
  Point p;
  p.v = SInt16(UInt16(UInt32(arg) >> 16));
  p.h = SInt16(UInt16(UInt32(arg) & 0xFFFF));
  return p;
}

// ---------------------------------------------------------------------------
// The operations through which the rest of the module sends messages.
OSErr DrawChart(ChartArea* area, UInt8 drawFlag, SInt16 dh, SInt16 dv, ChartRecordHandle chart);
OSErr DrawChartSelection(ChartArea* area, SInt16 dh, SInt16 dv, ChartRecordHandle chart);
SInt32 TrackChartLegend(ChartArea* area, SInt16 dh, SInt16 dv, Point where,
                        ChartRecordHandle chart);
OSErr InitChartFromDocument(ChartArea* area, Handle savedOptions, ChartRecordHandle chart);
OSErr ChangeChartType(ChartArea* area, UInt8 newType, ChartRecordHandle chart);
void LayoutChart(ChartArea* area, ChartRecordHandle chart);
OSErr SetChartBounds(ChartArea* area, const Rect& bounds, ChartRecordHandle chart);
OSErr SetChartData(ChartArea* area, ChartLabelTableHandle series, ChartValueTableHandle categories,
                   ChartValueTableHandle seriesTitles, ChartRecordHandle chart);
void ShowChartLegend(ChartArea* area, UInt8 shown, ChartRecordHandle chart);
void LayoutChartParts(ChartArea* area, ChartRecordHandle chart);
// The module's name for the same two steps: the value into byte 226 (the
// legend's shown byte), then message 14.
void MarkChartNew(ChartArea* area, UInt8 value, ChartRecordHandle chart);
bool IsChartHorizontal(ChartArea* area, ChartRecordHandle chart);
OSErr HitTestChart(ChartArea* area, SInt32* id, Point where, ChartRecordHandle chart);
SInt32 GetChartLine(ChartArea* area, SInt16 kind, SInt32 number, ChartLine* line,
                    ChartRecordHandle chart);
SInt32 GetChartFill(ChartArea* area, SInt16 kind, SInt32 number, ChartFill* fill,
                    ChartRecordHandle chart);
SInt32 GetChartTextStyle(ChartArea* area, SInt16 kind, SInt32 number, ChartExternalStyle* style,
                         ChartRecordHandle chart);
SInt32 SetChartLine(ChartArea* area, SInt16 kind, SInt32 number, SInt16 flags,
                    const ChartLine& line, ChartRecordHandle chart);
SInt32 SetChartFill(ChartArea* area, SInt16 kind, SInt32 number, SInt16 flags,
                    const ChartFill& fill, ChartRecordHandle chart);
SInt32 SetChartTextStyle(ChartArea* area, SInt16 kind, SInt32 number, SInt16 flags,
                         const ChartExternalStyle& style, ChartRecordHandle chart);
SInt32 SetSelectionLine(ChartArea* area, SInt16 flags, const ChartLine& line,
                        ChartRecordHandle chart);
SInt32 SetSelectionFill(ChartArea* area, SInt16 flags, const ChartFill& fill,
                        ChartRecordHandle chart);
SInt32 SetSelectionTextStyle(ChartArea* area, SInt16 flags, const ChartExternalStyle& style,
                             ChartRecordHandle chart);
OSErr GetChartSelection(ChartArea* area, SInt16* kind, SInt32* number, ChartRecordHandle chart);
// The caller owns the handle answered.
Handle GetChartOptions(ChartArea* area, ChartRecordHandle chart);
void SetChartOptions(ChartArea* area, Handle options, ChartRecordHandle chart);
SInt32 RunChartOptionsDialog(ChartArea* area, SInt32 value, ChartRecordHandle chart);
OSErr SaveChartTypeOptions(ChartArea* area, Handle* options, ChartRecordHandle chart);
SInt32 GetChartCommandMask(ChartArea* area, ChartRecordHandle chart);
SInt32 UndoChartChange(ChartArea* area, ChartRecordHandle chart);
OSErr GetChartDepth(ChartArea* area, SInt16* dh, SInt16* dv, ChartRecordHandle chart);
OSErr SetChartDepth(ChartArea* area, SInt16 dh, SInt16 dv, ChartRecordHandle chart);
OSErr GetChartValueLabels(ChartArea* area, SInt16* placement, SInt16* content, SInt16* orientation,
                          StringPtr format, ChartRecordHandle chart);
OSErr SetChartValueLabels(ChartArea* area, SInt16 placement, SInt16 content, SInt16 orientation,
                          StringPtr format, ChartRecordHandle chart);
OSErr GetPictureChartItem(ChartArea* area, ChartPictureItemArg* item, ChartRecordHandle chart);
OSErr SetPictureChartItem(ChartArea* area, ChartPictureItemArg* item, ChartRecordHandle chart);

// A pie's wedge explosion is served by the pie type's library, which
// installs it here; any other type (or no pie library) answers 55.
using ChartPieExplosionHandler = OSErr (*)(ChartArea* area, SInt16 wedge, SInt16 percentage,
                                           ChartRecordHandle chart);
void InstallChartPieExplosion(ChartPieExplosionHandler handler);
OSErr SetChartPieExplosion(ChartArea* area, SInt16 wedge, SInt16 percentage,
                           ChartRecordHandle chart);
