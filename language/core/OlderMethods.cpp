#include "language/core/OlderMethods.h"

#include <cstring>

#include "engine/structure/PseudoResources.h"
#include "language/core/MethodResources.h"
#include "language/core/TokenizedCode.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace language {
namespace {

// A line whose token stream claims more than this is not a line of code.
constexpr SInt16 kOlderLongestLine = 16000;
constexpr Size kDamagedLineSize = 24;
constexpr SInt16 kDamagedLineWord = 100;

// The size of the older token at `at`, with `available` bytes left in the
// line: 0 for a kind that ends the line, -1 when the token runs past.
Size OmOlderTokenSize(const UInt8* at, Size available) {
  const UInt8 kind = at[0];
  if (kind == kTokEndOfLine || kind > kTokInterprocessVar) return 0;
  Size size = 0;
  if (kind == kTokProcessVar || kind == kTokLocalVar || kind == kTokInterprocessVar)
    size = available > 2 && at[2] <= 5 ? 8 : 14;
  else if (kind == kTokMethodName || kind == kTokPluginRoutine)
    size = 18;
  else
    size = TokenStoredSize(at, available);
  return size < 1 || size > available ? -1 : size;
}

bool OmLineWalks(const UInt8* line, Size bytes) {
  if (bytes < Size(kLineHeaderSize)) return false;
  const SInt16 length = SInt16(platform::ReadBE16(line + 2));
  if (length < 0 || Size(kLineHeaderSize) + length > bytes) return false;
  const UInt8* stream = line + kLineHeaderSize;
  Size at = 0;
  while (at < Size(length)) {
    const Size size = OmOlderTokenSize(stream + at, Size(length) - at);
    if (size == 0) return true;
    if (size < 0) return false;
    at += size;
  }
  return true;
}

// The method every damaged one becomes: a text method of one empty line.
Handle OmDamagedLines(SInt16* count) {
  Handle line = NewHandleClear(kDamagedLineSize);
  Handle lines = line ? NewHandle(Size(sizeof(Handle))) : nullptr;
  if (lines == nullptr) {
    if (line) DisposeHandle(line);
    return nullptr;
  }
  platform::WriteBE16(*line + 12, UInt16(kDamagedLineWord));
  platform::WriteBE16(*line + 14, UInt16(kDamagedLineWord));
  MethodLines(lines)[0] = line;
  *count = -1;
  return lines;
}

// The current lines of the older ones; null (with no error) when a line
// cannot be rebuilt.
Handle OmConvertedLines(Handle older, OSErr* err) {
  *err = noErr;
  const SInt32 n = MethodLineCount(older);
  Handle lines = NewHandleClear(Size(n) * Size(sizeof(Handle)));
  if (lines == nullptr) {
    *err = MemError();
    return nullptr;
  }
  for (SInt32 i = 0; i < n; ++i) {
    Handle line = MethodLines(older)[i];
    Handle converted = nullptr;
    const SInt16 length =
        GetHandleSize(line) >= 4 ? SInt16(platform::ReadBE16(*line + 2)) : SInt16(-1);
    if (length < 0 || length > kOlderLongestLine ||
        ConvertOldFormatLine(line, &converted) != noErr) {
      DisposeMethodLines(lines);
      return nullptr;
    }
    MethodLines(lines)[i] = converted;
  }
  return lines;
}

}  // namespace

bool OlderMethodIsSound(Handle ccq7) {
  if (ccq7 == nullptr || *ccq7 == nullptr) return false;
  const UInt8* data = reinterpret_cast<const UInt8*>(*ccq7);
  const Size size = GetHandleSize(ccq7);
  if (size < kMethodHeaderSize + 2) return false;
  const SInt16 stored = SInt16(platform::ReadBE16(data + kMethodHeaderSize));
  const SInt32 count = stored < 0 ? -SInt32(stored) : SInt32(stored);
  Size at = kMethodHeaderSize + 2;
  for (SInt32 i = 0; i < count; ++i) {
    if (at + 2 > size) return false;
    const SInt16 d = SInt16(platform::ReadBE16(data + at));
    at += 2;
    if (d < 1 || at + d > size || !OmLineWalks(data + at, d)) return false;
    at += d;
  }
  return true;
}

OSErr ConvertOlderMethod(SInt16 id) {
  Handle data = Get1PseudoResource(kMethodCodeType, id);
  if (data == nullptr) {
    const OSErr err = PseudoResError();
    return err != noErr ? err : OSErr(kPseudoResNotFoundErr);
  }
  SInt16 count = 0;
  MethodHeader header;
  OSErr err = noErr;
  Handle older = ParseMethodResource(reinterpret_cast<const UInt8*>(*data), GetHandleSize(data),
                                     &count, &header, &err);
  if (older == nullptr) {
    // -1: the lines do not read, and the method is taken as damaged.
    if (err != -1) return err;
    err = noErr;
  }
  Handle lines = older ? OmConvertedLines(older, &err) : nullptr;
  DisposeMethodLines(older);
  if (err != noErr) return err;
  if (lines == nullptr) {
    lines = OmDamagedLines(&count);
    if (lines == nullptr) return MemError();
  }
  // The write-back of the whole conversion stores it: a method written on
  // its own would put converted code into a file still marked as older.
  MakePseudoResourceNonPurgeable(data);
  if (!WriteMethodResourceData(&header, count, lines, data))
    err = MemError() != noErr ? MemError() : OSErr(-1);
  DisposeMethodLines(lines);
  if (err == noErr) {
    ChangedPseudoResource(data);
    err = PseudoResError();
  }
  return err;
}

}  // namespace language
