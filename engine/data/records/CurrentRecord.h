// The current record of each table in the running process: making a record
// current (GotoRecord), releasing it, the record stack, and saving it. The
// buffers live in the process's TableState; every call works on the running
// process's state and raises the engine error flag when it fails.
#pragma once

#include <vector>

#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/TableState.h"
#include "platform/MacTypes.h"

// Reads a record into a new buffer in *slot (a buffer already there is
// freed first). With lock, the record is locked for the process; when
// another process holds it, or the table is read-only, it is loaded
// read-only and the state's locked-elsewhere flag is set. runTrigger runs
// the table's on-loading trigger. On failure the slot is empty and the
// engine error raised.
[[nodiscard]] OSErr ReadRecordIntoBuffer(const TableStructure& structure, RecordBuffer** slot,
                                         SInt32 record, SInt16 table, bool lock, bool runTrigger);

// For a walk that knows which records it reads next (a sorted selection):
// a hint, distance records ahead, that readies the cached copy of a record
// in two steps (withData false first, then true some reads later). Nothing
// is read, counted or changed.
void PrefetchRecordForRead(SInt32 record, SInt16 table, bool withData);

// Makes a record the table's current record: a number from 0, -1 for none,
// -3 for a new blank record, -2 to make the kept buffer current again (its
// relations are loaded again). The previous current record is released
// first (its lock too). Access is checked (-9991). A record that cannot be
// loaded leaves no current record, with the load-failed flag and, when the
// record is gone, the deleted flag set.
[[nodiscard]] OSErr GotoRecord(SInt32 record, SInt16 table, bool loadRelatedOne = true,
                               bool loadRelatedMany = false);
// Makes a record image received from outside (a channel, a plug-in) the
// table's current record, a new one when none is loaded. The image is
// checked whole first: a damaged one (-10502) or a failure leaves the
// current record, or the absence of one, as it was. Every field and
// subrecord field counts as changed, so that a save writes all of it.
[[nodiscard]] OSErr ReplaceCurrentRecordWithImage(SInt16 table, std::vector<UInt8> image);
// Releases the table's current record: frees its buffers, unlocks it unless
// it was loaded read-only or the table number is negated (the lock is then
// kept), number -1, loaded and locked-elsewhere cleared; counts a change.
void UnloadCurrentRecord(SInt16 table);
// Releases the current record of every table of the running process.
void ReleaseProcessRecords();
// Frees what a table state owns: the current record with its stored version
// and the record stack (locks are left to the caller).
void ReleaseTableStateRecords(TableState& state);
// Frees a block made by MakeTableContexts: every table's record buffers and
// record stack, then the states. The process's locks are the end of
// process's to release (ReleaseProcessRecordLocks).
void FreeTableContexts(void* block);

// Takes a given number for a new record: beyond the slots, the skipped
// numbers join the deleted chain; inside them, the slot must be empty or
// deleted (then it leaves the chain). -9985 when a record is stored there.
[[nodiscard]] OSErr TakeGivenRecordNumber(SInt16 table, SInt32 record);

// Saves the table's current new record (-3) under a number: -1 takes the
// next free one (the deleted chain first); a given number is used when its
// slot is free. Runs the on-saving-new trigger, keeps the indexes, advances
// the sequence counter unless a number was reserved or advancing is off.
// Afterwards the record is current under its number and locked.
[[nodiscard]] OSErr SaveNewRecord(SInt16 table, SInt32 record = -1);
// Writes the table's modified current record back. -9982 without a current
// record, -9985 when it was loaded read-only. Runs the on-saving trigger.
[[nodiscard]] OSErr SaveExistingRecord(SInt16 table);
// Saves the current record when it is loaded and modified (new or existing);
// with a form context the form's save event runs first.
[[nodiscard]] OSErr SaveCurrentRecord(SInt16 table, void* formContext = nullptr);

// The record stack: PushRecord keeps a copy of the current record; PopRecord
// makes the top entry current again (its relations reloaded). Nothing
// happens on an empty stack or when no record is loaded.
[[nodiscard]] OSErr PushRecord(SInt16 table);
[[nodiscard]] OSErr PopRecord(SInt16 table);

// The current subrecord of subtable field `subtable` of the table's current
// record: made the first of its chain when none is current yet. Null when
// the record has no subrecords there.
RecordBuffer* CurrentSubrecord(SInt16 table, SInt16 subtable);
// Field `field` of that subrecord. -9982 without a current record or
// subrecord, field errors as GetRecordFieldValue.
[[nodiscard]] OSErr GetSubrecordFieldValue(SInt16 table, SInt16 subtable, SInt16 field,
                                           FieldValue* value);
// Deletes the current subrecord (kept in the deleted chain for the next
// save); the next one becomes current. *empty tells whether the field has
// no subrecords left.
[[nodiscard]] OSErr DeleteCurrentSubrecord(SInt16 table, SInt16 subtable, bool* empty);
// The stamp of the table's current record buffer (0 without one): clients
// compare it to see whether the buffer was replaced.
UInt16 GetContextRecordStamp(const TableState& state);
// Forgets the current subrecords and their change counts of the table.
void ResetSubtableStates(SInt16 table);

// The sequence number of the table's current new record: taken from the
// table's counter the first time it is asked for, then kept for the record
// (the save does not advance the counter again).
SInt32 TakeRecordSequenceNumber(SInt16 table);
// The number taken for the table's next new record and not used yet: the
// record it was taken for was never saved. True with *number set. The end of
// a process gives such numbers back.
bool UnusedSequenceNumber(const TableState& state, SInt32* number);
