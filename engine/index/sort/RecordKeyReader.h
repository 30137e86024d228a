// RecordKeyReader: the keys of a few fields of stored records, read for
// sorting, queries and aggregates that visit many records once each. A
// record's stored image is read (from the record cache when held) and fixed
// values are taken straight from it; only a record whose wanted value lies
// in the image's tail (text) is decoded into a record buffer. Nothing is
// locked and no trigger runs: these are read-only visits.
#pragma once

#include <vector>

#include "engine/index/sort/FieldKey.h"
#include "platform/MacTypes.h"

class RecordBuffer;
class TableStructure;

class RecordKeyReader {
 public:
  // Reads fields `fields` (numbers of the table's own fields, each of a key
  // type) of the table's records.
  RecordKeyReader(SInt16 table, std::vector<SInt16> fields);
  ~RecordKeyReader();
  RecordKeyReader(const RecordKeyReader&) = delete;
  RecordKeyReader& operator=(const RecordKeyReader&) = delete;

  // -9972 for a table out of range, -9971 for a field out of range, -9966
  // for a field whose type makes no key; noErr when every field is usable.
  [[nodiscard]] OSErr Status() const { return status_; }
  // The types of the fields, in the order given.
  const std::vector<UInt8>& Types() const { return types_; }
  // Declared lengths of alpha fields (80 for the other types).
  const std::vector<SInt16>& TextLengths() const { return textLengths_; }

  // Reads record `record` and fills keys[0 .. fields - 1]. The record
  // layer's errors (-10011 deleted, -9963 empty slot, -10502 damaged,
  // -10503 out of range) are answered as they come; keys are then empty.
  [[nodiscard]] OSErr Read(SInt32 record, FieldKey* keys);

  // The last record read, decoded (for callers that need more than keys,
  // such as subtable criteria); null when decoding fails.
  RecordBuffer* Decode(SInt32 record);

 private:
  SInt16 table_;
  const TableStructure* structure_ = nullptr;
  std::vector<SInt16> fields_;
  std::vector<UInt8> types_;
  std::vector<SInt16> textLengths_;
  std::vector<UInt8> image_;
  SInt32 imageRecord_ = -1;
  RecordBuffer* decoded_ = nullptr;
  SInt32 decodedRecord_ = -1;
  OSErr status_ = noErr;
};
