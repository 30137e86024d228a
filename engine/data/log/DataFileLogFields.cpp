/*
 * Reads the log's fields and the identity out of a data file's header, from the copy in memory for
 * the open file and from disk for a closed one. LogBelongsToDataFile sets the open file's values
 * against a log's header to decide whether that log may be continued.
 */
#include "engine/data/log/DataFileLogFields.h"

#include <cstring>

#include "engine/data/DataAddress.h"
#include "engine/data/DataFile.h"
#include "platform/Endian.h"

using platform::ReadBE32;
using platform::ReadBE64;

DataFileLogFields GetDataFileLogFields() {
  DataFileLogFields f;
  // The zeros returned here mean that no log counts as behind when no data file is open.
  if (!DataFile().open) return f;
  const UInt8* h = DataFile().header;
  f.currentAction = ReadBE64(h + kHdrLogActionNumber);
  f.logNumber = SInt32(ReadBE32(h + kHdrLogNumber));
  f.integratedPosition = ReadBE64(h + kHdrLogIntegrated);
  f.backedUp = h[kHdrLogBackedUp];
  return f;
}

// Both results are zeroed first and filled only after the last check, so a failure leaves them
// zero.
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
  // Identity goes first, as action numbers of different data files cannot be compared. With equal
  // identities, a log ending at 40 is behind a file at 42, while one ending at 42 or later passes.
  if (mark != 0 && identity != 0 && mark != identity) return LogBelonging::kOtherDataFile;
  if (header.EndAction() < GetDataFileLogFields().currentAction) return LogBelonging::kBehind;
  return mark == 0 ? LogBelonging::kUnmarked : LogBelonging::kOurs;
}
