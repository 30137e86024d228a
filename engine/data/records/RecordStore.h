// Stored records: reading a record's image from the record cache or the data
// file, writing a new version, and deleting. A write never changes a stored
// record in place: the new version goes to new space, the record address
// table points at it, and the old space is freed when the step commits. Each
// write or deletion is an engine step (or joins the caller's): its changes
// reach the journal together in one commit and the segments only through a
// checkpoint, so a crash leaves either the old version or the new one. A
// failure leaves the old version in force and readable.
//
// Every stored record carries a RecordHeader (tag, checksum, record number,
// table, length); a read that finds any of them wrong answers -10502 and
// notes the record in the table's damage register.
#pragma once

#include <vector>

#include "engine/data/rat/RecordAddressTable.h"
#include "platform/MacTypes.h"

class RecordBuffer;
class TableStructure;

// The data address of a record and its slot in *out: 0 when the slot holds
// no record; the slot's complement of the next deleted number (negative) for
// a deleted record. For a table or number out of range, or a table that
// cannot be read, the engine error is raised and the code answered (-9972,
// -10503, -10500, file errors): callers tell these from a deleted slot by
// the engine error flag.
SInt32 LoadRecord(SInt32 record, SInt16 table, RecordSlot* out);

// A record's image (big-endian, without header) into image: from the record
// cache when held, else read, checked and then cached. -10011 for a deleted
// record, -9963 for an empty slot, -10502 for a damaged one, -10503 out of range.
[[nodiscard]] OSErr ReadStoredRecordImage(SInt16 table, SInt32 record, std::vector<UInt8>& image);
// The cached stored data of a record (6-byte prefix, then the image): the
// record cache's own block (*temporary false), or a new handle the caller
// releases (*temporary true) when the record was read from the file.
[[nodiscard]] OSErr ReadStoredRecordData(SInt16 table, SInt32 record, Handle* data,
                                         bool* temporary);

// Writes an image as the stored version of a record whose slot is `old`
// (address 0 for a new record) and points the slot at it.
[[nodiscard]] OSErr WriteStoredRecord(SInt16 table, SInt32 record, const std::vector<UInt8>& image,
                                      const RecordSlot& old);
// Takes back, before the running step commits, what writes of the step did
// to a record's slot: the slot holds `was` again (its address 0 for a record
// that was new), the space of the version written is free at once and the
// space of `was` is no longer freed at the commit. Nothing is logged: the
// record is as it was.
void PutBackRecordSlot(SInt16 table, SInt32 record, const RecordSlot& was);
// Forgets the stretch of the file a scan by number holds (the data file
// closes).
void ForgetStoredRecordStretch();
// Removes a stored record: its slot joins the deleted chain, its blocks are
// freed, the live count drops by one. -9985 when another process holds its
// lock; -10011 when already deleted; -9963 for an empty slot. When the log
// cannot take the deletion, the record stays and the log's error is answered.
[[nodiscard]] OSErr DeleteStoredRecord(SInt16 table, SInt32 record);
