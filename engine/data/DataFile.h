// The opening, creation and closing of the data file and the changes to its
// segment list. FormatNewDataFile lays out a new file, AttachDataFile reads
// and checks an existing one; the opening and creation code of the database
// calls these two and adds its dialogs and checks around them. Closing
// writes what the allocation changed and empties the tables' and in-use
// bits' state with the file's, so these calls sit above the allocation
// (DataAllocation.h), which sits above the file's state and I/O
// (DataFileIO.h, included here for every user of the data file).
#pragma once

#include <string>
#include <vector>

#include "engine/data/DataFileIO.h"
#include "platform/Files.h"
#include "platform/MacTypes.h"

// A segment to create: its file and its size limit (0 = none).
struct NewSegmentSpec {
  FSRef file;
  SInt32 maximumSize = 0;
};

// Creates the files of a new data file (existing files of those names are
// replaced) and leaves it open: header, allocation page table and first
// bitmap page, segment table, empty table header block. sortOrder and
// identifier go into the table header block.
[[nodiscard]] OSErr FormatNewDataFile(const std::vector<NewSegmentSpec>& segments, SInt16 sortOrder,
                                      SInt32 identifier);

// Opens and checks a data file and every segment, reading the header, the
// segment table, the table header block and the index headers. readOnly
// opens every file for reading only. Results: noErr; kErrRefusedDataFile for
// a magic of 0 or more, a format version other than 3 (*version tells which)
// or more than 64 segments; kErrBadFirstSegment or kErrBadSegment for a
// segment of the wrong block size or number; kErrDamagedDataFile for an
// address of the header, the segment table or a table header that does not
// name a block inside the used space, or a segment file shorter than its
// used end (every such check is made before anything is written); file
// errors. On failure nothing stays open and no byte was written.
[[nodiscard]] OSErr AttachDataFile(const FSRef& file, bool readOnly, SInt16* version = nullptr);
// The same for a data file of format 0, to be converted: every check of
// AttachDataFile but the version's (the layouts it checks are those of
// format 0 too). The header in memory keeps version 0 until the conversion
// sets it, and no preferences text (words 24 and 28 mean nothing in format
// 0); kErrRefusedDataFile for a file of any other version.
[[nodiscard]] OSErr AttachVersion0DataFile(const FSRef& file, bool readOnly);
// What the last AttachDataFile refused as damage (kErrDamagedDataFile), in
// words naming the place; empty after an attach that found none.
const std::string& DataFileDamage();
// A segment file missing at its stored path is looked for by name in the
// data file's folder when this is on (off by default).
void SetFindMovedSegmentsByName(bool on);
// The file a segment path as stored in the segment table names: a full path
// as it is, a relative one in the folder of dataFile (segment 1).
[[nodiscard]] OSErr ResolveDataSegmentPath(const std::string& storedPath, const FSRef& dataFile,
                                           FSRef* out);
// Writes what allocation changed, closes every segment and forgets the file.
[[nodiscard]] OSErr CloseDataSegments();

// Reads the 64-byte header of a file and checks it is one of ours in a
// version we can open (kErrRefusedDataFile otherwise). *version, when
// given, gets the header's format version (-1 when it has none of ours).
[[nodiscard]] OSErr ProbeDataFile(const FSRef& file, SInt16* version = nullptr);

// Creates segment file n = count + 1 (replacing a file of that name), gives
// it its number and allocation structures, and writes the segment table in
// a new block. The file is usable at once.
[[nodiscard]] OSErr AddDataSegmentFile(const FSRef& file, SInt32 maximumSize);
// The segment list as an editor changes it: a segment added this way is
// created and numbered but takes no blocks and is not in the stored segment
// table until InitNewSegments makes it usable.
[[nodiscard]] OSErr AddPendingDataSegmentFile(const FSRef& file, SInt32 maximumSize);
// Removes segment n when it is not usable yet (closing it, deleting its file
// when asked) and renumbers the files of the segments after it; paramErr for
// a usable or missing segment.
[[nodiscard]] OSErr RemoveDataSegment(bool deleteFile, SInt32 n);
// Ends an edit: abandon closes every segment after the first `first` (deleting
// their files when asked); otherwise each of them gets its allocation
// structures, becomes usable, and the segment table is written. A segment
// that fails is dropped with those after it, and the error returned.
[[nodiscard]] OSErr InitNewSegments(SInt32 first, bool deleteFiles, bool abandon);
// Closes every segment of a file that was only attached and checked, writing
// nothing: no checkpoint, no allocation, no size cut.
void ForgetDataFileUnchanged();

// Gives each writable segment file the room of every block in use (up to
// its logical end, the bitmaps' last block included), zeroed, and makes it
// durable: after a journal's replay into a file whose growth a power cut
// took back (written before growth was made durable), the blocks the
// replayed bitmaps mark in use are all there to be read.
[[nodiscard]] OSErr HoldRoomOfUsedBlocks();

namespace engine_data {
// Puts the data file's state (without closing anything), its hooks and the
// segment search option back to their defaults.
void ResetForTests();
}  // namespace engine_data
