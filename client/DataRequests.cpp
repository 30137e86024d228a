/*
 * Builds request bodies and reads reply data for a database client, with multi-byte numbers in
 * big-endian order. The builders append to a byte vector through the DataPut helpers, and the
 * parsers walk a reply with a bounds-checked DataCursor, giving up at the first read that does not
 * fit. One FieldValue has several encodings here (item, criterion line, API row, typed row,
 * language value) that differ in type marks, length prefixes and the widths of reals and booleans,
 * so a writer has to be paired with the reader of the same encoding. The last part asks the
 * session for the structure's tables and fields, then installs reply rules that judge sort and
 * relate bodies against that shape.
 */
#include "client/DataRequests.h"

#include <algorithm>
#include <cstring>

#include "platform/Endian.h"
#include "platform/Extended80.h"

namespace q7client {

using platform::ReadBE16;
using platform::ReadBE32;
using platform::WriteBE16;
using platform::WriteBE32;

FieldValue AlphaValue(const std::string& text) {
  FieldValue v;
  v.type = kFieldAlpha;
  v.text = text;
  return v;
}

FieldValue RealValue(double value) {
  FieldValue v;
  v.type = kFieldReal;
  v.real = value;
  return v;
}

// The type is taken as given and later decides how many bytes are written, without a check that
// the value fits. For example, 70000 under kFieldInteger goes into an item as two bytes and reads
// back as 4464.
FieldValue IntegerValue(UInt8 type, SInt64 value) {
  FieldValue v;
  v.type = type;
  v.integer = value;
  return v;
}

// Texts, pictures and blobs share the text member as raw bytes. A std::string carries its own
// length, so zero bytes inside are kept.
FieldValue BytesValue(UInt8 type, const std::string& bytes) {
  FieldValue v;
  v.type = type;
  v.text = bytes;
  return v;
}

FieldValue DateFieldValue(SInt16 day, SInt16 month, SInt16 year) {
  FieldValue v;
  v.type = kFieldDate;
  v.date = {day, month, year};
  return v;
}

namespace {

// A reader over reply data that refuses to go past its end.
class DataCursor {
 public:
  // The cursor keeps a reference, so the data has to outlive it. The start may lie past the end of
  // the data: the reads then fail instead of touching memory.
  DataCursor(const Bytes& data, size_t at) : data_(data), at_(at) {}
  // Compares by subtraction because at_ + n could wrap around for a huge n. The first test has to
  // come first: with at_ beyond the end, the subtraction itself would wrap.
  bool Has(size_t n) const { return at_ <= data_.size() && data_.size() - at_ >= n; }
  // Every read goes through here. A refused read returns null and leaves the position where it
  // was, and the typed readers below then leave their output unwritten.
  const UInt8* Take(size_t n) {
    if (!Has(n)) return nullptr;
    const UInt8* p = data_.data() + at_;
    at_ += n;
    return p;
  }
  bool I16(SInt16* v) {
    const UInt8* p = Take(2);
    if (p) *v = SInt16(ReadBE16(p));
    return p != nullptr;
  }
  bool I32(SInt32* v) {
    const UInt8* p = Take(4);
    if (p) *v = SInt32(ReadBE32(p));
    return p != nullptr;
  }
  bool I64(SInt64* v) {
    const UInt8* p = Take(8);
    // The high half comes first. It is widened before the shift, since shifting a 32-bit value by
    // 32 is undefined.
    if (p) *v = SInt64((UInt64(ReadBE32(p)) << 32) | ReadBE32(p + 4));
    return p != nullptr;
  }
  bool Chars(size_t n, std::string* out) {
    const UInt8* p = Take(n);
    if (p) out->assign(reinterpret_cast<const char*>(p), n);
    return p != nullptr;
  }
  size_t at() const { return at_; }
  // Has(0) is false just when the position is past the end, which keeps the subtraction from
  // wrapping.
  size_t left() const { return Has(0) ? data_.size() - at_ : 0; }

 private:
  const Bytes& data_;
  size_t at_;
};

// Keeps the low 16 bits, so signed and unsigned words share this helper: -3 is written as FF FD.
void DataPut16(Bytes* out, SInt32 v) {
  UInt8 b[2];
  WriteBE16(b, UInt16(v));
  out->insert(out->end(), b, b + 2);
}

// Takes 64 bits so that byte counts and signed record numbers both pass without a cast at the
// call, then keeps the low 32 bits.
void DataPut32(Bytes* out, SInt64 v) {
  UInt8 b[4];
  WriteBE32(b, UInt32(v));
  out->insert(out->end(), b, b + 4);
}

void DataPut64(Bytes* out, SInt64 v) {
  // The high half goes out first; the second call drops it by keeping just the low 32 bits.
  DataPut32(out, SInt64(UInt64(v) >> 32));
  DataPut32(out, v);
}

void DataPutChars(Bytes* out, const std::string& text) {
  out->insert(out->end(), text.begin(), text.end());
}

// The length prefix is a single byte, so text beyond 255 bytes is cut. Prefix and copy use the
// same clamped n, which keeps the reader in step.
void DataPutPString(Bytes* out, const std::string& text) {
  const size_t n = std::min<size_t>(text.size(), 255);
  out->push_back(UInt8(n));
  out->insert(out->end(), text.begin(), text.begin() + SInt64(n));
}

void DataPutX80(Bytes* out, double value) {
  const extended80 x = platform::DoubleToX80(value);
  out->insert(out->end(), x.bytes, x.bytes + 10);
}

// Copies the bit pattern through an integer so that the eight bytes leave in big-endian order
// whatever the host's order is.
void DataPutDouble(Bytes* out, double value) {
  UInt64 bits;
  std::memcpy(&bits, &value, 8);
  DataPut64(out, SInt64(bits));
}

void DataPutDate(Bytes* out, const DateValue& d) {
  DataPut16(out, d.day);
  DataPut16(out, d.month);
  DataPut16(out, d.year);
}

bool DataReadPString(DataCursor* c, std::string* out) {
  const UInt8* n = c->Take(1);
  return n && c->Chars(*n, out);
}

bool DataReadX80(DataCursor* c, double* out) {
  const UInt8* p = c->Take(10);
  if (!p) return false;
  extended80 x;
  std::memcpy(x.bytes, p, 10);
  *out = platform::X80ToDouble(x);
  return true;
}

bool DataReadDouble(DataCursor* c, double* out) {
  SInt64 bits;
  if (!c->I64(&bits)) return false;
  std::memcpy(out, &bits, 8);
  return true;
}

bool DataReadDate(DataCursor* c, DateValue* d) {
  return c->I16(&d->day) && c->I16(&d->month) && c->I16(&d->year);
}

// A negative count is refused before the cast to size_t would turn it into a huge length.
bool DataReadCounted32(DataCursor* c, std::string* out) {
  SInt32 n;
  return c->I32(&n) && n >= 0 && c->Chars(size_t(n), out);
}

bool DataReadCounted16(DataCursor* c, std::string* out) {
  SInt16 n;
  return c->I16(&n) && n >= 0 && c->Chars(size_t(n), out);
}

// A single byte is read as unsigned, while the wider forms keep their sign: the byte FF gives 255,
// the word FF FF gives -1. Any width other than 1, 2 or 4 is read as eight bytes, so callers rule
// out width 0 first.
bool DataReadInteger(DataCursor* c, size_t width, SInt64* out) {
  switch (width) {
    case 1: {
      const UInt8* p = c->Take(1);
      if (p) *out = *p;
      return p != nullptr;
    }
    case 2: {
      SInt16 v;
      if (!c->I16(&v)) return false;
      *out = v;
      return true;
    }
    case 4: {
      SInt32 v;
      if (!c->I32(&v)) return false;
      *out = v;
      return true;
    }
    default: return c->I64(out);
  }
}

void DataPutInteger(Bytes* out, size_t width, SInt64 v) {
  switch (width) {
    case 1: out->push_back(UInt8(v)); break;
    case 2: DataPut16(out, SInt32(v)); break;
    case 4: DataPut32(out, v); break;
    default: DataPut64(out, v); break;
  }
}

// The width of an integer-like value in items (and in 91's API rows).
size_t ItemIntegerWidth(UInt8 type) {
  switch (type) {
    case kFieldBoolean:
    case kFieldInteger: return 2;
    case kFieldLongint:
    case kFieldTime: return 4;
    case kFieldInteger64: return 8;
    // Zero marks a type without an integer form, and callers treat it differently. Item and
    // criterion code then handles no value bytes and goes on, while the row parsers fail, because
    // they could not tell where the next value starts.
    default: return 0;
  }
}

}  // namespace

// ---------------------------------------------------------------------------

void AppendFieldValueItem(Bytes* out, const FieldValue& value) {
  DataPut16(out, value.type);
  switch (value.type) {
    case kFieldAlpha: DataPutPString(out, value.text); break;
    case kFieldReal: DataPutX80(out, value.real); break;
    case kFieldText:
    case kFieldPicture:
    case kFieldBlob:
      DataPut32(out, SInt64(value.text.size()));
      DataPutChars(out, value.text);
      break;
    case kFieldDate: DataPutDate(out, value.date); break;
    default:
      if (const size_t width = ItemIntegerWidth(value.type))
        DataPutInteger(out, width, value.integer);
      break;
  }
}

// Reads one item at *at and moves *at behind it, so that items lying back to back can be read in a
// loop. Both *at and *out change only after the whole item was read.
bool ReadFieldValueItem(const Bytes& data, size_t* at, FieldValue* out) {
  DataCursor c(data, *at);
  SInt16 word;
  if (!c.I16(&word)) return false;
  FieldValue v;
  // The type is the low byte of the word; the high byte is ignored.
  v.type = UInt8(word & 0xFF);
  bool ok = true;
  switch (v.type) {
    case kFieldAlpha: ok = DataReadPString(&c, &v.text); break;
    case kFieldReal: ok = DataReadX80(&c, &v.real); break;
    case kFieldText:
    case kFieldPicture:
    case kFieldBlob: ok = DataReadCounted32(&c, &v.text); break;
    case kFieldDate: ok = DataReadDate(&c, &v.date); break;
    default:
      if (const size_t width = ItemIntegerWidth(v.type))
        ok = DataReadInteger(&c, width, &v.integer);
      break;
  }
  if (!ok) return false;
  *at = c.at();
  *out = std::move(v);
  return true;
}

// The data opens with count 32-bit offsets, measured from the start of the data, and the items
// follow. Each item is found through its own offset, so their order and any gaps do not matter.
// One bad item fails the whole parse and leaves *out as it was.
bool ParseItemsWithOffsets(const Bytes& data, size_t count, std::vector<FieldValue>* out) {
  if (data.size() < 4 * count) return false;
  std::vector<FieldValue> items;
  for (size_t i = 0; i < count; ++i) {
    size_t at = ReadBE32(data.data() + 4 * i);
    // An offset into the offset table itself cannot be an item: with three items the first
    // possible offset is 12. Offsets past the end are refused by the cursor.
    if (at < 4 * count) return false;
    FieldValue v;
    if (!ReadFieldValueItem(data, &at, &v)) return false;
    items.push_back(std::move(v));
  }
  *out = std::move(items);
  return true;
}

// ---------------------------------------------------------------------------

Bytes LoadRecordBody(SInt32 record, SInt16 table) {
  Bytes body;
  DataPut32(&body, record);
  DataPut16(&body, table);
  return body;
}

Bytes SaveRecordImageBody(SInt32 record, SInt16 table, const Bytes& image) {
  Bytes body = LoadRecordBody(record, table);
  body.insert(body.end(), image.begin(), image.end());
  return body;
}

// The fixed body is 40 bytes: the 6 of LoadRecordBody, one byte for each option and 32 bytes of
// table bits.
Bytes LoadWithRelationsBody(SInt32 record, SInt16 table, UInt8 oneOption, UInt8 manyOption,
                            const std::array<UInt8, 32>& tableBits) {
  Bytes body = LoadRecordBody(record, table);
  body.push_back(oneOption);
  body.push_back(manyOption);
  body.insert(body.end(), tableBits.begin(), tableBits.end());
  return body;
}

// The reply is a lock word followed by the image up to the end of the data, so an empty image is
// valid. The related list is cleared because a reused LoadedRecord could still hold entries from
// an earlier load.
bool ParseLoadedRecord(const Bytes& data, LoadedRecord* out) {
  if (data.size() < 2) return false;
  out->locked = ReadBE16(data.data()) != 0;
  out->image.assign(data.begin() + 2, data.end());
  out->related.clear();
  return true;
}

// The reply is a lock word, the 32-bit byte length of the related entries, the image and then the
// entries. The image has no length of its own: it is what remains between byte 6 and the entries,
// which are found by counting back from the end.
bool ParseLoadedRecordWithRelations(const Bytes& data, LoadedRecord* out) {
  if (data.size() < 6) return false;
  const SInt32 entriesLength = SInt32(ReadBE32(data.data() + 2));
  // The length has to be a whole number of entries and fit behind the six-byte head. Without the
  // last test imageEnd could fall below 6 and the image range would run backwards.
  if (entriesLength < 0 || entriesLength % SInt32(kRelatedRecordEntryLength) != 0 ||
      size_t(entriesLength) > data.size() - 6)
    return false;
  const size_t imageEnd = data.size() - size_t(entriesLength);
  LoadedRecord record;
  record.locked = ReadBE16(data.data()) != 0;
  record.image.assign(data.begin() + 6, data.begin() + SInt64(imageEnd));
  DataCursor c(data, imageEnd);
  // The cursor moves by what the four reads take, 2 + 4 + 2 + 4 = 12 bytes, while the loop moves
  // by the constant. The two have to stay equal if a field is added. With 30 bytes and an entries
  // length of 12, the image is bytes 6 to 17 and one entry starts at 18.
  for (size_t at = imageEnd; at < data.size(); at += kRelatedRecordEntryLength) {
    RelatedRecord r;
    if (!c.I16(&r.table) || !c.I32(&r.record) || !c.I16(&r.locked) || !c.I32(&r.selected))
      return false;
    record.related.push_back(r);
  }
  *out = std::move(record);
  return true;
}

// The inverse of ParseLoadedRecordWithRelations. The second field is the entries' length in bytes,
// not their number, and the lock state is reduced to 0 or 1.
Bytes EncodeLoadedRecordWithRelations(const LoadedRecord& record) {
  Bytes data;
  DataPut16(&data, record.locked ? 1 : 0);
  DataPut32(&data, SInt64(kRelatedRecordEntryLength * record.related.size()));
  data.insert(data.end(), record.image.begin(), record.image.end());
  for (const RelatedRecord& r : record.related) {
    DataPut16(&data, r.table);
    DataPut32(&data, r.record);
    DataPut16(&data, r.locked);
    DataPut32(&data, r.selected);
  }
  return data;
}

// ---------------------------------------------------------------------------

namespace {

// The value of a criterion line at offset 8, in the form of its type: a
// real as 80-bit extended, which the server converts before the query.
void CriterionPutValue(UInt8* at, const FieldValue& v) {
  Bytes bytes;
  switch (v.type) {
    case kFieldAlpha:
    // At most 80 characters and their length byte fill bytes 8 to 88 of the line, which keeps them
    // clear of the conjunction at byte 92. The copy below has no bound of its own and relies on
    // this cut.
    case kFieldText: DataPutPString(&bytes, v.text.substr(0, 80)); break;
    case kFieldReal: DataPutX80(&bytes, v.real); break;
    case kFieldDate: DataPutDate(&bytes, v.date); break;
    case kFieldBoolean: bytes.push_back(v.integer != 0 ? 1 : 0); break;
    default:
      if (const size_t width = ItemIntegerWidth(v.type)) DataPutInteger(&bytes, width, v.integer);
      break;
  }
  std::copy(bytes.begin(), bytes.end(), at);
}

}  // namespace

// The line has a fixed length and starts out zeroed, so bytes that a short value does not reach go
// out as 0. Text is sent under the alpha type, in the same length-prefixed form, and therefore
// decodes as alpha.
Bytes EncodeCriterionLine(const CriterionLine& line) {
  Bytes bytes(kCriterionLineLength, 0);
  WriteBE16(bytes.data(), UInt16(line.field));
  WriteBE16(bytes.data() + 2, UInt16(line.table));
  bytes[4] = line.comparison;
  // Byte 6 carries the value's type, byte 7 stays 0: the server converts a
  // line's real only when byte 6 reads 1.
  bytes[6] = line.value.type == kFieldText ? UInt8(kFieldAlpha) : UInt8(line.value.type);
  CriterionPutValue(bytes.data() + 8, line.value);
  bytes[92] = line.conjunction;
  return bytes;
}

// The caller has to provide at least 93 bytes at p, as the pointer carries no length to check.
// *out is written only when the value could be read.
bool DecodeCriterionLine(const UInt8* p, CriterionLine* out) {
  CriterionLine line;
  line.field = SInt16(ReadBE16(p));
  line.table = SInt16(ReadBE16(p + 2));
  line.comparison = p[4];
  line.conjunction = p[92];
  line.value.type = p[6];
  // A copy of the 84 value bytes, so that the cursor stops before the conjunction. It has to be a
  // named variable because the cursor refers to it.
  const Bytes value(p + 8, p + 92);
  DataCursor c(value, 0);
  bool ok = true;
  switch (line.value.type) {
    // The value area could hold a string of 83 characters, but the encoder stops at 80, so a
    // longer length byte is refused.
    case kFieldAlpha: ok = value[0] <= 80 && DataReadPString(&c, &line.value.text); break;
    case kFieldReal: ok = DataReadX80(&c, &line.value.real); break;
    case kFieldDate: ok = DataReadDate(&c, &line.value.date); break;
    case kFieldBoolean: line.value.integer = value[0]; break;
    default:
      if (const size_t width = ItemIntegerWidth(line.value.type))
        ok = DataReadInteger(&c, width, &line.value.integer);
      break;
  }
  if (!ok) return false;
  *out = std::move(line);
  return true;
}

// A sort line has the length and the field and table positions of a criterion line. Byte 4, which
// holds the comparison there, holds the direction here.
Bytes EncodeSortLine(SInt16 field, SInt16 table, bool descending) {
  Bytes bytes(kCriterionLineLength, 0);
  WriteBE16(bytes.data(), UInt16(field));
  WriteBE16(bytes.data() + 2, UInt16(table));
  bytes[4] = descending ? kSortDescending : 0;
  return bytes;
}

// Writes the line count, the table, the lines and then the extras behind all the lines.
Bytes QueryBody(SInt16 table, const std::vector<CriterionLine>& lines,
                const std::vector<CriterionExtra>& extras) {
  Bytes body;
  const SInt32 count = SInt32(lines.size());
  // The sign of the count tells whether extras follow: three lines give 3 without extras and -3
  // with them.
  DataPut16(&body, extras.empty() ? count : -count);
  DataPut16(&body, table);
  for (const CriterionLine& line : lines) {
    const Bytes bytes = EncodeCriterionLine(line);
    body.insert(body.end(), bytes.begin(), bytes.end());
  }
  for (const CriterionExtra& extra : extras) {
    DataPut16(&body, extra.depth);
    for (SInt16 step : extra.path) DataPut16(&body, step);
  }
  return body;
}

Bytes SortBody(SInt16 table, const std::vector<SortLevel>& levels) {
  Bytes body;
  DataPut16(&body, SInt32(levels.size()));
  DataPut16(&body, table);
  for (const SortLevel& level : levels) {
    const Bytes bytes = EncodeSortLine(level.field, level.table, level.descending);
    body.insert(body.end(), bytes.begin(), bytes.end());
  }
  return body;
}

// The length has to match exactly. Since it is checked first, the four reads cannot fail and *out
// is never left half filled.
bool ParseQueryCounts(const Bytes& data, QueryCounts* out) {
  if (data.size() != 16) return false;
  DataCursor c(data, 0);
  return c.I32(&out->found) && c.I32(&out->records) && c.I32(&out->selected) &&
         c.I32(&out->changes);
}

// The shorter reply has no found count and starts with selected, ahead of records. Here found is
// set to 0 so that a reused structure does not keep an old value.
bool ParseRelateCounts(const Bytes& data, QueryCounts* out) {
  if (data.size() != 12) return false;
  DataCursor c(data, 0);
  out->found = 0;
  return c.I32(&out->selected) && c.I32(&out->records) && c.I32(&out->changes);
}

// ---------------------------------------------------------------------------

size_t BitmapLength(SInt32 bits) { return bits <= 0 ? 2 : size_t(bits + 7) / 8 + 2; }

// Records count from 0 and the lowest bit of a byte comes first, so record 10 sets bit 2 of byte
// 1. Numbers outside the range are dropped and duplicates set the same bit again.
Bytes EncodeBitmap(SInt32 bits, const std::vector<SInt32>& records) {
  Bytes bitmap(BitmapLength(bits), 0);
  for (SInt32 n : records)
    if (n >= 0 && n < bits) bitmap[size_t(n) / 8] |= UInt8(1u << (n % 8));
  return bitmap;
}

// Accepts a bitmap with or without the two extra bytes of BitmapLength, which lets ParseSetRecord
// use it as well. The records come out in ascending order, without duplicates, whatever order they
// were encoded in.
bool DecodeBitmap(const Bytes& bitmap, SInt32 bits, std::vector<SInt32>* out) {
  if (bits < 0 || bitmap.size() < size_t(bits + 7) / 8) return false;
  out->clear();
  for (SInt32 n = 0; n < bits; ++n)
    if (bitmap[size_t(n) / 8] & (1u << (n % 8))) out->push_back(n);
  return true;
}

// The head is zeroed first and its first four bytes stay 0. The fields go to fixed offsets, and
// the bits follow the head.
Bytes EncodeSetRecord(const SetRecord& set) {
  Bytes data(kSetRecordHeadLength, 0);
  WriteBE32(data.data() + 4, UInt32(set.position));
  WriteBE16(data.data() + 8, UInt16(set.table));
  WriteBE32(data.data() + 10, UInt32(set.bits));
  PutFieldString(data.data() + 14, kSetNameFieldLength, set.name.substr(0, 80));
  const Bytes bits = EncodeBitmap(set.bits, set.records);
  // A set record carries the bits without the two extra bytes of EncodeBitmap. With 3 bits one
  // byte is left and the line below pads it to two; with 10 bits the two bytes are already there.
  data.insert(data.end(), bits.begin(), bits.begin() + SInt64(bits.size() - 2));
  // The smallest set record holds two bytes of bits.
  if (data.size() < kSetRecordHeadLength + 2) data.resize(kSetRecordHeadLength + 2, 0);
  return data;
}

bool ParseSetRecord(const Bytes& data, SetRecord* out) {
  if (data.size() < kSetRecordHeadLength) return false;
  SetRecord set;
  set.position = SInt32(ReadBE32(data.data() + 4));
  set.table = SInt16(ReadBE16(data.data() + 8));
  set.bits = SInt32(ReadBE32(data.data() + 10));
  // The length byte of the name is checked before the name is read; 80 is also the limit that
  // EncodeSetRecord cuts to.
  if (data[14] > 80) return false;
  set.name = GetFieldString(data.data() + 14, kSetNameFieldLength);
  const Bytes bits(data.begin() + kSetRecordHeadLength, data.end());
  // Fails for a negative bit count or for too few bytes. Bytes beyond the needed ones, such as the
  // padding of a small set, are ignored.
  if (!DecodeBitmap(bits, set.bits, &set.records)) return false;
  *out = std::move(set);
  return true;
}

// ---------------------------------------------------------------------------

Bytes ApiColumnsBody(SInt16 table, const std::vector<ColumnRef>& columns, SInt32 first,
                     SInt32 last) {
  Bytes body;
  const bool range = first >= 0;
  DataPut16(&body, SInt32(columns.size()));
  DataPut16(&body, range ? -table : table);
  for (const ColumnRef& col : columns) {
    DataPut16(&body, col.table);
    DataPut16(&body, col.field);
  }
  if (range) {
    DataPut32(&body, first);
    DataPut32(&body, last);
  }
  return body;
}

// Unlike an item, the value has no type word, so the reader has to know the column's type. Text
// has a 16-bit count here, while pictures and blobs keep a 32-bit one.
void AppendApiValue(Bytes* out, const FieldValue& value) {
  switch (value.type) {
    case kFieldAlpha: DataPutPString(out, value.text); break;
    case kFieldReal: DataPutX80(out, value.real); break;
    case kFieldText:
      DataPut16(out, SInt32(value.text.size()));
      DataPutChars(out, value.text);
      break;
    case kFieldPicture:
    case kFieldBlob:
      DataPut32(out, SInt64(value.text.size()));
      DataPutChars(out, value.text);
      break;
    case kFieldDate: DataPutDate(out, value.date); break;
    default:
      if (const size_t width = ItemIntegerWidth(value.type))
        DataPutInteger(out, width, value.integer);
      break;
  }
}

// The rows carry no types, so the types passed in have to be those of the requested columns, in
// the same order. A wrong list would read values at the wrong places, which may show up only as a
// failed read or as bytes left over.
bool ParseApiRows(const Bytes& data, const std::vector<UInt8>& types, ApiRows* out) {
  DataCursor c(data, 0);
  ApiRows rows;
  if (!c.I32(&rows.count)) return false;
  // A count of zero or less reads no rows, and the reply is then accepted only if nothing follows
  // the count.
  for (SInt32 r = 0; r < rows.count; ++r) {
    std::vector<FieldValue> row;
    for (UInt8 type : types) {
      FieldValue v;
      v.type = type;
      bool ok = true;
      switch (type) {
        case kFieldAlpha: ok = DataReadPString(&c, &v.text); break;
        case kFieldReal: ok = DataReadX80(&c, &v.real); break;
        case kFieldText: ok = DataReadCounted16(&c, &v.text); break;
        case kFieldPicture:
        case kFieldBlob: ok = DataReadCounted32(&c, &v.text); break;
        case kFieldDate: ok = DataReadDate(&c, &v.date); break;
        default: {
          const size_t width = ItemIntegerWidth(type);
          ok = width != 0 && DataReadInteger(&c, width, &v.integer);
          break;
        }
      }
      if (!ok) return false;
      row.push_back(std::move(v));
    }
    rows.rows.push_back(std::move(row));
  }
  // The rows have to use up the data exactly; a remainder means that the types or the count did
  // not fit the reply.
  if (c.left() != 0) return false;
  *out = std::move(rows);
  return true;
}

// Here first and count stand before the columns, whereas ApiColumnsBody puts its range behind
// them.
Bytes TypedRowsBody(SInt16 table, SInt32 first, SInt32 count,
                    const std::vector<ColumnRef>& columns) {
  Bytes body;
  DataPut16(&body, SInt32(columns.size()));
  DataPut16(&body, table);
  DataPut32(&body, first);
  DataPut32(&body, count);
  for (const ColumnRef& col : columns) {
    DataPut16(&body, col.table);
    DataPut16(&body, col.field);
  }
  return body;
}

namespace {

// Typed rows store a boolean in one byte where items and API rows use two. The other integer types
// keep the same width.
size_t TypedIntegerWidth(UInt8 type) { return type == kFieldBoolean ? 1 : ItemIntegerWidth(type); }

}  // namespace

// Reals go out as 8-byte doubles here, not as the 80-bit form of items and API rows.
void AppendTypedValue(Bytes* out, const FieldValue& value) {
  switch (value.type) {
    case kFieldAlpha: DataPutPString(out, value.text); break;
    case kFieldReal: DataPutDouble(out, value.real); break;
    case kFieldText:
    case kFieldPicture:
    case kFieldPictureColumn:
    case kFieldBlob:
      DataPut32(out, SInt64(value.text.size()));
      DataPutChars(out, value.text);
      break;
    case kFieldDate: DataPutDate(out, value.date); break;
    default:
      // A boolean is reduced to 0 or 1 before it is written, because the single byte keeps just
      // the low eight bits: 256 would otherwise go out as 0.
      if (const size_t width = TypedIntegerWidth(value.type))
        DataPutInteger(out, width,
                       value.type == kFieldBoolean ? value.integer != 0 : value.integer);
      break;
  }
}

// The reply holds one type byte for each column, the rows, and then a list of changed tables. A
// row is one record number for each table followed by its values. The data has no row count, so
// rowCount has to match the rows present; otherwise the table list would be read as a row, or a
// row as the list.
bool ParseTypedRows(const Bytes& data, size_t columns, size_t tables, size_t rowCount,
                    TypedRows* out) {
  TypedRows result;
  // An empty reply is a valid result without types, rows or changes, not a failure.
  if (data.empty()) {
    *out = std::move(result);
    return true;
  }
  DataCursor c(data, 0);
  const UInt8* header = c.Take(columns);
  if (!header) return false;
  result.types.assign(header, header + columns);
  for (size_t r = 0; r < rowCount; ++r) {
    TypedRow row;
    for (size_t t = 0; t < tables; ++t) {
      SInt32 record;
      if (!c.I32(&record)) return false;
      row.records.push_back(record);
    }
    for (UInt8 type : result.types) {
      FieldValue v;
      v.type = type;
      bool ok = true;
      switch (type) {
        case kFieldAlpha: ok = DataReadPString(&c, &v.text); break;
        case kFieldReal: ok = DataReadDouble(&c, &v.real); break;
        case kFieldText:
        case kFieldPicture:
        case kFieldPictureColumn:
        case kFieldBlob: ok = DataReadCounted32(&c, &v.text); break;
        case kFieldDate: ok = DataReadDate(&c, &v.date); break;
        default: {
          const size_t width = TypedIntegerWidth(type);
          ok = width != 0 && DataReadInteger(&c, width, &v.integer);
          break;
        }
      }
      if (!ok) return false;
      row.values.push_back(std::move(v));
    }
    result.rows.push_back(std::move(row));
  }
  // The list of changed tables has no count and ends with a table word of 0. Data that runs out
  // before that word fails the parse.
  for (;;) {
    SInt16 table;
    if (!c.I16(&table)) return false;
    if (table == 0) break;
    TableCounts counts;
    counts.table = table;
    if (!c.I32(&counts.records) || !c.I32(&counts.selected) || !c.I32(&counts.changes))
      return false;
    result.changed.push_back(counts);
  }
  if (c.left() != 0) return false;
  *out = std::move(result);
  return true;
}

Bytes RelatedFieldsBody(SInt16 table, const std::vector<FieldPair>& pairs) {
  Bytes body;
  DataPut16(&body, SInt16(pairs.size()));
  DataPut16(&body, table);
  for (const FieldPair& pair : pairs) {
    DataPut16(&body, pair.table);
    DataPut16(&body, pair.field);
  }
  return body;
}

// The formats follow all the pairs as strings with a length byte, in the order given, each cut to
// 80 characters.
Bytes FormattedFieldsBody(SInt16 table, const std::vector<FieldPair>& pairs,
                          const std::vector<std::string>& formats) {
  Bytes body = RelatedFieldsBody(table, pairs);
  for (const std::string& format : formats) {
    const size_t length = std::min<size_t>(format.size(), 80);
    body.push_back(UInt8(length));
    body.insert(body.end(), format.begin(), format.begin() + std::ptrdiff_t(length));
  }
  return body;
}

Bytes ProcessRelationOptionsBody(UInt8 one, UInt8 many) { return {one, many}; }

// The body is ten words, or 20 bytes, whatever the path: unused path places are filled with 0 and
// steps beyond five are dropped. A path of two steps gives depth 2, the two steps and three zeros.
Bytes FieldRelationOptionsBody(SInt16 one, SInt16 many, SInt16 table, SInt16 field,
                               const std::vector<SInt16>& path) {
  Bytes body;
  const size_t depth = std::min<size_t>(path.size(), 5);
  for (SInt16 word : {one, many, table, field, SInt16(depth)}) DataPut16(&body, word);
  for (size_t i = 0; i < 5; ++i) DataPut16(&body, i < depth ? path[i] : SInt16(0));
  return body;
}

// ---------------------------------------------------------------------------

void AppendLanguageValue(Bytes* out, const FieldValue& value) {
  switch (value.type) {
    case kFieldReal:
      out->push_back(1);
      DataPutX80(out, value.real);
      return;
    case kFieldInteger64:  // the encoding carries no 8-byte integer: as a real
      out->push_back(1);
      // The passage through double keeps whole numbers exact up to 2 to the power of 53; larger
      // ones may be rounded.
      DataPutX80(out, double(value.integer));
      return;
    case kFieldDate:
      out->push_back(4);
      DataPutDate(out, value.date);
      return;
    case kFieldBoolean:
      out->push_back(6);
      out->push_back(value.integer != 0 ? 1 : 0);
      return;
    case kFieldInteger:
    case kFieldLongint:
    case kFieldTime:
      out->push_back(value.type == kFieldTime ? 11 : 9);
      DataPut32(out, value.integer);
      return;
    default:
      out->push_back(2);
      // The length is a 16-bit word that DataReadCounted16 would refuse as negative above 32767,
      // so the text is cut there. The copy below repeats the same limit so that length and bytes
      // agree.
      DataPut16(out, SInt32(std::min<size_t>(value.text.size(), 32767)));
      out->insert(out->end(), value.text.begin(),
                  value.text.begin() + SInt64(std::min<size_t>(value.text.size(), 32767)));
      return;
  }
}

// Here the field comes before the table, the reverse of the column lists above. The reference is
// filled with zeros to its fixed length, because the value has to start at that offset.
Bytes IndexedValueQueryBody(SInt16 table, SInt16 field, const FieldValue& value) {
  Bytes body;
  DataPut16(&body, field);
  DataPut16(&body, table);
  body.resize(kFieldReferenceLength, 0);
  AppendLanguageValue(&body, value);
  return body;
}

// The data is a type byte, the highest index, the selected index and the elements from 0 to
// highest. Element 0 is read to stay in step but not returned, so a highest of 3 means four stored
// elements and three values. The selected index is read and then dropped.
bool ParseLanguageArray(const Bytes& data, UInt8* arrayType, std::vector<FieldValue>* out) {
  DataCursor c(data, 0);
  const UInt8* type = c.Take(1);
  SInt32 highest = 0;
  SInt32 selected = 0;
  if (!type || !c.I32(&highest) || !c.I32(&selected) || highest < 0) return false;
  // Every element takes at least one byte but the booleans' bits: a count
  // beyond the data is refused before anything is made for it.
  if (*type != 22 && SInt64(highest) + 1 > SInt64(c.left())) return false;
  std::vector<FieldValue> values;
  auto read = [&](SInt32 index, FieldValue v) {
    if (index > 0) values.push_back(std::move(v));
  };
  switch (*type) {
    case 21: {
      SInt16 slot = 0;
      // Elements of this type have a fixed slot: a length byte and room for slot - 1 characters. A
      // slot of 256 allows the longest length a byte can hold, 255.
      if (!c.I16(&slot) || slot < 1 || slot > 256) return false;
      for (SInt32 i = 0; i <= highest; ++i) {
        const UInt8* p = c.Take(size_t(slot));
        // The length has to be below the slot size, or the characters would run into the next
        // element. A slot of 21 holds up to 20.
        if (!p || p[0] >= slot) return false;
        read(i, AlphaValue(std::string(reinterpret_cast<const char*>(p) + 1, p[0])));
      }
      break;
    }
    case 22: {
      // There are highest + 1 bits because element 0 has one too, rounded up to bytes: a highest
      // of 8 needs 9 bits and so 2 bytes.
      const UInt8* bits = c.Take(size_t(highest + 8) / 8);
      if (!bits) return false;
      for (SInt32 i = 0; i <= highest; ++i)
        read(i, IntegerValue(kFieldBoolean, (bits[i / 8] >> (i % 8)) & 1));
      break;
    }
    default:
      for (SInt32 i = 0; i <= highest; ++i) {
        FieldValue v;
        bool ok = false;
        switch (*type) {
          case 14:
            v.type = kFieldReal;
            ok = DataReadX80(&c, &v.real);
            break;
          case 15:
          case 16:
            v.type = *type == 15 ? kFieldInteger : kFieldLongint;
            ok = DataReadInteger(&c, *type == 15 ? 2 : 4, &v.integer);
            break;
          case 17:
            v.type = kFieldDate;
            ok = DataReadDate(&c, &v.date);
            break;
          case 18:
            v.type = kFieldText;
            ok = DataReadCounted16(&c, &v.text);
            break;
          // Since highest is at least 0, the loop runs at least once, so an unknown type is
          // refused here even for an array without elements of its own.
          default: return false;
        }
        if (!ok) return false;
        read(i, std::move(v));
      }
      break;
  }
  if (c.left() != 0) return false;
  *arrayType = *type;
  *out = std::move(values);
  return true;
}

// ---------------------------------------------------------------------------

bool AddTableToShape(const Bytes& definition, StructureShape* shape) {
  constexpr size_t kHeader = 30;
  constexpr size_t kField = 66;
  constexpr size_t kRelatedTableAt = 40;
  if (definition.size() < kHeader) return false;
  const SInt16 count = SInt16(ReadBE16(definition.data()));
  if (count < 0 || definition.size() < kHeader + kField * size_t(count)) return false;
  std::vector<SInt16> fields;
  for (SInt16 f = 0; f < count; ++f)
    fields.push_back(
        SInt16(ReadBE16(definition.data() + kHeader + kField * size_t(f) + kRelatedTableAt)));
  shape->relatedTables.push_back(std::move(fields));
  return true;
}

// The first reply is used for its length alone: one table for every 32 bytes. Each table is then
// requested by its number, counting from 1, in the order AddTableToShape needs. The shape is
// replaced only when every request succeeded.
bool ReadStructureShape(ClientSession* session, StructureShape* shape) {
  constexpr SInt16 kTableNames = 99;
  constexpr SInt16 kTableDefinition = 50;
  constexpr size_t kNameLength = 32;
  Reply reply;
  if (!session->Request(kTableNames, {}, &reply) || reply.error != 0) return false;
  StructureShape read;
  // Has to be worked out before the loop, which reuses reply for the definitions.
  const size_t tables = reply.data.size() / kNameLength;
  for (size_t t = 1; t <= tables; ++t) {
    Bytes body;
    DataPut16(&body, SInt32(t));
    if (!session->Request(kTableDefinition, body, &reply) || reply.error != 0 ||
        !AddTableToShape(reply.data, &read))
      return false;
  }
  *shape = std::move(read);
  return true;
}

namespace {

// The fields of a table of the shape, null for a table outside it.
const std::vector<SInt16>* ShapeTable(const StructureShape& shape, SInt16 table) {
  // Table numbers start at 1 and the vector at 0. The test for numbers below 1 comes first, since
  // a negative number cast to size_t would become huge.
  if (table < 1 || size_t(table) > shape.relatedTables.size()) return nullptr;
  return &shape.relatedTables[size_t(table) - 1];
}

bool ShapeHasField(const StructureShape& shape, SInt16 table, SInt16 field) {
  const std::vector<SInt16>* fields = ShapeTable(shape, table);
  return fields != nullptr && field >= 1 && size_t(field) <= fields->size();
}

}  // namespace

// Returns true for a sort body that is too short, has a line count out of range, or names a table
// or field outside the shape; a body that passes every test gives false. Without a shape, just the
// lengths and the count are judged.
bool SortAnswersFullClient(const Bytes& body, const StructureShape* shape) {
  if (body.size() < 4) return true;
  const SInt16 count = SInt16(ReadBE16(body.data()));
  const SInt16 table = SInt16(ReadBE16(body.data() + 2));
  if (shape != nullptr && !ShapeTable(*shape, table)) return true;
  if (count < 1 || size_t(count) > kMaxCriterionLines) return true;
  if (body.size() < 4 + kCriterionLineLength * size_t(count)) return true;
  if (shape == nullptr) return false;
  for (SInt16 i = 0; i < count; ++i) {
    const UInt8* line = body.data() + 4 + kCriterionLineLength * size_t(i);
    const SInt16 field = SInt16(ReadBE16(line));
    SInt16 lineTable = SInt16(ReadBE16(line + 2));
    // A line with table 0 refers to the table named in the head of the body.
    if (lineTable == 0) lineTable = table;
    if (!ShapeHasField(*shape, lineTable, field)) return true;
  }
  return false;
}

// Returns true when the body is too short, the field is not in the shape, or the field's related
// table is not a table of the shape. A field whose related table is 0 falls under the last case,
// as tables start at 1.
bool RelateThroughFieldAnswersFullClient(const Bytes& body, const StructureShape* shape) {
  if (body.size() < 6) return true;
  if (shape == nullptr) return false;
  const SInt16 field = SInt16(ReadBE16(body.data() + 2));
  const SInt16 table = SInt16(ReadBE16(body.data() + 4));
  if (!ShapeHasField(*shape, table, field)) return true;
  // The field was checked just above, so neither the table pointer nor the index can be invalid
  // here.
  const SInt16 related = (*ShapeTable(*shape, table))[size_t(field) - 1];
  return ShapeTable(*shape, related) == nullptr;
}

// Call this with a filled shape, such as one from ReadStructureShape: with an empty one, both
// tests would return true for every body. The rules do not follow later changes to the shape.
void UseStructureShape(ClientSession* session, const StructureShape& shape) {
  ReplyRule rule;
  rule.form = ReplyForm::kNone;
  // The shape is captured by value because the rule is kept for later requests, when the caller's
  // object may be gone.
  rule.answeredWhen = [shape](const Bytes& body) { return SortAnswersFullClient(body, &shape); };
  session->replyRules().Set(36, rule);
  // The same rule object serves again: the form stays kNone and just the test is replaced.
  rule.answeredWhen = [shape](const Bytes& body) {
    return RelateThroughFieldAnswersFullClient(body, &shape);
  };
  session->replyRules().Set(93, rule);
}

}  // namespace q7client
