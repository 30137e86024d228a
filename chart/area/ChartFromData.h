// Charts built from data: the chart creation command behind the Chart menu
// and command 500, the tables of a chart read from a table's current
// selection, the chart record made from those tables, its object and its
// place in the area, and the type change and data refresh of an existing
// chart.
//
// Tables handed to a new chart belong to it once NewChartFromTables
// answers 0; on any failure before that they stay the caller's, and each
// routine here that made a table disposes it again before it answers an
// error. Counts are checked before a table is made: more than 32,767
// categories give 28, more than 32,767 series 30, an empty selection 65.
#pragma once

#include "chart/base/ChartGlobals.h"
#include "chart/engine/core/ChartRecord.h"
#include "platform/MacTypes.h"

inline constexpr SInt16 kChartErrSelectionEmpty = 65;
inline constexpr SInt32 kChartMaxCategories = 32767;
inline constexpr SInt32 kChartMaxSeries = 32767;

// Where a new chart goes (the size option of the commands): 1 and 2 a
// rectangle of the content area's size over the page (1 also clears the
// chart's own bounds), 3 the document's bounds.
enum : SInt16 {
  kChartPlaceContentClear = 1,
  kChartPlaceContent = 2,
  kChartPlacePage = 3,
};

// The answers of the creation dialog: the chart's type and variant, its
// two option bytes (merge categories, merge series: the record's bytes 32
// and 33), the four parameters of NewChartRecord (table, category, series
// and value field) and the tables it built. A 2-D choice holds the series
// table, the categories and the series titles; a 3-D one the category,
// series and value columns of the records (`categories`, `seriesTitles`,
// `values`): a value column of dates (its first word 4) cannot be summed,
// so both option bytes are then cleared.
struct ChartCreationChoice {
  UInt8 type = 0;
  SInt16 variant = 1;
  UInt8 options[2] = {0, 0};
  SInt16 parameters[4] = {0, 0, 0, 0};
  ChartLabelTableHandle series = nullptr;
  ChartValueTableHandle categories = nullptr;
  ChartValueTableHandle seriesTitles = nullptr;
  ChartValueTableHandle values = nullptr;
};

// The creation dialog's part of the command; tests put a routine of their
// own in its place (nil puts the default back). The answer is 0 with
// *choice filled, 20 when cancelled, or an error.
using ChartCreationDialogRoutine = SInt16 (*)(ChartArea* area, ChartCreationChoice* choice);
void SetChartCreationDialogForTests(ChartCreationDialogRoutine routine);

// The whole creation command: the dialog, a busy period, the tables, the
// record, the object placed as a new one (undo, dirty, last command 5),
// the variant's presets. Errors other than 0 and 20 are shown with the
// module's error alert only when `report` is set.
SInt16 ChartCreationCommand(ChartArea* area, bool report);

// The variant presets of a new chart of `type` (the record's offsets);
// true when a preset changed the record. Variant 2 of a line chart and of
// an XY chart changes the type: *newType then holds 5 or 7, else 0.
bool ApplyChartVariantPresets(ChartRecordHandle chart, UInt8 type, SInt16 variant, UInt8* newType);

// ---- Tables from the current selection

// The three fields' columns over `recordCount` records of the table's
// current selection (the engine's column reader).
[[nodiscard]] OSErr ChartTablesForSelection(ChartArea* area, SInt32 recordCount, SInt16 table,
                                            SInt16 firstField, SInt16 secondField,
                                            SInt16 thirdField, ChartValueTableHandle* first,
                                            ChartValueTableHandle* second,
                                            ChartValueTableHandle* third);
// The category field's column into *categories and each series entry's
// field into that entry's values, over `recordCount` records.
[[nodiscard]] OSErr ChartFieldValuesForSelection(ChartArea* area, SInt32 recordCount, SInt16 table,
                                                 SInt16 categoryField, ChartLabelTableHandle series,
                                                 ChartValueTableHandle* categories);
// As ChartTablesForSelection over the whole current selection; 65 when it
// is empty, 28 when it holds more than 32,767 records.
[[nodiscard]] OSErr ChartTablesFromSelection(ChartArea* area, SInt16 table, SInt16 firstField,
                                             SInt16 secondField, SInt16 thirdField,
                                             ChartValueTableHandle* first,
                                             ChartValueTableHandle* second,
                                             ChartValueTableHandle* third);
// The chart's series table from a category column, a series column and a
// value column of the same records: equal categories (and series) merged
// when their option is set, values falling together added. The category
// and series columns are grouped in place and stay the caller's; 28 or 30
// for too many groups.
[[nodiscard]] OSErr BuildChartCategories(ChartArea* area, bool mergeCategories, bool mergeSeries,
                                         ChartValueTableHandle categories,
                                         ChartValueTableHandle seriesColumn,
                                         ChartValueTableHandle values,
                                         ChartLabelTableHandle* series);
// The category column and each series' values over the current selection
// (65 when empty), and the series titles from the series table.
[[nodiscard]] OSErr ChartValuesFromFields(ChartArea* area, SInt16 table, SInt16 categoryField,
                                          ChartLabelTableHandle series,
                                          ChartValueTableHandle* categories,
                                          ChartValueTableHandle* seriesTitles);
// An alpha table of the series titles: an entry naming a field (source
// above 0) its field's name under the numbers the host shows, others an
// empty text. Entries are at least 32 characters long.
[[nodiscard]] OSErr LabelTextsFromFields(ChartArea* area, SInt16 table,
                                         ChartLabelTableHandle series,
                                         ChartValueTableHandle* titles);
// Equal categories merged and each series' values summed over them; 28
// when more than 32,767 remain.
[[nodiscard]] OSErr DeriveChartLabels(ChartArea* area, ChartLabelTableHandle series,
                                      ChartValueTableHandle categories);

// ---- The record, its object and its place

// A new chart record: the area's colours, the placement's rectangle, the
// record with `parameters` as its data source, the option bytes at 32 and
// 33, marked new; placement 1 also clears the chart's bounds.
[[nodiscard]] OSErr NewChartFromTables(ChartArea* area, UInt8 type, SInt16 placement,
                                       const UInt8 options[2], const SInt16 parameters[4],
                                       ChartLabelTableHandle series,
                                       ChartValueTableHandle categories,
                                       ChartValueTableHandle seriesTitles,
                                       ChartRecordHandle* chart);
// A kind-3 object over the record (which the object then owns; on failure
// the record is disposed).
[[nodiscard]] OSErr NewChartObjectForRecord(ChartArea* area, ChartRecordHandle chart,
                                            Handle* object);
// Places a new object at the placement's default place, with undo; marks
// the area dirty, invalidates the object and sets the last command to 5.
[[nodiscard]] OSErr InsertNewChartObject(ChartArea* area, SInt16 placement, Handle object);
// The position InsertNewChartObject gives (document units); the
// no-position value for both when the rectangle is empty.
void DefaultObjectPosition(ChartArea* area, SInt16 placement, SInt32* x, SInt32* y);
// The placement's rectangle in pixels, inset by 10; the zero rectangle
// when that leaves nothing.
Rect DefaultObjectRect(ChartArea* area, SInt16 placement);

// 1 for the codes 0, 1, 2, 4, 6, 8, 9 and 11, else 0.
SInt16 IsPlainChartCode(ChartArea* area, SInt16 code);
// 1 for 1, 8 and 9; 2 for 4; 0 otherwise.
SInt16 ChartCodeGroup(ChartArea* area, SInt16 code);

// ---- Existing charts

// The area's series paints for the chart engine: pattern paints from the
// area's patterns when the colour menus hold fewer than 9 colours, else
// shade paints from the module palette.
void SetChartColours(ChartArea* area);
// Changes the chart object's type (0 and nothing when it is the current
// one), recomputes and invalidates it.
[[nodiscard]] SInt16 SetChartType(ChartArea* area, UInt8 type, Handle object);
// Rebuilds the chart from its data source over the current selection;
// asks first when `askFirst` (any answer but the first gives 20). A chart
// whose source names no table keeps its data and answers 0. On failure
// the chart keeps its old data.
[[nodiscard]] SInt16 UpdateChartFromData(ChartArea* area, bool askFirst, Handle object);
