// The chart record and its tables.
//
// A chart is one relocatable block whose bytes are the stored layout of
// docs/formats/chart-record.md: fixed offsets, big-endian, read and written
// only through the accessors below, so that a block goes to a document as it
// is held. The handles a record or a table refers to (tables, format texts,
// title texts, a text entry's characters, the type's tail handles) are not
// kept in those bytes: their four-byte places hold 0, and the handle itself
// sits in a host-order side record of the block (ChartBlockSlots.h), keyed
// by the place's offset. A block copied or read from a document therefore
// carries no handle until its owner gives it one.
//
// Positions in every table are 1-based; entry k lies at header + (k - 1) x
// entry size.
#pragma once

#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartValue.h"
#include "chart/engine/core/ChartBlockSlots.h"
#include "platform/MacTypes.h"

struct ChartRecord;      // opaque: the bytes of the stored layout
struct ChartValueTable;  // {int16 valueType; int16 entrySize; int32 count; entries}
struct ChartLabelTable;  // {int16 count; 10-byte series entries}
using ChartRecordHandle = ChartRecord**;
using ChartValueTableHandle = ChartValueTable**;
using ChartLabelTableHandle = ChartLabelTable**;

inline Handle AsHandle(ChartRecordHandle h) { return reinterpret_cast<Handle>(h); }
inline Handle AsHandle(ChartValueTableHandle h) { return reinterpret_cast<Handle>(h); }
inline Handle AsHandle(ChartLabelTableHandle h) { return reinterpret_cast<Handle>(h); }

// Chart types.
enum : UInt8 {
  kChartTypeArea = 1,
  kChartTypeColumn = 2,
  kChartTypePicture = 3,
  kChartTypeLine = 4,
  kChartTypeLine2 = 5,
  kChartTypePie = 6,
  kChartTypePolar = 7,
  kChartTypeXY = 8,
  kChartTypeXY2 = 80,
  kChartType3DColumn = 100,
  kChartType3DLine = 101,
  kChartType3DArea = 102,
  kChartType3DSurface = 103,
  kChartType3DTriangle = 104,
  kChartType3DSpike = 105,
};
// 80 asks for an XY chart over shared X values: a 2D record too.
inline constexpr bool ChartTypeIs2D(UInt8 type) {
  return (type >= 1 && type <= 8) || type == kChartTypeXY2;
}

// ---------------------------------------------------------------------------
// The record's layout.
inline constexpr Size kChartRecord2DBase = 644;
inline constexpr Size kChartRecord3DBase = 938;
inline constexpr Size kChartHeaderBlockSize = 226;     // bytes 0 to 225, stored as one block
inline constexpr Size kChartOldHeaderBlockSize = 126;  // the older stored form
inline constexpr SInt32 kChartRecordVersion = 2;

namespace chartrec {
// Common header.
inline constexpr Size kChartType = 0;
inline constexpr Size kChartChanged = 1;
inline constexpr Size kIs2D = 2;
inline constexpr Size kFitMode = 3;
inline constexpr Size kSelection = 4;
inline constexpr Size kBounds = 8;
inline constexpr Size kTotalRect = 16;
inline constexpr Size kPlotRect = 24;
inline constexpr Size kGroupCategories = 32;
inline constexpr Size kGroupSeries = 33;
inline constexpr Size kValueScaleKind = 34;
inline constexpr Size kSourceIsFields = 35;
inline constexpr Size kSourceTable = 36;
inline constexpr Size kCategoryField = 38;
inline constexpr Size kSeriesField = 40;
inline constexpr Size kValueField = 42;
inline constexpr Size kAutoMin = 44;
inline constexpr Size kAutoMax = 45;
inline constexpr Size kAutoMinorStep = 46;
inline constexpr Size kAutoMajorStep = 47;
inline constexpr Size kDataMin = 48;
inline constexpr Size kDataMax = 58;
inline constexpr Size kScaleMin = 68;
inline constexpr Size kScaleMax = 78;
inline constexpr Size kMinorUnit = 88;
inline constexpr Size kMinorStep = 90;
inline constexpr Size kMajorUnit = 100;
inline constexpr Size kMajorStep = 102;
inline constexpr Size kUnitsToPixels = 112;
inline constexpr Size kRecordVersion = 122;
inline constexpr Size kCategoryLabelInterval = 126;
inline constexpr Size kSeriesLabelInterval = 127;
inline constexpr Size kAutoCategoryLabelInterval = 128;
inline constexpr Size kAutoSeriesLabelInterval = 129;
inline constexpr Size kLabelOptions = 130;  // ChartLabelOptions, 96 bytes
inline constexpr Size kLegend = 226;        // ChartLegend, 64 bytes
inline constexpr Size kUndo = 290;          // 24 bytes, never stored
inline constexpr Size kSeriesFills = 314;   // handle places from here
inline constexpr Size kSeriesLines = 318;
inline constexpr Size kSeries = 322;
inline constexpr Size kCategories = 326;
inline constexpr Size kSeriesTitles = 330;
inline constexpr Size kClassBlock = 334;

// The 2D class block.
inline constexpr Size kCategoriesOnTicks2D = 335;
inline constexpr Size kDepthH = 336;
inline constexpr Size kDepthV = 338;
inline constexpr Size kPlotLine = 340;
inline constexpr Size kPlotFill = 356;
inline constexpr Size kValueLabelFills = 370;
inline constexpr Size kValueLabelStyles = 374;
inline constexpr Size kValueLabelPlacement = 378;
inline constexpr Size kValueLabelContent = 379;
inline constexpr Size kValueLabelOrientation = 380;
inline constexpr Size kValueLabelDateFormat = 382;
inline constexpr Size kValueLabelTimeFormat = 383;
inline constexpr Size kValueLabelFormat = 384;
inline constexpr Size kCrossValue = 388;
inline constexpr Size kCrossCategory = 398;
inline constexpr Size kAxes2D = 400;        // 2 x ChartAxis
inline constexpr Size kGrids2D = 460;       // per axis minor, major ChartGridStyle
inline constexpr Size kAxisLabels2D = 532;  // 2 x ChartAxisTextBlock
inline constexpr Size kAxisTitles2D = 584;  // 2 x ChartAxisTitle

// The 3D class block.
inline constexpr Size kViewAngleH = 334;
inline constexpr Size kViewAngleV = 338;
inline constexpr Size kAxes3D = 342;        // 3 x ChartAxis
inline constexpr Size kGrids3D = 432;       // 6 x ChartGridStyle
inline constexpr Size kAxisLabels3D = 540;  // 3 x ChartAxisTextBlock
inline constexpr Size kAxisTitles3D = 618;  // 3 x ChartAxisTitle
inline constexpr Size kFaceStyleSeries = 708;
inline constexpr Size kCategoriesOnTicks3D = 710;
inline constexpr Size kSeriesOnTicks3D = 711;
inline constexpr Size kWalls = 712;  // 3 x ChartWall
inline constexpr Size kProjection = 802;
inline constexpr Size kProjectionSize = 136;

// Inside ChartLabelOptions (relative to kLabelOptions).
inline constexpr Size kLabelShow = 0;
inline constexpr Size kLabelSecond = 1;
inline constexpr Size kTipMode = 2;
inline constexpr Size kValueMode = 3;
inline constexpr Size kLabelDateFormat = 4;
inline constexpr Size kLabelTimeFormat = 5;
inline constexpr Size kLabelFormat = 6;       // handle place
inline constexpr Size kLabelFormatCopy = 10;  // Str31
inline constexpr Size kLabelDateFormat2 = 42;
inline constexpr Size kLabelTimeFormat2 = 43;
inline constexpr Size kLabelFormat2 = 44;      // handle place
inline constexpr Size kLabelFormat2Copy = 48;  // Str31
inline constexpr Size kHoverMethod = 80;       // Str15
inline constexpr Size kLabelOptionsSize = 96;

// Inside ChartLegend (relative to kLegend).
inline constexpr Size kLegendShown = 0;
inline constexpr Size kLegendVertical = 1;
inline constexpr Size kLegendReversed = 2;
inline constexpr Size kLegendSwatchRight = 3;
inline constexpr Size kLegendPlaceH = 4;
inline constexpr Size kLegendPlaceV = 5;
inline constexpr Size kLegendRect = 6;
inline constexpr Size kLegendLine = 14;
inline constexpr Size kLegendFill = 30;
inline constexpr Size kLegendStyle = 44;
inline constexpr Size kLegendMarginH = 54;
inline constexpr Size kLegendMarginV = 56;
inline constexpr Size kLegendSwatch = 58;
inline constexpr Size kLegendEntries = 60;  // handle place
inline constexpr Size kLegendSize = 64;

// Sizes of the small records.
inline constexpr Size kFillSize = 14;
inline constexpr Size kLineSize = 16;
inline constexpr Size kTextStyleSize = 10;
inline constexpr Size kAxisSize = 30;
inline constexpr Size kGridStyleSize = 18;
inline constexpr Size kAxisTextBlockSize = 26;
inline constexpr Size kAxisTitleSize = 30;
inline constexpr Size kWallSize = 30;
// Inside ChartAxisTextBlock / ChartAxisTitle.
inline constexpr Size kTextBlockPosition = 0;
inline constexpr Size kTextBlockOrientation = 1;
inline constexpr Size kTextBlockStyle = 2;
inline constexpr Size kTextBlockDateFormat = 12;
inline constexpr Size kTextBlockTimeFormat = 13;
inline constexpr Size kTextBlockFormat = 14;  // handle place
inline constexpr Size kTextBlockRect = 18;
inline constexpr Size kTitleText = 26;  // handle place
// Inside ChartAxis.
inline constexpr Size kAxisOption = 0;
inline constexpr Size kAxisTickOption = 1;
inline constexpr Size kAxisLine = 2;
inline constexpr Size kAxisPosition = 18;
inline constexpr Size kAxisHitRect = 20;
inline constexpr Size kAxisReversed = 28;
inline constexpr Size kAxisCrossSet = 29;

// Tables.
inline constexpr Size kValueTableHeader = 8;
inline constexpr Size kLabelTableHeader = 2;
inline constexpr Size kSeriesEntrySize = 10;  // int16 source; formula; values (handle places)
inline constexpr Size kSeriesEntryFormula = 2;
inline constexpr Size kSeriesEntryValues = 6;
inline constexpr Size kAttributeTableHeader = 2;
inline constexpr Size kLegendEntrySize = 20;  // ChartFill; customText; spare; text place
inline constexpr Size kLegendEntryCustomText = 14;
inline constexpr Size kLegendEntryText = 16;
}  // namespace chartrec

// ---------------------------------------------------------------------------
// The small records, in host order; read from and written to their stored
// bytes. Colours are packed 0x00BBGGRR.
struct ChartFill {
  UInt8 kind = 0;  // 0 nothing painted, 1 plain (value non-zero: ink), 2 own pattern
  UInt8 spare = 0;
  SInt32 color = 0;
  SInt16 value = 0;       // kind 1; the engine writes 10000 for solid
  UInt8 pattern[8] = {};  // kind 2 (the first two bytes are value's bytes)
};
struct ChartLine {
  ChartFill fill;
  SInt16 width = 256;  // 1/1024 point
};
struct ChartTextStyle {
  SInt16 font = 1;
  SInt16 size = 9;
  SInt16 face = 0;
  SInt32 color = 0;
};
ChartFill ReadChartFill(const void* bytes);
void WriteChartFill(void* bytes, const ChartFill& fill);
ChartLine ReadChartLine(const void* bytes);
void WriteChartLine(void* bytes, const ChartLine& line);
ChartTextStyle ReadChartTextStyle(const void* bytes);
void WriteChartTextStyle(void* bytes, const ChartTextStyle& style);
Rect ReadChartRect(const void* bytes);
void WriteChartRect(void* bytes, const Rect& r);
// real10: a double in the first 8 bytes (big-endian), the last two 0.
double ReadChartReal(const void* bytes);
void WriteChartReal(void* bytes, double value);

// {1, black, 10000}
void InitSolidFill(ChartArea* area, ChartFill* fill);
ChartLine DefaultChartLine();
ChartTextStyle DefaultChartTextStyle();

// ---------------------------------------------------------------------------
// Field access by offset. The block must be at least offset + width long
// (the accessors check and answer 0 / do nothing otherwise).
Size ChartRecordLength(ChartRecordHandle chart);
UInt8 ChartGetByte(ChartRecordHandle chart, Size offset);
void ChartSetByte(ChartRecordHandle chart, Size offset, UInt8 value);
SInt16 ChartGet16(ChartRecordHandle chart, Size offset);
void ChartSet16(ChartRecordHandle chart, Size offset, SInt16 value);
SInt32 ChartGet32(ChartRecordHandle chart, Size offset);
void ChartSet32(ChartRecordHandle chart, Size offset, SInt32 value);
double ChartGetReal(ChartRecordHandle chart, Size offset);
void ChartSetReal(ChartRecordHandle chart, Size offset, double value);
Rect ChartGetRect(ChartRecordHandle chart, Size offset);
void ChartSetRect(ChartRecordHandle chart, Size offset, const Rect& r);
ChartFill ChartGetFill(ChartRecordHandle chart, Size offset);
void ChartSetFill(ChartRecordHandle chart, Size offset, const ChartFill& fill);
ChartLine ChartGetLineAt(ChartRecordHandle chart, Size offset);
void ChartSetLineAt(ChartRecordHandle chart, Size offset, const ChartLine& line);
ChartTextStyle ChartGetTextStyleAt(ChartRecordHandle chart, Size offset);
void ChartSetTextStyleAt(ChartRecordHandle chart, Size offset, const ChartTextStyle& style);
// The handle kept for the place at offset (nil when none).
Handle ChartGetHandleField(ChartRecordHandle chart, Size offset);
void ChartSetHandleField(ChartRecordHandle chart, Size offset, Handle h);

// Named accessors of the fields most callers need.
inline UInt8 GetChartType(ChartRecordHandle c) { return ChartGetByte(c, chartrec::kChartType); }
inline bool ChartIs2D(ChartRecordHandle c) { return ChartGetByte(c, chartrec::kIs2D) != 0; }
inline Rect GetChartBoundsRect(ChartRecordHandle c) { return ChartGetRect(c, chartrec::kBounds); }
inline Rect GetChartPlotRect(ChartRecordHandle c) { return ChartGetRect(c, chartrec::kPlotRect); }
inline Rect GetChartTotalRect(ChartRecordHandle c) { return ChartGetRect(c, chartrec::kTotalRect); }
inline SInt32 GetChartSelectionId(ChartRecordHandle c) {
  return ChartGet32(c, chartrec::kSelection);
}
inline Handle GetChartSeriesFills(ChartRecordHandle c) {
  return ChartGetHandleField(c, chartrec::kSeriesFills);
}
inline Handle GetChartSeriesLines(ChartRecordHandle c) {
  return ChartGetHandleField(c, chartrec::kSeriesLines);
}
inline ChartLabelTableHandle GetChartSeries(ChartRecordHandle c) {
  return reinterpret_cast<ChartLabelTableHandle>(ChartGetHandleField(c, chartrec::kSeries));
}
inline ChartValueTableHandle GetChartCategories(ChartRecordHandle c) {
  return reinterpret_cast<ChartValueTableHandle>(ChartGetHandleField(c, chartrec::kCategories));
}
inline ChartValueTableHandle GetChartSeriesTitles(ChartRecordHandle c) {
  return reinterpret_cast<ChartValueTableHandle>(ChartGetHandleField(c, chartrec::kSeriesTitles));
}
inline Handle GetChartLegendEntries(ChartRecordHandle c) {
  return ChartGetHandleField(c, chartrec::kLegend + chartrec::kLegendEntries);
}
// Grows or shrinks the block to length (the type handlers at message 1);
// bytes added are cleared; the side record of places beyond length is
// dropped (their handles are not freed: the caller freed them).
[[nodiscard]] OSErr SetChartRecordLength(ChartRecordHandle chart, Size length);

// ---------------------------------------------------------------------------
// Creation and defaults.
[[nodiscard]] OSErr NewChartRecord(ChartArea* area, UInt8 chartType, UInt8 fitMode,
                                   const Rect& bounds, SInt16 sourceTable, SInt16 categoryField,
                                   SInt16 seriesField, SInt16 valueField,
                                   ChartLabelTableHandle series, ChartValueTableHandle categories,
                                   ChartValueTableHandle seriesTitles, ChartRecordHandle* out);
[[nodiscard]] OSErr NewSampleChart(ChartArea* area, UInt8 chartType, const Rect& bounds,
                                   ChartRecordHandle* out);
[[nodiscard]] OSErr MakeSampleData(ChartArea* area, ChartLabelTableHandle* series,
                                   ChartValueTableHandle* categories,
                                   ChartValueTableHandle* seriesTitles);
// These make the tables the blocks own (value-label tables and the like).
[[nodiscard]] OSErr InitChart2DBlock(ChartArea* area, ChartRecordHandle chart);
[[nodiscard]] OSErr InitChart3DBlock(ChartArea* area, ChartRecordHandle chart);
[[nodiscard]] OSErr InitChartLegend(ChartArea* area, ChartRecordHandle chart);
void InitLabelOptions(ChartRecordHandle chart);

// Copy and disposal.
[[nodiscard]] OSErr CopyChartRecord(ChartArea* area, ChartRecordHandle source,
                                    ChartRecordHandle* out);
[[nodiscard]] OSErr CopyChart2DBlock(ChartArea* area, ChartRecordHandle source,
                                     ChartRecordHandle copy);
[[nodiscard]] OSErr CopyChart3DBlock(ChartArea* area, ChartRecordHandle source,
                                     ChartRecordHandle copy);
[[nodiscard]] OSErr CopyLegendEntries(ChartArea* area, Handle source, Handle* out);
[[nodiscard]] OSErr CopyChartLabelTable(ChartArea* area, ChartLabelTableHandle source,
                                        ChartLabelTableHandle* out);
[[nodiscard]] OSErr CopyChartValueTable(ChartArea* area, ChartValueTableHandle source,
                                        ChartValueTableHandle* out);
[[nodiscard]] OSErr CopyTextValue(ChartArea* area, Handle source, Handle* out);
[[nodiscard]] OSErr CopyLabelOptions(ChartRecordHandle source, ChartRecordHandle copy);
void DisposeChartRecord(ChartArea* area, ChartRecordHandle* chart);
void DisposeChartLabelTable(ChartArea* area, ChartLabelTableHandle* table);
void DisposeChartValueTable(ChartArea* area, ChartValueTableHandle* table);
void DisposeLegendEntries(ChartArea* area, Handle* table);
// Entry index (1-based) of the series table: its formula and values freed.
void DisposeSeriesEntry(ChartArea* area, ChartLabelTableHandle table, SInt16 index);
void DisposeLabelOptionTexts(ChartRecordHandle chart);
void DisposeHandleAndClear(ChartArea* area, Handle* h);

// ---------------------------------------------------------------------------
// Value tables.
enum : SInt16 {
  kChartValueTypeAlpha = 0,
  kChartValueTypeReal = 1,
  kChartValueTypeText = 2,
  kChartValueTypePicture = 3,
  kChartValueTypeDate = 4,
  kChartValueTypeBoolean = 6,
  kChartValueTypeInteger = 8,
  kChartValueTypeLongint = 9,
  kChartValueTypeTime = 11,
};
inline constexpr SInt16 kChartMaxTextEntrySize = 256;
// An entry of a value table in host order (SetChartValue / GetChartValue);
// alpha is a length-prefixed string, text's handle belongs to the table
// once set.
struct ChartTableValue {
  Str255 alpha = {0};
  double real = 0;
  SInt16 textLength = 0;
  Handle handle = nullptr;  // text characters or a picture
  SInt16 day = 0, month = 0, year = 0;
  UInt8 boolean = 0;
  SInt16 integer = 0;
  SInt32 longint = 0;  // longint and time
};
[[nodiscard]] OSErr NewChartValueTable(ChartArea* area, SInt16 alphaLength, SInt16 valueType,
                                       SInt32 count, ChartValueTableHandle* out);
SInt16 ChartValueEntrySize(ChartArea* area, SInt16 valueType, SInt16 alphaLength);
SInt16 ChartValueTableType(ChartValueTableHandle table);
SInt16 ChartValueTableEntrySize(ChartValueTableHandle table);
SInt32 ChartValueTableCount(ChartValueTableHandle table);
// index outside 1..count: nothing.
void SetChartValue(ChartArea* area, SInt32 index, const ChartTableValue& value,
                   ChartValueTableHandle table);
// The entry's address (nil outside 1..count); *value filled by type.
Ptr GetChartValue(ChartArea* area, SInt32 index, ChartTableValue* value,
                  ChartValueTableHandle table);
double ChartValueAsNumber(ChartArea* area, SInt16 scaleKind, SInt32 index,
                          ChartValueTableHandle table);
// The entry as the host's typed value (for formatting it); type
// kChartValueNone outside 1..count. Text and picture handles stay the
// table's.
ChartValue ChartTableEntryValue(ChartArea* area, SInt32 index, ChartValueTableHandle table);

// Series tables.
[[nodiscard]] OSErr NewChartLabelTable(ChartArea* area, SInt16 count, ChartLabelTableHandle* out);
struct ChartSeriesEntry {
  SInt16 source = 0;  // > 0 a field; 0 a formula text; < 0 tokenised formula
  Handle formula = nullptr;
  ChartValueTableHandle values = nullptr;
};
SInt16 ChartLabelTableCount(ChartLabelTableHandle table);
ChartSeriesEntry GetSeriesEntry(ChartLabelTableHandle table, SInt16 index);
void SetSeriesEntry(ChartLabelTableHandle table, SInt16 index, const ChartSeriesEntry& entry);
[[nodiscard]] OSErr AppendSeriesEntry(ChartArea* area, const ChartSeriesEntry& entry,
                                      ChartLabelTableHandle table);
void SetSeriesSource(ChartArea* area, SInt16 index, SInt16 source, ChartLabelTableHandle table);

// Attribute tables: {int16 count; entries}.
SInt16 ChartAttributeCount(Handle table);
[[nodiscard]] OSErr NewLegendEntries(ChartArea* area, SInt16 count, Handle* out);
[[nodiscard]] OSErr NewTextStyleTable(ChartArea* area, SInt16 count, Handle* out);
[[nodiscard]] OSErr NewLineTable(ChartArea* area, SInt16 count, Handle* out);
[[nodiscard]] OSErr NewFillTable(ChartArea* area, SInt16 count, Handle* out);
[[nodiscard]] OSErr ResizeLegendEntries(ChartArea* area, SInt16 count, Handle table);
[[nodiscard]] OSErr SetLineTableCount(ChartArea* area, SInt16 count, Handle table);
[[nodiscard]] OSErr SetFillTableCount(ChartArea* area, SInt16 count, Handle table);
[[nodiscard]] OSErr ResizeTextStyleTable(ChartArea* area, SInt16 count, Handle table);
[[nodiscard]] OSErr ResizeLineTable(ChartArea* area, SInt16 count, Handle table);
[[nodiscard]] OSErr ResizeFillTable(ChartArea* area, bool useAreaDefaults, SInt16 count,
                                    Handle table);
ChartFill GetFillEntry(Handle table, SInt16 index);
void SetFillEntry(Handle table, SInt16 index, const ChartFill& fill);
ChartLine GetLineEntry(Handle table, SInt16 index);
void SetLineEntry(Handle table, SInt16 index, const ChartLine& line);
ChartTextStyle GetTextStyleEntry(Handle table, SInt16 index);
void SetTextStyleEntry(Handle table, SInt16 index, const ChartTextStyle& style);
struct ChartLegendEntry {
  ChartFill swatch;
  UInt8 customText = 0;
  Handle text = nullptr;
};
ChartLegendEntry GetLegendEntry(Handle table, SInt16 index);
void SetLegendEntry(Handle table, SInt16 index, const ChartLegendEntry& entry);
// Rebuilds the area's default series fills (ChartArea::defaultSeriesFills):
// with a palette, one plain fill {1, the entry's colour, 10000} per palette
// entry but the first, taking entries 2, 1, 3, 4 ... in that order; without
// one, an own-pattern fill {2, black, the pattern} per pattern. When the
// table cannot be resized it is left as it was.
void SetSeriesPaints(ChartArea* area, SInt16 patternCount, const Pattern* patterns,
                     PaletteHandle palette);
[[nodiscard]] OSErr UpdateLegendTexts(ChartArea* area, ChartValueTableHandle seriesTitles,
                                      Handle legendEntries);
void SetLegendFills(ChartArea* area, Handle fillTable, Handle legendEntries);

// Display formats: a triple {date index, time index, text handle} at an
// offset of the record (a text block's, the label options' two, the value
// labels').
struct ChartFormatTriple {
  Size dateIndex;
  Size timeIndex;
  Size text;  // handle place
};
inline constexpr ChartFormatTriple kLabelFormatTriple = {
    chartrec::kLabelOptions + chartrec::kLabelDateFormat,
    chartrec::kLabelOptions + chartrec::kLabelTimeFormat,
    chartrec::kLabelOptions + chartrec::kLabelFormat};
inline constexpr ChartFormatTriple kLabelFormat2Triple = {
    chartrec::kLabelOptions + chartrec::kLabelDateFormat2,
    chartrec::kLabelOptions + chartrec::kLabelTimeFormat2,
    chartrec::kLabelOptions + chartrec::kLabelFormat2};
inline constexpr ChartFormatTriple kValueLabelFormatTriple = {
    chartrec::kValueLabelDateFormat, chartrec::kValueLabelTimeFormat, chartrec::kValueLabelFormat};
inline constexpr ChartFormatTriple ChartTextBlockFormatTriple(Size block) {
  return {block + chartrec::kTextBlockDateFormat, block + chartrec::kTextBlockTimeFormat,
          block + chartrec::kTextBlockFormat};
}
inline constexpr SInt16 kChartStandardFormatCount = 29;
inline constexpr SInt16 kChartFormatsStrId = 14511;
SInt16 StandardFormatIndex(ChartArea* area, ConstStr255Param formatText);
// The text of a format handle (a length byte and the characters, as
// SetDisplayFormat stores it); empty for nil; never past the block.
void ChartFormatHandleText(Handle h, StringPtr text);
void SetDisplayFormat(ChartArea* area, ConstStr255Param formatText, ChartRecordHandle chart,
                      const ChartFormatTriple& triple);
void LabelOptionsToDocument(ChartRecordHandle chart);
void LabelOptionsFromDocument(ChartArea* area, ChartRecordHandle chart);
