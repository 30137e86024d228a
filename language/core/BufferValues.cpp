/*
 * Turns language values and variable descriptors into bytes appended to a HandleBuffer, and reads
 * them back. PutBufferVariable and GetBufferVariable handle the 46-byte descriptor and pass the
 * value on to PutBufferValue and GetBufferValue, which deal with the type byte and choose a helper
 * by type. The writing and reading helpers come in pairs that must agree on field order, widths
 * and the picture swap threshold, because the bytes carry no other description of themselves.
 * Readers attach new handles to the value as they go, so that GetBufferValue can release a
 * half-read value in one place.
 */
#include "language/core/BufferValues.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "framework/system/HandleUtilities.h"
#include "language/core/ArrayStorage.h"
#include "language/core/LangArrays.h"
#include "platform/Endian.h"
#include "platform/Extended80.h"
#include "platform/Memory.h"

namespace {

// The 80-bit extended form: two bytes of sign and exponent, then eight of mantissa. It goes
// through PutBufferBytes as a plain run of bytes, so both buffer orders carry it alike.
constexpr SInt32 kValueRealBytes = 10;
// A picture's size word and frame: the part of it that carries numbers.
constexpr SInt32 kValuePictureHeadBytes = 10;
// The two element indexes and the call number, where VariableRefToDescriptor puts them. The gap
// between 36 and 42 holds the single bytes at 40 and 41, which have no order to reverse.
constexpr SInt32 kDescriptorOrderedLongs[] = {32, 36, 42};
constexpr SInt32 kDescriptorReferenceOffset = 2;
// A compiled name (first byte 5) whose second byte says the reference at
// offset 2 is an offset into the interprocess (1) or process (7) area.
constexpr UInt8 kDescriptorCompiledKind = 5;

// Works byte by byte because the offsets 2 and 42 are not multiples of four.
void ValueReverseLong(UInt8* p) {
  std::swap(p[0], p[3]);
  std::swap(p[1], p[2]);
}

// Only an offset is a number; an address (or a plain name) is carried as is.
bool DescriptorReferenceIsOrdered(const UInt8* bytes) {
  // The test reads bytes 0 and 1, which SwapDescriptorFields leaves alone, so it gives the same
  // answer before and after a swap. Reading can therefore undo what writing did, as long as the
  // code runner's state is the same on both sides.
  return CodeRunnerActive() && bytes[0] == kDescriptorCompiledKind &&
         (bytes[1] == 1 || bytes[1] == 7);
}

// Applying this twice restores the bytes, so the same function serves writing and reading.
void SwapDescriptorFields(UInt8* bytes) {
  for (SInt32 offset : kDescriptorOrderedLongs) ValueReverseLong(bytes + offset);
  if (DescriptorReferenceIsOrdered(bytes)) ValueReverseLong(bytes + kDescriptorReferenceOffset);
}

// The bytes of a handle the value says it holds, never more than it has.
SInt32 ValueHandleBytes(Handle h, SInt32 size) {
  // A null handle or a size of 0 or less counts as empty, so callers may dereference the handle
  // whenever the result is above 0.
  if (h == nullptr || size <= 0) return 0;
  // A value claiming 12 bytes over a handle of 10 gives 10.
  return SInt32(std::min<Size>(size, GetHandleSize(h)));
}

// False, with the buffer's sticky read error, when fewer than n bytes are
// left: a count taken from the buffer is checked before anything is made
// for it.
bool ValueBytesLeft(HandleBuffer* buffer, SInt64 n) {
  // An earlier error stays in place; callers return buffer->error, so they report the first
  // failure.
  if (buffer->error != 0) return false;
  // The comparison is in 64 bits because n can be a product of an element count and a width,
  // beyond what 32 bits hold. Exactly as many bytes as are left is enough.
  if (n <= SInt64(buffer->length) - buffer->position) return true;
  buffer->error = kHandleBufferReadPastEnd;
  return false;
}

// --- Writing ---

OSErr PutValueReal(HandleBuffer* buffer, double number) {
  // The conversion to extended form happens here, so in memory a real is a double of 8 bytes while
  // it travels as 10.
  const extended80 x = platform::DoubleToX80(number);
  return PutBufferBytes(buffer, x.bytes, kValueRealBytes);
}

// Three 16-bit words, so 15 December 2026 goes out unswapped as 00 0F 00 0C 07 EA.
OSErr PutValueDate(HandleBuffer* buffer, const DateRecord& date) {
  OSErr err = PutBufferShort(buffer, date.day);
  if (err == noErr) err = PutBufferShort(buffer, date.month);
  if (err == noErr) err = PutBufferShort(buffer, date.year);
  return err;
}

// The size, then the bytes; a swapping buffer gets the head words reversed
// in its copy, never in the caller's picture.
OSErr PutValuePicture(HandleBuffer* buffer, Handle picture, SInt32 size, SInt32 swapAbove) {
  // The size must already be bounded by the handle's real size, as both callers see to; it is not
  // checked again here.
  OSErr err = PutBufferLong(buffer, size);
  // A size of 0 may come with a null picture, so this returns before the handle is dereferenced.
  if (err != noErr || size == 0) return err;
  // The threshold differs by caller: a picture value passes 9, so one of exactly 10 bytes is
  // swapped, while an array element passes 10 and needs at least 11. SwapPictureHead must be given
  // the same number for the same case.
  if (!buffer->swap || size <= swapAbove) return PutBufferBytes(buffer, *picture, size);
  UInt8 head[kValuePictureHeadBytes];
  // More than swapAbove bytes means at least 10 here, so the whole head is present.
  std::memcpy(head, *picture, sizeof head);
  for (SInt32 i = 0; i < kValuePictureHeadBytes; i += 2) std::swap(head[i], head[i + 1]);
  err = PutBufferBytes(buffer, head, sizeof head);
  if (err == noErr)
    err = PutBufferBytes(buffer, *picture + kValuePictureHeadBytes, size - kValuePictureHeadBytes);
  return err;
}

OSErr PutValueText(HandleBuffer* buffer, Handle text, SInt32 size) {
  // The length travels as a signed 16-bit word, so a text is cut at 32767 bytes; a larger number
  // would read back as negative and be refused.
  const SInt32 n = std::min<SInt32>(ValueHandleBytes(text, size), 0x7FFF);
  OSErr err = PutBufferShort(buffer, SInt16(n));
  if (err == noErr && n > 0) err = PutBufferBytes(buffer, *text, n);
  return err;
}

// Bytes [from, from + n) of the storage, zeros for what it does not hold.
OSErr PutValueStorageBytes(HandleBuffer* buffer, Handle storage, SInt32 from, SInt32 n) {
  const SInt32 held = storage == nullptr ? 0 : SInt32(GetHandleSize(storage));
  // With 6 bytes held, from 2 and n 8, present is 4 and the loop below adds four zeros. A from
  // beyond the end clamps to 0 instead of going negative.
  const SInt32 present = std::clamp<SInt32>(held - from, 0, n);
  OSErr err = noErr;
  if (present > 0) err = PutBufferBytes(buffer, *storage + from, present);
  for (SInt32 i = present; i < n && err == noErr; ++i) err = PutBufferChar(buffer, 0);
  return err;
}

OSErr PutValueArray(HandleBuffer* buffer, const LangValue* value) {
  // A head that claims more elements than its storage holds goes out with
  // what the storage holds; an array without storage as its element 0 alone.
  const SInt32 held = StoredElementLimit(value);
  // The limit may be below 0 when there is no storage. The count sent is then 0, while held keeps
  // its value so that element 0 is written as a zero instead of being loaded.
  const SInt32 count = std::max<SInt32>(held, 0);
  const Handle storage = value->array.storage;
  OSErr err = PutBufferLong(buffer, count);
  // The selection is a 16-bit number widened with its sign, so -1 goes out as FF FF FF FF.
  if (err == noErr) err = PutBufferLong(buffer, SInt32(value->array.current));
  if (err != noErr) return err;
  if (value->type == kStringArrayType) {
    const SInt16 size = StringElementSize(storage);
    err = PutBufferShort(buffer, size);
    // Starts at 2 to skip the size word that was just sent in buffer order. Slots of 4 bytes with
    // a count of 1 make 8 bytes, element 0 included.
    if (err == noErr) err = PutValueStorageBytes(buffer, storage, 2, size * (count + 1));
    return err;
  }
  // One bit for each of the count + 1 elements, rounded up to bytes: a count of 7 takes one byte,
  // a count of 8 takes two.
  if (value->type == kBooleanArrayType)
    return PutValueStorageBytes(buffer, storage, 0, (count + 8) / 8);

  // The width in storage, used for offsets only; the width in the buffer is set by the case below
  // and can differ, as it does for reals.
  const SInt32 size = ArrayElementSize(value);
  for (SInt32 i = 0; i <= count && err == noErr; ++i) {
    const bool present = i <= held;
    const SInt32 offset = i * size;
    switch (value->type) {
      case kRealArrayType:
        err = PutValueReal(buffer, present ? LoadArrayElement<double>(storage, offset) : 0.0);
        break;
      case kIntegerArrayType:
        err = PutBufferShort(buffer, present ? LoadArrayElement<SInt16>(storage, offset) : 0);
        break;
      case kLongintArrayType:
        err = PutBufferLong(buffer, present ? LoadArrayElement<SInt32>(storage, offset) : 0);
        break;
      case kDateArrayType:
        err = PutValueDate(buffer,
                           present ? LoadArrayElement<DateRecord>(storage, offset) : DateRecord{});
        break;
      case kTextArrayType: {
        const TextArrayElement element =
            present ? LoadArrayElement<TextArrayElement>(storage, offset) : TextArrayElement{};
        // An element without a handle goes out as a length word of 0.
        err = PutValueText(buffer, element.handle, element.length);
        break;
      }
      case kPictureArrayType: {
        const Handle picture = present ? LoadArrayElement<Handle>(storage, offset) : nullptr;
        // The element is a bare handle with no size beside it, so the handle's own size is what is
        // sent.
        const SInt32 bytes = picture ? SInt32(GetHandleSize(picture)) : 0;
        err = PutValuePicture(buffer, picture, bytes, kValuePictureHeadBytes);
        break;
      }
      default: break;
    }
  }
  return err;
}

// --- Reading ---

OSErr GetValueReal(HandleBuffer* buffer, double* number) {
  extended80 x;
  const OSErr err = GetBufferBytes(buffer, x.bytes, kValueRealBytes);
  // The caller's number is left alone when the bytes could not be read.
  if (err == noErr) *number = platform::X80ToDouble(x);
  return err;
}

// Reads stop at the first failure, which keeps err from being overwritten by a later read; fields
// already read stay in the record.
OSErr GetValueDate(HandleBuffer* buffer, DateRecord* date) {
  OSErr err = noErr;
  date->day = GetBufferShort(buffer, &err);
  if (err == noErr) date->month = GetBufferShort(buffer, &err);
  if (err == noErr) date->year = GetBufferShort(buffer, &err);
  return err;
}

// n bytes from the buffer into a new quiet handle, stored in *out before the
// bytes are read so that whoever owns *out frees it on a failure. A size of
// 0 makes no handle.
OSErr GetValueBlock(HandleBuffer* buffer, SInt32 n, Handle* out) {
  *out = nullptr;
  // This must come before the check of the bytes left, which a negative size would pass.
  if (n < 0) return paramErr;
  // A size beyond the rest of the buffer is refused here, before memory is asked for.
  if (!ValueBytesLeft(buffer, n)) return buffer->error;
  if (n == 0) return noErr;
  *out = AllocHandleQuiet(n);
  if (*out == nullptr) return memFullErr;
  return GetBufferBytes(buffer, **out, n);
}

// The bytes are reversed in place, since the handle was just made for the value being read. The
// threshold has to match the writer's, or a picture at the limit would come back with its head
// words reversed.
void SwapPictureHead(Handle picture, SInt32 size, SInt32 swapAbove, const HandleBuffer* buffer) {
  if (!buffer->swap || picture == nullptr || size <= swapAbove) return;
  auto* bytes = reinterpret_cast<UInt8*>(*picture);
  for (SInt32 i = 0; i < kValuePictureHeadBytes; i += 2) std::swap(bytes[i], bytes[i + 1]);
}

// The fewest bytes N + 1 elements of the kind take after the head.
SInt64 ValueArrayMinimumBytes(UInt8 type, SInt64 elements, SInt16 stringSize) {
  // Texts and pictures count just their length field, as their bodies are not known yet;
  // GetValueBlock checks those one by one. Three reals need 30 bytes, and ten booleans need (10 +
  // 7) / 8 = 2.
  switch (type) {
    case kRealArrayType: return elements * kValueRealBytes;
    case kIntegerArrayType:
    case kTextArrayType: return elements * 2;
    case kLongintArrayType:
    case kPictureArrayType: return elements * 4;
    case kDateArrayType: return elements * 6;
    case kStringArrayType: return elements * stringSize;
    case kBooleanArrayType: return (elements + 7) / 8;
    default: return 0;
  }
}

OSErr GetValueArray(HandleBuffer* buffer, UInt8 type, LangValue* value) {
  OSErr err = noErr;
  const SInt32 count = GetBufferLong(buffer, &err);
  if (err != noErr) return err;
  const SInt32 selected = GetBufferLong(buffer, &err);
  if (err != noErr) return err;
  // Refused before the arithmetic below, which relies on at least one element.
  if (count < 0) return paramErr;
  SInt16 stringSize = 0;
  if (type == kStringArrayType) {
    stringSize = GetBufferShort(buffer, &err);
    if (err != noErr) return err;
    // Slots of a length byte and up to 255 characters.
    if (stringSize < 1 || stringSize > 256) return paramErr;
  }
  // Widened first, because a count of 7FFFFFFF plus one does not fit in 32 bits.
  const SInt64 elements = SInt64(count) + 1;
  if (!ValueBytesLeft(buffer, ValueArrayMinimumBytes(type, elements, stringSize)))
    return buffer->error;

  // An empty value that lends its type to ArrayElementSize. It has no storage to give a string
  // size, so for strings the size comes from the buffer instead.
  LangValue probe;
  probe.type = type;
  const SInt32 size = type == kStringArrayType ? stringSize : ArrayElementSize(&probe);
  // Booleans are stored in whole 16-bit words: a count of 9 gives 2 bytes, a count of 16 needs 17
  // bits and gives 4. Strings get 2 more bytes for the size word in front.
  const SInt64 bytes = type == kBooleanArrayType
                           ? 2 * ((SInt64(count) + 16) / 16)
                           : SInt64(type == kStringArrayType ? 2 : 0) + elements * size;
  // Integer arrays are made 4 bytes long, as the language makes them.
  const SInt64 storageBytes = type == kIntegerArrayType ? std::max<SInt64>(bytes, 4) : bytes;
  // An element can be wider in storage than in the buffer, so a count that passed the check of the
  // bytes left may still ask for too much here.
  if (storageBytes > 0x7FFFFFFF) return memFullErr;
  Handle storage = AllocHandleQuiet(Size(storageBytes));
  if (storage == nullptr) return memFullErr;  // the value stays undefined
  // Elements not yet read must be zero: if a later one fails, DisposeValue meets a half-filled
  // array, and null handles there mean nothing to free.
  std::memset(*storage, 0, size_t(storageBytes));
  // From here the value owns the storage, so the returns below need no cleanup of their own.
  value->type = type;
  value->array.count = count;
  // Keeps the low 16 bits, so FF FF FF FF comes back as -1.
  value->array.current = SInt16(selected);
  value->array.storage = storage;

  if (type == kStringArrayType) {
    // The size word is stored in memory order, as StringElementSize loads it, and the slots follow
    // at offset 2.
    StoreArrayElement(storage, 0, stringSize);
    return GetBufferBytes(buffer, *storage + 2, SInt32(elements * size));
  }
  // Reads just the bytes that carry elements; padding up to the word boundary keeps its zeros.
  if (type == kBooleanArrayType) return GetBufferBytes(buffer, *storage, (count + 8) / 8);

  for (SInt32 i = 0; i <= count && err == noErr; ++i) {
    const SInt32 offset = i * size;
    switch (type) {
      case kRealArrayType: {
        double number = 0.0;
        err = GetValueReal(buffer, &number);
        if (err == noErr) StoreArrayElement(storage, offset, number);
        break;
      }
      case kIntegerArrayType: {
        const SInt16 number = GetBufferShort(buffer, &err);
        if (err == noErr) StoreArrayElement(storage, offset, number);
        break;
      }
      case kLongintArrayType: {
        const SInt32 number = GetBufferLong(buffer, &err);
        if (err == noErr) StoreArrayElement(storage, offset, number);
        break;
      }
      case kDateArrayType: {
        DateRecord date;
        err = GetValueDate(buffer, &date);
        if (err == noErr) StoreArrayElement(storage, offset, date);
        break;
      }
      case kTextArrayType: {
        const SInt16 length = GetBufferShort(buffer, &err);
        if (err != noErr) break;
        TextArrayElement element;
        element.length = length;
        err = GetValueBlock(buffer, length, &element.handle);
        // A length must not stand beside a null handle, whether the text is empty or its block
        // could not be made.
        if (element.handle == nullptr) element.length = 0;
        // Stored even when err is set: the block may exist although reading into it failed, and
        // then the array has to own it to have it freed.
        StoreArrayElement(storage, offset, element);
        break;
      }
      case kPictureArrayType: {
        const SInt32 bytes = GetBufferLong(buffer, &err);
        if (err != noErr) break;
        Handle picture = nullptr;
        err = GetValueBlock(buffer, bytes, &picture);
        // Stored before err is looked at, for the same reason as a text element. The swap
        // afterwards changes the block that the stored handle refers to.
        StoreArrayElement(storage, offset, picture);
        if (err == noErr) SwapPictureHead(picture, bytes, kValuePictureHeadBytes, buffer);
        break;
      }
      default: break;
    }
  }
  return err;
}

// The payload after the type byte. Whatever the value comes to own is in it
// before anything more is read, so a failure can be disposed of whole.
OSErr GetValuePayload(HandleBuffer* buffer, UInt8 type, LangValue* value) {
  OSErr err = noErr;
  switch (type) {
    case kRealType: err = GetValueReal(buffer, &value->real); break;
    case kTextType:
    case kPictureType:
    case kBlobType: {
      // A text's length is 16 bits and keeps its sign, so FF FE becomes -2 and GetValueBlock
      // answers paramErr. Pictures and BLOBs use 32 bits.
      const SInt32 size =
          type == kTextType ? SInt32(GetBufferShort(buffer, &err)) : GetBufferLong(buffer, &err);
      if (err != noErr) return err;
      // Set before the block is read, so that DisposeValue knows the value by its type if the read
      // fails.
      value->type = type;
      err = GetValueBlock(buffer, size, &value->handle);
      value->size = value->handle ? size : 0;
      if (err == noErr && type == kPictureType)
        SwapPictureHead(value->handle, size, kValuePictureHeadBytes - 1, buffer);
      return err;
    }
    case kDateType: err = GetValueDate(buffer, &value->date); break;
    case kBooleanType: err = GetBufferBytes(buffer, &value->boolean, 1); break;
    case kLongintType:
    case kTimeType: value->longint = GetBufferLong(buffer, &err); break;
    case kFixedStringType: {
      const SInt16 declared = GetBufferShort(buffer, &err);
      if (err == noErr) err = GetBufferPString(buffer, value->string);
      if (err != noErr) return err;
      // The declared length is checked after the string has been read, so a cut encoding reports
      // the read error first.
      if (declared < 1 || declared > kStringMaxLength) return paramErr;
      value->declaredLength = declared;
      // With a declared length of 2, a string of three characters keeps its first two.
      if (value->string[0] > declared) value->string[0] = UInt8(declared);
      break;
    }
    case kTwoDimArrayType: return memFullErr;
    case kRealArrayType:
    case kIntegerArrayType:
    case kLongintArrayType:
    case kDateArrayType:
    case kTextArrayType:
    case kPictureArrayType:
    case kStringArrayType:
    case kBooleanArrayType: return GetValueArray(buffer, type, value);
    default:
      // The type byte alone. An array kind that carries nothing would come
      // without storage, and a code this program does not know means
      // nothing to it: both stay undefined.
      if (IsArrayType(type) || type > kTimeArrayType) return noErr;
      break;
  }
  // Scalars get their type once their payload is complete. A kind without a payload, such as an
  // integer, comes back with its type and a cleared number.
  if (err == noErr) value->type = type;
  return err;
}

}  // namespace

OSErr PutBufferValue(HandleBuffer* buffer, const LangValue* value) {
  // The type byte is in the buffer before the payload is tried, and a later failure does not take
  // it out again.
  OSErr err = PutBufferChar(buffer, value->type);
  if (err != noErr) return err;
  switch (value->type) {
    case kRealType: return PutValueReal(buffer, value->real);
    case kTextType: return PutValueText(buffer, value->handle, value->size);
    case kDateType: return PutValueDate(buffer, value->date);
    case kBooleanType: return PutBufferChar(buffer, value->boolean);
    case kLongintType:
    case kTimeType: return PutBufferLong(buffer, value->longint);
    case kPictureType:
      // A null handle gives a size of 0, so just the zero size word follows the type.
      return PutValuePicture(buffer, value->handle, ValueHandleBytes(value->handle, value->size),
                             kValuePictureHeadBytes - 1);
    case kBlobType: {
      const SInt32 n = ValueHandleBytes(value->handle, value->size);
      err = PutBufferLong(buffer, n);
      if (err == noErr && n > 0) err = PutBufferBytes(buffer, *value->handle, n);
      return err;
    }
    case kFixedStringType:
      err = PutBufferShort(buffer, value->declaredLength);
      if (err == noErr) err = PutBufferPString(buffer, value->string);
      return err;
    case kTwoDimArrayType: return memFullErr;
    case kRealArrayType:
    case kIntegerArrayType:
    case kLongintArrayType:
    case kDateArrayType:
    case kTextArrayType:
    case kPictureArrayType:
    case kStringArrayType:
    case kBooleanArrayType: return PutValueArray(buffer, value);
    // Other kinds send their type alone: an integer of 7 goes out as 08 and its number is not
    // carried.
    default: return noErr;
  }
}

OSErr GetBufferValue(HandleBuffer* buffer, LangValue* value) {
  *value = LangValue{};
  UInt8 type = kUndefinedType;
  OSErr err = GetBufferBytes(buffer, &type, 1);
  if (err == noErr) err = GetValuePayload(buffer, type, value);
  // The one place where a failed read is cleaned up; it relies on the helpers having attached what
  // they allocated.
  if (err != noErr) DisposeValue(value);
  return err;
}

void VariableRefToDescriptor(const VariableRef& ref, VariableDescriptor* descriptor) {
  UInt8* bytes = descriptor->bytes;
  // The name has to be exactly 32 bytes, since the fixed offsets below start right after it: 32 +
  // 4 + 4 + 1 + 1 + 4 = 46.
  std::memcpy(bytes, ref.name, sizeof ref.name);
  platform::WriteBE32(bytes + 32, UInt32(ref.elementIndex));
  platform::WriteBE32(bytes + 36, UInt32(ref.elementIndex2));
  bytes[40] = ref.scope;
  bytes[41] = ref.reserved;
  platform::WriteBE32(bytes + 42, UInt32(ref.callNumber));
}

// The inverse of VariableRefToDescriptor, and it expects big-endian fields. A descriptor from a
// swapping buffer has to go through SwapDescriptorFields first.
void DescriptorToVariableRef(const VariableDescriptor& descriptor, VariableRef* ref) {
  const UInt8* bytes = descriptor.bytes;
  std::memcpy(ref->name, bytes, sizeof ref->name);
  ref->elementIndex = SInt32(platform::ReadBE32(bytes + 32));
  ref->elementIndex2 = SInt32(platform::ReadBE32(bytes + 36));
  ref->scope = bytes[40];
  ref->reserved = bytes[41];
  ref->callNumber = SInt32(platform::ReadBE32(bytes + 42));
}

OSErr PutBufferVariable(HandleBuffer* buffer, const VariableDescriptor* descriptor,
                        const LangValue* value) {
  // The caller's descriptor is never changed: the order and the
  // normalisation happen in this copy.
  VariableDescriptor out = *descriptor;
  // Relocation works on a VariableRef, hence the way there and back. It has to come before the
  // swap, because the conversion reads the numbers as big-endian.
  if (CodeRunnerActive()) {
    VariableRef ref;
    DescriptorToVariableRef(out, &ref);
    RelocateVariableRef(&ref);
    VariableRefToDescriptor(ref, &out);
  }
  if (buffer->swap) SwapDescriptorFields(out.bytes);
  OSErr err = PutBufferBytes(buffer, out.bytes, kVariableDescriptorSize);
  // If the value fails, the descriptor is already in the buffer and stays there.
  if (err == noErr && value != nullptr) err = PutBufferValue(buffer, value);
  return err;
}

OSErr GetBufferVariable(HandleBuffer* buffer, VariableDescriptor* descriptor, LangValue* value) {
  // Done before the first read, so that a cut descriptor also leaves the value empty.
  if (value != nullptr) *value = LangValue{};
  VariableDescriptor in;
  OSErr err = GetBufferBytes(buffer, in.bytes, kVariableDescriptorSize);
  if (err != noErr) return err;
  // The descriptor is read and put in order in a local copy, so a failed read leaves the caller's
  // as it was. The caller has it by the time the value is read, even if that then fails.
  if (buffer->swap) SwapDescriptorFields(in.bytes);
  *descriptor = in;
  if (value != nullptr) err = GetBufferValue(buffer, value);
  return err;
}
