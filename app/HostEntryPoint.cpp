#include "app/HostEntryPoint.h"

#include <cstdint>
#include <map>

#include "shell/ProcessControl.h"
#include "shell/ProcessTable.h"

namespace app {
namespace {

std::map<SInt32, std::function<void(HostParamBlock*)>>& Selectors() {
  static std::map<SInt32, std::function<void(HostParamBlock*)>> selectors;
  return selectors;
}

CompressionCodecs gCodecs;

// Selector 441. Where its blocks lie in the parameter block is this host's
// choice, read from the longs in order: the uncompressed side first (long 1
// its address, long 2 its length), then the compressed side (long 3 its
// address, long 4 its length, which only expansion reads). The addresses
// travel at native width in longAddresses; the codec is the low byte of
// the handle field (1 the LZ77 codec, any other value LZSS).
void ServeCompression(HostParamBlock* block) {
  const bool lz77 = UInt8(reinterpret_cast<uintptr_t>(block->handleOrPtr)) == 1;
  void* plain = block->longAddresses[0];
  void* packed = block->longAddresses[2];
  const SInt32 plainLength = block->longs[1], packedLength = block->longs[3];
  SInt32 result = 0;
  if (block->byte8 != 0) {
    if (auto compress = lz77 ? gCodecs.lz77Compress : gCodecs.lzssCompress)
      result = compress(plain, packed, plainLength);
    // The LZ77 codec's stored form gains nothing: as if it did not compress.
    if (lz77 && result > 0 && static_cast<const UInt8*>(packed)[0] == 1) result = 0;
  } else if (auto expand = lz77 ? gCodecs.lz77Expand : gCodecs.lzssExpand) {
    result = expand(packed, plain, plainLength, packedLength);
  }
  block->answer = result == memFullErr ? 0 : result;
}

bool ServeProcessCall(SInt32 selector, HostParamBlock* block) {
  switch (selector) {
    case kHostSelCurrentProcess: block->longs[0] = shell::GetCurrentProcessNumber(); return true;
    case kHostSelFrontProcess: block->longs[0] = shell::GetFrontProcessNumber(); return true;
    case kHostSelYieldOnce:
    case kHostSelYield: shell::YieldProcess(); return true;
    case kHostSelDelayProcess: {
      // longs[0] the process (0: the running one), longs[1] the ticks.
      const SInt16 n =
          block->longs[0] > 0 ? SInt16(block->longs[0]) : shell::GetCurrentProcessNumber();
      shell::DelayProcess(n, block->longs[1]);
      if (n == shell::GetCurrentProcessNumber()) shell::YieldProcess();
      return true;
    }
    case kHostSelCompressData: ServeCompression(block); return true;
    default: return false;
  }
}

}  // namespace

CompressionCodecs& CurrentCompressionCodecs() { return gCodecs; }

void HostEntryPoint(SInt32 selector, HostParamBlock* block) {
  if (!block) return;
  block->internalCall = selector < 0;
  const SInt32 sel = selector < 0 ? -selector : selector;
  block->error = 0;
  if (ServeProcessCall(sel, block)) return;
  auto it = Selectors().find(sel);
  if (it == Selectors().end()) {
    block->error = -1;
    return;
  }
  it->second(block);
}

void SetHostSelector(SInt32 selector, std::function<void(HostParamBlock*)> serve) {
  if (serve)
    Selectors()[selector] = std::move(serve);
  else
    Selectors().erase(selector);
}

}  // namespace app
