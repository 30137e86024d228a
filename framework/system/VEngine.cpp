#include "framework/system/VEngine.h"

#include <algorithm>
#include <cstring>

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/LanguageBridge.h"

namespace {

constexpr SInt32 kValueTypeTime = 11;

}  // namespace

VEngine::~VEngine() = default;

void VEngine::FormatReal(double value, ConstStringPtr format, Str255 out) {
  HostParamBlock block;
  block.real = value;
  if (format) std::memcpy(block.text2, format, std::min<size_t>(format[0], 80) + 1);
  block.text2[0] = std::min<UInt8>(block.text2[0], 80);
  CallHost(kHostSelFormatReal, &block);
  if (block.error != 0) {
    RealToText(&value, out, false);
    return;
  }
  const UInt8 n = std::min<UInt8>(block.text[0], 80);
  std::memcpy(out + 1, block.text + 1, n);
  out[0] = n;
}

void VEngine::GetCenturyPivot(SInt32* pivot, SInt32* century) {
  HostParamBlock block;
  CallHost(kHostSelCenturyPivot, &block);
  if (block.error != 0) {
    *pivot = 30;
    *century = 19;
    return;
  }
  *pivot = block.longs[0];
  *century = block.longs[1];
}

SInt32 VEngine::GetDefaultLook() {
  HostParamBlock block;
  CallHost(kHostSelDefaultLook, &block);
  return block.error != 0 ? -1 : block.longs[0];
}

SInt32 StringToTime(ConstStringPtr text) {
  HostParamBlock block;
  const UInt8 n = std::min<UInt8>(text ? text[0] : 0, 81);
  block.text2[0] = n;
  if (n) std::memcpy(block.text2 + 1, text + 1, n);
  block.longs[0] = kValueTypeTime;
  CallHost(kHostSelTextToValue, &block);
  return block.error != 0 ? 0 : block.answer;
}
