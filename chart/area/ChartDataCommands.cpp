/*
 * Carries out the language commands that build a chart from table fields or from arrays, update
 * it, and read or change its type. A building command checks its arguments first, then fills three
 * tables: categories, series titles and a series list holding the values. These go through one
 * shared step that makes a chart record, wraps it in an object, inserts that object in the area
 * and hands back its number. Ownership of the tables passes to the record on the way, so each
 * building command ends with the same cleanup whether it succeeded or not. Commands return 0 or an
 * error code, and a building command's result stays kChartUndefined unless the object was placed.
 */
#include "chart/area/ChartDataCommands.h"

#include <cmath>
#include <cstring>

#include "chart/area/ChartCommands.h"
#include "chart/area/ChartFromData.h"
#include "chart/base/ChartHostWrappers.h"
#include "chart/editor/ChartObject.h"
#include "chart/engine/core/ChartRecordData.h"
#include "language/core/LangArrays.h"
#include "platform/Memory.h"

namespace data_cmds {
namespace {

constexpr SInt16 kBadTable = 6;
constexpr SInt16 kBadField = 7;

// Host field types a category or series may have (0 to 11 but pictures,
// subtables, BLOB-like and picture-like kinds) and those a value may have.
bool CategoryFieldType(SInt16 type) {
  // Leaves 0, 1, 2, 4, 6, 8, 9 and 11. A type of -1, which CheckField starts from, is refused here
  // and by ValueFieldType.
  return type >= 0 && type <= 11 && type != 3 && type != 5 && type != 7 && type != 10;
}
bool ValueFieldType(SInt16 type) { return type == 1 || type == 4 || type == 8 || type == 9; }

// Two separate ranges, 1 to 8 and 100 to 105. Code 80 is not accepted when a chart is built;
// ChartCmdSetChartType takes it for an existing 2D chart.
bool ChartTypeCode(SInt16 type) { return (type >= 1 && type <= 8) || (type >= 100 && type <= 105); }

bool CategoryArrayKind(UInt8 kind) {
  // The range test depends on the numeric order of the array kind constants: a kind inserted
  // between the real and text ones would be accepted here without further change. The same holds
  // for the two tests below.
  return (kind >= kRealArrayType && kind <= kTextArrayType) || kind == kStringArrayType ||
         kind == kBooleanArrayType;
}
bool ValueArrayKind(UInt8 kind) { return kind >= kRealArrayType && kind <= kDateArrayType; }
bool NumberArrayKind(UInt8 kind) { return kind >= kRealArrayType && kind <= kLongintArrayType; }

const LangValue* ArrayArgument(void** arguments, SInt16 index) {
  return static_cast<const LangValue*>(arguments[index]);
}
SInt32 ArrayCount(const LangValue* array) {
  // A null array and a count of zero or less both read as 0, so callers can compare and loop on
  // the count without testing the pointer again.
  return array != nullptr && array->array.count > 0 ? array->array.count : 0;
}

// The checks every builder makes first: the type (31) and the size
// option (32).
SInt16 CheckTypeAndSize(SInt16 type, SInt16 size) {
  if (!ChartTypeCode(type)) return kChartErrBadType;
  if (size < 1 || size > 3) return kChartErrBadSize;
  return 0;
}

// A table the host has and shows: 6 otherwise.
SInt16 CheckTable(SInt16 table) {
  SInt32 tables = 0;
  Boolean visible = false;
  // The range is tested before the table's details are asked for, so ChartHostGetTableInfo is
  // called only with a number from 1 to the host's count.
  if (table <= 0 || ChartHostCountTables(&tables) != 0 || table > tables)
    return data_cmds::kBadTable;
  if (ChartHostGetTableInfo(table, &visible, nullptr) != 0 || !visible) return data_cmds::kBadTable;
  return 0;
}

// A field of the table (7 when it is none, or not shown) whose type the
// predicate takes (`wrongType` otherwise).
SInt16 CheckField(SInt16 table, SInt32 fieldCount, SInt16 field, bool (*accepts)(SInt16),
                  SInt16 wrongType) {
  if (field <= 0 || field > fieldCount) return data_cmds::kBadField;
  // The caller picks the error for a wrong type, so one function serves category, series and value
  // fields. Existence is settled before type: field 9 of a table with 5 fields gives kBadField
  // whatever predicate was passed.
  SInt16 type = -1;
  UInt16 attributes = 0;
  if (ChartHostGetFieldInfo(table, field, true, &type, &attributes, nullptr) != 0)
    return data_cmds::kBadField;
  if ((attributes & 0x0100) != 0) return data_cmds::kBadField;
  return accepts(type) ? SInt16(0) : wrongType;
}

SInt16 FieldCount(SInt16 table, SInt32* count) {
  *count = 0;
  return ChartHostCountFields(table, count) != 0 ? data_cmds::kBadTable : SInt16(0);
}

// The tables become a chart object in the area: its number into the
// result. Until the chart record holds them the tables stay the caller's;
// after, a failure of the placing answers its code.
SInt16 BuildAndPlace(ChartArea* area, SInt16 type, SInt16 size, const UInt8 options[2],
                     const SInt16 parameters[4], ChartLabelTableHandle* series,
                     ChartValueTableHandle* categories, ChartValueTableHandle* titles,
                     SInt32* result) {
  ChartRecordHandle chart = nullptr;
  // The narrowing to UInt8 loses nothing because CheckTypeAndSize has limited the type to at most
  // 105. On failure the caller's three handles are left as they were, and its own cleanup releases
  // them.
  OSErr err = NewChartFromTables(area, UInt8(type), size, options, parameters, *series, *categories,
                                 *titles, &chart);
  if (err != noErr) return err;
  *series = nullptr;
  *categories = *titles = nullptr;
  // The caller's handles are null from here on, because the record now holds the tables. Without
  // that, the DisposeTables call that ends each building command would free tables the chart is
  // still using.
  Handle object = nullptr;
  err = NewChartObjectForRecord(area, chart, &object);
  if (err == noErr) err = InsertNewChartObject(area, size, object);
  if (err != noErr) return err;
  *result = ObjectId(object);
  return noErr;
}

// Runs on success as well as failure, so it is also given handles that are null, either never
// filled or handed over by BuildAndPlace. The three dispose functions must therefore accept a
// pointer to a null handle.
void DisposeTables(ChartArea* area, ChartLabelTableHandle* series,
                   ChartValueTableHandle* categories, ChartValueTableHandle* titles) {
  DisposeChartLabelTable(area, series);
  DisposeChartValueTable(area, categories);
  DisposeChartValueTable(area, titles);
}

}  // namespace
}  // namespace data_cmds

// ---------------------------------------------------------------------------
// Arrays.

OSErr ChartArrayToValueTable(ChartArea* area, const LangValue* array,
                             ChartValueTableHandle* table) {
  *table = nullptr;
  // The output is already null at this point, so a caller can run its usual cleanup after a
  // refused array.
  if (array == nullptr || !data_cmds::CategoryArrayKind(array->type)) return kChartErrBadArray;
  const SInt32 count = data_cmds::ArrayCount(array);
  SInt16 valueType = kChartValueTypeReal;
  SInt16 alphaLength = 0;
  switch (array->type) {
    case kRealArrayType: valueType = kChartValueTypeReal; break;
    case kIntegerArrayType: valueType = kChartValueTypeInteger; break;
    case kLongintArrayType: valueType = kChartValueTypeLongint; break;
    case kDateArrayType: valueType = kChartValueTypeDate; break;
    case kTextArrayType: valueType = kChartValueTypeText; break;
    case kBooleanArrayType: valueType = kChartValueTypeBoolean; break;
    case kStringArrayType: {
      valueType = kChartValueTypeAlpha;
      const SInt32 elementSize = ArrayElementSize(array);
      // The usable length is one less than the element size, kept within 0 to 255: a size of 81
      // gives 80, 256 gives 255, 300 gives 255, and 0 gives 0 rather than -1.
      alphaLength = SInt16(elementSize < 1 ? 0 : elementSize > 256 ? 255 : elementSize - 1);
      break;
    }
    default: return kChartErrBadArray;
  }
  if (const OSErr err = NewChartValueTable(area, alphaLength, valueType, count, table);
      err != noErr)
    return err;
  // Array elements and table entries are both numbered from 1, so the same index serves for
  // reading and for storing. An empty array skips the loop and yields a table made for 0 values.
  for (SInt32 i = 1; i <= count; ++i) {
    ChartTableValue value;
    switch (array->type) {
      case kRealArrayType: value.real = GetArrayElementAsReal(array, i); break;
      case kIntegerArrayType: value.integer = GetIntegerArrayElement(array, i); break;
      case kLongintArrayType: value.longint = GetLongintArrayElement(array, i); break;
      case kDateArrayType: {
        DateRecord date;
        GetDateArrayElement(array, i, &date);
        value.day = date.day, value.month = date.month, value.year = date.year;
        break;
      }
      case kBooleanArrayType: value.boolean = GetBooleanArrayElement(array, i); break;
      case kStringArrayType: GetStringArrayElement(array, i, value.alpha, alphaLength); break;
      case kTextArrayType: {
        // Each text element gets a new handle of its own, since the handle itself is put into the
        // value stored in the table. Reusing one handle would make the entries share a single
        // text.
        Handle text = NewHandle(0);
        if (text == nullptr) {
          DisposeChartValueTable(area, table);
          return memFullErr;
        }
        GetTextArrayElementHandle(array, i, text);
        const Size length = GetHandleSize(text);
        // The limit also keeps the length within SInt16, whose maximum is 32767. The text handle
        // has not reached the table yet, so it is disposed separately before the partly filled
        // table.
        if (length > 32000) {
          DisposeHandle(text);
          DisposeChartValueTable(area, table);
          return kChartErrBadArray;
        }
        value.textLength = SInt16(length);
        value.handle = text;
        break;
      }
      default: break;
    }
    SetChartValue(area, i, value, *table);
  }
  return noErr;
}

// Turns an array element into a field number without wrapping. A null array, another array kind or
// a NaN gives 0, which CheckField refuses because field numbers start at 1.
SInt16 ChartArrayFieldNumber(const LangValue* array, SInt32 index) {
  if (array == nullptr) return 0;
  double number = 0;
  switch (array->type) {
    // Rounds to the nearest whole number, halves away from zero: 2.4 gives 2 and 2.5 gives 3.
    case kRealArrayType: number = std::round(GetArrayElementAsReal(array, index)); break;
    case kIntegerArrayType: number = GetIntegerArrayElement(array, index); break;
    case kLongintArrayType: number = GetLongintArrayElement(array, index); break;
    default: return 0;
  }
  // NaN needs its own test because both comparisons below are false for it, and converting it to
  // an integer is undefined.
  if (std::isnan(number)) return 0;
  // Clamping comes before the cast because converting an out-of-range double is undefined.
  // Clamping also stops a large number from wrapping round to a valid field: 65537 becomes 32767,
  // not 1.
  if (number < -32768.0) return -32768;
  if (number > 32767.0) return 32767;
  return SInt16(number);
}

OSErr ChartFillSeriesValues(ChartArea* area, SInt32 categories, SInt32 seriesCount,
                            const LangValue* values, ChartLabelTableHandle* series) {
  *series = nullptr;
  // The series list is null until it is created below, so the refusals here leave the caller
  // nothing to release.
  if (values == nullptr || !data_cmds::ValueArrayKind(values->type)) return kChartErrBadArray;
  if (seriesCount > kChartMaxSeries) return kChartErrTooManySeries;
  if (categories > kChartMaxCategories) return kChartErrTooManyValues;
  // The product is taken in 64 bits because two 32-bit counts can overflow: 70000 times 70000 is
  // 4900000000. An exact match also guarantees that each element index computed below lies inside
  // the array.
  if (SInt64(categories) * seriesCount != SInt64(data_cmds::ArrayCount(values)))
    return kChartErrCountMismatch;
  SInt16 valueType = kChartValueTypeReal;
  if (values->type == kIntegerArrayType) valueType = kChartValueTypeInteger;
  if (values->type == kLongintArrayType) valueType = kChartValueTypeLongint;
  if (values->type == kDateArrayType) valueType = kChartValueTypeDate;
  OSErr err = NewChartLabelTable(area, SInt16(seriesCount), series);
  for (SInt32 s = 1; err == noErr && s <= seriesCount; ++s) {
    ChartValueTableHandle table = nullptr;
    err = NewChartValueTable(area, 0, valueType, categories, &table);
    if (err != noErr) break;
    for (SInt32 c = 1; c <= categories; ++c) {
      // Values are laid out series by series, with all categories of one series together. With 3
      // categories, series 2 starts at (2 - 1) * 3 + 1 = 4 and takes elements 4 to 6.
      const SInt32 element = (s - 1) * categories + c;
      ChartTableValue value;
      switch (values->type) {
        case kRealArrayType: value.real = GetArrayElementAsReal(values, element); break;
        case kIntegerArrayType: value.integer = GetIntegerArrayElement(values, element); break;
        case kLongintArrayType: value.longint = GetLongintArrayElement(values, element); break;
        // Dates have no case of their own and are read here.
        default: {
          DateRecord date;
          GetDateArrayElement(values, element, &date);
          value.day = date.day, value.month = date.month, value.year = date.year;
          break;
        }
      }
      SetChartValue(area, c, value, table);
    }
    // The first member is the field number, as ChartCmdChartFromFieldList fills it; 0 stands for
    // none, since these values come from an array.
    SetSeriesEntry(*series, SInt16(s), ChartSeriesEntry{0, nullptr, table});
  }
  // Also reached when a later series fails, when the tables of the earlier ones are already
  // entered in the list. The caller gets either a complete list or an error.
  if (err != noErr) DisposeChartLabelTable(area, series);
  return err;
}

// ---------------------------------------------------------------------------
// Commands.

SInt16 ChartCmdChartFromFields(ChartAreaHandle handle, SInt32* result, void** arguments) {
  *result = kChartUndefined;
  ChartArea* area = *handle;
  const SInt16 type = ChartArgInt(arguments, 1);
  const SInt16 size = ChartArgInt(arguments, 2);
  const bool mergeCategories = ChartArgInt(arguments, 3) != 0;
  const bool mergeSeries = ChartArgInt(arguments, 4) != 0;
  const SInt16 table = ChartArgInt(arguments, 5);
  const SInt16 categoryField = ChartArgInt(arguments, 6);
  const SInt16 seriesField = ChartArgInt(arguments, 7);
  const SInt16 valueField = ChartArgInt(arguments, 8);
  // Each check runs only if the ones before it passed, so the first fault decides the code
  // returned. The order also matters for the calls: the fields are counted only for a valid table,
  // and the field checks need that count.
  SInt16 err = data_cmds::CheckTypeAndSize(type, size);
  if (err == 0) err = data_cmds::CheckTable(table);
  SInt32 fields = 0;
  if (err == 0) err = data_cmds::FieldCount(table, &fields);
  if (err == 0)
    err = data_cmds::CheckField(table, fields, categoryField, data_cmds::CategoryFieldType,
                                kChartErrBadCategoryField);
  // The series field follows the same type rule as the category field and shares its error code.
  if (err == 0)
    err = data_cmds::CheckField(table, fields, seriesField, data_cmds::CategoryFieldType,
                                kChartErrBadCategoryField);
  if (err == 0)
    err = data_cmds::CheckField(table, fields, valueField, data_cmds::ValueFieldType,
                                kChartErrBadValueField);
  if (err != 0) return err;

  // From here on there is no early return: a failure skips the remaining steps and falls through
  // to the cleanup, which releases whatever was made so far.
  ChartValueTableHandle categories = nullptr, titles = nullptr, values = nullptr;
  ChartLabelTableHandle series = nullptr;
  err = ChartTablesFromSelection(area, table, categoryField, seriesField, valueField, &categories,
                                 &titles, &values);
  if (err == 0)
    err = BuildChartCategories(area, mergeCategories, mergeSeries, categories, titles, values,
                               &series);
  // The raw values are needed only to build the series list, so they are released here whether or
  // not that worked. They are not among the tables BuildAndPlace hands to the record.
  DisposeChartValueTable(area, &values);
  const UInt8 options[2] = {UInt8(mergeCategories), UInt8(mergeSeries)};
  const SInt16 parameters[4] = {table, categoryField, seriesField, valueField};
  if (err == 0)
    err = data_cmds::BuildAndPlace(area, type, size, options, parameters, &series, &categories,
                                   &titles, result);
  data_cmds::DisposeTables(area, &series, &categories, &titles);
  return err;
}

// Here each series is a value field named in an array, rather than a distinct value of a series
// field. The whole list is checked before any table is made, so the refusals can return directly.
SInt16 ChartCmdChartFromFieldList(ChartAreaHandle handle, SInt32* result, void** arguments) {
  *result = kChartUndefined;
  ChartArea* area = *handle;
  const SInt16 type = ChartArgInt(arguments, 1);
  const SInt16 size = ChartArgInt(arguments, 2);
  const bool mergeCategories = ChartArgInt(arguments, 3) != 0;
  const SInt16 table = ChartArgInt(arguments, 4);
  const SInt16 categoryField = ChartArgInt(arguments, 5);
  const LangValue* list = data_cmds::ArrayArgument(arguments, 6);
  SInt16 err = data_cmds::CheckTypeAndSize(type, size);
  if (err == 0) err = data_cmds::CheckTable(table);
  SInt32 fields = 0;
  if (err == 0) err = data_cmds::FieldCount(table, &fields);
  if (err == 0)
    err = data_cmds::CheckField(table, fields, categoryField, data_cmds::CategoryFieldType,
                                kChartErrBadCategoryField);
  if (err != 0) return err;
  if (list == nullptr || !data_cmds::NumberArrayKind(list->type)) return kChartErrBadArray;
  const SInt32 count = data_cmds::ArrayCount(list);
  // Checked before the count is narrowed to SInt16 for the series list below.
  if (count > kChartMaxSeries) return kChartErrTooManySeries;
  if (count == 0) return kChartErrCountMismatch;
  for (SInt32 i = 1; i <= count; ++i) {
    // The list is converted by the same function here and when the entries are set, so the field
    // checked is the field used: a real 2.6 means field 3 both times.
    err = data_cmds::CheckField(table, fields, ChartArrayFieldNumber(list, i),
                                data_cmds::ValueFieldType, kChartErrBadValueField);
    if (err != 0) return err;
  }

  ChartLabelTableHandle series = nullptr;
  ChartValueTableHandle categories = nullptr, titles = nullptr;
  err = NewChartLabelTable(area, SInt16(count), &series);
  for (SInt32 i = 1; err == 0 && i <= count; ++i)
    SetSeriesEntry(series, SInt16(i), ChartSeriesEntry{ChartArrayFieldNumber(list, i)});
  if (err == 0)
    err = ChartValuesFromFields(area, table, categoryField, series, &categories, &titles);
  // Runs after ChartValuesFromFields because it works on the categories that call fills in.
  if (err == 0 && mergeCategories) err = DeriveChartLabels(area, series, categories);
  // This command has no option for merging series, so the second flag is fixed at 0. The last two
  // parameters are 0 because the value fields are recorded in the series entries instead.
  const UInt8 options[2] = {UInt8(mergeCategories), 0};
  const SInt16 parameters[4] = {table, categoryField, 0, 0};
  if (err == 0)
    err = data_cmds::BuildAndPlace(area, type, size, options, parameters, &series, &categories,
                                   &titles, result);
  data_cmds::DisposeTables(area, &series, &categories, &titles);
  return err;
}

// Builds a chart from three arrays without using a host table. The value array must hold one
// element for each pair of category and series: 4 categories and 3 series need exactly 12.
SInt16 ChartCmdChartFromArrays(ChartAreaHandle handle, SInt32* result, void** arguments) {
  *result = kChartUndefined;
  ChartArea* area = *handle;
  const SInt16 type = ChartArgInt(arguments, 1);
  const SInt16 size = ChartArgInt(arguments, 2);
  const LangValue* categoryArray = data_cmds::ArrayArgument(arguments, 3);
  const LangValue* seriesArray = data_cmds::ArrayArgument(arguments, 4);
  const LangValue* valueArray = data_cmds::ArrayArgument(arguments, 5);
  if (const SInt16 err = data_cmds::CheckTypeAndSize(type, size); err != 0) return err;
  if (categoryArray == nullptr || !data_cmds::CategoryArrayKind(categoryArray->type))
    return kChartErrBadArray;
  // An empty category array has its own error code, while an empty series array is reported as a
  // count mismatch.
  if (data_cmds::ArrayCount(categoryArray) == 0) return kChartErrNoCategories;
  if (seriesArray == nullptr || !data_cmds::CategoryArrayKind(seriesArray->type))
    return kChartErrBadArray;
  if (data_cmds::ArrayCount(seriesArray) == 0) return kChartErrCountMismatch;
  if (valueArray == nullptr || !data_cmds::ValueArrayKind(valueArray->type))
    return kChartErrBadArray;
  const SInt32 categoryCount = data_cmds::ArrayCount(categoryArray);
  const SInt32 seriesCount = data_cmds::ArrayCount(seriesArray);
  // This and the limits below are tested again in ChartFillSeriesValues. Testing them here refuses
  // bad counts before the category and title tables are allocated.
  if (SInt64(categoryCount) * seriesCount != SInt64(data_cmds::ArrayCount(valueArray)))
    return kChartErrCountMismatch;
  if (categoryCount > kChartMaxCategories) return kChartErrTooManyValues;
  if (seriesCount > kChartMaxSeries) return kChartErrTooManySeries;

  ChartValueTableHandle categories = nullptr, titles = nullptr;
  ChartLabelTableHandle series = nullptr;
  SInt16 err = ChartArrayToValueTable(area, categoryArray, &categories);
  if (err == 0) err = ChartArrayToValueTable(area, seriesArray, &titles);
  if (err == 0) err = ChartFillSeriesValues(area, categoryCount, seriesCount, valueArray, &series);
  // Nothing is merged, and the zero parameters name no table or field, since valid numbers for
  // both start at 1.
  const UInt8 options[2] = {0, 0};
  const SInt16 parameters[4] = {0, 0, 0, 0};
  if (err == 0)
    err = data_cmds::BuildAndPlace(area, type, size, options, parameters, &series, &categories,
                                   &titles, result);
  data_cmds::DisposeTables(area, &series, &categories, &titles);
  return err;
}

// Returns only an error code; the result argument is unused. A nonzero second argument is passed
// on to UpdateChartFromData as true.
SInt16 ChartCmdUpdateChart(ChartAreaHandle handle, SInt32*, void** arguments) {
  ChartArea* area = *handle;
  Handle object = nullptr;
  if (const SInt16 err =
          ChartResolveObject(area, kChartGraphObject, ChartArgLong(arguments, 1), &object);
      err != 0)
    return err;
  return UpdateChartFromData(area, ChartArgInt(arguments, 2) != 0, object);
}

SInt16 ChartCmdGetChartType(ChartAreaHandle handle, SInt32* result, void** arguments) {
  *result = kChartUndefined;
  Handle object = nullptr;
  if (const SInt16 err =
          ChartResolveObject(*handle, kChartGraphObject, ChartArgLong(arguments, 1), &object);
      err != 0)
    return err;
  auto chart = reinterpret_cast<ChartRecordHandle>(ObjectData(object));
  // Resolving the object does not settle that it carries a chart record, so the data is tested
  // before the type is read, and the result stays kChartUndefined if there is none.
  if (chart == nullptr) return kChartErrWrongObjectKind;
  *result = GetChartType(chart);
  return 0;
}

SInt16 ChartCmdSetChartType(ChartAreaHandle handle, SInt32*, void** arguments) {
  ChartArea* area = *handle;
  Handle object = nullptr;
  if (const SInt16 err =
          ChartResolveObject(area, kChartGraphObject, ChartArgLong(arguments, 1), &object);
      err != 0)
    return err;
  auto chart = reinterpret_cast<ChartRecordHandle>(ObjectData(object));
  if (chart == nullptr) return kChartErrWrongObjectKind;
  const SInt16 type = ChartArgInt(arguments, 2);
  // A chart can change type only within its own family: a 2D chart takes 1 to 8 or 80, any other
  // takes 100 to 105. Asking for 101 on a 2D chart gives kChartErrBadType and leaves the chart
  // unchanged.
  const bool accepted =
      ChartIs2D(chart) ? (type >= 1 && type <= 8) || type == 80 : type >= 100 && type <= 105;
  if (!accepted) return kChartErrBadType;
  // The accepted codes all fit in UInt8, so the cast keeps the value.
  return SetChartType(area, UInt8(type), object);
}
