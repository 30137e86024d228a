// The settings a print job prints with, as far as they show nothing: the
// printable page rectangle that the process's own print margins cut out of
// the paper, the name the next document carries, the print settings a form
// keeps in the structure, and the settings blocks plug-ins exchange with us
// in either byte order. The job itself (PrintJobState, the printer's one
// holder) is PrintJob.h's; the dialogs are ui/PrintDialogs.h's.
//
// Settings blocks are the StoredPrintSettings layout of
// docs/formats/print-settings.md (big-endian). They come from plug-ins and
// structures, so every length and offset is checked against the block's
// size before anything is read, copied or swapped.
#pragma once

#include "framework/system/PrintRecords.h"
#include "platform/MacTypes.h"

namespace reports {

// ---- Margins and the printable page ----

// Sets the current process's four print margins (top, left, bottom, right)
// to -1: the printer's own printable edge on every side.
void ResetPrintMargins();

// The rectangle of `record`'s paper that the current process prints on, in
// the Printing Manager's coordinates (points, the page rectangle's top left
// at 0,0). A margin of -1 takes that side from the page rectangle (the
// printer's edge); any other margin is measured in from the paper's edge,
// so 0 prints from the paper's very edge. A record that has no page format
// yet (never validated, or still a classic record) is given the session's
// first. An empty rectangle without a record.
void GetPrintablePageRect(Rect* rect, PrintRecord record);

// Computes the printable rectangle and drops it: brings the record's page
// format up to date before a form prints.
void RefreshPrintablePageRect(PrintRecord record);

// ---- The job's name ----

// Proposes `name` (length-prefixed, copied whole) as the name of the next
// document: the printed table's, the label document's or the report's.
void SetPrintJobNameBuffer(ConstStr255Param name);

// Names the document about to begin on `record`'s print settings: the name
// the language set (PrintJobState::jobNameOverride) wins; else a non-null
// `name` is proposed first and the proposed name is used when not empty;
// with none the settings keep their name. The proposed name is emptied in
// every case, so it serves one document only.
void ApplyPrintJobName(PrintRecord record, ConstStr255Param name);

// ---- A form's stored settings ----

// Replaces the job's print record (PrintingSession().defaultRecord) by one
// made from a form's 120-byte classic record and, when the structure has
// it, the 'PSQ7' resource `resourceId` imported over it. The new record's
// resource-id word (GetPrintRecordResourceId) is `resourceId` when the
// import succeeded, else 0. Nothing changes when no record can be made.
void LoadFormPrintSettings(const void* classicRecord, SInt16 resourceId);

// The 'PSQ7' id the record's settings were loaded from, 0 for none.
SInt16 GetPrintRecordResourceId(PrintRecord record);

// A form's 120-byte classic record whose first word is 0 was never set:
// it is cleared whole and its first word set to 1. Any other is left.
void ClearClassicPrintRecord(void* classicRecord);

// ---- Exchange with plug-ins ----

// A new settings block of `record` for a plug-in (the caller owns it), or
// null: a record holding a classic record, or a block of 65 bytes or fewer.
[[nodiscard]] Handle ExportPrintSettingsBlock(PrintRecord record);

// Takes a plug-in's settings block (copied; `block` stays the caller's)
// into `record`'s settings. A block shorter than 67 bytes leaves the
// record without a block; false then, and when memory is short or the
// block does not apply (its checks: ApplyStoredPrintSettings).
[[nodiscard]] bool ImportPrintSettingsBlock(PrintRecord record, Handle block);

// Turns a settings block written by a plug-in of the other byte order into
// ours, in place: the header, and the classic record at the offset the
// header gives. A block that does not read as one of ours once turned (too
// short, another classic offset or version, lengths past its end) is
// refused with paramErr and left exactly as it was.
[[nodiscard]] OSStatus SwapPrintSettingsBlock(Handle block);

}  // namespace reports
