// The bytes of the database's log file (".Q7L", type 'QLOG'): a header of
// nine big-endian 32-bit words at offset 0, then actions, each a 24-byte
// action header followed by what its kind calls for. Byte layout and the
// reader's rules: docs/formats/log-file.md.
//
// Only counted kinds (1 to 6) carry action numbers: the n-th counted action
// of a file is number first + n, where first is header words 4-5.
#pragma once

#include <vector>

#include "platform/MacTypes.h"

constexpr UInt32 kLogActionTag = 0x04049999;
constexpr SInt32 kLogHeaderSize = 36;
constexpr SInt32 kLogHeaderWords = 9;
constexpr SInt32 kLogActionHeaderSize = 24;
// Older files keep a second header; their actions start here.
constexpr SInt32 kLogAlternateActionsOffset = 72;
constexpr OSType kLogFileType = 'QLOG';
constexpr OSType kLogFileCreator = 'Q706';

enum : SInt8 {
  kLogNewRecord = 1,              // payload: the record's stored image
  kLogDeleteRecord = 2,           // no payload
  kLogChangedRecord = 3,          // payload: the record's stored image
  kLogTransactionStart = 4,       // payload: int16 process
  kLogTransactionValidation = 5,  // payload: int16 process, then the number map
  kLogTransactionCancel = 6,      // payload: int16 process
  kLogStructureAtStart = 7,       // a structure description follows
  kLogStructureLater = 12,
  // A text a method added (LogNotes.h): no payload, the text's bytes ride
  // in the header's own fields, so every reader walks past it.
  kLogNote = 16,
};

// Statuses of the log readers (shared with the archive filters' codes).
enum : SInt16 {
  kLogStatusMemory = 100,   // a stream or buffer could not be made
  kLogStatusNoFile = 208,   // no file, or a reader that could not be made
  kLogStatusBadData = 220,  // not as the format requires (unpaired transactions)
};

// Record operations as LogRecordOperation names them (the kind they log).
enum : SInt16 {
  kLogOperationNew = kLogNewRecord,
  kLogOperationDelete = kLogDeleteRecord,
  kLogOperationChange = kLogChangedRecord,
};

// True for the kinds that carry an action number.
inline bool IsCountedLogKind(SInt8 kind) { return kind >= 1 && kind <= 6; }
// True for the kinds followed by a payload of the header's length.
inline bool HasLogPayload(SInt8 kind) { return kind == 1 || kind == 3 || (kind >= 4 && kind <= 6); }

// One action header, in host order.
struct LogActionHeader {
  UInt32 tag = kLogActionTag;
  UInt32 dateTime = 0;  // seconds since 1 January 1904
  SInt8 kind = 0;
  UInt8 spare = 0;
  SInt16 process = 0;
  SInt16 table = 0;
  SInt32 record = 0;
  SInt16 spare2 = 0;
  SInt32 payloadLength = 0;
};

void EncodeLogActionHeader(const LogActionHeader& header, UInt8* out);
LogActionHeader DecodeLogActionHeader(const UInt8* bytes);

// The nine header words, in host order.
struct LogFileHeader {
  UInt32 words[kLogHeaderWords] = {};

  UInt32 ActionCount() const { return words[0]; }
  UInt64 EndAction() const { return (UInt64(words[2]) << 32) | words[3]; }
  UInt64 FirstAction() const { return (UInt64(words[4]) << 32) | words[5]; }
  SInt32 LogNumber() const { return SInt32(words[6]); }
  UInt32 EndPosition() const { return words[8]; }
  // Words 1 and 7, which the format leaves to us: the identity of the data
  // file the log belongs to (bytes 56-63 of its header, high word first).
  // 0 in a log written before logs named their data file.
  UInt64 DataFileMark() const { return (UInt64(words[1]) << 32) | words[7]; }
  void SetDataFileMark(UInt64 identity) {
    words[1] = UInt32(identity >> 32);
    words[7] = UInt32(identity);
  }
  void SetEndAction(UInt64 n) {
    words[2] = UInt32(n >> 32);
    words[3] = UInt32(n);
  }
  void SetFirstAction(UInt64 n) {
    words[4] = UInt32(n >> 32);
    words[5] = UInt32(n);
  }
  bool operator==(const LogFileHeader&) const = default;
};

void EncodeLogFileHeader(const LogFileHeader& header, UInt8* out);
LogFileHeader DecodeLogFileHeader(const UInt8* bytes);

// The payload of a transaction action: the process number first; a
// validation adds the map from transaction numbers to final numbers
// (int32 count, then per record int16 table, int32 transaction number,
// int32 final number).
struct LogNumberMapping {
  SInt16 table = 0;
  SInt32 transactionNumber = 0;
  SInt32 finalNumber = 0;
};
std::vector<UInt8> EncodeTransactionPayload(SInt16 process,
                                            const std::vector<LogNumberMapping>* map = nullptr);
// Reads a validation payload's map; false when the bytes do not hold one whole.
bool DecodeNumberMap(const UInt8* payload, SInt32 length, std::vector<LogNumberMapping>* map);
