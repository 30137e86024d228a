/*
 * Splits a text over the header fields of consecutive log actions and joins the pieces again on
 * reading. The writer marks the log, appends the pieces, then writes out what is pending and
 * syncs; the reader walks the log once, carrying one unfinished note from callback to callback.
 * Both sides work on the encoded header bytes, so they agree on byte offsets and not on what the
 * decoded fields are called.
 */
#include "engine/data/log/LogNotes.h"

#include <algorithm>
#include <cstring>

#include "engine/data/base/EngineYield.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/log/LogFileReader.h"
#include "engine/data/log/LogFormat.h"

namespace {

// Where the text bytes sit in a note action: offsets 12 to 23, the fields a
// record action uses for its table, record and payload length.
constexpr SInt32 kNoteTextOffset = 12;
static_assert(kNoteTextOffset + kLogNoteBytesPerAction == kLogActionHeaderSize);

}  // namespace

OSErr AppendLogNote(std::string_view text) {
  if (!LogFileIsOpen() || LoggingSuspended()) return fnfErr;
  const LogFileMark mark = MarkLogFile();
  size_t at = 0;
  // The body runs once even for an empty text, which becomes one action with byte 9 at 0x80.
  // Thirteen bytes make two actions: 0x0C with twelve bytes, then 0x81 with one.
  do {
    const size_t count = std::min<size_t>(kLogNoteBytesPerAction, text.size() - at);
    UInt8 bytes[kLogActionHeaderSize] = {};
    bytes[8] = UInt8(kLogNote);
    bytes[9] = UInt8(count) | (at + count == text.size() ? kLogNoteLastAction : 0);
    std::memcpy(bytes + kNoteTextOffset, text.data() + at, count);
    LogActionHeader header = DecodeLogActionHeader(bytes);
    header.process = EngineProcessNumber();
    if (OSErr err = WriteLogAction(header, nullptr)) {
      // Rewinding to the mark also takes back the pieces already appended, so no note without its
      // end stays behind.
      IgnoreError(RewindLogFile(mark), "the append's own error is answered");
      return err;
    }
    at += count;
  } while (at < text.size());
  if (OSErr err = WritePendingLogActions()) return err;
  return SyncLogFile();
}

SInt16 ReadLogNotes(const FSRef& file, std::vector<LogNote>* notes) {
  notes->clear();
  LogFileReader reader(file);
  if (const SInt16 status = reader.Open()) return status;
  LogNote note;
  bool within = false;
  (void)reader.Parse(false, [&](const LogActionHeader& h) {
    if (h.kind != kLogNote) {
      within = false;  // a note is appended whole: one cut off here is lost
      return;
    }
    UInt8 bytes[kLogActionHeaderSize];
    EncodeLogActionHeader(h, bytes);
    // Only the first piece sets the date and process; later pieces just add text.
    if (!within) note = LogNote{h.dateTime, h.process, {}};
    within = true;
    // The clamp keeps a damaged count, which could be as high as 127, from reading past the
    // header's bytes.
    const SInt32 count = std::min<SInt32>(bytes[9] & ~kLogNoteLastAction, kLogNoteBytesPerAction);
    note.text.append(reinterpret_cast<const char*>(bytes + kNoteTextOffset), size_t(count));
    if (bytes[9] & kLogNoteLastAction) {
      notes->push_back(std::move(note));
      within = false;
    }
  });
  return 0;
}
