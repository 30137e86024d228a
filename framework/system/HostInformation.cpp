/*
 * Passes questions about the host to the platform layer and turns the texts that come back into
 * length-prefixed strings. GetHostInfoString empties the output first, so a path that returns
 * early leaves an empty string. Kernel fields and the user name go through CopyCut, while the
 * machine name is converted character by character.
 */
#include "framework/system/HostInformation.h"

#include <cstring>
#include <string>

#include "framework/core/VUniString.h"
#include "platform/SystemInfo.h"
#include "platform/TextEncoding.h"

namespace {

// The length byte holds at most 255, so a 300-byte text keeps its first 255 bytes. The output
// needs room for 256.
void CopyCut(const std::string& text, StringPtr out) {
  const size_t n = text.size() < 255 ? text.size() : 255;
  out[0] = UInt8(n);
  std::memcpy(out + 1, text.data(), n);
}

}  // namespace

UInt64 GetHostMemorySize() { return platform::PhysicalMemoryBytes(); }

UInt64 GetWiredMemorySize() { return platform::LockedMemoryBytes(); }

void GetHostInfoString(SInt16 selector, StringPtr out) {
  out[0] = 0;
  std::string text;
  switch (selector) {
    case kHostInfoSystemName:
    case kHostInfoRelease:
    case kHostInfoVersion:
    case kHostInfoNodeName: {
      const platform::KernelField field =
          selector == kHostInfoSystemName ? platform::KernelField::kSystemName
          : selector == kHostInfoRelease  ? platform::KernelField::kRelease
          : selector == kHostInfoVersion  ? platform::KernelField::kVersion
                                          : platform::KernelField::kNodeName;
      if (platform::GetKernelField(field, &text)) CopyCut(text, out);
      return;
    }
    case kHostInfoMachineName: {
      if (!platform::GetMachineName(&text)) return;
      // Shown in the system's 8-bit text: a name that does not fit is left out
      // rather than cut in the middle of a character.
      VText name;
      name.FromCString(text.c_str(), kCharSetUTF8);
      const SInt32 n = name.GetLength();
      if (n > 255) return;
      for (SInt32 i = 0; i < n; ++i) {
        // A character that the conversion leaves unwritten shows as a question mark instead of an
        // undefined byte.
        UInt8 b = '?';
        UnicodeToMacRoman(name.GetUniChar(i + 1), &b);
        out[i + 1] = b;
      }
      out[0] = UInt8(n);
      return;
    }
    case kHostInfoUserName:
      if (platform::GetEffectiveUserName(&text)) CopyCut(text, out);
      return;
    default: return;
  }
}
