/*
 * Reads the type declaration a compiled method's segment carries and converts the result value and
 * parameters to it in place. RunCompiledMethodWithParams drives the work: it reads the descriptor,
 * converts the result and then each parameter until one fails, reports a mismatch or sets the
 * result code, and finally frees the temporary blocks. Values are reached by model address through
 * the host's map, and a text's word at +8 is the link between the conversion that makes a block
 * and the release that frees it.
 */
#include "language/module/CompiledParameters.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "language/core/LangValue.h"
#include "language/module/CompiledCodeHost.h"
#include "language/module/CompiledModuleLayout.h"
#include "language/module/CompiledSegments.h"
#include "language/module/CompiledValues.h"
#include "platform/Endian.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "shell/ErrorReporting.h"

namespace language::module {

namespace {

constexpr UInt32 kConvertedTextBlock = 8;  // a text's word for its temporary fixed string

// Gives null when the map cannot resolve the whole range, so callers test the pointer before
// touching a value.
UInt8* ParameterBytes(UInt32 address, UInt32 length) {
  return CompiledHost().map.Resolve(address, length);
}

void SetReal(UInt8* value, double real) {
  value[0] = kRealType;
  platform::WriteBE64(value + 2, std::bit_cast<UInt64>(real));
}

// Builds the fixed string in a block of its own because the value's slot still has to hold the
// text. With type word 0x1805 the capacity is 5, the block is 10 bytes, and "abcdefgh" arrives as
// length 5 and "abcde". The block belongs to the conversion until ReleaseConvertedParameter frees
// it.
bool TextToFixedString(UInt8* text, UInt16 typeWord, UInt32 address, UInt32* out) {
  CompiledHostState& host = CompiledHost();
  const UInt32 capacity = typeWord & 0xFF;
  Handle characters = host.handles.Lookup(platform::ReadBE32(text + 4));
  UInt32 length = platform::ReadBE16(text + 2);
  // The length is the smallest of the text's own length word, the real size of its handle and the
  // capacity, so the copy below cannot run past either buffer. An unknown handle counts as an
  // empty text.
  length = characters == nullptr ? 0 : std::min<UInt32>(length, UInt32(GetHandleSize(characters)));
  length = std::min(length, capacity);
  Handle block = NewHandleClear(Size(capacity + 5));
  if (block == nullptr) return false;
  // Stays locked for as long as it is mapped, since the callee would reach it by address.
  HLock(block);
  const UInt32 blockAddress = host.map.Map(block);
  if (blockAddress == 0) {
    DisposeHandle(block);
    return false;
  }
  auto* fixed = reinterpret_cast<UInt8*>(*block);
  fixed[0] = kFixedStringType;
  fixed[1] = kUntrackedFlag;
  platform::WriteBE16(fixed + 2, UInt16(capacity));
  fixed[4] = UInt8(length);
  if (length > 0) std::memcpy(fixed + 5, *characters, length);
  // The slot is resolved again after the allocation and the mapping instead of relying on the
  // pointer taken before them.
  text = ParameterBytes(address, kCompiledValueBytes);
  platform::WriteBE32(text + kConvertedTextBlock, blockAddress);
  *out = blockAddress;
  return true;
}

// Turns the value into a text inside the same slot. The characters go into the new handle before
// the header is written, because the handle word at +4 and the zero at +8 overlay the characters
// that start at +5.
bool FixedStringToText(UInt8* value, UInt32 address) {
  const UInt32 length = value[4];
  const UInt8* characters = ParameterBytes(address + 5, length);
  if (characters == nullptr) return false;
  Handle text = NewHandle(Size(length));
  if (text == nullptr) return false;
  if (length > 0) std::memcpy(*text, characters, length);
  // From here the handle table knows the text by its id. If no id is given, nothing else refers to
  // the handle, so it is disposed at once and the value is left as it was.
  const UInt32 id = CompiledHost().handles.Register(text);
  if (id == 0) {
    DisposeHandle(text);
    return false;
  }
  value[0] = kTextType;
  value[1] = kUntrackedFlag;
  platform::WriteBE16(value + 2, UInt16(length));
  platform::WriteBE32(value + 4, id);
  // Must be 0, or ReleaseConvertedParameter would take leftover characters for a block address.
  platform::WriteBE32(value + kConvertedTextBlock, 0);
  return true;
}

}  // namespace

bool ReadParameterDescriptor(const UInt8* segment, UInt32 size, ParameterDescriptor* out) {
  *out = ParameterDescriptor{};
  CompiledSegmentTrailer trailer;
  if (!ReadCompiledSegmentTrailer(segment, size, &trailer) || trailer.codeEnd < 2) return false;
  // The offset is signed and counts from the end of the code: with codeEnd 20 and the word -16 the
  // descriptor starts at 4. 64-bit arithmetic keeps a bad offset negative or too large instead of
  // letting it wrap.
  const SInt64 at =
      SInt64(trailer.codeEnd) + SInt16(platform::ReadBE16(segment + trailer.codeEnd - 2));
  if (at < 0 || at + 6 > SInt64(trailer.codeEnd)) return false;
  const UInt8* words = segment + at;
  const UInt32 count = platform::ReadBE16(words);
  // With the descriptor at 4, two types end at 4 + 6 + 4 = 14 and fit in 20 bytes of code; seven
  // would end at 24 and are refused before any is read.
  if (at + 6 + 2 * SInt64(count) > SInt64(trailer.codeEnd)) return false;
  out->resultType = platform::ReadBE16(words + 2);
  out->extraType = platform::ReadBE16(words + 4);
  for (UInt32 i = 0; i < count; ++i) out->types.push_back(platform::ReadBE16(words + 6 + 2 * i));
  return true;
}

// Works on the slot itself, and *out differs from address only when a text becomes a fixed string.
// A refused type leaves the value unchanged.
bool ConvertToDeclaredType(UInt32 address, UInt16 typeWord, UInt32* out) {
  *out = address;
  UInt8* value = ParameterBytes(address, kCompiledValueBytes);
  if (value == nullptr) return false;
  const UInt8 declared = UInt8(typeWord >> 8);
  const UInt8 type = value[0];
  // Even a matching type needs its spare words reset, so that a stale +8 in a text is not later
  // freed as a temporary block.
  if (type == declared) {
    value[1] = kUntrackedFlag;
    if (type == kUndefinedType) {
      platform::WriteBE32(value + 2, 0);
      platform::WriteBE32(value + 6, 0);
      platform::WriteBE16(value + 10, 0);
    } else if (type == kTextType) {
      platform::WriteBE32(value + kConvertedTextBlock, 0);
    }
    return true;
  }
  switch (type) {
    case kRealType: {
      if (declared != kLongintType && declared != kTimeType) return false;
      const double real = std::bit_cast<double>(platform::ReadBE64(value + 2));
      // Only the first four payload bytes are rewritten; the second half of the old double stays
      // at +6. 2.5 becomes 2, 3.5 becomes 4, and values out of range stop at the longint limits.
      platform::WriteBE32(value + 2, UInt32(RoundCompiledReal(real)));
      value[0] = declared;
      value[1] = kUntrackedFlag;
      return true;
    }
    case kLongintType:
    case kTimeType:
      if (declared == kRealType)
        SetReal(value, double(SInt32(platform::ReadBE32(value + 2))));
      else if (declared == kLongintType || declared == kTimeType)
        value[0] = declared;
      else
        return false;
      value[1] = kUntrackedFlag;
      return true;
    case kTextType:
      return declared == kFixedStringType && TextToFixedString(value, typeWord, address, out);
    case kFixedStringType: return declared == kTextType && FixedStringToText(value, address);
    // The types accepted here pass with neither type byte, flag byte nor payload touched, whatever
    // was declared.
    default: return type == kIntegerType || (type >= kInt64Type && type <= 29) || type > kBlobType;
  }
}

void ReleaseConvertedParameter(UInt32 address) {
  UInt8* value = ParameterBytes(address, kCompiledValueBytes);
  if (value == nullptr || value[0] != kTextType) return;
  const UInt32 block = platform::ReadBE32(value + kConvertedTextBlock);
  if (block == 0) return;
  CompiledHostState& host = CompiledHost();
  // The handle has to be found while the block is still mapped, then unmapped before it is
  // disposed, so the map never refers to freed memory.
  if (Handle h = host.map.BlockStartingAt(block)) {
    host.map.Unmap(block);
    DisposeHandle(h);
  }
  platform::WriteBE32(value + kConvertedTextBlock, 0);
}

namespace {

// Shows runtime error 8 naming the routine at position, with line 0: the
// process area's name address points at a copy of the name for the message
// and is put back afterwards.
void ReportParameterMismatch(UInt32 position) {
  CompiledHostState& host = CompiledHost();
  Str255 name;
  name[0] = 0;
  Handle names = GetCompiledResource(kRoutineNamesType, 0);
  // Positions count from 1, so position 2 starts at byte 44. Position 0 wraps to a huge offset,
  // which the position test below rejects.
  const UInt64 entry = (UInt64(position) - 1) * kRoutineNameEntryBytes;
  if (names != nullptr && position >= 1 &&
      entry + kRoutineNameEntryBytes <= UInt64(GetHandleSize(names))) {
    const auto* stored = reinterpret_cast<const UInt8*>(*names) + entry;
    name[0] = std::min<UInt8>(stored[0], 31);
    std::memcpy(name + 1, stored + 1, name[0]);
  }
  UInt8* area =
      CompiledProcessArea() == 0 ? nullptr : ParameterBytes(CompiledProcessArea(), kAreaFixedBytes);
  Handle copy = area == nullptr ? nullptr : NewHandleClear(Size(name[0]) + 1);
  const UInt32 copyAddress = copy == nullptr ? 0 : host.map.Map(copy);
  // Without a process area or a mapped copy the message is shown directly with the name, since
  // there is no name address to redirect.
  if (copyAddress == 0) {
    if (copy != nullptr) DisposeHandle(copy);
    shell::ShowMessageComp(8, name, 0);
    return;
  }
  std::memcpy(*copy, name, name[0] + 1);
  **reinterpret_cast<UInt8**>(copy) |= kRoutineNameInUse;
  const UInt32 saved = platform::ReadBE32(area + kAreaRoutineName);
  platform::WriteBE32(area + kAreaRoutineName, copyAddress);
  platform::WriteBE32(area + kAreaLine, 0);
  ReportCompiledError(8);
  // The area is looked up afresh after the error report, and the old name address goes back before
  // the copy is unmapped and disposed.
  area = ParameterBytes(CompiledProcessArea(), kAreaFixedBytes);
  platform::WriteBE32(area + kAreaRoutineName, saved);
  host.map.Unmap(copyAddress);
  DisposeHandle(copy);
}

}  // namespace

void RunCompiledMethodWithParams(SInt16 method, UInt32 position) {
  if (method == 0) return;
  Handle segment = GetCompiledResource(kModuleResourceType, method);
  if (segment == nullptr) return;
  // The segment is locked only while its bytes are read, and both ways out restore the state it
  // had.
  const SInt8 state = HGetState(segment);
  HLock(segment);
  ParameterDescriptor descriptor;
  const bool declared = ReadParameterDescriptor(reinterpret_cast<const UInt8*>(*segment),
                                                UInt32(GetHandleSize(segment)), &descriptor);
  const UInt32 list = UInt32(reinterpret_cast<std::uintptr_t>(CompiledParamList()));
  UInt8* result = ParameterBytes(list, kCompiledValueBytes);
  if (!declared || result == nullptr) {
    HSetState(segment, state);
    platform::Logf(
        platform::LogLevel::kError,
        "compiled module: method %d has no readable parameter declaration or no result value",
        method);
    CompiledResultCode() = -1;
    return;
  }
  // An undefined result becomes an empty value of the declared type, so the conversion further
  // down finds matching types. The clearing comes first because a fixed string's capacity shares
  // the word at +2.
  if (result[0] == kUndefinedType) {
    result[0] = UInt8(descriptor.resultType >> 8);
    result[1] = kUntrackedFlag;
    platform::WriteBE32(result + 2, 0);
    platform::WriteBE32(result + 6, 0);
    platform::WriteBE32(result + 10, 0);
    if (result[0] == kFixedStringType)
      platform::WriteBE16(result + 2, descriptor.resultType & 0xFF);
  }
  const UInt32 count = UInt32(std::max<SInt16>(CompiledParamCount(), 0));
  std::vector<UInt32> addresses(1 + count, 0);
  bool converted = ConvertToDeclaredType(list, descriptor.resultType, &addresses[0]);
  addresses[0] = list;
  // Parameters past the declared ones take the extra type. The loop stops at the first failure,
  // leaving later parameters unconverted.
  for (UInt32 i = 0; converted && i < count; ++i) {
    const UInt16 type = i < descriptor.types.size() ? descriptor.types[i] : descriptor.extraType;
    converted =
        ConvertToDeclaredType(list + (i + 1) * kCompiledParamStride, type, &addresses[i + 1]);
  }
  HSetState(segment, state);
  if (!converted) {
    ReportParameterMismatch(position);
  } else {
    platform::Logf(platform::LogLevel::kWarning,
                   "compiled module: method %d is compiled code, which this platform never runs",
                   method);
    CompiledResultCode() = -1;
  }
  // The temporary blocks go whether or not the call was made.
  for (UInt32 i = 0; i < count; ++i)
    ReleaseConvertedParameter(list + (i + 1) * kCompiledParamStride);
}

}  // namespace language::module
