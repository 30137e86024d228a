// The application services of the host entry point: processes and events,
// yielding, the program's settings words, hooks a plug-in installs, handles
// of reals, the web server's state, named selections, the structure's
// resource files, the named semaphores' wait (605) and file digests (606).
// Each selector calls one service that its owner keeps; the services that
// draw or ask a person (windows, alerts, control tracking) are registered
// from app/, which may reach the screen models.
//
// Services never write the block's program-only words (answer, res…,
// variable) for an outside call: a plug-in's block may end before them.
#pragma once

#include <functional>

#include "framework/system/HostCallback.h"

namespace plugins {

// Hands each of these services to `add` (selector, service).
void RegisterApplicationServices(
    const std::function<void(SInt32, std::function<void(HostParamBlock*)>)>& add);

// The web server's calls behind 172 to 176; app/WebServerServices.cpp installs them. Empty: the web
// server counts as not running: 172, 173 and 175 do nothing, 174 answers port 0 and no listener,
// 176 no session.
struct WebServerHostSeams {
  void (*start)() = nullptr;
  void (*stop)() = nullptr;
  SInt32 (*port)() = nullptr;
  void (*setPort)(SInt32 port) = nullptr;
  SInt16 (*listenerProcess)() = nullptr;  // 0 while stopped
  // The running web process's session random number and page counter;
  // false outside a session.
  bool (*session)(SInt32* random, SInt32* counter) = nullptr;
};
WebServerHostSeams& WebServerSeams();

// The hooks selector 168 installs: a procedure and its 16-bit tag. Kind 1,
// the progress indicator's, is kept here; kind 2, the print hook, is the
// print job's (reports/printing/PrintHookSlot.h), with its tag as the
// plug-in's resource file.
struct InstalledHostHook {
  void* procedure = nullptr;
  SInt16 tag = 0;
};
struct ApplicationHookState {
  InstalledHostHook progress;  // kind 1
  // Whether a progress indicator runs now; none is known until its owner
  // fills it.
  bool (*progressRunning)() = nullptr;
  // Whether the database is frozen (selector 149); until the freeze is
  // built, it never is.
  bool (*databaseFrozen)() = nullptr;
  // Selectors 107 and 108 set and clear it; nothing reads it.
  UInt8 spareFlag = 0;
};
ApplicationHookState& ApplicationHooks();

// The program's two raw codecs, which the compression selector (441) runs:
// the LZ77 codec (whose output starting with byte 1 is its stored form) and
// the LZSS codec. Compressors take (source, destination, length), expanders
// (source, destination, expected length, source length); each answers the
// bytes written or a negative code (-108: memory is short). The codecs'
// owner installs them (app/LanguageCommandServices.cpp); while they are
// empty, nothing compresses (the answer is 0).
struct CompressionCodecs {
  SInt32 (*lz77Compress)(const void* source, void* destination, SInt32 length) = nullptr;
  SInt32 (*lz77Expand)(const void* source, void* destination, SInt32 expected,
                       SInt32 sourceLength) = nullptr;
  SInt32 (*lzssCompress)(const void* source, void* destination, SInt32 length) = nullptr;
  SInt32 (*lzssExpand)(const void* source, void* destination, SInt32 expected,
                       SInt32 sourceLength) = nullptr;
};
CompressionCodecs& CurrentCompressionCodecs();

// Selector 606: the MD5 digest of a file's data as 32 lowercase hexadecimal
// digits and a zero byte in `digest`. The path is `longAddresses[0]`, a
// zero-terminated POSIX path; `longs[1]` not 0 asks for the resource fork,
// which files here do not have: it digests as empty. -43 for a missing
// file, -38 when it cannot be opened or read otherwise.
void ServeFileDigest(HostParamBlock* block);

void ResetApplicationServicesForTests();

}  // namespace plugins
