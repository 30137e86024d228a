#include "engine/data/log/DataFileLogFields.h"

#include <cstring>

#include "engine/data/DataAddress.h"
#include "engine/data/DataFile.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/log/LogFile.h"
#include "platform/Endian.h"

using platform::ReadBE32;
using platform::ReadBE64;
using platform::WriteBE32;
using platform::WriteBE64;

DataFileLogFields GetDataFileLogFields() {
  DataFileLogFields f;
  if (!DataFile().open) return f;
  const UInt8* h = DataFile().header;
  f.currentAction = ReadBE64(h + kHdrLogActionNumber);
  f.logNumber = SInt32(ReadBE32(h + kHdrLogNumber));
  f.integratedPosition = ReadBE64(h + kHdrLogIntegrated);
  f.backedUp = h[kHdrLogBackedUp];
  return f;
}

OSErr SetDataFileLogFields(const DataFileLogFields& f) {
  if (!DataFile().open) return noErr;
  // The file never names an action the log holds only in memory: the log
  // writes it first, so the journal carries it ahead of this change.
  if (LogFileIsOpen() && f.currentAction > LogEndActionInFile())
    if (OSErr err = WritePendingLogActions()) return err;
  UInt8 h[kDataFileHeaderSize];
  std::memcpy(h, DataFile().header, sizeof h);
  WriteBE64(h + kHdrLogActionNumber, f.currentAction);
  WriteBE32(h + kHdrLogNumber, UInt32(f.logNumber));
  WriteBE64(h + kHdrLogIntegrated, f.integratedPosition);
  h[kHdrLogBackedUp] = f.backedUp;
  SetDataFileHeaderBytes(kHdrLogActionNumber, h + kHdrLogActionNumber,
                         kHdrLogFieldsEnd - kHdrLogActionNumber);
  // The header of a foreign file is converted on its way out; only a file
  // in our own order can take the bytes as they stand into the journal.
  if (CacheJournalIsOpen() && DataFile().nativeOrder) {
    NoteDataFileChange(MakeDataAddress(1, 0), kHdrLogActionNumber,
                       DataFile().header + kHdrLogActionNumber,
                       kHdrLogFieldsEnd - kHdrLogActionNumber);
    return noErr;
  }
  return WriteDataFileHeader();
}

OSErr ReadClosedDataFileLogFields(const FSRef& file, UInt64* identity, DataFileLogFields* fields) {
  *identity = 0;
  *fields = DataFileLogFields{};
  if (OSErr err = ProbeDataFile(file)) return err;
  SInt16 ref = 0;
  if (OSErr err = FSOpenFork(file, fsRdPerm, &ref)) return err;
  UInt8 h[kDataFileHeaderSize];
  SInt32 got = 0;
  const OSErr err = FSReadFork(ref, fsFromStart, 0, kDataFileHeaderSize, h, &got);
  IgnoreError(FSCloseFork(ref), "a read-only look: the read's result decides");
  if (err != noErr) return err;
  // A foreign file's header is converted only by its opening.
  if (SInt32(ReadBE32(h)) != -1) return kErrRefusedDataFile;
  *identity = ReadBE64(h + kHdrIdentity);
  fields->currentAction = ReadBE64(h + kHdrLogActionNumber);
  fields->logNumber = SInt32(ReadBE32(h + kHdrLogNumber));
  fields->integratedPosition = ReadBE64(h + kHdrLogIntegrated);
  fields->backedUp = h[kHdrLogBackedUp];
  return noErr;
}

UInt64 OpenDataFileIdentity() {
  return DataFile().open ? ReadBE64(DataFile().header + kHdrIdentity) : 0;
}

LogBelonging LogBelongsToDataFile(const LogFileHeader& header) {
  const UInt64 identity = OpenDataFileIdentity();
  const UInt64 mark = header.DataFileMark();
  if (mark != 0 && identity != 0 && mark != identity) return LogBelonging::kOtherDataFile;
  if (header.EndAction() < GetDataFileLogFields().currentAction) return LogBelonging::kBehind;
  return mark == 0 ? LogBelonging::kUnmarked : LogBelonging::kOurs;
}
