// VSystem's answers about the machine: random numbers in a range, the
// character classes of 8-bit text, click counting, the system version, font
// names and numbers and the program's own file.

#include <cstdlib>
#include <string>

#include "framework/core/VString.h"
#include "framework/system/SystemServices.h"
#include "framework/system/VFile.h"
#include "framework/system/VSystem.h"
#include "platform/Files.h"
#include "platform/FixedMath.h"
#include "platform/Gestalt.h"
#include "platform/SystemInfo.h"
#include "platform/draw/Fonts.h"

// Scales a 16-bit random draw onto the distance between a and b. With 0 and 10 the top draw,
// 65,535, gives 655,350 / 65,536 = 9, so b itself is not reached; equal bounds give a.
SInt32 VSystem::RandomInRange(SInt32 a, SInt32 b) {
  const SInt64 r = SInt64(Random()) + 32768;  // 0 .. 65,535
  // Taken in 64 bits because the distance between two SInt32 values can exceed SInt32.
  const SInt64 span = b > a ? SInt64(b) - a : SInt64(a) - b;
  return SInt32(a + (r * span) / 65536);
}

bool VSystem::IsCharOfClass(UInt8 c, SInt32 charClass) {
  const bool digit = c >= 48 && c <= 57;
  const bool asciiLetter = (c >= 65 && c <= 90) || c == 95 || (c >= 97 && c <= 122);
  const bool macLetter = (c >= 128 && c <= 159) || c == 174 || c == 190 || (c >= 203 && c <= 207);
  switch (charClass) {
    case 0: return c == 9 || c == 13 || (c >= 32 && c <= 126) || c >= 128;
    case 1: return digit || asciiLetter || macLetter;
    case 2: return asciiLetter || macLetter;
    case 3: return digit || asciiLetter;
    case 4: return asciiLetter;
    case 5: return digit;
    default: return false;
  }
}

// fClickCount holds the clicks before the current one in a run, hence the + 1 on return. Asking
// again with the same place and time skips the update, so one click is not counted twice.
SInt32 VSystem::CountClicks(SInt32 h, SInt32 v, UInt32 when) {
  if (h != fLastClickH || v != fLastClickV || when != fLastClickTime) {
    const bool near =
        std::abs(SInt64(h) - fLastClickH) < 3 && std::abs(SInt64(v) - fLastClickV) < 3;
    // The unsigned difference survives a wrap of the clock: from 0xFFFFFFF0 to 0x10 is 32.
    const bool soon = UInt32(when - fLastClickTime) < SysDoubleClickTime();
    fClickCount = near && soon ? fClickCount + 1 : 0;
    fLastClickH = h;
    fLastClickV = v;
    fLastClickTime = when;
  }
  return fClickCount + 1;
}

SInt32 VSystem::GetSystemVersion() {
  SInt32 answer = 0;
  return Gestalt(MakeOSType("sysv"), &answer) == noErr ? answer : 0;
}

SInt16 VSystem::GetFontNumber(const VString& name) {
  Str255 pascal{};
  name.ToPString(pascal, 255, 0);
  SInt16 number = 0;
  GetFNum(pascal, &number);
  return number;
}

void VSystem::GetFontName(SInt16 number, VString& out) {
  Str255 pascal{};
  ::GetFontName(number, pascal);
  out.FromPString(pascal);
}

// The caller owns the returned file; null means the executable's path could not be had.
VFile* VSystem::GetApplicationFile() {
  std::string path;
  if (!platform::GetExecutablePath(&path)) return nullptr;
  return new VFile(platform::ColonPathFromPosix(path));
}
