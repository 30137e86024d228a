// The record requests: a client loads a record (with its lock, or read-only,
// alone or with the records its automatic relations reach), reads chosen
// field values of the current record of a selection (raw or through display
// formats), saves a record from field values, releases a record and sets the
// automatic-relation options of its process. Every handler works on the
// running process's own table states and answers once through
// SendClientReply.
#pragma once

#include "platform/MacTypes.h"

namespace server {

// Request codes.
enum : SInt16 {
  kLoadRecordRequest = 2,
  kLoadAndSelectRecordRequest = 3,
  kSaveRecordImageRequest = 4,
  kDeleteRecordRequest = 8,
  kDeleteRecordAndSelectionRequest = 9,
  kReleaseRecordRequest = 10,
  kReadFieldValuesRequest = 52,
  kSaveFieldValuesRequest = 54,
  kSaveNewFieldValuesRequest = 55,
  kReadRelatedFieldValuesRequest = 64,
  kLoadRecordWithRelationsRequest = 89,
  kRelationOptionsRequest = 128,
  kReadFormattedFieldValuesRequest = 141,
};

// The error word of a successful reply whose record was loaded read-only.
inline constexpr SInt16 kRecordReadOnlyReply = -4444;
// A field value item or record image that does not fit its body or its
// table: answered before anything is saved.
inline constexpr SInt16 kMalformedRecordItem = -1;
// The error word of a save whose trigger changed the record: the reply
// carries the record as saved.
inline constexpr SInt16 kRecordChangedByTrigger = -4444;
// The head a load puts before the stored image: the int16 locked flag.
inline constexpr SInt32 kLoadedRecordHeadBytes = 2;
// The head 89 puts before the stored image: the int16 locked flag and the
// int32 byte length of the related-record entries that follow the image.
inline constexpr SInt32 kLoadedWithRelationsHeadBytes = 6;
// 89's body: record, table, the one and many option bytes, then the 32-byte
// table bit set of the tables the relations leave alone.
inline constexpr SInt32 kLoadWithRelationsBodyBytes = 40;
// 128's bodies: the process's two options, or one field's or table's.
inline constexpr SInt32 kProcessRelationOptionsBytes = 2;
inline constexpr SInt32 kFieldRelationOptionsBytes = 20;
// Subtable fields a 128 path may step through after its first field.
inline constexpr SInt16 kRelationOptionsPathMax = 5;
// A display format of 141: a length byte and at most 80 characters.
inline constexpr SInt32 kDisplayFormatMax = 80;
// Longest alpha value an item carries in a reply.
inline constexpr SInt32 kItemAlphaMax = 80;
// Text, picture and BLOB values above this length are stored with the
// length marker -1.
inline constexpr SInt32 kLargeValueShortMax = 32767;

void ServeLoadRecord();
void ServeLoadAndSelectRecord();
void ServeSaveRecordImage();
void ServeDeleteRecord();
void ServeDeleteRecordAndSelection();
void ServeReleaseRecord();
void ServeReadFieldValues();
void ServeSaveFieldValues();
void ServeSaveNewFieldValues();
void ServeReadRelatedFieldValues();
void ServeLoadRecordWithRelations();
void ServeRelationOptions();
void ServeReadFormattedFieldValues();

void InstallRecordRequests();

}  // namespace server
