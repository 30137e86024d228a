// Field values, formulas and formatted values between the host and the
// chart module.
//
// Charts are fed from the host's database: a series may be bound to a field
// of the current record, to a formula or to a typed value, and tick labels
// are formatted with the host's display formats. ChartValue is the module's
// own typed value; the operations here convert between it and what the host
// writes into its parameter block (selectors 17 and 18 by field type) or
// into a language value image (selectors 31 and 84), and build the names of
// tables and fields the user sees. Each goes through ChartCallHost on a
// zero-filled block and answers the block's error word unchanged, or the
// Memory Manager's error of its own allocation; outputs stay untouched (or
// nil) on failure, as each declaration says.
//
// Texts the host writes are read within their field's size: an alpha value
// in epName never yields more than the field holds, whatever its length byte
// says.
#pragma once

#include "framework/system/HostCallback.h"
#include "platform/MacTypes.h"

// The value's type codes are the host's field types.
enum : SInt16 {
  kChartValueAlpha = 0,
  kChartValueReal = 1,
  kChartValueText = 2,
  kChartValuePicture = 3,
  kChartValueDate = 4,
  kChartValueBoolean = 6,
  kChartValueInteger = 8,
  kChartValueLongint = 9,
  kChartValueTime = 11,
  kChartValueBlob = 30,
  kChartValueNone = -1,  // a host value with no counterpart here
};

// A plain in-memory record (never stored): the type word, then the member
// of that type. Handles in it belong to whoever filled it.
struct ChartValue {
  SInt16 type = kChartValueNone;
  Str255 alpha = {0};  // 0
  double real = 0;     // 1
  struct {
    SInt16 indicator = 0;  // as the host gives it
    Handle handle = nullptr;
  } text;                     // 2
  Handle handle = nullptr;    // 3 and 30
  HostDate date = {0, 0, 0};  // 4, the host's order
  UInt8 boolean = 0;          // 6
  SInt16 integer = 0;         // 8
  SInt32 longint = 0;         // 9 and 11 (seconds)
};

// The value an evaluation leaves: the language's value image (selectors 31
// and 84 write it at the address in epLong1).
using HostValue = HostValueImage;

// Selector 17: on 0 *value takes the field's type and its value by type
// (alpha from epName, at most 80 characters; real; text indicator and
// handle; picture and BLOB handle; date; boolean 0 or 1; integer; longint
// and time); another type leaves only the type. On error *value is left.
[[nodiscard]] SInt16 ChartHostGetFieldValue(SInt16 table, SInt16 field, ChartValue* value);
// The same call; *handle the text, picture or BLOB handle, nil on error.
[[nodiscard]] SInt16 ChartHostGetFieldHandle(SInt16 table, SInt16 field, Handle* handle);
// Selector 18 with the value handle, drawn with the module's current window
// as the port, its clip saved and put back. On 0 the handle is gone (the
// field holds its own copy of it); on an error the caller still owns it.
[[nodiscard]] SInt16 ChartHostSetFieldValue(SInt16 table, SInt16 field, Handle value);

// Selector 82: *tokens the tokenised formula, nil on error (or when the
// host could make none of the text).
[[nodiscard]] SInt16 ChartHostTokenize(Handle text, Handle* tokens);
// Selector 84 on the tokens; on 0 *value is the converted result.
[[nodiscard]] SInt16 ChartHostEvaluate(ChartValue* value, Handle tokens);
// Selector 31 on a copy of the text; on 0 *value is the converted result.
// A copy that cannot be made answers its error and calls nothing.
[[nodiscard]] SInt16 ChartHostEvaluateText(ChartValue* value, const void* text, SInt32 length);
// Selector 30: runs a copy of the text as statements.
[[nodiscard]] SInt16 ChartHostExecuteFormula(const void* text, SInt32 length);
// The host's value as a ChartValue: real, text, date, boolean, longint,
// picture (to 3), time, fixed string (to alpha, all 255 characters); every
// other type becomes kChartValueNone with no value.
void ChartConvertHostValue(const HostValue& host, ChartValue* value);

// Selector 47: a new locked handle holding the characters (no length byte)
// of the value formatted with the date or time format number and the
// format (nil: none; at most 81 characters are sent). Alpha and text values
// without a format are copied without a call; a boolean goes as the integer
// 0 or 1; a type with no rule answers -1 without a call. *text is nil
// whenever the answer is not 0; the caller disposes it otherwise.
[[nodiscard]] SInt16 ChartHostFormatValue(const ChartValue& value, SInt16 dateFormat,
                                          SInt16 timeFormat, ConstStr255Param format, Handle* text);

// "[table]field" in the user's names; left as it was when the table's name
// cannot be had, empty when the field's cannot.
void ChartFieldReferenceText(SInt16 table, SInt16 field, StringPtr out);
// The opening list character, the table name, the closing one, the field
// name (each "??" when its call fails), cut to 255 characters.
void ChartFieldTitle(SInt16 table, SInt16 field, StringPtr out);
// The real field number of the n-th (from 1) listed field of the table:
// fields the list leaves out (invisible ones without a user structure,
// types named in `skipTypes`, a zero-terminated string or nil) are passed
// over. -1 when the fields cannot be counted.
SInt16 ChartFieldFromListIndex(SInt16 table, SInt16 n, const char* skipTypes);
// The real table number of the n-th listed (visible) table.
SInt16 ChartTableFromListIndex(SInt16 n);
