// Chart data from the records of a table's current selection.
//
// A chart made from the database reads either three fields of every record
// (a category, a series and a value field) or one category field and a
// list of series, each a field or a formula evaluated for every record.
// Equal category (and series) values can be merged into one group and
// their values summed. These operations read the columns through the
// host's record and field services (chart/base's wrappers only: the
// records belong to the host), group equal values, build the series table
// and sum series over merged categories; the chart commands hand the
// result to NewChartRecord or SetChartData.
//
// Reading moves the table's current record through the host and always
// puts the caller's current record back, after an error too, so a chart
// built in a method never leaves its process on another record. Counts
// beyond 16 bits are refused before any table is made (28 for records or
// categories, 30 for series), never cut.
#pragma once

#include "chart/engine/core/ChartRecord.h"
#include "platform/MacTypes.h"

struct ChartArea;

// The module's codes for counts the tables cannot hold.
inline constexpr OSErr kChartErrTooManyValues = 28;
inline constexpr OSErr kChartErrTooManySeries = 30;
inline constexpr SInt32 kChartMaxRecordCount = 32767;

// The host version from which a formula is tokenised once and its tokens
// evaluated per record; older hosts evaluate the text every time.
inline constexpr SInt16 kChartTokenizingHostVersion = 1104;

// A group map: int32 n (the values before grouping), then n int32 group
// numbers, entry k (1-based) the 1-based group of value k. Nil: every
// value is its own group.
using ChartGroupMap = Handle;
SInt32 ChartGroupMapCount(ChartGroupMap map);
// The group of value k; k itself without a map or outside it.
SInt32 ChartGroupOf(ChartGroupMap map, SInt32 k);
[[nodiscard]] OSErr NewChartGroupMap(SInt32 count, ChartGroupMap* out);
void DisposeChartGroupMap(ChartGroupMap* map);

// One value table per field (entry size by the field's type; alpha fields
// their length + 1) holding the fields of the selection's `recordCount`
// records in order. A field read error inside a record leaves that
// record's remaining entries empty; any other host error ends the loop and
// is answered, the three tables disposed and nil.
[[nodiscard]] OSErr ReadFieldColumns(ChartArea* area, SInt32 recordCount, SInt16 table,
                                     SInt16 firstField, SInt16 secondField, SInt16 thirdField,
                                     ChartValueTableHandle* firstValues,
                                     ChartValueTableHandle* secondValues,
                                     ChartValueTableHandle* thirdValues);

// The category field's values into *categories, and for every entry of
// `series` a new value table (the entry's `values`; an old one is
// disposed) with the series' values: source > 0 a field, source < 0 the
// tokens held in `formula`, source 0 the formula text (tokenised once on a
// host of kChartTokenizingHostVersion or later, evaluated from its text on
// every record on an older one). On error *categories is nil; the new
// series tables stay in the entries.
[[nodiscard]] OSErr ReadSeriesColumns(ChartArea* area, SInt32 recordCount, SInt16 table,
                                      SInt16 categoryField, ChartLabelTableHandle series,
                                      ChartValueTableHandle* categories);

// Merges equal values of the table in place (the first of each group
// keeps its place order) and hands out the map, or nil when all values
// differ (the table unchanged).
[[nodiscard]] OSErr GroupEqualValues(ChartArea* area, ChartGroupMap* map,
                                     ChartValueTableHandle values);
// Equality by the table's type: alpha by length and characters, real,
// text (both nil, or equal lengths and bytes), date by its three parts,
// boolean, integer, longint and time; pictures and others never equal.
UInt8 ValuesEqual(ChartArea* area, SInt16 valueType, const ChartTableValue& a,
                  const ChartTableValue& b);
// Whether the two runs of `length` bytes are the same.
bool IdenticalText(const void* a, const void* b, SInt32 length);

// A series table of seriesCount series over categoryCount categories of
// the value column's type, value i added into the cell (categoryMap[i],
// seriesMap[i]) (i itself without a map). Real cells add, dates replace,
// integer cells widen to longint and longint cells to real when a sum
// leaves their range; other types add nothing.
[[nodiscard]] OSErr BuildSeriesFromRecords(ChartArea* area, SInt32 recordCount,
                                           SInt32 categoryCount, SInt32 seriesCount,
                                           ChartGroupMap categoryMap, ChartGroupMap seriesMap,
                                           ChartValueTableHandle values,
                                           ChartLabelTableHandle* series);
// Each series' values replaced by their sums over the category groups
// (groupCount groups of categoryMap), widening as BuildSeriesFromRecords.
[[nodiscard]] OSErr SumSeriesByCategory(ChartArea* area, SInt32 groupCount,
                                        ChartGroupMap categoryMap, ChartLabelTableHandle series);
// new[map[k]] += old[k] in the tables' own type; 1 when no sum left its
// range (16 bits, 32 bits), 0 at the first that did.
UInt8 SumIntegersChecked(ChartArea* area, ChartGroupMap categoryMap,
                         ChartValueTableHandle oldValues, ChartValueTableHandle newValues);
UInt8 SumLongintsChecked(ChartArea* area, ChartGroupMap categoryMap,
                         ChartValueTableHandle oldValues, ChartValueTableHandle newValues);
