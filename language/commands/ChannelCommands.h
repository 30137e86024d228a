// The process's packet channel: a document, the serial port or none. 77
// chooses it, 103 and 104 send and receive texts (either may name a
// document reference for one call), 172 takes what the serial port holds
// and 205 loads or resets the character maps. The three transfer
// primitives below serve these commands and the variable and record
// commands (VariableChannelCommands.h).
//
// The channel's fields live in the process context (shell/TaskUser.h). A
// transfer that waits for the serial port pauses 10 ticks at a time and
// yields; it ends with data, the process's time-out (ticks of silence) or
// Command, Option and Shift held together on the console.
#pragma once

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "platform/MacTypes.h"

namespace shell {
class taskuser;
}

namespace language::commands {

// STR# 91 items of the channel errors.
inline constexpr SInt16 kChannelCreateItem = 26;
inline constexpr SInt16 kChannelOpenItem = 27;
inline constexpr SInt16 kChannelMapItem = 33;
inline constexpr SInt16 kChannelReadItem = 41;
inline constexpr SInt16 kChannelWriteItem = 42;
inline constexpr SInt16 kChannelTransferItem = 52;
// Runtime error of 77 for a number that names no channel.
inline constexpr SInt16 kErrUnknownChannel = 29;
// Transfer codes.
inline constexpr SInt16 kChannelTimedOut = -9990;
inline constexpr SInt16 kChannelInterrupted = -9994;
inline constexpr SInt16 kNoChannel = -28;
// A delimited text stops here (-108).
inline constexpr SInt32 kDelimitedTextLimit = 32000;
// The serial channel's output reference.
inline constexpr SInt16 kSerialChannelRef = 1;

// The serial port as the channel sees it. The serial facility is available while `open` is set.
// Every call takes the process's port key. language/commands/ChannelCommands.cpp installs the real
// driver; tests stand in for the device. Empty: no serial facility.
struct SerialChannelHooks {
  // Opens the port for the channel number with the settings word; answers
  // the driver's error item (0 none) and leaves its value in *code.
  SInt16 (*open)(SInt16 key, SInt16 channel, SInt32 settings, SInt16* code) = nullptr;
  void (*close)(SInt16 key) = nullptr;
  // Moves what the device holds into the port's input buffer; answers the
  // bytes the buffer holds.
  SInt32 (*fill)(SInt16 key) = nullptr;
  // Takes at most count bytes from the input buffer; answers how many.
  SInt32 (*take)(SInt16 key, UInt8* bytes, SInt32 count) = nullptr;
  // Writes at most count bytes (a piece of at most 1024); answers how many
  // went out.
  SInt32 (*write)(SInt16 key, const UInt8* bytes, SInt32 count) = nullptr;
  // The driver's last error: its item (0 none) with its value in *code.
  SInt16 (*error)(SInt16 key, SInt16* code) = nullptr;
  // Whether the facility runs now; empty: it does while `open` is set.
  bool (*started)() = nullptr;
};
SerialChannelHooks& SerialChannel();
// Fills SerialChannel() with the serial driver (language/commands/serial).
void UseSerialDriver();
bool SerialFacilityAvailable();

// How a waiting transfer gives the others their turn: 10 ticks asleep, then a yield. Tests only:
// the channel tests step the virtual clock and count the turns instead. Empty: the process sleeps
// and yields through the shell.
struct ChannelWaitHooks {
  void (*pause)() = nullptr;  // empty: the process sleeps 10 ticks and yields
  void (*yield)() = nullptr;  // between pieces sent; empty: the process yields
};
ChannelWaitHooks& ChannelWait();

// The program-wide transfer state.
bool& ChannelAborted();
// The bytes the last document read took.
SInt32& ChannelLastReadCount();

// True when the process's channel is a document (equal references, flag).
bool ChannelIsDocument();
// True when the process has any channel.
bool ChannelIsOpen();

// Writes the bytes to the channel document at its mark or to the serial
// port; sets OK (1 unless the transfer failed).
void SendToChannel(const void* bytes, SInt32 count);
// Reads up to count bytes from the channel document at its mark. Answers
// true when nothing could be read (the transfer is then aborted).
bool ReadFromDocumentChannel(void* buffer, SInt32 count);
// Reads exactly count bytes from the serial port unless the time-out, the
// interrupt keys or a driver error end it first (answers false then).
// Without the serial facility the buffer is filled with zero bytes.
bool ReadFromSerialChannel(void* buffer, SInt32 count);
// Either of the two by the channel: true when all count bytes came.
bool ReadFromChannel(void* buffer, SInt32 count);

// Closes the process's channel (a document is closed and the volumes are
// flushed; the serial port is closed). The process shell closes an ending
// process's channel through CloseChannelOf.
void CloseProcessChannel();
void CloseChannelOf(shell::taskuser* process);

void Command77(CommandArgs* args, const CommandConstants& constants);
void Command103(CommandArgs* args, const CommandConstants& constants);
void Command104(CommandArgs* args, const CommandConstants& constants);
void Command172(CommandArgs* args, const CommandConstants& constants);
void Command205(CommandArgs* args, const CommandConstants& constants);

}  // namespace language::commands
