// The host selectors of the plug-in table, the hooks a plug-in installs and
// the application's environment:
//
//   169  entry value1 (from 1) of the plug-in table: value1 its id, value2
//        (longAddresses[1]) its entry, handleOrPtr its data, value3 its
//        host-entry flag, value4 its resource file, text its name; out of
//        range, all of them 0 and the name empty (value1 kept).
//   64   the number of the last entry whose id is value1 in value2 (0 none),
//        its data in handleOrPtr.
//   183  the free procedure slot := the procedure at handleOrPtr; 184 reads
//        it back into handleOrPtr.
//   170  the six procedures of a replacement network layer for the web
//        server: value1 to value4 (longAddresses), pointer, position; the one
//        in pointer is the one the main loop polls.
//   171  the web request filter (value1), reply filter (value2), release
//        procedure (value3) and raw flag (the low 16 bits of value4).
//   56   the environment record (below).
//   115  where the structure file (which holds the preferences) lies; 137
//        where the log file lies. With 'PATH' / 'MMMM' in value2 the POSIX
//        path goes, zero-terminated, into the buffer at longAddresses[2] of
//        value4 bytes.
//   532  a variable name's compiled reference: there is no compiled code
//        here, so always -1.
//
// Only procedures of a shared object (the tag 'MACH': value1 for 183, the
// number in handleOrPtr for 170 and 171) are taken; no call stub is ever
// made. Any other tag leaves the slots as they are and is logged.
#pragma once

#include <functional>

#include "framework/system/HostCallback.h"
#include "platform/MacTypes.h"

namespace plugins {

inline constexpr OSType kNativeProcedureTag = 'MACH';

// What 170 and 171 install, for the web server to take over: plain data a plug-in gives, kept by
// plugins/host/RegistrySelectors.cpp, which app/WebServerServices.cpp hands to the web filters.
// Each call replaces all of its selector's hooks at once; they stay until replaced. Empty: no
// replacement network layer and no filters.
struct ReplacementWebHooks {
  // The replacement network layer, in the order of its slots; polled is
  // the one the main loop polls (the block's pointer).
  void* network[5] = {};
  void* polled = nullptr;
  void* requestFilter = nullptr;
  void* replyFilter = nullptr;
  void* release = nullptr;
  // The filters get the bytes unconverted.
  UInt16 raw = 0;
};
ReplacementWebHooks& InstalledWebHooks();

// The program's version word that 56 answers (its low 16 bits the version).
inline constexpr UInt32 kHostVersionWord = 0xF0010805u;

// Hands each selector above to `add` (selector, service).
void RegisterRegistrySelectors(
    const std::function<void(SInt32, std::function<void(HostParamBlock*)>)>& add);

// Empties the installed web hooks.
void ResetRegistrySelectorsForTests();

}  // namespace plugins
