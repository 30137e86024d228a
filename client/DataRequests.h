// Bodies and answers of the data requests (records, selections, sets,
// queries and column transfers), written from the byte layouts of
// docs/formats/wire-protocol.md and docs/formats/criteria-lines.md. Like the
// rest of the library they share no code with the server, apart from the
// platform's 80-bit real converter. Every number is big-endian. Parsers
// answer false for data that does not fit its layout and never read past it.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "client/ClientSession.h"
#include "platform/MacTypes.h"

namespace q7client {

// Field type codes as items, lines and rows carry them.
enum : UInt8 {
  kFieldAlpha = 0,
  kFieldReal = 1,
  kFieldText = 2,
  kFieldPicture = 3,
  kFieldDate = 4,
  kFieldBoolean = 6,
  kFieldSubtable = 7,
  kFieldInteger = 8,
  kFieldLongint = 9,
  kFieldPictureColumn = 10,  // how a column transfer announces a picture
  kFieldTime = 11,
  kFieldInteger64 = 25,
  kFieldBlob = 30,
};

struct DateValue {
  SInt16 day = 0;
  SInt16 month = 0;
  SInt16 year = 0;
  bool operator==(const DateValue&) const = default;
};

// One value of a field, whichever way it travels. Only the member of its
// type counts: `text` for alpha, text, picture and BLOB (bytes as they are),
// `real`, `integer` for boolean, integer, longint, time, 8-byte integer and
// record numbers, `date`.
struct FieldValue {
  UInt8 type = kFieldAlpha;
  std::string text;
  double real = 0;
  SInt64 integer = 0;
  DateValue date;
  bool operator==(const FieldValue&) const = default;
};
FieldValue AlphaValue(const std::string& text);
FieldValue RealValue(double value);
FieldValue IntegerValue(UInt8 type, SInt64 value);  // boolean, integer, longint, time, 8-byte
FieldValue BytesValue(UInt8 type, const std::string& bytes);  // text, picture, BLOB
FieldValue DateFieldValue(SInt16 day, SInt16 month, SInt16 year);

// ---------------------------------------------------------------------------
// Field value items: an int16 type word (the low byte the type), then the
// value: alpha a length byte and the characters (at most 255), real 10 bytes
// of 80-bit extended, text, picture and BLOB an int32 length and the bytes,
// date three int16, boolean and integer int16, longint and time int32, 8-byte
// integer 8 bytes; any other type no bytes.
void AppendFieldValueItem(Bytes* out, const FieldValue& value);
// Reads the item at *at and moves *at past it.
[[nodiscard]] bool ReadFieldValueItem(const Bytes& data, size_t* at, FieldValue* out);
// An answer of `count` int32 offsets (from the start of the data, the first
// item at 4 x count), then the items.
[[nodiscard]] bool ParseItemsWithOffsets(const Bytes& data, size_t count,
                                         std::vector<FieldValue>* out);

// ---------------------------------------------------------------------------
// Records. A record image goes as the server holds it; the library keeps it
// as opaque bytes.
Bytes LoadRecordBody(SInt32 record, SInt16 table);  // 2 and 3; a negative table: read-only
Bytes SaveRecordImageBody(SInt32 record, SInt16 table, const Bytes& image);  // 4
// 89: record, table, the one and many relation option bytes, then the
// 32-byte table bit set.
Bytes LoadWithRelationsBody(SInt32 record, SInt16 table, UInt8 oneOption, UInt8 manyOption,
                            const std::array<UInt8, 32>& tableBits);

inline constexpr size_t kRelatedRecordEntryLength = 12;
struct RelatedRecord {
  SInt16 table = 0;
  SInt32 record = -1;  // -1: no related record
  SInt16 locked = 0;   // 1: loaded read-only, another process holds it
  SInt32 selected = 0;
  bool operator==(const RelatedRecord&) const = default;
};
struct LoadedRecord {
  bool locked = false;  // loaded read-only: another process holds it
  Bytes image;
  std::vector<RelatedRecord> related;
};
// The 2-byte head of 2 and 3 (int16 locked flag), then the image.
[[nodiscard]] bool ParseLoadedRecord(const Bytes& data, LoadedRecord* out);
// The 6-byte head of 89 (int16 locked flag, int32 byte length of the
// related entries), the image, then the 12-byte entries.
[[nodiscard]] bool ParseLoadedRecordWithRelations(const Bytes& data, LoadedRecord* out);
Bytes EncodeLoadedRecordWithRelations(const LoadedRecord& record);

// ---------------------------------------------------------------------------
// Criterion and sort lines: 96 bytes each, 12-byte extras.
inline constexpr size_t kCriterionLineLength = 96;
inline constexpr size_t kCriterionExtraLength = 12;
inline constexpr size_t kMaxCriterionLines = 512;
enum : UInt8 {
  kCompareEqual = 1,
  kCompareNotEqual = 2,
  kCompareGreater = 3,
  kCompareGreaterOrEqual = 4,
  kCompareLess = 5,
  kCompareLessOrEqual = 6,
};
enum : UInt8 { kJoinAnd = 1, kJoinOr = 2, kJoinExcept = 3 };
// A sort line is descending when its comparison byte holds this.
inline constexpr UInt8 kSortDescending = 5;

struct CriterionLine {
  SInt16 field = 0;
  SInt16 table = 0;  // 0: the request's table
  UInt8 comparison = kCompareEqual;
  UInt8 conjunction = kJoinAnd;  // ignored on the first line
  // The value, in the form of the field's type; its type goes in byte 6
  // (alpha and text both as 0), and a real travels as 80-bit extended.
  FieldValue value;
};
struct CriterionExtra {
  SInt16 depth = 0;
  std::array<SInt16, 5> path{};
};
Bytes EncodeCriterionLine(const CriterionLine& line);
[[nodiscard]] bool DecodeCriterionLine(const UInt8* line, CriterionLine* out);
Bytes EncodeSortLine(SInt16 field, SInt16 table, bool descending);
// 35 and 97: int16 line count (negated when extras follow), int16 table,
// the lines, the extras (none, or one per line).
Bytes QueryBody(SInt16 table, const std::vector<CriterionLine>& lines,
                const std::vector<CriterionExtra>& extras = {});
struct SortLevel {
  SInt16 field = 0;
  SInt16 table = 0;
  bool descending = false;
};
Bytes SortBody(SInt16 table, const std::vector<SortLevel>& levels);  // 36

// The 16 bytes of 35 and 97, the 12 of 122.
struct QueryCounts {
  SInt32 found = 0;
  SInt32 records = 0;  // the table's count of record numbers
  SInt32 selected = 0;
  SInt32 changes = 0;  // the table's change counter
  bool operator==(const QueryCounts&) const = default;
};
[[nodiscard]] bool ParseQueryCounts(const Bytes& data, QueryCounts* out);
// 122: selection count, count of record numbers, change counter.
[[nodiscard]] bool ParseRelateCounts(const Bytes& data, QueryCounts* out);

// ---------------------------------------------------------------------------
// Record bitmaps: bit n is bit n mod 8, from the least significant, of byte
// n / 8; a bitmap of `bits` bits takes (bits + 7) / 8 + 2 bytes.
size_t BitmapLength(SInt32 bits);
Bytes EncodeBitmap(SInt32 bits, const std::vector<SInt32>& records);
// The record numbers whose bits are set, below `bits`.
[[nodiscard]] bool DecodeBitmap(const Bytes& bitmap, SInt32 bits, std::vector<SInt32>* out);

// Set records (157 and 158): link word, int32 position at 4, int16 table at
// 8, int32 bit count at 10, the name (length byte and at most 80
// characters) in 81 bytes at 14, a pad byte, the bits from 96.
inline constexpr size_t kSetRecordHeadLength = 96;
inline constexpr size_t kSetNameFieldLength = 81;
struct SetRecord {
  SInt32 position = 0;
  SInt16 table = 0;  // negative in 157: the transaction's list
  SInt32 bits = 0;
  std::string name;
  std::vector<SInt32> records;
};
Bytes EncodeSetRecord(const SetRecord& set);
[[nodiscard]] bool ParseSetRecord(const Bytes& data, SetRecord* out);

// ---------------------------------------------------------------------------
// Column transfers.
struct ColumnRef {
  SInt16 table = 0;
  SInt16 field = 0;  // 91: 0 asks for the record number
};
// 91 on API connections: the columns, and a range when first >= 0.
Bytes ApiColumnsBody(SInt16 table, const std::vector<ColumnRef>& columns, SInt32 first = -1,
                     SInt32 last = -1);
// 91's API rows: int32 row count, then per row per column: alpha a length
// byte and the characters, real 10 bytes, text an int16 length, picture and
// BLOB an int32 length, date 6 bytes, boolean and integer 2, longint and
// time 4, 8-byte integer 8, field 0 an int32 record number. `types` holds
// the type of each column's field (kFieldLongint for a field 0).
struct ApiRows {
  SInt32 count = 0;  // as sent: negative for an empty range
  std::vector<std::vector<FieldValue>> rows;
};
[[nodiscard]] bool ParseApiRows(const Bytes& data, const std::vector<UInt8>& types, ApiRows* out);
void AppendApiValue(Bytes* out, const FieldValue& value);

// 189: int16 column count, int16 table, int32 first position, int32 row
// count, (int16 table, int16 field) per column.
Bytes TypedRowsBody(SInt16 table, SInt32 first, SInt32 count,
                    const std::vector<ColumnRef>& columns);
struct TableCounts {
  SInt16 table = 0;
  SInt32 records = 0;
  SInt32 selected = 0;
  SInt32 changes = 0;
  bool operator==(const TableCounts&) const = default;
};
struct TypedRow {
  std::vector<SInt32> records;  // one per distinct table: the main one first
  std::vector<FieldValue> values;
};
struct TypedRows {
  std::vector<UInt8> types;  // one per column; a picture column reads 10
  std::vector<TypedRow> rows;
  std::vector<TableCounts> changed;
};
// The header (one type byte per column), `rowCount` rows of `tables` record
// numbers and the values (alpha a length byte and the characters, real an
// 8-byte double, text, picture and BLOB an int32 length, date 6 bytes,
// boolean 1 byte, integer 2, longint and time 4, 8-byte integer 8), then the
// changed tables (14 bytes each) and int16 0. Empty data (a refused body)
// parses as no rows.
[[nodiscard]] bool ParseTypedRows(const Bytes& data, size_t columns, size_t tables, size_t rowCount,
                                  TypedRows* out);
void AppendTypedValue(Bytes* out, const FieldValue& value);

// ---------------------------------------------------------------------------
// Field values of the current record with its relations, and the relation
// options of the connection's process.
struct FieldPair {
  SInt16 table = 0;
  SInt16 field = 0;
};
// 64: int16 count, int16 table, then (int16 table, int16 field) per pair.
Bytes RelatedFieldsBody(SInt16 table, const std::vector<FieldPair>& pairs);
// 141: as 64, then per pair its display format (a length byte and at most
// 80 characters).
Bytes FormattedFieldsBody(SInt16 table, const std::vector<FieldPair>& pairs,
                          const std::vector<std::string>& formats);
// 128: the process's one and many options (non-zero: all automatic).
Bytes ProcessRelationOptionsBody(UInt8 one, UInt8 many);
// 128: one field's options (field 0: every relation field of the table); 0
// leaves an option, 1 as the structure says, 2 manual, 3 automatic. `path`
// holds up to five subtable fields after `field`.
Bytes FieldRelationOptionsBody(SInt16 one, SInt16 many, SInt16 table, SInt16 field,
                               const std::vector<SInt16>& path = {});
// Language values in the value encoding (docs/formats/value-encoding.md): a
// type byte, then the payload. As the encoding carries no alpha and no
// integer payload, alpha goes as a text (2) and integer as a longint (9);
// real 1, date 4, boolean 6, longint 9, time 11, text 2.
void AppendLanguageValue(Bytes* out, const FieldValue& value);
// 184: the 16-byte field reference (int16 field, int16 table, int16 path
// count 0, five int16 path entries 0), then the value.
inline constexpr size_t kFieldReferenceLength = 16;
Bytes IndexedValueQueryBody(SInt16 table, SInt16 field, const FieldValue& value);
// 166's answer: one array value. Reads the real (14), integer (15), longint
// (16), date (17), text (18), string (21) and boolean (22) arrays; elements
// 1 to N go to *out (element 0 is the array's scratch element), as values
// of the matching field type (a string array's as alpha).
[[nodiscard]] bool ParseLanguageArray(const Bytes& data, UInt8* arrayType,
                                      std::vector<FieldValue>* out);

// ---------------------------------------------------------------------------
// What a full client knows of the server's structure: per table (from 1)
// per field (from 1) the table its relation leads to (0 none). A full
// connection gets an answer to 36 and 93 only when the request did not run
// (a body the server refuses, a field without a relation), so a client
// knows from the body and the structure whether one comes.
struct StructureShape {
  std::vector<std::vector<SInt16>> relatedTables;  // [table - 1][field - 1]
};
// Appends the table of one answer of 50 (30-byte header, 66 bytes a field:
// the related table at 40 of each). False for data that does not hold its
// fields.
[[nodiscard]] bool AddTableToShape(const Bytes& definition, StructureShape* shape);
// Asks 99 for the tables, then 50 for each. False when a request was not
// answered in step or an answer does not fit.
[[nodiscard]] bool ReadStructureShape(ClientSession* session, StructureShape* shape);
// Whether the server answers a full client's 36 (or 93) with this body:
// a body shorter than its layout, a level count outside 1..512, a table or
// field outside the structure, a field without a relation (93). Without a
// shape only what the body shows counts.
bool SortAnswersFullClient(const Bytes& body, const StructureShape* shape);
bool RelateThroughFieldAnswersFullClient(const Bytes& body, const StructureShape* shape);
// Makes the session read a full connection's answers to 36 and 93 by the
// shape: the reply when one comes, nothing otherwise.
void UseStructureShape(ClientSession* session, const StructureShape& shape);

}  // namespace q7client
