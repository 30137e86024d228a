// Test and benchmark support: the web server's settings written into a
// copy of a structure before the server starts. Header only, over the
// structure's resources alone, so that a benchmark driver can use it too.
#pragma once

#include <string>

#include "engine/structure/PrefResources.h"
#include "engine/structure/PseudoResources.h"
#include "platform/Files.h"
#include "platform/Memory.h"

namespace apptest {

// Byte 71 of the structure's properties ('PRQ7' 0): the web server starts as
// the database opens.
inline bool SetWebServerStartsWithDatabase(const std::string& structurePosixPath, bool on) {
  InitPseudoResources();
  const SInt16 ref = OpenPseudoResFile(platform::ColonPathFromPosix(structurePosixPath), false);
  if (ref <= 0) return false;
  UsePseudoResFile(ref);
  bool done = false;
  if (Handle prefs = GetPseudoResource('PRQ7', 0, true)) {
    if (GetHandleSize(prefs) < 72) SetHandleSize(prefs, 72);
    if (GetHandleSize(prefs) >= 72) {
      reinterpret_cast<UInt8*>(*prefs)[71] = on ? 1 : 0;
      ChangedPseudoResource(prefs);
      done = true;
    }
  }
  ClosePseudoResFile(ref, true);
  return done;
}

// A 4-byte preference of the structure (a web setting), written into the
// copy before the server starts.
inline bool SetStructurePreference(const std::string& structurePosixPath, ResType type, SInt16 id,
                                   SInt32 value) {
  InitPseudoResources();
  const SInt16 ref = OpenPseudoResFile(platform::ColonPathFromPosix(structurePosixPath), false);
  if (ref <= 0) return false;
  UsePseudoResFile(ref);
  const bool written = WritePrefLong(type, id, value) == noErr;
  ClosePseudoResFile(ref, true);
  return written;
}

}  // namespace apptest
