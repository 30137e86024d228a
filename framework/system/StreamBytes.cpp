/*
 * Reads a counted run from the stream in pieces of at most 512 bytes, and hands the handle over
 * only once the whole run has arrived.
 */
#include "framework/system/StreamBytes.h"

#include <algorithm>
#include <cstring>

#include "framework/system/VStreamVIT.h"
#include "platform/Memory.h"

SInt32 GetStreamBytesToHandle(VStreamVIT* stream, SInt32 length, Handle* out) {
  *out = nullptr;
  if (length < 0) return -1;
  Handle bytes = NewHandle(0);
  if (!bytes) return -108;
  UInt8 chunk[512];
  SInt32 err = 0;
  for (SInt32 done = 0; done < length;) {
    const SInt32 n = std::min<SInt32>(length - done, SInt32(sizeof chunk));
    if ((err = stream->ReadData(chunk, n)) != 0) break;
    SetHandleSize(bytes, done + n);
    if (MemError() != noErr) {
      err = -108;
      break;
    }
    // Read *bytes again after each SetHandleSize, since growing the handle may move its block.
    std::memcpy(*bytes + done, chunk, size_t(n));
    done += n;
  }
  if (err != 0) {
    DisposeHandle(bytes);
    return err;
  }
  *out = bytes;
  return 0;
}
