// The host entry point: the one function through which the framework (and,
// later, plug-ins) call the application, with a selector and a parameter
// block. This is the server's own table of what it serves so far: the
// process calls. Other selectors answer "unknown selector" (-1) until the
// subsystem that serves them registers itself here.
#pragma once

#include <functional>

#include "framework/system/HostCallback.h"

namespace app {

// The callback handed to InitFramework. Negated selectors are internal calls.
void HostEntryPoint(SInt32 selector, HostParamBlock* block);

// Lets a subsystem serve a selector (positive number); an empty function
// removes it.
void SetHostSelector(SInt32 selector, std::function<void(HostParamBlock*)> serve);

// The program's two raw codecs, which the compression selector (441) runs:
// the LZ77 codec (whose output starting with byte 1 is its stored form) and
// the LZSS codec. Compressors take (source, destination, length), expanders
// (source, destination, expected length, source length); each answers the
// bytes written or a negative code (-108: memory is short). The codecs'
// owner installs them; while none are, nothing compresses (the answer is 0).
struct CompressionCodecs {
  SInt32 (*lz77Compress)(const void* source, void* destination, SInt32 length) = nullptr;
  SInt32 (*lz77Expand)(const void* source, void* destination, SInt32 expected,
                       SInt32 sourceLength) = nullptr;
  SInt32 (*lzssCompress)(const void* source, void* destination, SInt32 length) = nullptr;
  SInt32 (*lzssExpand)(const void* source, void* destination, SInt32 expected,
                       SInt32 sourceLength) = nullptr;
};
CompressionCodecs& CurrentCompressionCodecs();

}  // namespace app
