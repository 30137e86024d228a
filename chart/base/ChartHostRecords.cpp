// The wrappers of the structure and record selectors, and of the formula
// calls that carry no value of their own.
#include <cstring>

#include "chart/base/ChartCallHost.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHostBlockText.h"
#include "chart/base/ChartHostWrappers.h"

namespace {

// Hosts before this version have no hidden tables to leave out.
constexpr SInt32 kFirstHostWithHiddenTables = 1104;

// Serves the selectors that need only a table number and answer only with the error word. A
// selector that returns a value needs its own block, since this one is gone once the call returns.
SInt16 TableCall(SInt32 selector, SInt16 table) {
  EntryPointParams block;
  epTable(block) = table;
  ChartCallHost(selector, &block);
  return epError(block);
}

}  // namespace

SInt16 ChartHostNextRecord(SInt16 table) { return TableCall(3, table); }

SInt16 ChartHostFirstRecord(SInt16 table) { return TableCall(8, table); }

SInt16 ChartHostGotoSelectedRecord(SInt16 table, SInt32 position) {
  EntryPointParams block;
  epTable(block) = table;
  epPosition(block) = position;
  // Reloaded for reading, as every chart reads the records it walks.
  epFlag1(block) = 1;
  epFlag2(block) = 0;
  ChartCallHost(5, &block);
  return epError(block);
}

// An empty selection and a failed call both give a count of 0, so only the returned error tells
// them apart.
SInt16 ChartHostRecordsInSelection(SInt16 table, SInt32* count) {
  EntryPointParams block;
  epTable(block) = table;
  ChartCallHost(6, &block);
  if (count != nullptr) *count = epError(block) == 0 ? epLong1(block) : 0;
  return epError(block);
}

// Positions start at 0, so the 0 stored on error is also the position of the first record. Callers
// must test the returned error before using it.
SInt16 ChartHostSelectedRecordNumber(SInt16 table, SInt32* position) {
  EntryPointParams block;
  epTable(block) = table;
  ChartCallHost(51, &block);
  if (position != nullptr) *position = epError(block) == 0 ? epLong1(block) : 0;
  return epError(block);
}

// Neither passes criteria lines: the host sorts or queries with none.
SInt16 ChartHostSortSelection(SInt16 table) { return TableCall(13, table); }

SInt16 ChartHostQuerySelection(SInt16 table) { return TableCall(14, table); }

SInt16 ChartHostCountTables(SInt32* count) {
  EntryPointParams block;
  epLong1(block) = 0;
  ChartCallHost(9, &block);
  if (count != nullptr) *count = epError(block) == 0 ? epLong1(block) : 0;
  return epError(block);
}

SInt16 ChartHostCountFields(SInt16 table, SInt32* count) {
  EntryPointParams block;
  epTable(block) = table;
  // The same tag ChartHostGetFieldInfo sends for `userNumbering`, so the count belongs with field
  // numbers in the user's numbering, not the real one.
  epLong4(block) = kChartUserNumbering;
  epHandle(block) = nullptr;
  ChartCallHost(10, &block);
  if (count != nullptr) *count = epError(block) == 0 ? epLong1(block) : 0;
  return epError(block);
}

SInt16 ChartHostGetTableInfo(SInt16 table, Boolean* visible, StringPtr name) {
  EntryPointParams block;
  epTable(block) = table;
  epText(block)[0] = 0;
  epLong4(block) = kChartUserNumbering;
  ChartCallHost(11, &block);
  // Before start-up the host's version is not known: every table counts.
  const SInt32 version = gChartGlobals != nullptr ? gChartGlobals->hostVersion : 0;
  // With version 2053, an epLong1 of 1 gives false and any other value true; with version 1103 the
  // answer is true whatever epLong1 holds. It is set even when the call fails, so the returned
  // error has to be tested as well.
  if (visible != nullptr) *visible = version < kFirstHostWithHiddenTables || epLong1(block) != 1;
  // On error the caller's name keeps its old text, whereas ChartHostGetFieldInfo empties it.
  if (name != nullptr && epError(block) == 0) ChartBlockGetText(&block, name, kChartHostNameLimit);
  return epError(block);
}

SInt16 ChartHostGetFieldInfo(SInt16 table, SInt16 field, Boolean userNumbering, SInt16* type,
                             UInt16* attributes, StringPtr name) {
  EntryPointParams block;
  epTable(block) = table;
  epField(block) = field;
  epLong4(block) = userNumbering ? kChartUserNumbering : 0;
  ChartCallHost(12, &block);
  const bool ok = epError(block) == 0;
  if (type != nullptr) *type = ok ? SInt16(epLong1(block)) : SInt16(-1);
  // Only the low word holds attributes: 0x00030100 becomes 0x0100, which is the invisible bit
  // alone.
  if (attributes != nullptr) *attributes = ok ? UInt16(UInt32(epLong4(block)) & 0xFFFF) : 0;
  if (name != nullptr) {
    if (ok)
      ChartBlockGetText(&block, name, kChartHostNameLimit);
    else
      name[0] = 0;
  }
  return epError(block);
}

// Uses the selector of ChartHostGetFieldInfo but leaves epLong4 at zero, so `field` is read as a
// real number, as when `userNumbering` is false.
SInt16 ChartHostGetFieldType(SInt16 table, SInt16 field, SInt16* type) {
  EntryPointParams block;
  epTable(block) = table;
  epField(block) = field;
  ChartCallHost(12, &block);
  if (type != nullptr) *type = epError(block) == 0 ? SInt16(epLong1(block)) : SInt16(-1);
  return epError(block);
}

SInt16 ChartHostGetFieldLength(SInt16 table, SInt16 field, SInt32* length) {
  EntryPointParams block;
  epTable(block) = table;
  epField(block) = field;
  ChartCallHost(12, &block);
  // Selector 12 answers the type in epLong1 and the length in epLong2.
  if (length != nullptr) *length = epError(block) == 0 ? epLong2(block) : 0;
  return epError(block);
}

Boolean ChartHostVirtualStructure() {
  EntryPointParams block;
  ChartCallHost(301, &block);
  return epError(block) == 0 && epLong1(block) != 0;
}

// The number goes in and comes back in the same block field, so if the host leaves it alone the
// caller gets its own number again. The error word is not passed on.
SInt16 ChartHostTableToVisible(SInt16 table) {
  EntryPointParams block;
  epTable(block) = table;
  ChartCallHost(382, &block);
  return epTable(block);
}

// `table` is the real number here. A caller converting a pair must therefore convert the field
// before replacing its table number with the visible one.
SInt16 ChartHostFieldToVisible(SInt16 table, SInt16 field) {
  EntryPointParams block;
  epTable(block) = table;
  epField(block) = field;
  ChartCallHost(383, &block);
  return epField(block);
}

SInt16 ChartHostTableFromVisible(SInt16 visibleTable) {
  EntryPointParams block;
  epTable(block) = visibleTable;
  ChartCallHost(302, &block);
  return epTable(block);
}

// Both numbers are visible ones, so the table must not have been converted back beforehand.
SInt16 ChartHostFieldFromVisible(SInt16 visibleTable, SInt16 visibleField) {
  EntryPointParams block;
  epTable(block) = visibleTable;
  epField(block) = visibleField;
  ChartCallHost(303, &block);
  return epField(block);
}

SInt16 ChartHostParseFieldName(ConstStr255Param reference, SInt16* table, SInt16* field) {
  EntryPointParams block;
  ChartBlockPutText(&block, reference, kChartHostNameLimit);
  ChartCallHost(50, &block);
  // Copied without testing the error: the zeros for an unmatched reference are those the block
  // started with.
  if (table != nullptr) *table = epTable(block);
  if (field != nullptr) *field = epField(block);
  return epError(block);
}

SInt16 ChartHostFieldAtPoint(Point global, SInt16* table, SInt16* field) {
  EntryPointParams block;
  epLong1(block) = global.h;
  epLong2(block) = global.v;
  // A null `table` counts as 0 and so searches all tables; the field found is still returned, but
  // its table is lost.
  const SInt16 given = table != nullptr ? *table : SInt16(0);
  epTable(block) = given;
  // Without a table the host finds the table too (49); with one, only a
  // field of it (48).
  const bool anyTable = given <= 0;
  ChartCallHost(anyTable ? 49 : 48, &block);
  // Given table 5, selector 48 runs and *table stays 5; given 0 or a negative number, 49 runs and
  // *table is overwritten.
  if (anyTable && table != nullptr) *table = epTable(block);
  if (field != nullptr) *field = epField(block);
  return epError(block);
}

SInt16 ChartHostPrepareCall() {
  EntryPointParams block;
  ChartCallHost(65, &block);
  return epError(block);
}

// The tokens go in through epLong1Address and the record comes out of epHandle, so the two handles
// never share a field.
SInt16 ChartHostFormulaToTE(Handle tokens, Handle* textRecord) {
  EntryPointParams block;
  epLong1Address(block) = tokens;
  ChartCallHost(116, &block);
  if (textRecord != nullptr)
    *textRecord = epError(block) == 0 ? static_cast<Handle>(epHandle(block)) : nullptr;
  return epError(block);
}

// The handle is not read back from the block: the caller goes on using the one it passed.
SInt16 ChartHostConvertFormula(Handle tokens) {
  EntryPointParams block;
  epHandle(block) = tokens;
  ChartCallHost(162, &block);
  return epError(block);
}
