// What every engine benchmark driver needs before it measures: the byte-order
// templates loaded, a scratch folder, a wall clock and a way to stop on a
// failed set-up step.
#pragma once

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/data/base/ByteSwap.h"
#include "platform/Files.h"

namespace bench {

// Seconds since start on the monotonic clock.
inline double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Ends the program with a message when a set-up step failed.
inline void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "failed: %s\n", what);
    std::exit(1);
  }
}

// Loads "ByteSwap.txt" from the source tree (Q7_SOURCE_DIR in the environment
// wins over the one compiled in) and makes a fresh folder under /tmp.
inline std::string PrepareBenchFolder() {
  const char* src = std::getenv("Q7_SOURCE_DIR");
  const std::string templates = std::string(src ? src : Q7_SOURCE_DIR) + "/resources/ByteSwap.txt";
  FSRef tref;
  Check(FSMakeRefFromColonPath(platform::ColonPathFromPosix(templates), &tref) == noErr &&
            LoadByteSwapTemplates(tref) == noErr,
        "templates");
  char folder[] = "/tmp/q7bench.XXXXXX";
  Check(mkdtemp(folder) != nullptr, "temp folder");
  return folder;
}

}  // namespace bench
