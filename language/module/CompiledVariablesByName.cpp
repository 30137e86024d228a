/*
 * Resolves a variable name to an address in the module's memory, then converts between the
 * big-endian bytes there and a LangValue. Both reads and stores start at FindCompiledVariable,
 * which answers 0 while the loaded flag is off, so no variable is found by name before that flag
 * is set. Reads go on through DecodeVariable; stores meet in WriteCompiledVariable, which settles
 * the change mark and counter before EncodeVariable overwrites the old value. The loaded flag and
 * the last decoded pointer record are shared by all callers, whatever process they work for.
 */
#include "language/module/CompiledVariablesByName.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "framework/system/PStrings.h"
#include "framework/system/TextSettings.h"
#include "language/core/MethodCalls.h"
#include "language/core/VQ7Variables.h"
#include "language/module/CompiledCodeHost.h"
#include "language/module/CompiledModuleLayout.h"
#include "language/module/CompiledTransfers.h"
#include "language/module/CompiledValues.h"
#include "platform/Endian.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "shell/ProcessTable.h"

namespace language::module {

namespace {

// There is one instance for all processes. pointerRecord is owned here: decoding another pointer
// disposes it, so a handle obtained from an earlier pointer read must not be kept across a later
// one. Converted stores decode the target first, so they count as such a read.
struct ByNameState {
  UInt8 moduleLoaded = 0;
  // The language's copy of the pointer record last read by name.
  Handle pointerRecord = nullptr;
};
ByNameState& ByName() {
  static ByNameState state;
  return state;
}

// A range test, so it holds only while the array type constants stay contiguous between these two
// ends.
bool IsArrayKind(UInt8 type) { return type >= kTwoDimArrayType && type <= kBooleanArrayType; }

// The bytes of the variable at address, as many as its type uses.
UInt8* VariableBytes(UInt32 address) {
  // The first two bytes, type and flag, are asked for alone because the type decides how many more
  // are needed. A fixed string's extent depends on its own capacity; the other types use the
  // common value size.
  const UInt8* head = CompiledAt(address, 2);
  if (head == nullptr) return nullptr;
  if (head[0] == kFixedStringType) {
    UInt32 capacity = 0;
    return CompiledFixedString(address, &capacity);
  }
  return CompiledAt(address, kCompiledValueBytes);
}

// The change prefix of a tracked value, or null (untracked, or outside).
UInt8* ChangePrefix(UInt32 address, const UInt8* value) {
  // The prefix lies directly before the value: byte 0 holds the mark bits and bytes 2 to 5 the
  // big-endian counter. An untracked variable has no such bytes, so the flag must be tested before
  // stepping back from the address.
  if (value[1] == kUntrackedFlag) return nullptr;
  return CompiledAt(address - kChangePrefixBytes, kChangePrefixBytes);
}

// The language's view of a compiled value: handles shared, a pointer's
// record converted into the by-name copy.
void DecodeVariable(const UInt8* p, LangValue* out) {
  *out = LangValue{};
  // The bits outside the mask are not part of the type and must go before the switch, or no case
  // would match.
  out->type = p[0] & kTypeMask;
  switch (out->type) {
    case kRealType: out->real = std::bit_cast<double>(platform::ReadBE64(p + 2)); break;
    // Handles are kept in the module as 32-bit references, which CompiledHandle turns into real
    // ones. The value gets the same handle the variable uses, so disposing it would pull the text
    // from under the variable.
    case kTextType:
      out->size = platform::ReadBE16(p + 2);
      out->handle = CompiledHandle(p + 4);
      break;
    case kDateType:
      out->date.day = SInt16(platform::ReadBE16(p + 2));
      out->date.month = SInt16(platform::ReadBE16(p + 4));
      out->date.year = SInt16(platform::ReadBE16(p + 6));
      break;
    case kUndefinedType:
      out->pending.type = p[2];
      out->pending.code = p[3];
      out->pending.elementSize = SInt16(platform::ReadBE16(p + 4));
      break;
    case kBooleanType: out->boolean = p[2]; break;
    case kIntegerType: out->integer = SInt16(platform::ReadBE16(p + 2)); break;
    case kLongintType:
    case kTimeType:
    case kCompiledUnfixedType: out->longint = SInt32(platform::ReadBE32(p + 2)); break;
    case kPictureType:
    case kBlobType:
      out->size = SInt32(platform::ReadBE32(p + 2));
      out->handle = CompiledHandle(p + 6);
      break;
    case kInt64Type:
      out->int64.high = SInt32(platform::ReadBE32(p + 2));
      out->int64.low = platform::ReadBE32(p + 6);
      break;
    case kPictureFieldType: out->handle = CompiledHandle(p + 2); break;
    case kPointerType: {
      ByNameState& state = ByName();
      // The previous copy goes first, so at most one is ever held. If the record is missing or too
      // short, or the allocation fails, the value keeps its pointer type with a null handle.
      if (state.pointerRecord != nullptr) DisposeHandle(state.pointerRecord);
      state.pointerRecord = nullptr;
      Handle record = CompiledHandle(p + 2);
      if (record != nullptr && *record != nullptr &&
          UInt32(GetHandleSize(record)) >= kCompiledPointerRecordBytes) {
        // Converted into a local before NewHandle is called, because an allocation may move handle
        // blocks and *record would then point to the wrong place.
        const PointerRecord converted =
            LanguagePointerRecord(reinterpret_cast<const UInt8*>(*record));
        if ((state.pointerRecord = NewHandle(kCompiledPointerRecordBytes)) != nullptr)
          std::memcpy(*state.pointerRecord, converted.bytes, kCompiledPointerRecordBytes);
      }
      out->handle = state.pointerRecord;
      break;
    }
    case kFixedStringType:
      out->declaredLength = SInt16(platform::ReadBE16(p + 2));
      // The length byte is held to the declared capacity and to the 255 characters a Pascal string
      // can carry: with capacity 10 and a length byte of 14, 10 characters are copied.
      out->string[0] = std::min<UInt8>(p[4], UInt8(std::min<UInt16>(out->declaredLength, 255)));
      std::memcpy(out->string + 1, p + 5, out->string[0]);
      break;
    default:
      // Only the element count and the selected element are filled in; the rest of the array part
      // stays as the reset at the top left it.
      if (IsArrayKind(out->type)) {
        out->array.count = SInt32(platform::ReadBE32(p + 2));
        out->array.current = SInt16(platform::ReadBE16(p + 10));
      }
      break;
  }
}

// Copies a value of the variable's own type into it, taking over its
// handles. False when it was not stored.
bool EncodeVariable(UInt32 address, UInt8* p, const LangValue* value) {
  CompiledHandleRegistry& handles = CompiledHost().handles;
  switch (value->type) {
    case kRealType: platform::WriteBE64(p + 2, std::bit_cast<UInt64>(value->real)); break;
    case kTextType:
      // The size field has 16 bits, so the size is brought into range before it is narrowed; a
      // negative size is stored as 0.
      platform::WriteBE16(p + 2, UInt16(std::clamp<SInt32>(value->size, 0, kCompiledTextLimit)));
      platform::WriteBE32(p + 4, handles.Register(value->handle));
      break;
    case kDateType:
      platform::WriteBE16(p + 2, UInt16(value->date.day));
      platform::WriteBE16(p + 4, UInt16(value->date.month));
      platform::WriteBE16(p + 6, UInt16(value->date.year));
      break;
    case kBooleanType:
      p[2] = value->boolean;
      p[3] = 0;
      break;
    case kIntegerType: platform::WriteBE16(p + 2, UInt16(value->integer)); break;
    case kLongintType:
    case kTimeType:
    case kCompiledUnfixedType: platform::WriteBE32(p + 2, UInt32(value->longint)); break;
    case kPictureType:
    case kBlobType:
      platform::WriteBE32(p + 2, UInt32(value->size));
      platform::WriteBE32(p + 6, handles.Register(value->handle));
      break;
    case kInt64Type:
      platform::WriteBE32(p + 2, UInt32(value->int64.high));
      platform::WriteBE32(p + 6, value->int64.low);
      break;
    case kPictureFieldType: platform::WriteBE32(p + 2, handles.Register(value->handle)); break;
    case kPointerType: {
      // The module keeps the record in its own layout: the language's
      // record, taken over, is converted into a new handle.
      UInt8 record[kCompiledPointerRecordBytes] = {};
      // A null or undersized record leaves the zeroed bytes in place, so the variable still
      // receives a full-sized record.
      if (value->handle != nullptr && *value->handle != nullptr &&
          UInt32(GetHandleSize(value->handle)) >= kCompiledPointerRecordBytes) {
        PointerRecord language;
        std::memcpy(language.bytes, *value->handle, kCompiledPointerRecordBytes);
        ModulePointerRecord(language, record);
      }
      Handle converted = NewHandle(kCompiledPointerRecordBytes);
      // Leaving before anything is disposed or written keeps both the variable and the incoming
      // record as they were.
      if (converted == nullptr) return false;
      std::memcpy(*converted, record, kCompiledPointerRecordBytes);
      // The by-name copy belongs to ByNameState. Disposing it here would leave that state with a
      // dead handle, which the next pointer read would dispose again.
      if (value->handle != nullptr && value->handle != ByName().pointerRecord)
        DisposeHandle(value->handle);
      platform::WriteBE32(p + 2, handles.Register(converted));
      break;
    }
    case kFixedStringType: {
      // The variable keeps its own capacity: a longer string is cut to it.
      UInt32 capacity = 0;
      UInt8* fixed = CompiledFixedString(address, &capacity);
      if (fixed == nullptr) return false;
      // Storing 14 characters into a variable of capacity 10 keeps the first 10 and sets the
      // length byte to 10. The capacity field is not written, and bytes past the new length keep
      // their old contents.
      const UInt32 length = std::min<UInt32>(value->string[0], capacity);
      std::memcpy(fixed + 5, value->string + 1, length);
      fixed[4] = UInt8(length);
      break;
    }
    default: return false;
  }
  return true;
}

}  // namespace

UInt8& CompiledModuleLoaded() { return ByName().moduleLoaded; }

UInt32 FindCompiledVariable(UInt8 scope, ConstStr255Param name, UInt32 area) {
  if (name == nullptr || name[0] == 0 || CompiledModuleLoaded() == 0) return 0;
  // Tested before the scope, because a compiled name carries its own location: an address or
  // offset is found even with scope 0 or 9.
  if (name[1] == 1 || name[1] == 3 || name[1] == 7) {
    // One kind byte and a four-byte word make five; a shorter name would have its word read past
    // the end.
    if (name[0] < 5) return 0;
    return CompiledNameTargetInArea(name[1], platform::ReadBE32(name + 2), area);
  }
  if (scope != 1 && scope != 2) return 0;
  // Folding may double a double-byte script's text: room for twice 255.
  UInt8 folded[1 + 2 * 255] = {};
  // Folding works in place and the caller's name is const, so it is done on a copy.
  std::memcpy(folded + 1, name + 1, name[0]);
  UppercaseStripText(reinterpret_cast<Ptr>(folded + 1), name[0]);
  // The folded length is picked up from the text settings right after the call, so no other
  // folding may come between. It is limited to 0 to 255 to fit the length byte.
  const SInt32 length = std::min<SInt32>(TextSettings().transformedTextLength, 255);
  folded[0] = UInt8(std::max<SInt32>(length, 0));
  return FindCompiledVariableAddress(folded, scope == 2, scope == 2 ? 0 : area);
}

bool ReadCompiledVariable(UInt8 scope, ConstStr255Param name, UInt32 area, LangValue* value,
                          UInt8* mark, UInt32* counter) {
  // Cleared before the lookup, so an absent variable and an untracked one both report 0 without
  // further code.
  if (mark != nullptr) *mark = 0;
  if (counter != nullptr) *counter = 0;
  const UInt32 address = FindCompiledVariable(scope, name, area);
  const UInt8* p = address == 0 ? nullptr : VariableBytes(address);
  if (p == nullptr) {
    if (value != nullptr) {
      *value = LangValue{};
      value->type = kUndefinedType;
      value->pending.type = kUndefinedType;
    }
    return false;
  }
  if (const UInt8* prefix = ChangePrefix(address, p)) {
    if (mark != nullptr) *mark = (prefix[0] & kChangedMark) != 0 ? 1 : 0;
    if (counter != nullptr) *counter = platform::ReadBE32(prefix + 2);
  }
  if (value != nullptr) DecodeVariable(p, value);
  return true;
}

// The prefix is brought up to date first, since deciding whether to count needs the old value. The
// counter moves even when the value is then refused for its type, so it records attempts to change
// as well as changes.
void WriteCompiledVariable(UInt32 address, const LangValue* value, bool force, const UInt8* mark,
                           const UInt32* counter) {
  UInt8* p = VariableBytes(address);
  if (p == nullptr) return;
  if (UInt8* prefix = ChangePrefix(address, p)) {
    bool markChanged = false;
    // Both sides are compared as true or false, so a mark of 5 equals a set bit. Only a real flip
    // counts, and the other bits of the byte are preserved.
    if (mark != nullptr && ((prefix[0] & kChangedMark) != 0) != (*mark != 0)) {
      prefix[0] = *mark != 0 ? UInt8(prefix[0] | kChangedMark) : UInt8(prefix[0] & ~kChangedMark);
      markChanged = true;
    }
    bool count = markChanged || (force && value != nullptr);
    // Pointers always count as different (and their record is not copied
    // just to compare it).
    if (!count && value != nullptr && (p[0] & kTypeMask) == kPointerType) count = true;
    if (!count && value != nullptr) {
      LangValue current;
      DecodeVariable(p, &current);
      count = ValuesDiffer(value, &current);
    }
    // A given counter is written as it is, even if nothing changed, and replaces counting: with
    // 100 given, a forced store leaves 100, not 101.
    if (counter != nullptr)
      platform::WriteBE32(prefix + 2, *counter);
    else if (count)
      platform::WriteBE32(prefix + 2, platform::ReadBE32(prefix + 2) + 1);
  }
  if (value == nullptr) return;
  const UInt8 type = p[0] & kTypeMask;
  // Undefined has no meaning for a plain variable, which keeps its value. An array becomes
  // undefined but remembers its kind in byte 2.
  if (value->type == kUndefinedType) {
    if (!IsArrayKind(type)) return;
    p[0] = kUndefinedType;
    p[2] = type;
    if (type == kStringArrayType) {
      // The element capacity comes back from the variable's record.
      CompiledLongArg() = std::intptr_t(SInt32(address));
      // Argument and selector must both be set before the host call, which takes no other input
      // here. The answer comes back in the name argument; a negative one leaves the element size
      // field alone.
      CompiledSelector() = 14;
      CompiledCodeHost(HostInterface());
      const SInt32 extra = SInt32(reinterpret_cast<std::intptr_t>(CompiledNameArg()));
      if (extra >= 0) platform::WriteBE16(p + 4, UInt16(extra));
    }
    return;
  }
  if (IsArrayKind(type) || IsArrayKind(value->type)) {
    platform::Log(platform::LogLevel::kWarning,
                  "compiled module: arrays are not exchanged by name with compiled variables");
    return;
  }
  // No conversion happens here: a longint offered to a real variable is dropped, and its handles,
  // if it had any, stay with the caller.
  if (type != value->type) return;
  (void)EncodeVariable(address, p, value);
}

bool StoreCompiledVariable(UInt8 scope, ConstStr255Param name, UInt32 area, const LangValue* value,
                           const UInt8* mark, const UInt32* counter) {
  const UInt32 address = FindCompiledVariable(scope, name, area);
  // The address is resolved once here so that false means not found. A true answer does not
  // promise that the value was stored, as the types may differ.
  if (address == 0 || VariableBytes(address) == nullptr) return false;
  WriteCompiledVariable(address, value, true, mark, counter);
  return true;
}

bool StoreCompiledVariableConverted(UInt8 scope, ConstStr255Param name, UInt32 area,
                                    const LangValue* value, bool allowBooleans, bool force,
                                    const UInt8* mark, const UInt32* counter, UInt8* stored) {
  if (stored != nullptr) *stored = 0;
  const UInt32 address = FindCompiledVariable(scope, name, area);
  const UInt8* p = address == 0 ? nullptr : VariableBytes(address);
  if (p == nullptr) return false;
  LangValue scratch;
  // The variable's present value tells the conversion which type to aim for. It also becomes the
  // buffer that receives the result.
  DecodeVariable(p, &scratch);
  // A value that cannot be converted still answers true, because the variable exists; its mark and
  // counter are not touched either.
  if (value == nullptr || !ConvertValueToType(value, &scratch, allowBooleans)) return true;
  WriteCompiledVariable(address, &scratch, force, mark, counter);
  if (stored != nullptr) *stored = 1;
  return true;
}

void AbortCompiledProcess(SInt16 n) {
  if (CompiledModuleLoaded() == 0 || n < 1 || n > shell::GetProcessCount()) return;
  const shell::ProcessEntry* entry = shell::GetProcessEntry(n);
  if (entry == nullptr || entry->alive == 0) return;
  // The area saved for process n is used, not the current one, so a process can be stopped while
  // another is running.
  const UInt32 area = SavedCompiledProcessArea(n);
  if (UInt8* flag = area == 0 ? nullptr : CompiledAt(area + kAreaAbortFlag, 1)) *flag = 1;
}

}  // namespace language::module
