/*
 * Gives each process one channel, a document's fork or a serial port, and moves text through it.
 * Command77 closes the old channel and records the new one in the process record; Command103 and
 * Command104 send and receive through it, or borrow its fields for one call when given a document
 * reference. Serial traffic goes through hooks that have to be installed first. Lower routines
 * signal failure through one shared aborted flag, which the commands turn into OK and then clear.
 * Text passes through the process's output map when sent and its input map when received.
 */
#include "language/commands/ChannelCommands.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/base/FileRetry.h"
#include "framework/system/HandleUtilities.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/CommandFamilies.h"
#include "language/commands/DocumentDialogs.h"
#include "language/commands/serial/SerialDriver.h"
#include "language/core/InlineCommands.h"
#include "language/core/LangValue.h"
#include "language/core/RuntimeErrors.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Files.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/TaskUser.h"

namespace language::commands {
namespace {

// 11 only closes the current channel. 10 opens a document of any type, 13 one of the channel type,
// and 12 starts an empty one.
constexpr SInt16 kNoChannelNumber = 11;
constexpr SInt16 kOpenChannelDocument = 10;
constexpr SInt16 kNewChannelDocument = 12;
constexpr SInt16 kOpenTextChannelDocument = 13;
// The most offered to the port in one write, so that a long send yields and checks its time-out
// and the keys between pieces.
constexpr SInt32 kSerialPiece = 1024;
constexpr SInt32 kDelimitedGrowth = 1024;
constexpr UInt32 kSerialPauseTicks = 10;
constexpr OSType kMapDocumentType = 'FILT';
constexpr OSType kChannelDocumentType = 'TEXT';

// One instance serves the whole program, not one per process.
struct ChannelState {
  // Set by whatever ends a transfer early. It stays set until a command clears it, so a new
  // transfer must start by clearing it.
  bool aborted = false;
  // The bytes the last document read delivered, which may be fewer than were asked for.
  SInt32 lastReadCount = 0;
  // While set, document read errors are not reported.
  bool delimiterMode = false;
  SerialChannelHooks serial;
  ChannelWaitHooks wait;
};

ChannelState& State() {
  // Created on first use, so hooks can be installed from any start-up code regardless of
  // initialization order.
  static ChannelState state;
  return state;
}

shell::taskuser* Process() { return shell::CurrentProcessRecord(); }

// The key of the process's serial port record: the process's number unless
// one was given.
SInt16 PortKeyOf(const shell::taskuser* process) {
  // Works on the process passed in, because CloseChannelOf may close the port of one that is not
  // current.
  if (process == nullptr) return 0;
  return process->serialPortKey != 0 ? process->serialPortKey : process->slot;
}

SInt16 PortKey() { return PortKeyOf(Process()); }

void PauseForSerial() { ChannelWait().pause(); }

void YieldForSerial() { ChannelWait().yield(); }

// Command, Option and Shift all held on the console.
bool InterruptKeysDown() {
  KeyMapByteArray keys = {};
  GetKeys(keys);
  // The key map has one bit per key code: code / 8 is the byte, code % 8 the bit. Command is 55
  // (byte 6, bit 7), Shift 56 (byte 7, bit 0) and Option 58 (byte 7, bit 2).
  return (keys[6] & 0x80) != 0 && (keys[7] & 0x01) != 0 && (keys[7] & 0x04) != 0;
}

void AbortTransfer(SInt16 item, SInt16 code) {
  shell::ReportCommandError(item, code);
  ChannelAborted() = true;
}

// The time-out and the interrupt keys, checked while a serial transfer
// waits; true when one of them ended it.
bool SerialWaitEnded(UInt32 start) {
  const shell::taskuser* process = Process();
  // Without a process, or with a time-out of 0, the wait has no time limit and only the keys end
  // it.
  const SInt32 timeout = process != nullptr ? process->receiveTimeout : 0;
  // Modulo 2^32: the tick count may wrap while the port is silent.
  if (timeout > 0 && UInt32(TickCount() - start) > UInt32(timeout)) {
    AbortTransfer(kChannelTransferItem, kChannelTimedOut);
    return true;
  }
  if (InterruptKeysDown()) {
    AbortTransfer(kChannelTransferItem, kChannelInterrupted);
    return true;
  }
  return false;
}

// The driver's pending error, reported as the command's; true when one was.
bool SerialDriverFailed() {
  if (SerialChannel().error == nullptr) return false;
  SInt16 code = 0;
  // Item 0 means no error; otherwise the item selects the message and code goes with it.
  const SInt16 item = SerialChannel().error(PortKey(), &code);
  if (item == 0) return false;
  AbortTransfer(item, code);
  return true;
}

// The channel fields a call with a document reference borrows.
struct SavedChannel {
  SInt16 outputRef = 0;
  SInt16 inputRef = 0;
  UInt8 document = 0;
};

// Has to be called before TakeDocumentReference overwrites the fields, and matched by
// RestoreChannel on every way out of the command.
SavedChannel SaveChannel() {
  const shell::taskuser* process = Process();
  if (process == nullptr) return {};
  return {process->channelOutputRef, process->channelInputRef, process->documentChannel};
}

void RestoreChannel(const SavedChannel& saved) {
  if (shell::taskuser* process = Process()) {
    process->channelOutputRef = saved.outputRef;
    process->channelInputRef = saved.inputRef;
    process->documentChannel = saved.document;
  }
}

// A leading document reference (a time value) makes that document the
// channel for this call; answers the index of the next parameter, or 0
// when the reference names no document a method opened.
SInt16 TakeDocumentReference(CommandArgs* args, SInt16 required) {
  const LangValue* first = ArgumentValue(*args, 1);
  // With fewer parameters than required, a leading time is ordinary data: SEND TEXT with a single
  // time sends that value as text to the current channel.
  if (args->count < required || first == nullptr || first->type != kTimeType) return 1;
  // Kept at 32 bits until the range is checked; 65537 cut to 16 bits would pass as document 1.
  const SInt32 reference = first->longint;
  // Only a document a method opened: a made-up number never reaches the
  // program's own files.
  if (reference < 1 || reference > 0x7FFF || !IsDocumentFork(SInt16(reference))) {
    AbortTransfer(kChannelTransferItem, rfNumErr);
    return 0;
  }
  if (shell::taskuser* process = Process()) {
    process->channelOutputRef = process->channelInputRef = SInt16(reference);
    process->documentChannel = 1;
  }
  return 2;
}

void Translate(const UInt8* map, UInt8* bytes, SInt32 count) {
  // A byte index cannot leave a 256-entry map, so no bounds check is needed.
  for (SInt32 i = 0; i < count; ++i) bytes[i] = map[bytes[i]];
}

// Without a process the text is passed through unchanged by an identity map.
const UInt8* InputMap() {
  static UInt8 identity[256];
  if (const shell::taskuser* process = Process()) return process->inputMap;
  for (int i = 0; i < 256; ++i) identity[i] = UInt8(i);
  return identity;
}

// 104 and 172: a fixed-length string takes at most its declared length,
// any other variable becomes a text.
void StoreReceivedText(CommandArgs* args, SInt16 i, const UInt8* bytes, SInt32 count) {
  static const UInt8 kNothing = 0;  // an empty text still replaces the old one
  // An empty vector's data() may be null, so zero bytes are passed with the address of a real
  // byte.
  SetArgumentTextFromBuffer(*args, i, count > 0 ? bytes : &kNothing, count);
}

// Opens (12: replaces) the channel document parameter 2 names.
void OpenChannelDocument(CommandArgs* args, SInt16 number) {
  Str255 path, written;
  ParamText(args, 2, path);
  // A Str255 keeps its length in byte 0, hence length + 1 bytes. The copy preserves the name as
  // the method gave it for error messages, whatever becomes of path later.
  std::memcpy(written, path, size_t(path[0]) + 1);
  DocumentReply reply;
  if (number == kNewChannelDocument)
    (void)CreateDocumentDialog(path, nullptr, false, kChannelDocumentType, true, &reply, false,
                               false, nullptr);
  else
    (void)OpenDocumentDialog(
        path, number == kOpenChannelDocument ? kAnyDocumentType : kChannelDocumentType, true,
        &reply, nullptr, false, true);
  // No document was chosen; OK stays at the 0 Command77 set, and nothing is reported.
  if (!reply.good) return;
  FSRef ref;
  // A parent folder of 0 counts as not found, and the test below then also keeps a document from
  // being created.
  OSErr err = reply.spec.parID == 0 ? OSErr(fnfErr) : FSpMakeFSRef(reply.spec, &ref);
  // 12 always starts an empty document; 10 and 13 keep an existing one.
  if (reply.spec.parID != 0 && (err == fnfErr || number == kNewChannelDocument)) {
    FSSpec made;
    err = PathToFileRef(0, 0, path, number == kNewChannelDocument, kChannelDocumentType,
                        shell::AppGlobals().creator, &made);
    // The document being there already is fine; its reference is fetched next like that of a new
    // one.
    if (err == dupFNErr) err = noErr;
    if (err == noErr) err = FSpMakeFSRef(made, &ref);
    // Puts the new folder entry on disk, so the document's name is not lost in a crash.
    if (err == noErr) err = FSSyncParentFolder(ref);
  }
  if (err != noErr) {
    shell::ReportFileError(kChannelCreateItem, err, written);
    return;
  }
  SInt16 fork = 0;
  err = FSOpenFork(ref, fsRdWrPerm, &fork);
  if (err != noErr) {
    shell::ReportFileError(kChannelOpenItem, err, written);
    return;
  }
  if (shell::taskuser* process = Process()) {
    // One fork serves both directions, so it is opened for reading and writing and closed only
    // once.
    process->channelOutputRef = process->channelInputRef = fork;
    process->documentChannel = 1;
  }
  SetOK(1);
}

bool IsSerialChannelNumber(SInt16 number) {
  switch (number) {
    case 0:
    case 1:
    case 20:
    case 21:
    case 30:
    case 31:
    case 40:
    case 41: return true;
    // 101 and 499 are serial channels, 100 and 500 are not; Command77 raises an error for those.
    default: return number >= 101 && number <= 499;
  }
}

void SendSerial(const UInt8* bytes, SInt32 count) {
  const SInt16 key = PortKey();
  ChannelAborted() = false;
  // The first piece goes out before any waiting. If each write is taken in full, 2500 bytes leave
  // as 1024, 1024 and 452.
  SInt32 sent = SerialChannel().write(key, bytes, std::min(count, kSerialPiece));
  if (SerialDriverFailed()) return;
  // Set once, so the time-out covers the whole send, unlike reading, where each arrival restarts
  // it.
  const UInt32 start = TickCount();
  while (!ChannelAborted()) {
    YieldForSerial();
    if (SerialWaitEnded(start)) return;
    // Tested after the time-out and the keys, so even a send whose last piece is out can still be
    // ended by them.
    if (sent >= count) return;
    // Advances by what the port took, which may be less than offered or nothing; the rest is
    // offered again.
    sent += SerialChannel().write(key, bytes + sent, std::min(count - sent, kSerialPiece));
    if (SerialDriverFailed()) return;
  }
}

}  // namespace

void SleepForSerial() {
  // Without a current process there is nothing to delay and the call returns at once.
  if (shell::taskuser* process = Process()) {
    shell::DelayProcess(process->processNumber, kSerialPauseTicks);
    shell::YieldProcess();
  }
}

SerialChannelHooks& SerialChannel() { return State().serial; }
bool SerialFacilityAvailable() {
  // The open hook decides whether there is serial support at all; a null started hook counts as
  // started.
  return SerialChannel().open != nullptr &&
         (SerialChannel().started == nullptr || SerialChannel().started());
}

// The port key is not used, as the driver's error is not asked for by port. *code is written only
// when there is an error.
SInt16 SerialDriverError(SInt16, SInt16* code) {
  SInt32 item = 0, value = 0;
  if (!serial::GetSerialError(&item, &value, nullptr)) return 0;
  *code = SInt16(value);
  return SInt16(item);
}
SInt16 SerialDriverOpen(SInt16 key, SInt16 channel, SInt32 settings, SInt16* code) {
  // The call's outcome is not taken from here but asked for through the error hook, which must
  // therefore be installed too.
  serial::OpenSerialChannel(key, channel, settings);
  *code = 0;
  return SerialChannel().error(key, code);
}
void SerialDriverClose(SInt16 key) { serial::CloseSerialChannel(key); }
SInt32 SerialDriverFill(SInt16 key) {
  SInt32 count = 0;
  // The function's own result is the answer; count is only there because the call wants it.
  return serial::FillSerialInputBuffer(key, &count);
}
SInt32 SerialDriverTake(SInt16 key, UInt8* bytes, SInt32 count) {
  return serial::TakeSerialInput(key, count, bytes);
}
// A failed write moves nothing; the loop tries again until its time-out.
SInt32 SerialDriverWrite(SInt16 key, const UInt8* bytes, SInt32 count) {
  return std::max<SInt32>(serial::WriteSerialPort(key, count, bytes), 0);
}
bool SerialDriverStarted() { return serial::SerialSupportStarted(); }
ChannelWaitHooks& ChannelWait() { return State().wait; }
bool& ChannelAborted() { return State().aborted; }
SInt32& ChannelLastReadCount() { return State().lastReadCount; }

bool ChannelIsDocument() {
  const shell::taskuser* process = Process();
  return process != nullptr && process->documentChannel != 0;
}

bool ChannelIsOpen() {
  const shell::taskuser* process = Process();
  // A serial channel leaves documentChannel at 0 and is recognized by its nonzero output
  // reference.
  return process != nullptr && (process->documentChannel != 0 || process->channelOutputRef != 0);
}

// The document path does not clear the aborted flag, so a caller must do so first or an earlier
// abort would give OK 0.
void SendToChannel(const void* bytes, SInt32 count) {
  const shell::taskuser* process = Process();
  if (ChannelIsDocument()) {
    const OSErr err =
        count > 0 ? WriteFileRetry(bytes, count, process->channelOutputRef) : OSErr(noErr);
    if (err != noErr) AbortTransfer(kChannelWriteItem, err);
  } else if (SerialFacilityAvailable() && process != nullptr &&
             process->channelOutputRef == kSerialChannelRef) {
    SendSerial(static_cast<const UInt8*>(bytes), count);
  } else {
    // No usable channel: the transfer fails without an error message.
    ChannelAborted() = true;
  }
  SetOK(ChannelAborted() ? 0 : 1);
}

// True means that nothing came, the reverse of ReadFromSerialChannel. With 4 bytes left and 10
// asked for, the first call returns false with a count of 4; the next reads 0, sets the aborted
// flag and returns true.
bool ReadFromDocumentChannel(void* buffer, SInt32 count) {
  const shell::taskuser* process = Process();
  SInt32 read = 0;
  OSErr err = process != nullptr ? OSErr(noErr) : OSErr(rfNumErr);
  if (err == noErr && count > 0)
    err = FSReadFork(process->channelInputRef, fsAtMark, 0, count, buffer, &read);
  ChannelLastReadCount() = read;
  // Reaching the end is not an error; the count says how much was there.
  if (err == eofErr) err = noErr;
  if (err != noErr) {
    // A delimited read ends quietly here, but the aborted flag still tells its loop to stop.
    if (!State().delimiterMode) shell::ReportCommandError(kChannelReadItem, err);
    ChannelAborted() = true;
    return read == 0;
  }
  if (read == 0 && count > 0) ChannelAborted() = true;
  return read == 0 && count > 0;
}

bool ReadFromSerialChannel(void* buffer, SInt32 count) {
  auto* bytes = static_cast<UInt8*>(buffer);
  if (!SerialFacilityAvailable()) {
    // Without serial support the caller gets zero bytes and a true answer, so it does not wait for
    // input.
    std::memset(bytes, 0, size_t(std::max<SInt32>(count, 0)));
    return true;
  }
  const SInt16 key = PortKey();
  SInt32 got = 0;
  UInt32 start = TickCount();
  // A language error raised during the wait ends it too. A count of 0 succeeds without touching
  // the port.
  while (shell::LanguageErrorCode() == 0 && got < count) {
    if (SerialWaitEnded(start)) return false;
    const SInt32 held = SerialChannel().fill(key);
    if (held > 0) {
      // Never takes more than the room left in the caller's buffer; the rest stays for the next
      // read.
      got += SerialChannel().take(key, bytes + got, std::min(held, count - got));
      if (SerialDriverFailed()) return false;
      // The time-out measures silence, not the whole transfer.
      start = TickCount();
    } else {
      PauseForSerial();
    }
  }
  return got >= count;
}

bool ReadFromChannel(void* buffer, SInt32 count) {
  // Turns the document read's reversed answer round and demands the full count, so true means a
  // complete read on either kind of channel.
  if (ChannelIsDocument())
    return !ReadFromDocumentChannel(buffer, count) && ChannelLastReadCount() == count;
  return ReadFromSerialChannel(buffer, count);
}

void CloseProcessChannel() { CloseChannelOf(Process()); }

void CloseChannelOf(shell::taskuser* process) {
  if (process == nullptr) return;
  if (process->documentChannel != 0) {
    const SInt16 fork = process->channelOutputRef;
    // Flushed while the fork is still open, since its number is of no use after the close.
    IgnoreError(FSFlushFork(fork), "closing: the flush of the volumes follows");
    IgnoreError(FSCloseFork(fork), "a written fork was flushed before");
    IgnoreError(FlushVolumes(), "the channel document was flushed on its own");
    process->documentChannel = 0;
  } else if (process->channelOutputRef == kSerialChannelRef && SerialFacilityAvailable() &&
             SerialChannel().close != nullptr) {
    SerialChannel().close(PortKeyOf(process));
  }
  // Cleared for both kinds of channel, so closing a second time does nothing.
  process->channelOutputRef = process->channelInputRef = 0;
}

// CHOOSE CHANNEL
void Command77(CommandArgs* args, const CommandConstants&) {
  // OK starts at 0, so every early return below counts as a failure.
  SetOK(0);
  const auto number = SInt16(ParamLong(args, 1));
  // Happens before the new number is checked: a call that fails leaves the process without a
  // channel.
  CloseProcessChannel();
  if (number == kNoChannelNumber) {
    SetOK(1);
  } else if (IsSerialChannelNumber(number)) {
    // Without the serial facility, or without its settings, nothing opens.
    if (!SerialFacilityAvailable() || args->count != 2) return;
    SInt16 code = 0;
    const SInt16 item = SerialChannel().open(PortKey(), number, ParamLong(args, 2), &code);
    if (item != 0) {
      shell::ReportCommandError(item, code);
      return;
    }
    // Only the output reference marks a serial channel; serial reads find their port by key.
    if (shell::taskuser* process = Process()) process->channelOutputRef = kSerialChannelRef;
    SetOK(1);
  } else if (number == kOpenChannelDocument || number == kNewChannelDocument ||
             number == kOpenTextChannelDocument) {
    OpenChannelDocument(args, number);
  } else {
    (void)RaiseArgumentError(kErrUnknownChannel);
  }
}

// SEND TEXT
void Command103(CommandArgs* args, const CommandConstants&) {
  SetOK(0);
  ChannelAborted() = false;
  LastFileError() = noErr;
  const SavedChannel saved = SaveChannel();
  const SInt16 text = TakeDocumentReference(args, 2);
  if (text != 0) {
    Handle copy = GetArgumentTextHandle(*args, text);
    const SInt32 length = copy != nullptr ? SInt32(GetHandleSize(copy)) : 0;
    const shell::taskuser* process = Process();
    // An empty text needs no channel and ends with OK 1.
    if (length > 0) {
      if (process == nullptr || process->channelOutputRef == 0) {
        AbortTransfer(kChannelTransferItem, kNoChannel);
      } else {
        // The map is applied in place to the handle obtained for this call, which is freed below.
        auto* bytes = reinterpret_cast<UInt8*>(*copy);
        Translate(process->outputMap, bytes, length);
        SendToChannel(bytes, length);
      }
    }
    FreeHandle(copy);
  }
  RestoreChannel(saved);
  // Set again because SendToChannel is not reached on every path.
  SetOK(ChannelAborted() ? 0 : 1);
  ChannelAborted() = false;
}

// RECEIVE TEXT
void Command104(CommandArgs* args, const CommandConstants&) {
  SetOK(0);
  ChannelAborted() = false;
  const SavedChannel saved = SaveChannel();
  const SInt16 target = TakeDocumentReference(args, 3);
  const LangValue* how = target != 0 ? ArgumentValue(*args, SInt16(target + 1)) : nullptr;
  const UInt8* map = InputMap();
  std::vector<UInt8> received;
  bool store = false;
  // A bad reference or a missing stop parameter leaves the target variable as it was.
  if (target == 0 || how == nullptr) {
    ChannelAborted() = true;
  } else if (how->type == kTextType || how->type == kAlphaType || how->type == kFixedStringType) {
    Handle delimiterText = GetArgumentTextHandle(*args, SInt16(target + 1));
    const std::string delimiter =
        delimiterText != nullptr ? std::string(*delimiterText, size_t(GetHandleSize(delimiterText)))
                                 : std::string();
    FreeHandle(delimiterText);
    // Set before reading, so text that arrived before an abort is still stored, with OK 0.
    store = true;
    State().delimiterMode = true;
    const bool document = ChannelIsDocument();
    // An empty delimiter reads nothing and stores an empty text with OK 1.
    while (!delimiter.empty()) {
      if (received.size() >= size_t(kDelimitedTextLimit)) {
        AbortTransfer(kChannelTransferItem, memFullErr);
        break;
      }
      if (received.size() == received.capacity())
        received.reserve(received.size() + kDelimitedGrowth);
      UInt8 byte = 0;
      const bool came =
          document ? !ReadFromDocumentChannel(&byte, 1) : ReadFromSerialChannel(&byte, 1);
      if (!came || ChannelAborted() || shell::LanguageErrorCode() != 0) {
        ChannelAborted() = true;
        break;
      }
      // Mapped before the comparison, so the delimiter is matched against translated text, not the
      // raw bytes.
      received.push_back(map[byte]);
      if (received.size() >= delimiter.size() &&
          std::memcmp(received.data() + received.size() - delimiter.size(), delimiter.data(),
                      delimiter.size()) == 0) {
        // The delimiter is not part of the result: with a two-byte delimiter, five bytes received
        // give a text of three.
        received.resize(received.size() - delimiter.size());
        break;
      }
    }
    State().delimiterMode = false;
  } else {
    SInt32 count = 0;
    (void)GetOptionalLongArgument(*args, SInt16(target + 1), &count);
    count = std::max<SInt32>(count, 0);
    received.resize(size_t(count));
    if (ChannelIsDocument()) {
      // A short read keeps what came: 10 asked for with 4 left stores 4 bytes with OK 1. When
      // nothing comes, the target is left alone and OK is 0.
      if (count > 0 && !ReadFromDocumentChannel(received.data(), count)) {
        received.resize(size_t(ChannelLastReadCount()));
        store = true;
      }
    } else {
      // A serial read is all or nothing: if it ends early, the target keeps its old text.
      store = ReadFromSerialChannel(received.data(), count);
    }
    Translate(map, received.data(), SInt32(received.size()));
    store = store || count == 0;
  }
  if (store) StoreReceivedText(args, target, received.data(), SInt32(received.size()));
  RestoreChannel(saved);
  SetOK(ChannelAborted() || shell::LanguageErrorCode() != 0 ? 0 : 1);
  ChannelAborted() = false;
}

// RECEIVE BUFFER
void Command172(CommandArgs* args, const CommandConstants&) {
  std::vector<UInt8> received;
  if (SerialFacilityAvailable()) {
    const SInt16 key = PortKey();
    // Takes what has already arrived and does not wait for more.
    const SInt32 held = SerialChannel().fill(key);
    if (held > 0) {
      received.resize(size_t(held));
      received.resize(size_t(SerialChannel().take(key, received.data(), held)));
      (void)SerialDriverFailed();
      // A driver error has been reported by now; the flag is cleared so it does not reach the next
      // transfer.
      ChannelAborted() = false;
    }
  }
  Translate(InputMap(), received.data(), SInt32(received.size()));
  // Runs even when nothing was held, so the variable is then emptied.
  StoreReceivedText(args, 1, received.data(), SInt32(received.size()));
}

// SET CHANNEL MAP
void Command205(CommandArgs* args, const CommandConstants&) {
  SetOK(0);
  shell::taskuser* process = Process();
  if (process == nullptr) return;
  // A second parameter of 1 or more selects the input map; otherwise the output map is changed.
  UInt8* map = args->count >= 2 && ParamLong(args, 2) >= 1 ? process->inputMap : process->outputMap;
  if (OperatorMarker(args, 1) == 3) {
    // Marker 3 in place of a name resets the map, so each byte stands for itself again.
    for (int i = 0; i < 256; ++i) map[i] = UInt8(i);
    SetOK(1);
    return;
  }
  Str255 path, written;
  ParamText(args, 1, path);
  std::memcpy(written, path, size_t(path[0]) + 1);
  DocumentReply reply;
  (void)OpenDocumentDialog(path, kMapDocumentType, true, &reply, nullptr, false, true);
  if (!reply.good) return;
  FSRef ref;
  OSErr err = reply.spec.parID == 0 ? OSErr(fnfErr) : FSpMakeFSRef(reply.spec, &ref);
  SInt16 fork = 0;
  if (err == noErr) err = FSOpenFork(ref, fsRdPerm, &fork);
  // Loaded aside first, so a failed or short read leaves the current map whole.
  UInt8 loaded[256];
  if (err == noErr) {
    SInt32 read = 0;
    err = FSReadFork(fork, fsFromStart, 0, 256, loaded, &read);
    // A map needs all 256 entries; anything beyond them in a longer document is ignored.
    if (err == noErr && read != 256) err = eofErr;
    IgnoreError(FSCloseFork(fork), "opened for reading");
  }
  if (err != noErr) {
    shell::ReportFileError(kChannelMapItem, err, written);
    return;
  }
  std::memcpy(map, loaded, sizeof loaded);
  SetOK(1);
}

void RegisterChannelCommands() {
  RegisterCommandRoutine(77, Command77);
  RegisterCommandRoutine(103, Command103);
  RegisterCommandRoutine(104, Command104);
  RegisterCommandRoutine(172, Command172);
  RegisterCommandRoutine(205, Command205);
}

}  // namespace language::commands
