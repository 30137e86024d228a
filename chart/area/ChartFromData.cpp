/*
 * Turns database columns into charts, and keeps charts already in an area up to date. A creation
 * runs from the dialog's choice through the grouping of equal categories and series to a chart
 * record, then an object around that record, its place in the area and finally the presets of the
 * chosen variant. A later update rebuilds the same tables from the table and field numbers kept in
 * the record and gives them to the record in one call. The tables belong to the caller until the
 * call that takes them succeeds, so a failure before that disposes them here. Undo, selection and
 * redrawing are settled only once the object or its new data are in place.
 */
#include "chart/area/ChartFromData.h"

#include <algorithm>
#include <cstring>

#include "chart/area/ChartCommands.h"
#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartHostWrappers.h"
#include "chart/base/ChartModuleResources.h"
#include "chart/editor/ChartAreaSettings.h"
#include "chart/editor/ChartAreaState.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartObjectGeometry.h"
#include "chart/editor/ChartPalette.h"
#include "chart/editor/ChartUndoEdits.h"
#include "chart/editor/ChartView.h"
#include "chart/engine/core/ChartMessages.h"
#include "chart/engine/core/ChartRecordData.h"
#include "platform/Memory.h"

namespace from_data {
namespace {

// A cancelled dialog, never reported.
constexpr SInt16 kCancelled = 20;
// The paste position of a new object (both coordinates).
constexpr SInt32 kNoPosition = SInt32(0x83000000u);
// The last-command code of an area after a new object.
constexpr SInt16 kNewObjectEventCode = 5;
// The item of the module's messages that asks before a chart's data are
// read again.
constexpr SInt16 kAskUpdateChart = 7;

// While this is nil, ChartCreationCommand uses CreationDialogDefaults. A routine set here must
// leave every table handle of the choice valid or nil even when it answers an error, because the
// command then disposes them.
ChartCreationDialogRoutine gCreationDialog = nullptr;

// The creation dialog ("ct_GraphCreation") is not built yet. Headless, the
// Responder's policy answers a form dialog with its default button; this
// dialog opens with no axis field chosen, so its default button (OK) stays
// disabled until the user picks one and the window can only end as
// cancelled. The stand-in gives that outcome: 20, which is never reported.
SInt16 CreationDialogDefaults(ChartArea*, ChartCreationChoice* choice) {
  *choice = ChartCreationChoice{};
  // These values go no further than the cancel: the command disposes the choice's tables and
  // returns before it looks at the type.
  choice->type = 2;
  choice->variant = 1;
  choice->options[0] = choice->options[1] = 1;
  return from_data::kCancelled;
}

// A table handed on must be set to nil in the choice first, as the command does with the series,
// or it would be disposed twice.
void DisposeChoiceTables(ChartArea* area, ChartCreationChoice* choice) {
  DisposeChartLabelTable(area, &choice->series);
  DisposeChartValueTable(area, &choice->categories);
  DisposeChartValueTable(area, &choice->seriesTitles);
  DisposeChartValueTable(area, &choice->values);
}

// The record still belongs to the object; the handle is only borrowed. Callers answer
// kChartErrWrongObjectKind when it is nil.
ChartRecordHandle ChartOfObject(Handle object) {
  return reinterpret_cast<ChartRecordHandle>(ObjectData(object));
}

// The one new object placed as the clipboard's paste places a list: given
// its ids, its top-left corner at (x + document left, document top - y), or
// its centre on the centre of the visible content for the no-position
// value; everything else deselected and the new object selected; undone by
// removing it. On failure the object is disposed.
OSErr PlaceNewChartObject(ChartArea* area, SInt32 x, SInt32 y, Handle object) {
  // AppendWithIds takes a list, so the object travels in an array of one. The same array becomes
  // the undo record at the end, which is why success does not dispose it.
  Handle list = nullptr;
  OSErr err = NewObjectArray(area, 0, &list);
  if (err == noErr) err = AppendObjectToArray(area, object, list);
  if (err == noErr) err = AppendWithIds(area, list);
  // The array and the object are released separately. After an error the caller's object handle is
  // dead and must not be used or disposed again.
  if (err != noErr) {
    DisposeObjectArray(area, &list);
    DisposeChartObject(area, &object);
    return err;
  }
  ChartDocRect box;
  ObjectDocBox(area, &box, object);
  SInt64 left = 0, top = 0;
  if (x == kNoPosition && y == kNoPosition) {
    ChartDocRect visible;
    ChartPixelRectToDoc(area, area->contentRect, &visible);
    // Document y grows upwards, so half the box's height is added for the top while half its width
    // is subtracted for the left. With visible content from left 0 to right 400 and top 0 to
    // bottom -300, a box 100 wide and 80 high gets left 200 - 50 = 150 and top -150 + 40 = -110.
    left = (SInt64(visible.left) + visible.right) / 2 - (SInt64(box.right) - box.left) / 2;
    top = (SInt64(visible.top) + visible.bottom) / 2 + (SInt64(box.top) - box.bottom) / 2;
  } else {
    // x counts rightwards from the document's left edge and y downwards from its top, hence the
    // minus.
    left = SInt64(area->docBounds.left) + x;
    top = SInt64(area->docBounds.top) - y;
  }
  // OffsetObject takes a distance, not a place, so the box's present corner is subtracted. The
  // difference of two 32-bit coordinates can need 33 bits; it is worked out in 64 and clamped
  // rather than wrapped.
  OffsetObject(area, SInt32(std::clamp<SInt64>(left - box.left, INT32_MIN, INT32_MAX)),
               SInt32(std::clamp<SInt64>(top - box.top, INT32_MIN, INT32_MAX)), object);
  // The selection is rebuilt after both flag changes, so that it holds the new object alone.
  DeselectAll(area);
  SetObjectSelected(area, true, object);
  RebuildSelection(area);
  BeginUndo(area, kChartUndoAdd);
  // The undo record now holds the array; it must not be disposed from here on.
  area->undo.record = list;
  return noErr;
}

}  // namespace
}  // namespace from_data

// Passing nil brings back the built-in outcome, a cancel.
void SetChartCreationDialogForTests(ChartCreationDialogRoutine routine) {
  from_data::gCreationDialog = routine;
}

// Answers 0 or the error, whether or not it was shown. `report` only decides if the user sees it,
// and a cancel (20) is never shown.
SInt16 ChartCreationCommand(ChartArea* area, bool report) {
  ChartCreationChoice choice;
  SInt16 err = from_data::gCreationDialog != nullptr
                   ? from_data::gCreationDialog(area, &choice)
                   : from_data::CreationDialogDefaults(area, &choice);
  // The dialog runs before BeginBusy, so this return needs no EndBusy. Each later return must be
  // preceded by one.
  if (err != noErr) {
    from_data::DisposeChoiceTables(area, &choice);
    if (report && err != from_data::kCancelled) ShowModuleError(area, err);
    return err;
  }
  BeginBusy(area);
  // Types below 100 come with a series table ready in the choice. Types from 100 up come as three
  // columns (category, series, value) from which the series are built.
  const bool flat = choice.type < 100;
  ChartLabelTableHandle series = nullptr;
  if (flat) {
    // The series leave the choice for the local handle, so the error path, which disposes both,
    // meets them once.
    series = choice.series;
    choice.series = nullptr;
    if (choice.options[0] != 0) err = DeriveChartLabels(area, series, choice.categories);
    // This catches the unmerged case; DeriveChartLabels makes the same check on its own input
    // before it groups.
    if (err == noErr && ChartValueTableCount(choice.categories) > kChartMaxCategories)
      err = kChartErrTooManyValues;
    // A flat chart has no series column to merge, and this option is stored in the record later.
    choice.options[1] = 0;
  } else {
    // Date values are charted unmerged. Every record then counts as a category and as a series of
    // its own, so the number of records must also fit kChartMaxSeries.
    if (choice.values != nullptr && ChartValueTableType(choice.values) == kChartValueTypeDate)
      choice.options[0] = choice.options[1] = 0;
    err = BuildChartCategories(area, choice.options[0] != 0, choice.options[1] != 0,
                               choice.categories, choice.seriesTitles, choice.values, &series);
    // The built series replace the value column, which is released whether the build succeeded or
    // not.
    DisposeChartValueTable(area, &choice.values);
  }
  // Flat types pass on two parameters and zeros for the others; the rest pass on all four.
  SInt16 parameters[4] = {choice.parameters[0], choice.parameters[1], 0, 0};
  if (!flat) std::memcpy(parameters, choice.parameters, sizeof parameters);
  ChartRecordHandle chart = nullptr;
  if (err == noErr)
    err = NewChartFromTables(area, choice.type, kChartPlaceContent, choice.options, parameters,
                             series, choice.categories, choice.seriesTitles, &chart);
  if (err != noErr) {
    DisposeChartLabelTable(area, &series);
    from_data::DisposeChoiceTables(area, &choice);
    EndBusy();
    if (report && err != from_data::kCancelled) ShowModuleError(area, err);
    return err;
  }
  // The tables are the chart's now.
  choice.categories = choice.seriesTitles = nullptr;
  Handle object = nullptr;
  // From here the record is reached through its object, and a failed insertion disposes that
  // object.
  err = NewChartObjectForRecord(area, chart, &object);
  if (err == noErr) err = InsertNewChartObject(area, kChartPlaceContent, object);
  if (err == noErr) {
    UInt8 newType = 0;
    // The presets wait until the object is in the area because they may need a redraw or, for a
    // new type, SetChartType, which works on an object. Type 4 with variant 2 writes nothing and
    // asks for type 5, so only the second step runs.
    if (ApplyChartVariantPresets(chart, choice.type, choice.variant, &newType)) {
      MarkObjectChanged(area, object);
      RefreshChartObject(area, object);
    }
    // If the new type is refused, the chart stays in the area with its first type and the error is
    // still reported.
    if (newType != 0) err = SetChartType(area, newType, object);
  }
  EndBusy();
  if (report && err != noErr && err != from_data::kCancelled) ShowModuleError(area, err);
  return err;
}

// Answers whether the record was written to, so that the caller redraws. A variant that is really
// another type is named in *newType instead, 0 meaning none, and the change is left to the caller.
bool ApplyChartVariantPresets(ChartRecordHandle chart, UInt8 type, SInt16 variant, UInt8* newType) {
  *newType = 0;
  const Size b2 = kChartRecord2DBase;
  const Size b3 = kChartRecord3DBase;
  auto byte = [&](Size offset, UInt8 value) { ChartSetByte(chart, offset, value); };
  switch (type) {
    case 1:
      // Written for every variant of this type, unknown ones included, so the answer is true even
      // when the switch below does nothing.
      ChartSet16(chart, 336, -10);
      ChartSet16(chart, 338, 10);
      // Two settings combined: variants 1 to 3 choose the byte at b2 + 1 (untouched, 1, 2), and
      // variants 4 to 6 repeat them with the byte at b2 set to 1 as well.
      switch (variant) {
        case 2: byte(b2 + 1, 1); break;
        case 3: byte(b2 + 1, 2); break;
        case 4: byte(b2, 1); break;
        case 5: byte(b2 + 1, 1), byte(b2, 1); break;
        case 6: byte(b2 + 1, 2), byte(b2, 1); break;
        default: break;
      }
      return true;
    case 2: {
      ChartSet16(chart, 336, -10);
      ChartSet16(chart, 338, 10);
      // The midpoint of the two reals at 68 and 78: 0 and 50 give 25. Both are read from the
      // record, so it must already have been built from its data.
      const auto middle = [&] {
        ChartSetReal(chart, 388, (ChartGetReal(chart, 68) + ChartGetReal(chart, 78)) * 0.5);
      };
      const auto percent = [&](UInt8 kind) {
        byte(b2 + 5, kind);
        ChartSet16(chart, b2 + 6, 100);
      };
      // Variants 3, 4, 7 and 8 are 1, 2, 5 and 6 with the byte at b2 + 4 set to 1 as well. Variant
      // 7, for example, is percent(1) plus that byte.
      switch (variant) {
        case 2: middle(); break;
        case 3: byte(b2 + 4, 1); break;
        case 4: middle(), byte(b2 + 4, 1); break;
        case 5: percent(1); break;
        case 6: percent(2); break;
        case 7: percent(1), byte(b2 + 4, 1); break;
        case 8: percent(2), byte(b2 + 4, 1); break;
        default: break;
      }
      return true;
    }
    case 4:
      // Variant 2 leaves the record alone and answers false, so the type change does all the work.
      if (variant == 2) *newType = 5;
      if (variant == 3) byte(b2 + 6, 0);
      return variant == 3;
    case 8:
      if (variant == 2) *newType = 7;
      // Here variant 1 is the one that writes. Variant 2 has already set *newType and leaves with
      // false.
      if (variant != 1) return false;
      byte(750, 1), byte(751, 0), byte(752, 0);
      return true;
    case 100:
      if (variant != 2) return false;
      byte(b3 + 6, 1);
      return true;
    case 103:
      if (variant != 2) return false;
      byte(b3 + 1, 1);
      return true;
    case 104:
      if (variant != 2) return false;
      byte(b3, 1);
      return true;
    case 105:
      if (variant != 2) return false;
      // A 16-bit value at the offset where type 104 writes a single byte.
      ChartSet16(chart, b3, 1);
      return true;
    default: return false;
  }
}

// ---------------------------------------------------------------------------
// Tables from the current selection.

OSErr ChartTablesForSelection(ChartArea* area, SInt32 recordCount, SInt16 table, SInt16 firstField,
                              SInt16 secondField, SInt16 thirdField, ChartValueTableHandle* first,
                              ChartValueTableHandle* second, ChartValueTableHandle* third) {
  // The count is taken as given. ChartTablesFromSelection is the way in that first refuses an
  // empty or too large selection.
  return ReadFieldColumns(area, recordCount, table, firstField, secondField, thirdField, first,
                          second, third);
}

// Takes the count unchecked; ChartValuesFromFields checks it before calling.
OSErr ChartFieldValuesForSelection(ChartArea* area, SInt32 recordCount, SInt16 table,
                                   SInt16 categoryField, ChartLabelTableHandle series,
                                   ChartValueTableHandle* categories) {
  return ReadSeriesColumns(area, recordCount, table, categoryField, series, categories);
}

namespace from_data {
namespace {

// The records of the table's current selection: 65 when there are none, 28
// beyond what a chart's tables hold.
OSErr SelectionCount(SInt16 table, SInt32* count) {
  *count = 0;
  // A host error passes through unchanged, ahead of the checks on the number.
  if (const SInt16 err = ChartHostRecordsInSelection(table, count); err != 0) return err;
  if (*count <= 0) return kChartErrSelectionEmpty;
  if (*count > kChartMaxRecordCount) return kChartErrTooManyValues;
  return noErr;
}

}  // namespace
}  // namespace from_data

OSErr ChartTablesFromSelection(ChartArea* area, SInt16 table, SInt16 firstField, SInt16 secondField,
                               SInt16 thirdField, ChartValueTableHandle* first,
                               ChartValueTableHandle* second, ChartValueTableHandle* third) {
  *first = *second = *third = nullptr;
  SInt32 count = 0;
  // The outputs are already nil here, so a caller may dispose all three after a refused selection.
  if (const OSErr err = from_data::SelectionCount(table, &count); err != noErr) return err;
  return ChartTablesForSelection(area, count, table, firstField, secondField, thirdField, first,
                                 second, third);
}

OSErr BuildChartCategories(ChartArea* area, bool mergeCategories, bool mergeSeries,
                           ChartValueTableHandle categories, ChartValueTableHandle seriesColumn,
                           ChartValueTableHandle values, ChartLabelTableHandle* series) {
  *series = nullptr;
  // The three columns run in parallel, one row per record, so unequal lengths are refused with
  // paramErr before any row is paired.
  const SInt32 records = ChartValueTableCount(values);
  if (ChartValueTableCount(categories) != records || ChartValueTableCount(seriesColumn) != records)
    return paramErr;
  if (records > kChartMaxCategories) return kChartErrTooManyValues;
  // A map left nil marks a column that is not merged, where each record keeps its own place.
  ChartGroupMap categoryMap = nullptr;
  ChartGroupMap seriesMap = nullptr;
  OSErr err = noErr;
  if (mergeCategories) err = GroupEqualValues(area, &categoryMap, categories);
  if (err == noErr && mergeSeries) err = GroupEqualValues(area, &seriesMap, seriesColumn);
  // Counted after grouping, which shortens a column to its distinct values. Categories Mon, Mon,
  // Tue with series A, B, A become 2 categories and 2 series; unmerged they would count 3 and 3.
  const SInt32 categoryCount = ChartValueTableCount(categories);
  const SInt32 seriesCount = ChartValueTableCount(seriesColumn);
  if (err == noErr && categoryCount > kChartMaxCategories) err = kChartErrTooManyValues;
  if (err == noErr && seriesCount > kChartMaxSeries) err = kChartErrTooManySeries;
  if (err == noErr)
    err = BuildSeriesFromRecords(area, records, categoryCount, seriesCount, categoryMap, seriesMap,
                                 values, series);
  // The maps serve this call only and are released on every path. The columns stay the caller's,
  // after an error too.
  DisposeChartGroupMap(&categoryMap);
  DisposeChartGroupMap(&seriesMap);
  return err;
}

OSErr ChartValuesFromFields(ChartArea* area, SInt16 table, SInt16 categoryField,
                            ChartLabelTableHandle series, ChartValueTableHandle* categories,
                            ChartValueTableHandle* seriesTitles) {
  *categories = *seriesTitles = nullptr;
  SInt32 count = 0;
  OSErr err = from_data::SelectionCount(table, &count);
  if (err == noErr)
    err = ChartFieldValuesForSelection(area, count, table, categoryField, series, categories);
  if (err == noErr) err = LabelTextsFromFields(area, table, series, seriesTitles);
  // The titles are made last, so at a failure the categories are all that is left to release. The
  // series table stays with the caller.
  if (err != noErr) DisposeChartValueTable(area, categories);
  return err;
}

OSErr LabelTextsFromFields(ChartArea* area, SInt16 table, ChartLabelTableHandle series,
                           ChartValueTableHandle* titles) {
  *titles = nullptr;
  // Two passes over the entries: the first finds the width the title table needs, which is fixed
  // when the table is made, and the second fills it.
  const SInt16 count = ChartLabelTableCount(series);
  // An entry naming no field shows its own text (a formula's).
  auto ownText = [&](const ChartSeriesEntry& entry, StringPtr text) {
    text[0] = 0;
    if (entry.formula == nullptr) return;
    // A Pascal string's length byte stops at 255, so a 300-byte formula shows its first 255 bytes.
    const Size length = std::min<Size>(GetHandleSize(entry.formula), 255);
    if (length <= 0) return;
    text[0] = UInt8(length);
    std::memcpy(text + 1, *entry.formula, size_t(length));
  };
  // Only entries without a field are measured, and field names rely on this floor of 32. A 40-byte
  // formula widens the table to 40.
  SInt16 longest = 32;
  for (SInt16 i = 1; i <= count; ++i) {
    const ChartSeriesEntry entry = GetSeriesEntry(series, i);
    if (entry.source > 0) continue;
    Str255 text;
    ownText(entry, text);
    longest = std::max<SInt16>(longest, text[0]);
  }
  if (const OSErr err = NewChartValueTable(area, longest, kChartValueTypeAlpha, count, titles);
      err != noErr)
    return err;
  const bool renumbered = ChartHostVirtualStructure();
  for (SInt16 i = 1; i <= count; ++i) {
    const ChartSeriesEntry entry = GetSeriesEntry(series, i);
    ChartTableValue value;
    if (entry.source <= 0) {
      ownText(entry, value.alpha);
    } else {
      SInt16 shownTable = table, shownField = entry.source;
      // Under a virtual structure the names are asked for by visible numbers. Both are mapped from
      // the original table number, so the field must not be looked up with the translated one.
      if (renumbered) {
        shownField = ChartHostFieldToVisible(table, entry.source);
        shownTable = ChartHostTableToVisible(table);
      }
      SInt16 type = 0;
      UInt16 attributes = 0;
      // A field whose information cannot be had gets an empty title; it does not stop the chart.
      if (ChartHostGetFieldInfo(shownTable, shownField, true, &type, &attributes, value.alpha) != 0)
        value.alpha[0] = 0;
    }
    SetChartValue(area, i, value, *titles);
  }
  return noErr;
}

OSErr DeriveChartLabels(ChartArea* area, ChartLabelTableHandle series,
                        ChartValueTableHandle categories) {
  // The limit applies to the records before grouping, even if they would merge into a few
  // categories.
  if (ChartValueTableCount(categories) > kChartMaxCategories) return kChartErrTooManyValues;
  ChartGroupMap map = nullptr;
  OSErr err = GroupEqualValues(area, &map, categories);
  // For categories North, South, North the map sends the first and third records to one group, and
  // the series are reduced to 2 values to match. A nil map without an error leaves the series as
  // they are.
  if (err == noErr && map != nullptr)
    err = SumSeriesByCategory(area, ChartValueTableCount(categories), map, series);
  DisposeChartGroupMap(&map);
  return err;
}

// ---------------------------------------------------------------------------
// The record, its object and its place.

OSErr NewChartFromTables(ChartArea* area, UInt8 type, SInt16 placement, const UInt8 options[2],
                         const SInt16 parameters[4], ChartLabelTableHandle series,
                         ChartValueTableHandle categories, ChartValueTableHandle seriesTitles,
                         ChartRecordHandle* chart) {
  *chart = nullptr;
  // The series paints are set before the record is made, as they are before a type change or a
  // data update.
  SetChartColours(area);
  const Rect rect = DefaultObjectRect(area, placement);
  const OSErr err =
      NewChartRecord(area, type, UInt8(placement), rect, parameters[0], parameters[1],
                     parameters[2], parameters[3], series, categories, seriesTitles, chart);
  // After an error the tables are still the caller's to dispose; after success they belong to the
  // record.
  if (err != noErr) return err;
  // UpdateChartFromData reads the category option back to decide whether fresh data are merged in
  // the same way.
  ChartSetByte(*chart, chartrec::kGroupCategories, options[0]);
  ChartSetByte(*chart, chartrec::kGroupSeries, options[1]);
  MarkChartNew(area, 1, *chart);
  // This placement empties the chart's bounds. The result is ignored because the record is already
  // complete and is returned either way.
  if (placement == kChartPlaceContentClear) (void)SetChartBounds(area, Rect{0, 0, 0, 0}, *chart);
  return noErr;
}

OSErr NewChartObjectForRecord(ChartArea* area, ChartRecordHandle chart, Handle* object) {
  // The object takes its box from the record's pixel bounds, so those must be set before this
  // call.
  ChartDocRect rect;
  ChartPixelRectToDoc(area, GetChartBoundsRect(chart), &rect);
  return NewChartGraphObject(area, rect, reinterpret_cast<Handle>(chart), object);
}

// The inverse of the sum in PlaceNewChartObject: x rightwards from the document's left, y
// downwards from its top. A document left of 100 and a rectangle left of 130 give x = 30, which is
// added back to 100 when the object is placed.
void DefaultObjectPosition(ChartArea* area, SInt16 placement, SInt32* x, SInt32* y) {
  const Rect rect = DefaultObjectRect(area, placement);
  // An empty rectangle has no usable corner, so the no-position value has the object centred in
  // the visible content.
  if (EmptyRect(&rect)) {
    *x = *y = from_data::kNoPosition;
    return;
  }
  ChartDocRect doc;
  ChartPixelRectToDoc(area, rect, &doc);
  *x = SInt32(std::clamp<SInt64>(SInt64(doc.left) - area->docBounds.left, INT32_MIN, INT32_MAX));
  *y = SInt32(std::clamp<SInt64>(SInt64(area->docBounds.top) - doc.top, INT32_MIN, INT32_MAX));
}

OSErr InsertNewChartObject(ChartArea* area, SInt16 placement, Handle object) {
  SInt32 x = 0, y = 0;
  DefaultObjectPosition(area, placement, &x, &y);
  // PlaceNewChartObject has already disposed the object when it fails, so there is nothing to
  // release here.
  if (const OSErr err = from_data::PlaceNewChartObject(area, x, y, object); err != noErr)
    return err;
  MarkAreaDirty(area);
  InvalidateObject(area, object);
  area->eventCode = from_data::kNewObjectEventCode;
  return noErr;
}

// The pixel rectangle a new chart fills: the whole document for the page placement, otherwise one
// the size of the visible content.
Rect DefaultObjectRect(ChartArea* area, SInt16 placement) {
  ChartDocRect doc = area->docBounds;
  if (placement != kChartPlacePage) {
    ChartDocRect content;
    ChartPixelRectToDoc(area, area->contentRect, &content);
    const SInt64 width = SInt64(content.right) - content.left;
    const SInt64 height = SInt64(content.top) - content.bottom;
    const SInt64 docWidth = SInt64(area->docBounds.right) - area->docBounds.left;
    const SInt64 docHeight = SInt64(area->docBounds.top) - area->docBounds.bottom;
    // The size is always the content's; only the corner varies, separately for each direction.
    // With content 800 wide, a document 500 wide starts the rectangle at the content's left, and
    // one 2000 wide at the document's left.
    const SInt64 left = docWidth < width ? content.left : area->docBounds.left;
    const SInt64 top = docHeight < height ? content.top : area->docBounds.top;
    auto clamp = [](SInt64 v) { return SInt32(std::clamp<SInt64>(v, INT32_MIN, INT32_MAX)); };
    doc.left = clamp(left);
    doc.top = clamp(top);
    doc.right = clamp(left + width);
    doc.bottom = clamp(top - height);
  }
  Rect rect;
  ChartDocRectToPixel(area, doc, &rect);
  // The inset is made after the conversion, so the margin is 10 screen pixels whatever the
  // document's scale. A rectangle 20 pixels wide or less ends up empty and is returned as all
  // zeros, which DefaultObjectPosition takes as no position.
  InsetRect(&rect, 10, 10);
  if (EmptyRect(&rect)) rect = Rect{0, 0, 0, 0};
  return rect;
}

SInt16 IsPlainChartCode(ChartArea*, SInt16 code) {
  switch (code) {
    case 0:
    case 1:
    case 2:
    case 4:
    case 6:
    case 8:
    case 9:
    case 11: return 1;
    default: return 0;
  }
}

// Code 0 and unlisted codes both answer 0, so this does not tell a plain code from an unknown one;
// IsPlainChartCode does.
SInt16 ChartCodeGroup(ChartArea*, SInt16 code) {
  if (code == 1 || code == 8 || code == 9) return 1;
  return code == 4 ? 2 : 0;
}

// ---------------------------------------------------------------------------
// Existing charts.

void SetChartColours(ChartArea* area) {
  // The patterns lie end to end in the area's settings, 8 bytes each, so pattern 2 starts 16 bytes
  // after the first.
  Pattern patterns[kChartPatternCount];
  for (int i = 0; i < kChartPatternCount; ++i)
    for (int b = 0; b < 8; ++b)
      patterns[i].pat[b] = AreaSetting8(area, chartset::kFillPatterns + Size(i) * 8 + Size(b));
  ChartGlobals* g = gChartGlobals;
  // A palette of fewer than 9 colours, or a module without globals, gives a nil palette.
  const PaletteHandle palette =
      g != nullptr && g->colorMenuColors >= 9 ? g->palette : PaletteHandle{nullptr};
  SetSeriesPaints(area, kChartPatternCount, patterns, palette);
}

namespace from_data {
namespace {

// What follows a change of a chart's data or type: dirty, the object
// changed and sized from its chart, the old and new places redrawn.
void ChartChanged(ChartArea* area, const Rect& oldBox, Handle object) {
  // The old box must be measured before the change, since the object no longer knows it here. The
  // size is synced before the selection bounds and the last redraw, so both use the new one.
  MarkAreaDirty(area);
  MarkObjectChanged(area, object);
  SyncChartObjectSize(area, object);
  UpdateSelectionBounds(area);
  InvalidateContentRect(area, oldBox);
  InvalidateObject(area, object);
}

}  // namespace
}  // namespace from_data

SInt16 SetChartType(ChartArea* area, UInt8 type, Handle object) {
  ChartRecordHandle chart = from_data::ChartOfObject(object);
  if (chart == nullptr) return kChartErrWrongObjectKind;
  // Asking for the present type does nothing at all: the area is not marked dirty and the undo is
  // kept.
  if (GetChartType(chart) == type) return noErr;
  Rect oldBox;
  ObjectUpdateBox(area, &oldBox, object);
  SetChartColours(area);
  // A type that refuses the chart's data part-way through its set-up would
  // leave a record of neither type: the change works on the record while a
  // copy waits, and a failure puts the copy back.
  ChartRecordHandle before = nullptr;
  if (const OSErr err = CopyChartRecord(area, chart, &before); err != noErr) return err;
  // On failure the half-changed record is disposed and the copy takes its place in the object.
  // Record handles fetched before the call are then dead and must be fetched again from the
  // object.
  if (const OSErr err = ChangeChartType(area, type, chart); err != noErr) {
    DisposeChartRecord(area, &chart);
    SetObjectData(object, reinterpret_cast<Handle>(before));
    return err;
  }
  DisposeChartRecord(area, &before);
  // Forgotten only after success, so a refused type leaves the last undo available.
  ForgetUndo(area);
  // The layout comes first because ChartChanged sizes the object from its chart.
  LayoutChart(area, chart);
  from_data::ChartChanged(area, oldBox, object);
  return noErr;
}

SInt16 UpdateChartFromData(ChartArea* area, bool askFirst, Handle object) {
  ChartRecordHandle chart = from_data::ChartOfObject(object);
  if (chart == nullptr) return kChartErrWrongObjectKind;
  // Only answer 1 goes on. Any other returns the cancel code before anything has been touched.
  if (askFirst && AskUserIndexed(area, 0, kChartConfirmKind, from_data::kAskUpdateChart) != 1)
    return from_data::kCancelled;
  // These steps come before any reading, so they hold even when the chart has no source table or
  // the reading fails.
  MarkAreaDirty(area);
  ForgetUndo(area);
  MarkObjectChanged(area, object);
  const SInt16 table = ChartGet16(chart, chartrec::kSourceTable);
  if (table <= 0) return noErr;
  ChartLabelTableHandle series = nullptr;
  ChartValueTableHandle categories = nullptr;
  ChartValueTableHandle titles = nullptr;
  OSErr err = noErr;
  if (ChartGetByte(chart, chartrec::kSourceIsFields) != 0) {
    // Three fields: merged by category and by series whatever the chart
    // was made with.
    ChartValueTableHandle values = nullptr;
    err = ChartTablesFromSelection(area, table, ChartGet16(chart, chartrec::kCategoryField),
                                   ChartGet16(chart, chartrec::kSeriesField),
                                   ChartGet16(chart, chartrec::kValueField), &categories, &titles,
                                   &values);
    if (err == noErr)
      err = BuildChartCategories(area, true, true, categories, titles, values, &series);
    DisposeChartValueTable(area, &values);
  } else {
    // The fresh values are read into a copy of the series, so the chart keeps its own until
    // SetChartData succeeds.
    err = CopyChartLabelTable(area, GetChartSeries(chart), &series);
    if (err == noErr)
      err = ChartValuesFromFields(area, table, ChartGet16(chart, chartrec::kCategoryField), series,
                                  &categories, &titles);
    if (err == noErr) {
      // Merged only if the chart was made that way. Otherwise the limit is checked here, since
      // DeriveChartLabels is skipped.
      if (ChartGetByte(chart, chartrec::kGroupCategories) != 0)
        err = DeriveChartLabels(area, series, categories);
      else if (ChartValueTableCount(categories) > kChartMaxCategories)
        err = kChartErrTooManyValues;
    }
  }
  // Measured before SetChartData, so that the place the chart leaves is redrawn as well.
  Rect oldBox;
  ObjectUpdateBox(area, &oldBox, object);
  if (err == noErr) {
    SetChartColours(area);
    err = SetChartData(area, series, categories, titles, chart);
  }
  // The record has not taken the tables, so whatever was built is released here, including what an
  // earlier step made before it failed.
  if (err != noErr) {
    DisposeChartLabelTable(area, &series);
    DisposeChartValueTable(area, &categories);
    DisposeChartValueTable(area, &titles);
    return err;
  }
  from_data::ChartChanged(area, oldBox, object);
  return noErr;
}
