/*
 * Turns stored records into keys for a fixed list of fields. The constructor resolves the table,
 * checks the fields in order and stops at the first unusable one. Read then loads a record's image
 * and takes keys straight from it, going through Decode for a field the image cannot answer. Image
 * and decoded buffer are each held with their record number, which lets Decode follow Read on the
 * same record without a second fetch.
 */
#include "engine/index/sort/RecordKeyReader.h"

#include "engine/data/base/EngineErrors.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordLayout.h"
#include "engine/data/records/RecordStore.h"
#include "engine/structure/TableStructureList.h"

RecordKeyReader::RecordKeyReader(SInt16 table, std::vector<SInt16> fields)
    : table_(table), fields_(std::move(fields)) {
  structure_ = OpenTableStructures().Structure(table);
  if (!structure_) {
    status_ = kErrTableOutOfRange;
    return;
  }
  for (SInt16 f : fields_) {
    if (f < 1 || f > structure_->FieldCount()) {
      status_ = kErrFieldOutOfRange;
      return;
    }
    const FieldDescriptor d = structure_->Field(f);
    if (!IsKeyFieldType(d.Type())) {
      status_ = kErrFieldTypeMismatch;
      return;
    }
    types_.push_back(d.Type());
    textLengths_.push_back(d.Type() == kFieldAlpha ? EffectiveAlphaLength(d.AlphaLength())
                                                   : SInt16(kKeyTextLength));
  }
}

RecordKeyReader::~RecordKeyReader() { DisposeRecordBuffer(decoded_); }

OSErr RecordKeyReader::Read(SInt32 record, FieldKey* keys) {
  for (size_t i = 0; i < fields_.size(); ++i) {
    keys[i] = FieldKey();
    keys[i].type = types_[i];
  }
  if (status_) return status_;
  // Forgotten before the fetch, because a failed read may leave image_ changed and Decode must not
  // take it for this record.
  imageRecord_ = -1;
  if (OSErr err = ReadStoredRecordImage(table_, record, image_)) return err;
  imageRecord_ = record;
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (FieldKeyFromImage(image_.data(), SInt32(image_.size()), fields_[i], types_[i], &keys[i]))
      continue;
    RecordBuffer* buffer = Decode(record);
    if (!buffer) return kErrDamagedRecord;
    if (OSErr err = FieldKeyFromBuffer(*structure_, *buffer, fields_[i], &keys[i])) return err;
  }
  return noErr;
}

RecordBuffer* RecordKeyReader::Decode(SInt32 record) {
  // Several fields of one record share a single decode this way.
  if (decoded_ && decodedRecord_ == record) return decoded_;
  DisposeRecordBuffer(decoded_);
  decoded_ = nullptr;
  decodedRecord_ = -1;
  if (!structure_) return nullptr;
  if (imageRecord_ != record) {
    if (ReadStoredRecordImage(table_, record, image_)) return nullptr;
    imageRecord_ = record;
  }
  if (DecodeRecordImage(*structure_, image_.data(), SInt32(image_.size()), &decoded_))
    return nullptr;
  // Set only after success; until then -1 keeps a failed decode from passing as a held record.
  decodedRecord_ = record;
  return decoded_;
}
