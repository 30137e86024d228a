// Text tables: charts built from plain text whose cells end with a tab (9)
// and whose rows end with a carriage return (13). Such text arrives as a
// subscribed text-table item ('TTR '), from the clipboard for the chart
// creation, or from a method, so it is outside input: every offset and
// length is checked against the text before anything is read, and no
// partial table survives an error.
//
// A two-dimensional table: row 1 is the title row (its cells 2..N are the
// series titles, its cell 1 is not read), column 1 of rows 2..M holds the
// category titles, cell (r, c) for r, c >= 2 is the value of series c - 1
// in category r - 1. Carriage returns at the very end are ignored; every
// row has the same number of cells.
//
// Cell values are those of the engine's SetChartValue: text (type 0, at
// most 255 characters), real (1), date (4: day, month, year), short (8) and
// long integer (9).
#pragma once

#include "chart/engine/core/ChartRecord.h"
#include "platform/MacTypes.h"

struct ChartArea;

// Errors of the readers (the engine's allocation errors pass as they come).
inline constexpr OSErr kChartTableNotNumeric =
    56;                                       // a data column holds text, or dates and numbers
inline constexpr OSErr kChartNotATable = 57;  // empty, not rectangular, or out of bounds

// One parsed cell: its type and the value by type.
struct ChartTableCell {
  SInt16 type = kChartValueTypeAlpha;
  ChartTableValue value;
};

// The 2D reader over the whole handle (its size is the text's length): the
// series table (one entry per data column, each with its values), the
// category titles and the series titles. On error all three are nil.
[[nodiscard]] OSErr ReadChartTable(ChartArea* area, Handle text, ChartLabelTableHandle* labels,
                                   ChartValueTableHandle* categories,
                                   ChartValueTableHandle* seriesTitles);
// The 3D reader: three value tables from columns a, b and c (1-based) of
// rows 2..M; a and b of any type, c numeric (56 otherwise). On error all
// three are nil.
[[nodiscard]] OSErr ReadTableColumns(ChartArea* area, Handle text, SInt16 columnA, SInt16 columnB,
                                     SInt16 columnC, ChartValueTableHandle* outA,
                                     ChartValueTableHandle* outB, ChartValueTableHandle* outC);
// The core of ReadChartTable over length bytes of text: labels (made by the
// caller, entry i holding its column number) get their value tables, the
// two title tables are made from titleColumn and row 1, dataRows rows after
// the first being read. On error the title tables are nil; value tables
// already attached stay the labels' (the caller disposes the labels).
[[nodiscard]] OSErr FillChartTables(ChartArea* area, const UInt8* text, SInt32 length,
                                    SInt16 titleColumn, SInt32 dataRows,
                                    ChartLabelTableHandle labels, ChartValueTableHandle* categories,
                                    ChartValueTableHandle* seriesTitles);

// Whether every row has the same number of cells; *cellsPerRow is that of
// the last row examined, *rows the rows counted (a return that is the last
// byte starts none).
bool CountTableCells(ChartArea* area, SInt32* cellsPerRow, SInt32* rows, SInt32 length,
                     const UInt8* text);
// Down column (> 0) from the row starting at start, or along that row from
// its cell at start when column is 0: the widest cell (at most 255) and the
// combined type of the non-empty cells. True when one was found.
bool DetectColumnType(ChartArea* area, SInt16 column, SInt32 start, SInt32 length,
                      const UInt8* text, SInt16* width, SInt16* type);
// A date, a number (short or long integer without the decimal point) or
// text. True when the string is not empty (an empty one leaves *cell).
bool ParseCell(ChartArea* area, ConstStr255Param string, ChartTableCell* cell);
// The value converted in place between types 1, 8 and 9 (to short keeps
// the low 16 bits, from real truncates toward zero); dates and texts stay.
// The type field is not changed.
void ConvertCell(ChartArea* area, SInt16 targetType, ChartTableCell* cell);

// Offsets in the text (0-based; -1 where the Part says so).
// Just after the (column - 1)-th tab from rowStart (later rows' tabs
// count); rowStart for column 1 or without that many tabs; -1 when rowStart
// is at or past the end.
SInt32 CellOffset(ChartArea* area, SInt32 column, SInt32 rowStart, SInt32 length,
                  const UInt8* text);
// Bytes up to the next tab or return; -1 at or past the end.
SInt32 CellLength(ChartArea* area, SInt32 offset, SInt32 length, const UInt8* text);
// Just after the next tab of the same row; -1 at a return or the end.
SInt32 NextCell(ChartArea* area, SInt32 offset, SInt32 length, const UInt8* text);
