// What a test wrote to a handle stream, as bytes: the stream's block is
// taken from it and disposed of.
#pragma once

#include <vector>

#include "framework/core/VHandleStreamVIT.h"
#include "platform/Memory.h"

inline std::vector<UInt8> DetachedBytes(VHandleStreamVIT& stream) {
  Handle block = nullptr;
  stream.DetachHandle(&block);
  std::vector<UInt8> bytes(reinterpret_cast<UInt8*>(*block),
                           reinterpret_cast<UInt8*>(*block) + GetHandleSize(block));
  DisposeHandle(block);
  return bytes;
}
