// Notes in the log: a text a method adds to the log file (ADD TO LOG FILE),
// kept among the record actions with the date it was added, so whoever reads
// the log later finds it where it happened (for example "price list of May
// loaded" just before the changes that load did).
//
// A note is one or more actions of kind kLogNote with no payload: the text's
// bytes ride in the action header's own fields, twelve to an action, so every
// reader of the log (ours, and any that follows the format, for which such a
// kind is an event with nothing after its header) walks past a note without
// reading a byte of it as an action. Notes carry no action number, so they
// change nothing that a backup, a restore or an integration counts, and an
// integration skips them. Byte layout: docs/formats/log-file.md.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Files.h"
#include "platform/MacTypes.h"

// The text bytes one note action carries.
inline constexpr SInt32 kLogNoteBytesPerAction = 12;
// Byte 9 of a note action: the count of its text bytes, with this bit set on
// the note's last action.
inline constexpr UInt8 kLogNoteLastAction = 0x80;

// Appends text (bytes as the method holds them, in the structure's character
// set) to the open log as a note of the running process, and makes it
// durable before answering: noErr once a power cut can no longer take it.
// fnfErr when no log is in use (or logging is suspended): nothing written.
// When the note cannot be appended whole nothing of it stays; when the write
// or the sync fails the error is answered and the note may still reach the
// file with the next write of the log.
[[nodiscard]] OSErr AppendLogNote(std::string_view text);

// One note as read back.
struct LogNote {
  UInt32 dateTime = 0;  // seconds since 1 January 1904
  SInt16 process = 0;
  std::string text;
};
// The notes of the log file `file`, in order; a note the file holds only in
// part (its last action missing) is left out. 0, or the reader's status for
// a file that cannot be read (kLogStatusNoFile for a missing one).
SInt16 ReadLogNotes(const FSRef& file, std::vector<LogNote>* notes);
