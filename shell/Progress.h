// Progress of long operations, per process and nestable. The outermost
// BeginProgress of a process makes its one indicator (fed to the client
// workstation the process serves, or a window on the server's screen when
// the process shows progress there); inner pairs only relabel it, and the
// matching outermost EndProgress deletes it. Without an indicator, updates
// only give the other processes their turn when the slice has run out.
//
// The main fiber (process 0) keeps a state of its own.
#pragma once

#include "platform/MacTypes.h"
#include "platform/ProcessGlobals.h"
#include "shell/ProgressIndicator.h"

namespace shell {

// BeginProgress calls not yet ended, over all processes.
inline SInt16 ProgressNesting = 0;

// Asks the running long operation to stop: raised by a progress indicator
// (the client's stop answer), tested by the operation's loop. One byte that
// the process switch saves and restores with the other process globals: a
// stop belongs to the process whose client asked for it.
inline UInt8& InterruptFlag = platform::gProcessGlobals.interruptFlag;

// Flag bit that only the window indicator receives.
inline constexpr UInt32 kProgressScreenOnlyFlag = 0x40;

// What the indicators ask of the layers above: app/RemoteProgressServices.cpp,
// app/ProcessRequestServices.cpp and app/ClientReplyServices.cpp install the
// client's side; the screen indicator and the external callback are
// installed nowhere yet. An empty member does as its comment says (no reply
// is sent while sendEmptyClientReply is empty).
struct ProgressServices {
  // The client's indicator (ACadran_Reseau) and the screen's (ACadran_Ecran);
  // null when it cannot be made. Empty: never made.
  ProgressIndicator* (*newClientIndicator)(ConstStr255Param message, UInt8 mode,
                                           UInt32 flags) = nullptr;
  ProgressIndicator* (*newScreenIndicator)(ConstStr255Param message, UInt8 mode, UInt32 flags,
                                           UInt8 option) = nullptr;
  // Whether the running process serves a client workstation. Empty: it
  // serves one when its context has a client number.
  bool (*servesClient)() = nullptr;
  // Sends the running process's client an empty reply (no data, error 0).
  void (*sendEmptyClientReply)() = nullptr;
  // Calls the callback record handed to external code with a request code
  // (the plug-in host's InvokeExternalCallback). Empty: no external code is
  // loaded, and the call is only logged.
  void (*invokeExternalCallback)(void* block, SInt32 request) = nullptr;
};
ProgressServices& CurrentProgressServices();

void BeginProgress(ConstStr255Param message, UInt8 mode, UInt32 flags, UInt8 option);
// Flags 3 for mode 1, else 0; option 255.
void BeginProgressMessage(ConstStr255Param message, UInt8 mode);
// An extra EndProgress leaves the process's count at 0.
void EndProgress();
// maximum -1 keeps the previous maximum.
void UpdateProgress(SInt32 current, SInt32 maximum, UInt8 option);
// Both values are halved together until the maximum fits in 31 bits.
void UpdateProgress64(SInt64 current, SInt64 maximum, UInt8 option);
void PushProgressMessage(ConstStr255Param message);
void PopProgressMessage();
// Keeps a client's connection alive during long work: an empty reply when
// the running process serves a client, nothing otherwise.
void PingClient();

// The dial code resource of the activity dials: a program-wide handle in the
// application's resource file, set by whoever loads the dials (null: none).
inline Handle DialCodeResource = nullptr;
// The block handed to the dial code, 32 bytes as laid out for 4-byte
// pointers. An in-memory record: its pointers are native.
struct DialCallBlock {
  SInt32 first;
  SInt32 second;
  StringPtr title;  // a copy of the caller's title, freed after the call
  SInt32* third;
  SInt32* fourth;
  SInt16* fifth;
  SInt32 last;
  Handle dialCode;
};
inline constexpr SInt32 kDialCallbackRequest = 7;
// Calls the dial code through the external callback with request 7, the
// application's resource file current for the call (restored after).
void CallDialResourceProc(SInt32 first, SInt32 second, ConstStr255Param title, SInt32 third,
                          SInt32 fourth, SInt16 fifth, SInt32 last);

// The running process's nesting count and indicator (tests, the debugger).
SInt16 CurrentProgressCount();
ProgressIndicator* CurrentProgressIndicator();
// Forgets the main fiber's progress and the interrupt flag (tests, a new
// session).
void ResetMainProgress();

}  // namespace shell
