// The conversion of a data file of format 0 to the current format. Format 0
// differs from the current one in two layouts only: a table's record
// address pages hold 4,096 bare 4-byte data addresses (16 KB) where the
// current pages hold (address, size) pairs (32 KB), and an index's
// page-address blocks hold 512 bare page addresses (2 KB) where the current
// ones hold (address, size) pairs (4 KB). The header says which format a
// file is in (offset 22).
#pragma once

#include "platform/MacTypes.h"

// What a conversion did, for its log line and for tests.
struct Version0Conversion {
  SInt32 tables = 0;
  SInt32 records = 0;  // slots that hold a stored record
  // Slots whose address names a segment the file does not have: they become
  // deleted slots, as nothing can be read there.
  SInt32 unreachable = 0;
  // Records whose header does not carry one of the file's tags: their slot
  // keeps the address with size 0, and a read reports the record damaged.
  SInt32 untagged = 0;
  SInt32 indexes = 0;
};

// Checks, writing nothing, that every record address page and index block
// the open data file of format 0 lists lies inside it: noErr, or
// kErrDamagedDataFile (logged with the place) for a file no conversion may
// touch.
[[nodiscard]] OSErr CheckVersion0DataFile();
// Converts the open data file, attached as format 0 (AttachVersion0DataFile),
// with its journal open: every table's record address table and every
// index's page-address blocks (an index without a field, kind 5, keeps its
// own), then the table header block and the header (version 3, no XML
// preferences text). New pages go to new space and the old ones are freed,
// all as one engine step made durable before it returns: a crash leaves the
// file in format 0, whole, or converted, whole. On failure nothing of it
// reached the journal and the data file is closed as it was (the caller
// reports the error). *done, when given, says what was converted.
[[nodiscard]] OSErr ConvertVersion0DataFile(Version0Conversion* done = nullptr);
