// Criterion lines: the 96-byte form in which a query by criteria travels
// from the language, the query editor and clients to the engine, and its
// 12-byte extra. Both stay big-endian in memory and are read by offset.
//
// Line:
//   +0  int16  field number; negative: a field of a subtable, reached by
//              the path of the line's extra
//   +2  int16  table of the field (0: the query's table)
//   +4  byte   comparison: 1 =, 2 #, 3 >, 4 >=, 5 <, 6 <=
//   +5  byte   unused
//   +6  byte   value type: the field's type, 0 for alpha and text
//   +7  byte   0
//   +8  84 bytes the value, in the field's form: alpha and text as a length
//              byte and at most 80 characters; real as an 8-byte double;
//              date as int16 day, month, year; boolean as a byte; integer
//              int16; longint and time int32; 8-byte integer int64
//   +92 byte   conjunction with the lines before: 1 and, 2 or, 3 except
//              (ignored on the first line)
//   +93..95    0
// Extra: int16 subtable depth, then up to five int16 subtable field
// numbers, from the query's table down.
#pragma once

#include <vector>

#include "engine/index/sort/FieldKey.h"
#include "platform/MacTypes.h"

constexpr SInt32 kCriterionLineSize = 96;
constexpr SInt32 kCriterionExtraSize = 12;
constexpr SInt32 kMaxCriterionPathDepth = 5;
// Most lines a query may hold: the language's limit (the wire sends at most 512).
constexpr SInt32 kMaxCriterionLines = 1025;
constexpr SInt32 kMaxWireCriterionLines = 512;

enum : SInt32 {
  kCritField = 0,
  kCritTable = 2,
  kCritComparison = 4,
  kCritValueType = 6,
  kCritValue = 8,
  kCritConjunction = 92,
};

enum CriterionComparison : UInt8 {
  kCompareIsEqual = 1,
  kCompareIsNotEqual = 2,
  kCompareIsGreater = 3,
  kCompareIsGreaterOrEqual = 4,
  kCompareIsLess = 5,
  kCompareIsLessOrEqual = 6,
};

enum CriterionConjunction : UInt8 {
  kConjunctionAnd = 1,
  kConjunctionOr = 2,
  kConjunctionExcept = 3,
};

// Too many lines for a query.
enum : OSErr { kErrTooManyCriteria = -9965 };

// A line in host form. value.type is the type of the field it compares.
struct CriterionLine {
  SInt16 field = 0;
  SInt16 table = 0;
  UInt8 comparison = kCompareIsEqual;
  UInt8 conjunction = kConjunctionAnd;
  FieldKey value;
  SInt16 depth = 0;  // from the extra
  SInt16 path[kMaxCriterionPathDepth] = {};
};

// Writes a line (and, when extra is not null, its extra) in stored form.
// The value is written in the form of value.type.
void WriteCriterionLine(const CriterionLine& line, UInt8* bytes, UInt8* extra = nullptr);
// Reads the head of a line (field, table, comparison, conjunction) and its
// extra (null: depth 0). The value is read by ReadCriterionValue once the
// field's type is known.
void ReadCriterionHead(const UInt8* bytes, const UInt8* extra, CriterionLine* line);
// Reads the value of a line as a value of field type `type` into
// line->value. False for a type no criterion compares (picture, BLOB,
// subtable).
bool ReadCriterionValue(const UInt8* bytes, UInt8 type, CriterionLine* line);

// Whether a record's value satisfies a line's comparison with its value.
// Alpha and text compare by the database's order with the '@' wildcard of
// the line's value; the other types by their key order.
bool CriterionMatches(const CriterionLine& line, const FieldKey& recordValue);
// The same from the comparison's result (-1, 0, 1) of record value against line value.
bool ComparisonHolds(UInt8 comparison, SInt32 order);
