/*
 * Turns stored method code into a handle of line handles and back, and resolves text references to
 * string list items. The load functions pick a source and pass its data to ParseMethodResource,
 * which copies each line out, so the list does not depend on the resource afterwards.
 * SaveMethodResource goes the other way through WriteMethodResourceData and then updates the file.
 * The sign of the stored count is passed along unchanged, while its absolute value gives the
 * number of lines.
 */
#include "language/core/MethodResources.h"

#include <cmath>
#include <cstring>

#include "engine/structure/PseudoResources.h"
#include "framework/system/PStrings.h"
#include "language/core/LangValue.h"
#include "language/core/VariableAccess.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "shell/ProcessContextTable.h"

namespace language {

MethodResourceHooks& GetMethodResourceHooks() {
  static MethodResourceHooks hooks;
  return hooks;
}

// The pointer leads into the list's own block, so fetch it anew after anything that may move or
// resize the handle. The method must not be null.
Handle* MethodLines(Handle method) { return reinterpret_cast<Handle*>(*method); }

SInt32 MethodLineCount(Handle method) {
  return method == nullptr ? 0 : SInt32(GetHandleSize(method) / Size(sizeof(Handle)));
}

void DisposeMethodLines(Handle method) {
  if (method == nullptr) return;
  if (auto unregister = GetMethodResourceHooks().unregisterMethodCode) unregister(method);
  const SInt32 count = MethodLineCount(method);
  for (SInt32 i = 0; i < count; ++i) DisposeHandle(MethodLines(method)[i]);
  DisposeHandle(method);
}

Handle ParseMethodResource(const UInt8* data, Size length, SInt16* outCount,
                           MethodHeader* outHeader, OSErr* err) {
  *outCount = 0;
  *err = -1;
  if (data == nullptr || length < kMethodHeaderSize + 2) return nullptr;
  if (outHeader != nullptr) std::memcpy(outHeader->bytes, data, kMethodHeaderSize);
  const SInt16 stored = SInt16(platform::ReadBE16(data + kMethodHeaderSize));
  // Widening before the negation matters for -32768, whose absolute value does not fit 16 bits.
  const SInt32 lines = stored < 0 ? -SInt32(stored) : SInt32(stored);
  Handle list = NewHandleClear(Size(lines) * Size(sizeof(Handle)));
  if (list == nullptr) {
    *err = MemError();
    return nullptr;
  }
  // The first length word is at byte 10. A line of 22 bytes there occupies bytes 12 to 33 and
  // moves the offset on to 34.
  SInt64 at = kMethodHeaderSize + 2;
  for (SInt32 i = 0; i < lines; ++i) {
    OSErr failure = -1;
    Handle line = nullptr;
    if (at + 2 <= SInt64(length)) {
      const SInt16 d = SInt16(platform::ReadBE16(data + at));
      at += 2;
      // A length of zero, one that reads as negative and one that runs past the data all leave
      // line null, and failure then stays -1.
      if (d >= 1 && at + d <= SInt64(length)) {
        line = NewHandle(d);
        if (line == nullptr) {
          failure = MemError();
        } else {
          std::memcpy(*line, data + at, size_t(d));
          at += d;
        }
      }
    }
    if (line == nullptr) {
      // One bad line discards the whole method: the lines copied so far are freed and *outCount
      // stays 0.
      DisposeMethodLines(list);
      *err = failure;
      return nullptr;
    }
    MethodLines(list)[i] = line;
  }
  *outCount = stored;
  *err = noErr;
  return list;
}

namespace {

Handle ParseLockedMethodData(Handle data, SInt16* outCount, MethodHeader* outHeader) {
  OSErr err = noErr;  // -1 or the memory error; the caller sees no method either way
  return ParseMethodResource(reinterpret_cast<const UInt8*>(*data), GetHandleSize(data), outCount,
                             outHeader, &err);
}

}  // namespace

Handle LoadMethodResource(SInt16 methodId, SInt16* outCount, MethodHeader* outHeader) {
  *outCount = 0;
  const MethodResourceHooks& hooks = GetMethodResourceHooks();
  if (shell::ProcessUsesApplicationForms())
    return LoadApplicationMethodResource(methodId, outCount, outHeader);
  // A null result is ambiguous by itself: the count is 1 here, but 0 where no method was found or
  // parsed.
  if (CodeRunnerActive() || (hooks.codeRunnerInstalled != nullptr && hooks.codeRunnerInstalled())) {
    *outCount = 1;  // the native code module runs the method
    return nullptr;
  }
  if (methodId == 0) return nullptr;
  Handle data = GetPseudoResource(kMethodCodeType, methodId, true);
  if (data == nullptr) return nullptr;
  // Parsing allocates while it reads through a plain pointer, so the data stays locked until the
  // lines are copied.
  LockPseudoResource(data);
  Handle lines = ParseLockedMethodData(data, outCount, outHeader);
  UnlockPseudoResource(data);
  // Flow methods keep their links where text methods keep the break mark:
  // only text methods are ever marked.
  if (lines != nullptr && *outCount < 0 && hooks.registerMethodCode != nullptr)
    hooks.registerMethodCode(methodId, lines);
  return lines;
}

Handle LoadApplicationMethodResource(SInt16 methodId, SInt16* outCount, MethodHeader* outHeader) {
  *outCount = 0;
  Handle data = GetResource(kMethodCodeType, methodId);
  if (data == nullptr) return nullptr;
  HLock(data);
  Handle lines = ParseLockedMethodData(data, outCount, outHeader);
  HUnlock(data);
  return lines;
}

bool WriteMethodResourceData(const MethodHeader* header, SInt16 count, Handle lines, Handle dest) {
  SetHandleSize(dest, 0);
  UInt8 head[kMethodHeaderSize + 2] = {0};
  if (header != nullptr) std::memcpy(head, header->bytes, kMethodHeaderSize);
  platform::WriteBE16(head + kMethodHeaderSize, UInt16(count));
  if (PtrAndHand(head, dest, sizeof head) != noErr) return false;
  const SInt32 n = count < 0 ? -SInt32(count) : SInt32(count);
  if (n > 0 && MethodLineCount(lines) < n) return false;
  for (SInt32 i = 0; i < n; ++i) {
    Handle line = MethodLines(lines)[i];
    // The line's length word plus its header and slack beyond the tokens.
    const SInt32 length = SInt32(SInt16(platform::ReadBE16(*line + 2))) + 18;
    // The length comes from the line's own word at offset 2, so a word of 4 gives 22 bytes, and
    // the handle must hold that many. The upper limit is there because ParseMethodResource reads
    // the length as signed.
    if (length < 1 || length > SInt32(GetHandleSize(line)) || length > 0x7FFF) return false;
    UInt8 word[2];
    platform::WriteBE16(word, UInt16(length));
    if (PtrAndHand(word, dest, 2) != noErr) return false;
    if (PtrAndHand(*line, dest, length) != noErr) return false;
  }
  return true;
}

OSErr SaveMethodResource(SInt16* methodId, Handle lines, SInt16 count, const MethodHeader* header) {
  Handle data = *methodId != 0 ? GetPseudoResource(kMethodCodeType, *methodId, true) : nullptr;
  const bool isNew = data == nullptr;
  if (isNew) {
    const SInt16 id = UniquePseudoResID(kMethodCodeType);
    if (OSErr err = PseudoResError(); err != noErr) return err;
    data = NewHandleClear(kMethodHeaderSize + 2);
    if (data == nullptr) return MemError();
    AddPseudoResource(data, kMethodCodeType, id);
    if (OSErr err = PseudoResError(); err != noErr) {
      DisposeHandle(data);
      return err;
    }
    *methodId = id;
  }
  // Cached code is dropped before the write, so it is gone even when the write fails. The hook is
  // called without a null test and must stay set.
  GetMethodResourceHooks().forgetTriggerCode(*methodId);
  // Purging now would throw away the rewritten bytes, so the resource is made purgeable again only
  // after the file update.
  MakePseudoResourceNonPurgeable(data);
  if (!WriteMethodResourceData(header, count, lines, data)) {
    // A line refused for its length sets no memory error, hence the -1 in place of noErr.
    const OSErr err = MemError();
    return err != noErr ? err : OSErr(-1);
  }
  ChangedPseudoResource(data);
  if (OSErr err = PseudoResError(); err != noErr) return err;
  UpdatePseudoResFile(CurPseudoResFile());
  const OSErr err = PseudoResError();
  MakePseudoResourcePurgeable(data);
  return err;
}

namespace {

// Rounds half away from zero into 16 bits, as the number conversions of the
// language do.
SInt16 RealTo16(double d) {
  if (!(d == d)) return 0;
  const double r = d < 0 ? -std::floor(-d + 0.5) : std::floor(d + 0.5);
  // The remainder brings large values into range before the low 16 bits are taken: 65537 gives 1,
  // 40000 gives -25536, and -2.5, rounded to -3, stays -3.
  return SInt16(UInt16(SInt64(std::fmod(r, 65536.0))));
}

}  // namespace

SInt16 StringRefPartToNumber(ConstStr255Param part) {
  const UInt8 n = part[0];
  Size skip = 0;
  if (n >= 1 && part[1] == 0xD7)
    skip = 1;
  else if (n > 2 && part[1] == '<' && part[2] == '>')
    skip = 2;
  // Text without a prefix is a literal number cut to its low 16 bits. With one, the rest names an
  // interprocess variable: <>Foo has 5 characters, a skip of 2 and a name of 3.
  if (skip == 0) return SInt16(UInt16(UInt32(PStringToLong(part))));
  Str255 name;
  name[0] = UInt8(n - skip);
  std::memcpy(name + 1, part + 1 + skip, name[0]);
  LangValue value;
  GetVariableByName(kInterprocessScope, name, &value, 0);
  SInt16 result = 0;
  switch (value.type) {
    case kRealType: result = RealTo16(value.real); break;
    case kIntegerType: result = value.integer; break;
    case kLongintType: result = SInt16(UInt16(UInt32(value.longint))); break;
    default: break;
  }
  DisposeValue(&value);
  return result;
}

void ResolveStringRef(Str255 text) {
  if (text[0] < 1 || text[1] != ':') return;
  const UInt8 looked = text[0] > 40 ? 40 : text[0];
  UInt8 comma = 0;
  for (UInt8 i = 2; i <= looked; ++i) {
    if (text[i] == ',') {
      comma = i;
      break;
    }
  }
  if (comma < 2) return;
  Str255 listPart, itemPart;
  // For :12,3 the comma is at 4, so the list part gets 4 - 2 = 2 characters, 12, and the item part
  // 5 - 4 = 1, 3.
  listPart[0] = UInt8(comma - 2);
  std::memcpy(listPart + 1, text + 2, listPart[0]);
  itemPart[0] = UInt8(looked - comma);
  std::memcpy(itemPart + 1, text + comma + 1, itemPart[0]);
  const SInt16 list = StringRefPartToNumber(listPart);
  const SInt16 item = StringRefPartToNumber(itemPart);
  if (list == 0 || item == 0) return;
  Str255 found;
  GetIndString(found, list, item);
  if (ResError() != noErr || found[0] == 0) return;  // nothing to put in its place
  // The item may be longer than the reference it replaces, so text needs the room of a full
  // Str255.
  std::memcpy(text, found, size_t(found[0]) + 1);
}

}  // namespace language
