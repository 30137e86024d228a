/*
 * Carries out a plug-in call described by a parameter block in module memory. It turns each entry
 * into an address for the routine, changing reals and real arrays to 80-bit form on the way, picks
 * a hook by number or by name, and then undoes the conversions, hands values to the receivers and
 * stores the result. The conversions must be undone before receivers are filled, since they read
 * the same values. The hooks are one shared set, and a call without a fitting hook is only logged.
 */
#include "language/module/CompiledPluginCalls.h"

#include <bit>
#include <cstring>
#include <utility>

#include "language/core/MethodCalls.h"
#include "language/module/CompiledCodeHost.h"
#include "language/module/CompiledModuleLayout.h"
#include "language/module/CompiledRuntimeRoutines.h"
#include "language/module/CompiledTransfers.h"
#include "platform/Endian.h"
#include "platform/Extended80.h"
#include "platform/Log.h"
#include "platform/Memory.h"

namespace language::module {

// The one set of hooks, created on first use; callers change it through the reference.
CompiledPluginHooks& CompiledPluginSeams() {
  static CompiledPluginHooks hooks;
  return hooks;
}

namespace {

// An entry holds the value's address at +0, a word at +4 that is nonzero when a receiver is to be
// filled, and flags at +8. Entries start 8 bytes into the block, after the descriptor address and
// the result address.
constexpr UInt32 kPluginEntryBytes = 12;

// A real's 10-byte slot: the 8-byte double becomes an 80-bit real in place,
// and back.
void RealSlotToX80(UInt8* slot) {
  // The double is read out completely before the ten bytes are written, because both forms start
  // at the same place.
  const extended80 x = platform::DoubleToX80(std::bit_cast<double>(platform::ReadBE64(slot)));
  std::memcpy(slot, x.bytes, 10);
}
void RealSlotToDouble(UInt8* slot) {
  extended80 x;
  std::memcpy(x.bytes, slot, 10);
  platform::WriteBE64(slot, std::bit_cast<UInt64>(platform::X80ToDouble(x)));
}

// A real array's element data in 80-bit form for the call: the original
// handle word is kept aside and put back afterwards.
struct ConvertedArray {
  UInt32 value = 0;     // the array's model address
  UInt32 original = 0;  // its element data's handle word
};

// Swaps the array's data for a wide copy and records the old handle word. Three elements are 24
// bytes as doubles and 30 in 80-bit form. An array without data is success with nothing recorded,
// so there is nothing to restore.
bool ConvertRealArray(UInt32 address, std::vector<ConvertedArray>* converted) {
  UInt8* value = CompiledAt(address, kCompiledValueBytes);
  Handle data = value == nullptr ? nullptr : CompiledHandle(value + 6);
  if (data == nullptr || *data == nullptr) return true;
  const UInt32 count = UInt32(GetHandleSize(data)) / 8;
  std::vector<UInt8> wide(size_t(count) * 10);
  for (UInt32 i = 0; i < count; ++i) {
    const UInt8* real = reinterpret_cast<const UInt8*>(*data) + 8 * i;
    std::memcpy(wide.data() + 10 * i, real, 8);
    RealSlotToX80(wide.data() + 10 * i);
  }
  UInt8 word[4] = {};
  if (!StoreCompiledHandleBytes(word, wide.data(), UInt32(wide.size()))) return false;
  // The old handle word has to be recorded before the next line replaces it, as it is the only way
  // back to the original data.
  converted->push_back({address, platform::ReadBE32(value + 6)});
  platform::WriteBE32(value + 6, platform::ReadBE32(word));
  return true;
}

void RestoreRealArray(const ConvertedArray& array) {
  UInt8* value = CompiledAt(array.value, kCompiledValueBytes);
  if (value == nullptr) return;
  Handle wide = CompiledHandle(value + 6);
  Handle original = CompiledHost().handles.Lookup(array.original);
  if (wide != nullptr && original != nullptr) {
    // The smaller element count wins: with 50 wide bytes and 24 original ones, min(5, 3) = 3
    // elements are copied, so neither handle is overrun.
    const UInt32 count =
        std::min(UInt32(GetHandleSize(wide)) / 10, UInt32(GetHandleSize(original)) / 8);
    for (UInt32 i = 0; i < count; ++i) {
      UInt8 slot[10];
      std::memcpy(slot, reinterpret_cast<const UInt8*>(*wide) + 10 * i, 10);
      RealSlotToDouble(slot);
      std::memcpy(reinterpret_cast<UInt8*>(*original) + 8 * i, slot, 8);
    }
  }
  // Disposes the wide copy while its word is still in the value; after the next line the same call
  // would dispose the original data.
  DisposeCompiledHandleWord(value + 6);
  platform::WriteBE32(value + 6, array.original);
}

// The variable a pointer value designates by a compiled name counts a
// change; failing that, the pointer value itself.
void CountPointerChange(UInt32 address, const UInt8* value) {
  Handle record = CompiledHandle(value + 2);
  if (record != nullptr && *record != nullptr &&
      UInt32(GetHandleSize(record)) >= kCompiledPointerRecordBytes) {
    const auto* bytes = reinterpret_cast<const UInt8*>(*record);
    // Byte 2 equal to 5 marks a compiled name, with its kind in byte 3 and its word at +4. If that
    // name finds no target nothing is counted; a record too short to read counts nothing either.
    if (bytes[2] == 5) {
      if (const UInt32 target = CompiledNameTarget(bytes[3], platform::ReadBE32(bytes + 4)))
        CountCompiledChange(target);
      return;
    }
    CountCompiledChange(address);
  }
}

// A routine named by a length-prefixed name: the whole name lies in the
// module's memory.
bool NameFits(UInt32 name) {
  const UInt8* length = CompiledAt(name, 1);
  return length != nullptr && CompiledAt(name, 1 + UInt32(*length)) != nullptr;
}

// Keeps the two lists in step, so index i means the same argument in both. An entry that is
// skipped appears in neither, and later arguments move up.
void PushArgument(CompiledPluginCall& call, bool asIs, UInt32 address) {
  call.arguments.push_back(address);
  call.realAsIs.push_back(asIs);
}

}  // namespace

// The low 16 bits of countWord are the argument count, and its kPassRealAsIs bit applies to the
// result. Every path returns kContinue, including the one where the block cannot be read.
CompiledOutcome CallPluginFromCompiled(UInt32 block, UInt32 countWord,
                                       const std::vector<LangValue*>& receivers) {
  const UInt32 count = countWord & 0xFFFF;
  // Checks the header and all entries in one go, 8 + 12 * 3 = 44 bytes for three arguments, so the
  // loop can index entries freely.
  const UInt8* head = CompiledAt(block, 8 + kPluginEntryBytes * count);
  const UInt8* descriptor = head == nullptr ? nullptr : CompiledAt(platform::ReadBE32(head), 12);
  if (descriptor == nullptr) {
    platform::Log(platform::LogLevel::kError,
                  "compiled module: a plug-in call block lies outside the module's memory");
    return CompiledOutcome::kContinue;
  }
  CompiledPluginCall call;
  call.count = UInt16(count);
  call.descriptor = descriptor;
  call.resultRealAsIs = (countWord & kPassRealAsIs) != 0;

  // The result.
  const UInt32 resultAddress = platform::ReadBE32(head + 4);
  UInt8* result = resultAddress == 0 ? nullptr : CompiledAt(resultAddress, kCompiledValueBytes);
  // An address of 0 or one that does not resolve means no result is wanted, which the hook sees as
  // -1.
  if (result == nullptr) {
    call.result = -1;
  } else {
    // Before the call this field tells the routine how to answer: 1 or 2 for results that come
    // back in the field itself, otherwise the address to write to. A fixed string gives the
    // address of its length byte at +4.
    switch (result[0]) {
      case kBooleanType:
      case kIntegerType: call.result = 1; break;
      case kLongintType:
      case kTimeType:
      case kPictureType:
      case kBlobType: call.result = 2; break;
      case kFixedStringType: call.result = SInt32(resultAddress + 4); break;
      default: call.result = SInt32(resultAddress + 2); break;
    }
  }

  // The arguments.
  std::vector<ConvertedArray> arrays;
  std::vector<UInt32> convertedReals;
  for (UInt32 i = 0; i < count; ++i) {
    const UInt8* entry = head + 8 + kPluginEntryBytes * i;
    const UInt32 address = platform::ReadBE32(entry);
    const UInt32 flags = platform::ReadBE32(entry + 8);
    const bool asIs = (flags & kPassRealAsIs) != 0;
    UInt8* value = CompiledAt(address, kCompiledValueBytes);
    if (value == nullptr) continue;
    const UInt8 type = value[0];
    // This longint is really a reference, recognised by its flag byte, its flags word and the 5 at
    // +2. It is resolved to the variable, so the routine works on the variable and not on the
    // reference.
    if (type == kLongintType && value[1] == 1 && (flags & 0xFFFF) == kPassVariableItself &&
        value[2] == 5) {
      // A variable reference: the variable itself.
      const UInt8* reference = CompiledAt(address, 38);
      const UInt32 target =
          reference == nullptr ? 0 : CompiledNameTarget(value[3], platform::ReadBE32(value + 4));
      if (target == 0) continue;
      // -1 stands for the whole variable; another number names an element, which is not passed on.
      if (SInt32(platform::ReadBE32(reference + kCompiledPointerElement)) != -1) {
        platform::Log(platform::LogLevel::kWarning,
                      "compiled module: a plug-in argument naming an array row is not passed");
        continue;
      }
      // Counted before the call, since the routine receives the variable's own address and may
      // change it.
      CountCompiledChange(target);
      const UInt8* targetValue = CompiledAt(target, 2);
      if (targetValue != nullptr && targetValue[0] == kRealArrayType && !asIs)
        (void)ConvertRealArray(target, &arrays);
      PushArgument(call, asIs, target);
      continue;
    }
    switch (type) {
      case kRealType:
        if (!asIs) {
          RealSlotToX80(value + 2);
          // Remembered so that the slot can be turned back into a double after the call.
          convertedReals.push_back(address);
        }
        PushArgument(call, asIs, address + 2);
        break;
      case kBooleanType:
        platform::WriteBE16(value + 2, value[2] != 0 ? 1 : 0);
        PushArgument(call, asIs, address + 2);
        break;
      case kRealArrayType:
        if (!asIs) (void)ConvertRealArray(address, &arrays);
        CountCompiledChange(address);
        PushArgument(call, asIs, address);
        break;
      case kAlphaType:
      case kUndefinedType:
      case kCompiledUnfixedType: PushArgument(call, asIs, address); break;
      case kPictureType:
      // The routine gets the address of the handle word, which follows the size at +2.
      case kBlobType: PushArgument(call, asIs, address + 6); break;
      case kPointerType:
        CountPointerChange(address, value);
        PushArgument(call, asIs, address);
        break;
      // Points at the length byte, so the characters follow it directly and the capacity is left
      // out.
      case kFixedStringType: PushArgument(call, asIs, address + 4); break;
      case kTextType:
      case kPictureFieldType:
      case kDateType:
      case 7:
      case kIntegerType:
      case kLongintType:
      case kTimeType: PushArgument(call, asIs, address + 2); break;
      default:
        // The remaining array types are passed whole and counted as changed. A type outside this
        // range is dropped without an argument.
        if (type >= kTwoDimArrayType && type <= kBooleanArrayType) {
          CountCompiledChange(address);
          PushArgument(call, asIs, address);
        }
        break;
    }
  }

  // The call.
  if (descriptor[4] == 5 && descriptor[5] == 2) {
    CompiledLongArg() = -1;
  } else if (descriptor[4] == 7 && descriptor[5] == 2) {
    CompiledLongArg() = SInt16(platform::ReadBE16(descriptor + 10));
  } else {
    CompiledLongArg() = -1;
  }
  // In the numbered forms the descriptor carries two signed numbers at +6 and +8; otherwise the
  // bytes from +4 are a length-prefixed name, which must fit in module memory before it is used.
  const bool byNumber = descriptor[5] == 2 && (descriptor[4] == 5 || descriptor[4] == 7);
  const CompiledPluginHooks& hooks = CompiledPluginSeams();
  if (byNumber && hooks.byNumber)
    hooks.byNumber(SInt16(platform::ReadBE16(descriptor + 6)),
                   SInt16(platform::ReadBE16(descriptor + 8)), call);
  else if (!byNumber && hooks.byName && NameFits(platform::ReadBE32(head) + 4))
    hooks.byName(descriptor + 4, call);
  else
    platform::Log(platform::LogLevel::kWarning,
                  "compiled module: no plug-in routine can be called from module code here");

  // The arguments back.
  for (UInt32 address : convertedReals)
    if (UInt8* value = CompiledAt(address, kCompiledValueBytes)) RealSlotToDouble(value + 2);
  // Undone last to first: if one array was swapped twice, the second record holds the first wide
  // handle, and only this order ends with the array's own handle word.
  for (auto it = arrays.rbegin(); it != arrays.rend(); ++it) RestoreRealArray(*it);
  for (UInt32 i = 0; i < count && i < receivers.size(); ++i) {
    // The entry is resolved again from the block's address, because the routine has run since the
    // head pointer was taken. Receivers may be fewer than the arguments, and a null one is
    // skipped.
    const UInt8* entry = CompiledAt(block + 8 + kPluginEntryBytes * i, kPluginEntryBytes);
    if (entry == nullptr || platform::ReadBE32(entry + 4) == 0 || receivers[i] == nullptr) continue;
    (void)TransferCompiledValue(receivers[i], platform::ReadBE32(entry), {}, false);
  }

  // The result.
  result = resultAddress == 0 ? nullptr : CompiledAt(resultAddress, kCompiledValueBytes);
  // For the types answered in the field, call.result now holds the returned word, and the type
  // byte chooses how much of it is stored.
  if (result != nullptr) {
    const UInt32 word = UInt32(call.result);
    switch (result[0]) {
      // Only the lowest bit counts: 3 gives 1 and 2 gives 0.
      case kBooleanType: result[2] = UInt8(word & 1); break;
      case kIntegerType: platform::WriteBE16(result + 2, UInt16(word)); break;
      case kLongintType:
      case kTimeType: platform::WriteBE32(result + 2, word); break;
      case kPictureType:
      case kBlobType: {
        // The word is stored only if the handle table knows it; otherwise both handle word and
        // size become 0, so the value is empty.
        Handle h = CompiledHost().handles.Lookup(word);
        platform::WriteBE32(result + 6, h == nullptr ? 0 : word);
        platform::WriteBE32(result + 2, h == nullptr ? 0 : UInt32(GetHandleSize(h)));
        break;
      }
      case kRealType:
        // The routine wrote an 80-bit real into the slot unless the call asked for reals as they
        // are.
        if ((countWord & kPassRealAsIs) == 0) RealSlotToDouble(result + 2);
        break;
      default: break;
    }
  }
  return CompiledOutcome::kContinue;
}

}  // namespace language::module
