#include "language/commands/CharacterSetCommands.h"

#include <algorithm>

#include "language/commands/CommandConventions.h"
#include "language/commands/CommandFamilies.h"
#include "language/commands/WebCommandServices.h"
#include "language/core/VariableAccess.h"
#include "platform/Memory.h"
#include "platform/Resources.h"

namespace language::commands {

namespace {

constexpr UInt8 kCarriageReturn = 13;
constexpr UInt8 kLineFeed = 10;
constexpr UInt8 kMacEllipsis = 201;
constexpr UInt8 kPeriod = '.';
// What the ellipsis becomes: three periods.
constexpr SInt32 kEllipsisLength = 3;

// Mac Roman bytes 128-255 to Windows. The places of ≠, ∞, ≤, ≥, ∂, ∑, ∏, π,
// ∫, Ω, √, ≈, ∆, ◊, ⁄, the fi and fl ligatures, the Apple sign, ı, ˘, ˙, ˚,
// ˝, ˛ and ˇ (which Windows lacks) are the Windows bytes no Mac Roman
// character claims.
constexpr UInt8 kMacToWindows[128] = {
    196, 197, 199, 201, 209, 214, 220, 225, 224, 226, 228, 227, 229, 231, 233, 232,  // 128-143
    234, 235, 237, 236, 238, 239, 241, 243, 242, 244, 246, 245, 250, 249, 251, 252,  // 144-159
    134, 176, 162, 163, 167, 149, 182, 223, 174, 169, 153, 180, 168, 164, 198, 216,  // 160-175
    129, 177, 141, 142, 165, 181, 143, 144, 222, 254, 157, 170, 186, 166, 230, 248,  // 176-191
    191, 161, 172, 178, 131, 179, 253, 171, 187, 133, 160, 192, 195, 213, 140, 156,  // 192-207
    150, 151, 147, 148, 145, 146, 247, 190, 255, 159, 189, 128, 139, 155, 138, 154,  // 208-223
    135, 183, 130, 132, 137, 194, 202, 193, 203, 200, 205, 206, 207, 204, 211, 212,  // 224-239
    173, 210, 218, 219, 217, 208, 136, 152, 175, 188, 221, 215, 184, 158, 240, 185,  // 240-255
};

// Both directions over every byte (those below 128 are their own), the
// Windows one made from the Mac one so the two can never disagree.
struct ByteTables {
  UInt8 macToWindows[256] = {};
  UInt8 windowsToMac[256] = {};
  constexpr ByteTables() {
    for (int b = 0; b < 128; ++b) macToWindows[b] = windowsToMac[b] = UInt8(b);
    for (int mac = 128; mac < 256; ++mac) {
      macToWindows[mac] = kMacToWindows[mac - 128];
      windowsToMac[kMacToWindows[mac - 128]] = UInt8(mac);
    }
  }
};
constexpr ByteTables kTables;

constexpr bool IsPermutation() {
  bool seen[128] = {};
  for (UInt8 w : kMacToWindows) {
    if (w < 128 || seen[w - 128]) return false;
    seen[w - 128] = true;
  }
  return true;
}
static_assert(IsPermutation(), "every Windows byte from 128 has exactly one Mac Roman byte");

UInt8 MacToWindowsByte(UInt8 b) { return kTables.macToWindows[b]; }
UInt8 WindowsToMacByte(UInt8 b) { return kTables.windowsToMac[b]; }

// The Windows length of a Mac Roman text.
SInt32 MacToWindowsLength(const UInt8* source, SInt32 length) {
  SInt32 n = length;
  for (SInt32 i = 0; i < length; ++i) {
    if (source[i] == kCarriageReturn) n += 1;
    if (source[i] == kMacEllipsis) n += kEllipsisLength - 1;
  }
  return n;
}

// The text of parameter 1 (at most the limit), converted by `convert` into
// a buffer of `factor` times its length and cut to the limit; an empty text
// for anything but a text or a fixed-length string.
void ConvertTextArgument(CommandArgs* args, SInt32 factor,
                         SInt32 (*convert)(const UInt8*, UInt8*, SInt32)) {
  Handle text = GetArgumentTextHandle(*args, 1);
  Handle result = NewHandle(0);
  if (text != nullptr && result != nullptr) {
    const SInt32 length = SInt32(std::min<Size>(GetHandleSize(text), kCharacterSetTextLimit));
    SetHandleSize(result, Size(length) * factor);
    if (MemError() == noErr) {
      const SInt32 converted =
          convert(reinterpret_cast<const UInt8*>(*text), reinterpret_cast<UInt8*>(*result), length);
      SetHandleSize(result, std::min(converted, kCharacterSetTextLimit));
    } else {
      SetHandleSize(result, 0);
    }
  }
  HandleToValueText(*args, result);
  if (result != nullptr) DisposeHandle(result);
  if (text != nullptr) DisposeHandle(text);
}

}  // namespace

SInt32 MacToWindowsText(const UInt8* source, UInt8* destination, SInt32 length) {
  if (length <= 0) return 0;
  const SInt32 total = MacToWindowsLength(source, length);
  // From the end backwards: written bytes never pass the ones still to be
  // read, which is what lets the destination be the source.
  SInt32 out = total;
  for (SInt32 i = length - 1; i >= 0; --i) {
    const UInt8 b = source[i];
    if (b == kCarriageReturn) {
      destination[--out] = kLineFeed;
      destination[--out] = kCarriageReturn;
    } else if (b == kMacEllipsis) {
      for (SInt32 k = 0; k < kEllipsisLength; ++k) destination[--out] = kPeriod;
    } else {
      destination[--out] = MacToWindowsByte(b);
    }
  }
  return total;
}

SInt32 WindowsToMacText(const UInt8* source, UInt8* destination, SInt32 length) {
  SInt32 out = 0;
  for (SInt32 i = 0; i < length; ++i) {
    // Written always, kept only when it is not a line feed: no branch.
    const UInt8 b = source[i];
    destination[out] = WindowsToMacByte(b);
    out += b != kLineFeed;
  }
  return out;
}

// MAC ROMAN TO WINDOWS.
void Command463(CommandArgs* args, const CommandConstants&) {
  ConvertTextArgument(args, 3, MacToWindowsText);
}

// WINDOWS TO MAC ROMAN.
void Command464(CommandArgs* args, const CommandConstants&) {
  ConvertTextArgument(args, 1, WindowsToMacText);
}

// APPLICATION STRING: an item of the program's string list, OK 1 when it
// was there.
void Command538(CommandArgs* args, const CommandConstants&) {
  Str255 item;
  const SInt32 index = ParamLong(args, 1);
  const bool found = index >= 1 && index <= 32767 &&
                     GetIndStringItem(item, kApplicationStringListID, SInt16(index));
  if (!found) item[0] = 0;
  Handle h = NewHandle(item[0]);
  if (h != nullptr && item[0] > 0) BlockMoveData(item + 1, *h, item[0]);
  HandleToValueText(*args, h);
  if (h != nullptr) DisposeHandle(h);
  SetCommandOK(found);
}

// The text of parameter 1 through one of the web server's conversions; the
// text as it is without a web server.
void ConvertThroughWebCharacterSet(CommandArgs* args, Handle (*convert)(Handle)) {
  Handle text = GetArgumentTextHandle(*args, 1);
  Handle converted = text != nullptr && convert != nullptr ? convert(text) : nullptr;
  Handle result = converted != nullptr ? converted : text;
  SetTextResult(args, result != nullptr ? *result : nullptr,
                result != nullptr ? SInt32(GetHandleSize(result)) : 0);
  if (converted != nullptr) DisposeHandle(converted);
  if (text != nullptr) DisposeHandle(text);
}

// MAC ROMAN TO WEB CHARACTER SET.
void Command519(CommandArgs* args, const CommandConstants&) {
  ConvertThroughWebCharacterSet(args, WebServices().toWebCharacterSet);
}

// WEB CHARACTER SET TO MAC ROMAN.
void Command520(CommandArgs* args, const CommandConstants&) {
  ConvertThroughWebCharacterSet(args, WebServices().fromWebCharacterSet);
}

void RegisterCharacterSetCommands() {
  RegisterCommandRoutine(463, Command463);
  RegisterCommandRoutine(464, Command464);
  RegisterCommandRoutine(538, Command538);
  RegisterCommandRoutine(519, Command519);
  RegisterCommandRoutine(520, Command520);
}

}  // namespace language::commands
