// The variable table: its sorted entries list, the one-entry cache, the
// entry handles sized for their values, and the typed assignment.
#include "language/core/VQ7Variables.h"

#include <algorithm>
#include <cstring>

#include "framework/system/HandleUtilities.h"
#include "framework/system/PStrings.h"
#include "framework/system/SortOrder.h"
#include "language/core/VariableAccess.h"
#include "platform/Memory.h"
#include "shell/ErrorReporting.h"

namespace {

// Room of the entries list at the first entry, and the step it grows by.
constexpr SInt32 kFirstEntriesRoom = 8;
// After the first room of 8, the list grows to the next multiple of 64: a full list of 8 goes to
// 64, one of 64 to 128.
constexpr SInt32 kEntriesGrowth = 64;

// A fixed-length string keeps its declared length of characters after the
// length byte.
Size FixedStringBytes(const LangValue& v) {
  // One byte for the length plus the declared room, whatever the current text: a declared length
  // of 10 gives 11 bytes even for a 3-character string.
  return 1 + std::clamp<SInt16>(v.declaredLength, 0, kStringMaxLength);
}

// Bytes of the payload a value of this type keeps in its entry. An undefined
// value keeps its pending array only while it carries one, so an undefined
// entry is the smallest there is and shrinking to it never needs memory.
Size PayloadBytes(const LangValue& v) {
  // Sizes must follow the fields that VisitPayload copies, type by type. An alpha "abc" takes 1 +
  // 3 bytes; a fixed string of declared length 10 takes 2 + 1 + 10. Text, picture and BLOB entries
  // hold only a size and a handle, so their contents live outside the entry.
  switch (v.type) {
    case kAlphaType: return 1 + v.string[0];
    case kFixedStringType: return sizeof(SInt16) + 1 + v.declaredLength;
    case kRealType: return sizeof(double);
    case kDateType: return sizeof(DateRecord);
    case kBooleanType: return 1;
    case kIntegerType: return sizeof(SInt16);
    case kLongintType:
    case kTimeType: return sizeof(SInt32);
    case kInt64Type: return sizeof(Int64Words);
    case kTextType:
    case kPictureType:
    case kBlobType: return sizeof(SInt32) + sizeof(Handle);
    case kPointerType: return sizeof(Handle);
    case kUndefinedType: return v.pending.type != 0 ? Size(sizeof(PendingArray)) : 0;
    default: return IsArrayType(v.type) ? Size(sizeof(ArrayHead)) : 0;
  }
}

// Copies the payload fields between a value and its bytes in the entry, in
// one order for both directions.
template <typename Visit>
void VisitPayload(LangValue& v, Visit&& field) {
  // A type added here needs its size in PayloadBytes too. The alpha length is taken from
  // v.string[0] before anything is copied, so a reader has to fill that byte in beforehand.
  switch (v.type) {
    case kAlphaType: field(v.string, Size(1 + v.string[0])); break;
    case kFixedStringType:
      field(&v.declaredLength, sizeof(SInt16));
      field(v.string, FixedStringBytes(v));
      break;
    case kRealType: field(&v.real, sizeof(double)); break;
    case kDateType: field(&v.date, sizeof(DateRecord)); break;
    case kBooleanType: field(&v.boolean, 1); break;
    case kIntegerType: field(&v.integer, sizeof(SInt16)); break;
    case kLongintType:
    case kTimeType: field(&v.longint, sizeof(SInt32)); break;
    case kInt64Type: field(&v.int64, sizeof(Int64Words)); break;
    case kTextType:
    case kPictureType:
    case kBlobType:
      field(&v.size, sizeof(SInt32));
      field(&v.handle, sizeof(Handle));
      break;
    case kPointerType: field(&v.handle, sizeof(Handle)); break;
    case kUndefinedType:
      if (v.pending.type != 0) field(&v.pending, sizeof(PendingArray));
      break;
    default:
      if (IsArrayType(v.type)) field(&v.array, sizeof(ArrayHead));
      break;
  }
}

// An entry is laid out as the header, a type byte, a flag byte and then the payload, which starts
// at kValueOffset + 2.
constexpr Size kValueOffset = sizeof(VariableEntryHeader);

// Returns a copy: changes to it reach the entry only through WriteHeader.
VariableEntryHeader ReadHeader(Handle entry) {
  VariableEntryHeader h;
  std::memcpy(&h, *entry, sizeof h);
  return h;
}
void WriteHeader(Handle entry, const VariableEntryHeader& h) { std::memcpy(*entry, &h, sizeof h); }

// The entry must already be VariableEntrySize(value) bytes or more.
void WriteEntryValue(Handle entry, const LangValue& value) {
  // VisitPayload serves reading as well and so takes a non-const value; the copy keeps the
  // caller's value const. Only the fields are duplicated, so a handle in the value is then
  // referred to by both the value and the entry.
  LangValue v = value;
  UInt8* p = reinterpret_cast<UInt8*>(*entry) + kValueOffset;
  *p++ = v.type;
  *p++ = v.flag;
  VisitPayload(v, [&p](void* field, Size n) {
    // The payload follows the two bytes without padding, so its fields may lie at unaligned
    // addresses; they are copied as bytes, and p moves on with each one.
    std::memcpy(p, field, size_t(n));
    p += n;
  });
}

Handle* EntriesList(Handle entries) { return reinterpret_cast<Handle*>(*entries); }

// A failure can arrive with noErr as its code; it is then reported as memory full so that the
// message never names a success.
void ReportMemory(SInt16 text, OSErr err) {
  shell::ReportVariableError(text, err != noErr ? err : OSErr(memFullErr));
}

}  // namespace

// The 2 is for the type and flag bytes: a long integer needs the header + 2 + 4. A null value
// gives the size of an undefined entry.
Size VariableEntrySize(const LangValue* value) {
  LangValue undefined;
  return kValueOffset + 2 + PayloadBytes(value ? *value : undefined);
}

// Copies the fields out as they are. Handles in the result still belong to the entry, so a caller
// may dispose them only when the entry is being removed or its contents replaced.
void ReadEntryValue(Handle entry, LangValue* value) {
  *value = LangValue{};
  const UInt8* p = reinterpret_cast<const UInt8*>(*entry) + kValueOffset;
  value->type = *p;
  p += 2;  // the stored flag byte: a value read out always has flag 0
  if (value->type == kFixedStringType) {
    // The string's length byte sits after the declared length: read that
    // first so the visit knows how many bytes follow.
    std::memcpy(&value->declaredLength, p, sizeof(SInt16));
  } else if (value->type == kAlphaType) {
    // VisitPayload needs the length before it copies; p is not advanced, since the visit reads
    // this byte again with the characters.
    value->string[0] = *p;
  } else if (value->type == kUndefinedType) {
    // An undefined entry does not record in its type byte whether it carries a pending array; the
    // size of the handle tells. The 1 only makes the visit copy the array, which then overwrites
    // it with the stored type.
    const Size stored = GetHandleSize(entry) - kValueOffset - 2;
    value->pending.type = stored >= Size(sizeof(PendingArray)) ? 1 : 0;
  }
  VisitPayload(*value, [&p](void* field, Size n) {
    std::memcpy(field, p, size_t(n));
    p += n;
  });
}

// Decides whether a store counts as a change. Fixed strings are compared by their text, not their
// declared length. Types without a case here, such as integers, texts, pointers and arrays, always
// count as different.
bool ValuesDiffer(const LangValue* a, const LangValue* b) {
  if (a->type != b->type) return true;
  switch (a->type) {
    case kAlphaType:
      return a->string[0] != b->string[0] ||
             std::memcmp(a->string + 1, b->string + 1, a->string[0]) != 0;
    case kRealType: return a->real != b->real;
    case kDateType:
      return a->date.day != b->date.day || a->date.month != b->date.month ||
             a->date.year != b->date.year;
    case kBooleanType: return a->boolean != b->boolean;
    case kLongintType:
    case kTimeType: return a->longint != b->longint;
    case kFixedStringType:
      return a->string[0] != b->string[0] ||
             std::memcmp(a->string + 1, b->string + 1, a->string[0]) != 0;
    case kInt64Type: return a->int64.high != b->int64.high || a->int64.low != b->int64.low;
    default: return true;
  }
}

VQ7Variables::VQ7Variables() = default;

// Values are disposed before their entries, because the entry holds the only reference this table
// has to a value's contents.
VQ7Variables::~VQ7Variables() {
  for (SInt32 i = 1; i <= count_; ++i) {
    Handle entry = EntryAt(i);
    LangValue v;
    ReadEntryValue(entry, &v);
    DisposeValue(&v);
    DisposeHandle(entry);
  }
  if (entries_) DisposeHandle(entries_);
  entries_ = nullptr;
  count_ = 0;
}

// The room is derived from the size of the list's handle and not stored, so it cannot disagree
// with it after a resize.
SInt32 VQ7Variables::Capacity() const {
  return entries_ ? SInt32(GetHandleSize(entries_) / Size(sizeof(Handle))) : 0;
}

// Positions count from 1; 0 and anything past count_ give null.
Handle VQ7Variables::EntryAt(SInt32 position) const {
  if (position < 1 || position > count_) return nullptr;
  return EntriesList(entries_)[position - 1];
}

// On a hit, *position is the entry; on a miss, it is where the name must be inserted to keep the
// list sorted, from 1 to count_ + 1. With an empty list that is 1.
bool VQ7Variables::Find(ConstStr255Param name, SInt32* position) {
  if (cachedPosition_ > 0 && cachedPosition_ <= count_ && name[0] == cachedName_[0] &&
      std::memcmp(name + 1, cachedName_ + 1, name[0]) == 0) {
    *position = cachedPosition_;
    return true;
  }
  // A binary search, valid only while AddEntry and Remove keep the order given by
  // CompareTextOrdered. The cache test above compares bytes instead, so another spelling the
  // ordering accepts as equal simply takes this longer way.
  SInt32 lo = 1, hi = count_;
  while (lo <= hi) {
    const SInt32 mid = (lo + hi) / 2;
    const VariableEntryHeader h = ReadHeader(EntryAt(mid));
    const UInt8 order = CompareTextOrdered(h.name + 1, name + 1, h.name[0], name[0], true);
    if (order == kCompareEqual) {
      *position = mid;
      // The cache keeps a position, not a handle, so whatever shifts the list must set
      // cachedPosition_ to 0.
      cachedPosition_ = mid;
      CopyPString(name, cachedName_, sizeof cachedName_);
      return true;
    }
    if (order == kCompareAfter)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  *position = lo;
  return false;
}

// An empty name gives null without a search.
Handle VQ7Variables::GetEntry(ConstStr255Param name) {
  SInt32 position = 0;
  return name[0] != 0 && Find(name, &position) ? EntryAt(position) : nullptr;
}

bool VQ7Variables::GetValue(ConstStr255Param name, LangValue* value, UInt8* typeLocked, UInt8* mark,
                            UInt32* counter) {
  // All requested outputs are cleared first, so an unknown name leaves an undefined value and
  // zeros along with the false result.
  if (value) *value = LangValue{};
  if (typeLocked) *typeLocked = 0;
  if (mark) *mark = 0;
  if (counter) *counter = 0;
  Handle entry = GetEntry(name);
  if (!entry) return false;
  const VariableEntryHeader h = ReadHeader(entry);
  if (value) ReadEntryValue(entry, value);
  if (typeLocked) *typeLocked = (h.flags & kVariableTypeLocked) ? 1 : 0;
  if (mark) *mark = (h.flags & kVariableMarkBit) ? 1 : 0;
  if (counter) *counter = h.changeCounter;
  return true;
}

// The position must come from a Find that has just missed this name. The entry is given room for
// `value` but holds an undefined one, with a zero counter and no flags; StoreEntry then writes the
// real value.
bool VQ7Variables::AddEntry(ConstStr255Param name, SInt32 position, const LangValue* value,
                            Handle* out) {
  cachedPosition_ = 0;
  Handle entry = AllocHandleQuiet(VariableEntrySize(value));
  if (!entry) {
    ReportMemory(kVariableCreateErrorText, LastFileError());
    return false;
  }
  VariableEntryHeader h{};
  CopyPString(name, h.name, sizeof h.name);
  WriteHeader(entry, h);
  WriteEntryValue(entry, LangValue{});
  // The list is enlarged before anything in it moves, so on failure only the new entry has to be
  // disposed and the table is unchanged.
  if (count_ >= Capacity()) {
    const SInt32 room =
        entries_ ? (count_ / kEntriesGrowth + 1) * kEntriesGrowth : kFirstEntriesRoom;
    OSErr err = noErr;
    if (!entries_) {
      entries_ = AllocHandleQuiet(Size(room) * Size(sizeof(Handle)));
      err = entries_ ? OSErr(noErr) : LastFileError();
    } else {
      err = ResizeHandleQuiet(entries_, Size(room) * Size(sizeof(Handle)));
    }
    if (err != noErr || !entries_) {
      DisposeHandle(entry);
      ReportMemory(kVariableCreateErrorText, err);
      return false;
    }
  }
  // The list pointer is taken only now, since the resize above may have moved the block.
  Handle* list = EntriesList(entries_);
  // Opens a gap at the position: with 3 entries and position 2, the last 2 move up by one. At
  // count_ + 1 nothing moves.
  std::memmove(list + position, list + position - 1,
               size_t(count_ - position + 1) * sizeof(Handle));
  list[position - 1] = entry;
  ++count_;
  *out = entry;
  return true;
}

// Stores without looking at the type lock or converting; the change counter goes up even for an
// equal value, as force is true. The old contents are not disposed here, and handles in `value`
// pass to the entry as they are. A null value touches only the mark and the counter.
bool VQ7Variables::SetValue(ConstStr255Param name, const LangValue* value, const UInt8* mark,
                            const UInt32* counter) {
  SInt32 position = 0;
  Handle entry = nullptr;
  if (Find(name, &position)) {
    entry = EntryAt(position);
  } else {
    if (!AddEntry(name, position, value, &entry)) return false;
  }
  return StoreEntry(entry, value, true, mark, counter);
}

bool VQ7Variables::StoreEntry(Handle entry, const LangValue* value, bool force, const UInt8* mark,
                              const UInt32* counter) {
  VariableEntryHeader h = ReadHeader(entry);
  // Any nonzero mark counts as set, so the comparison is between two booleans; a null mark leaves
  // the bit alone.
  const bool markChanged = mark && ((*mark != 0) != ((h.flags & kVariableMarkBit) != 0));
  bool changed = markChanged || force;
  if (value) {
    LangValue old;
    ReadEntryValue(entry, &old);
    // The two string types can change size without changing type: an alpha going from 3 to 10
    // characters needs 7 more bytes. The resize must come before the write, which does not check
    // the room.
    const bool sameFixedLayout =
        value->type == old.type && value->type != kAlphaType && value->type != kFixedStringType;
    if (!sameFixedLayout) {
      const OSErr err = ResizeHandleQuiet(entry, VariableEntrySize(value));
      if (err != noErr) {
        // The caller may have released the old contents already (a typed
        // assignment replacing the variable): a variable left referring to
        // them would be read after they were freed, so it becomes undefined.
        if (VariableAccess().oldContentsReleased) {
          IgnoreError(ResizeHandleQuiet(entry, VariableEntrySize(nullptr)),
                      "shrinking to the smallest entry needs no memory");
          WriteEntryValue(entry, LangValue{});
        }
        ReportMemory(kVariableResizeErrorText, err);
        return false;
      }
    }
    if (ValuesDiffer(value, &old)) changed = true;
    WriteEntryValue(entry, *value);
  }
  // A counter given by the caller is stored as it is and replaces the automatic step, even when
  // the value changed.
  if (counter)
    h.changeCounter = *counter;
  else if (changed)
    ++h.changeCounter;
  // markChanged is true only when the bit differs from the wanted state, so flipping it sets the
  // right one.
  if (markChanged) h.flags ^= kVariableMarkBit;
  WriteHeader(entry, h);
  return true;
}

// Tries to keep an existing variable's type by converting the new value; if that fails, the
// variable takes the new type, unless it is locked, in which case the call returns false and the
// entry stays as it was.
bool VQ7Variables::SetValueConverted(ConstStr255Param name, const LangValue* value,
                                     bool allowBooleans, bool force, const UInt8* mark,
                                     const UInt32* counter) {
  if (!value) return SetValue(name, nullptr, mark, counter);
  SInt32 position = 0;
  if (!Find(name, &position)) {
    // A new variable gets its own copy. Once stored, the copy's contents belong to the entry; only
    // on failure are they disposed here.
    LangValue copy;
    CopyValue(value, &copy);
    if (SetValue(name, &copy, mark, counter)) return true;
    DisposeValue(&copy);
    return false;
  }
  Handle entry = EntryAt(position);
  LangValue stored;
  ReadEntryValue(entry, &stored);
  if (ConvertValueToType(value, &stored, allowBooleans))
    return StoreEntry(entry, &stored, force, mark, counter);
  if (ReadHeader(entry).flags & kVariableTypeLocked) return false;
  // CopyValue disposes the old contents before copying.
  CopyValue(value, &stored);
  // From the CopyValue above until the store succeeds, the entry still refers to contents already
  // disposed. The flag makes StoreEntry reset the entry to undefined if it cannot grow, and it is
  // cleared straight after so that no other store sees it.
  VariableAccess().oldContentsReleased = 1;
  const bool storedOk = StoreEntry(entry, &stored, force, mark, counter);
  VariableAccess().oldContentsReleased = 0;
  // The entry was reset and did not take the copy, so the copy is released here.
  if (!storedOk) DisposeValue(&stored);
  return storedOk;
}

// Repeats until the name is no longer found. An unknown name does nothing, and the list keeps its
// room for later entries.
void VQ7Variables::Remove(ConstStr255Param name) {
  cachedPosition_ = 0;
  SInt32 position = 0;
  while (count_ > 0 && Find(name, &position)) {
    // The successful Find has just cached this position, which will belong to the next entry once
    // the list closes up.
    cachedPosition_ = 0;
    Handle entry = EntryAt(position);
    LangValue v;
    ReadEntryValue(entry, &v);
    DisposeValue(&v);
    DisposeHandle(entry);
    Handle* list = EntriesList(entries_);
    // Closes the gap: with 5 entries and position 2, the 3 behind it move down by one.
    std::memmove(list + position - 1, list + position, size_t(count_ - position) * sizeof(Handle));
    --count_;
  }
}

// The lock matters in SetValueConverted, where it refuses a value that cannot be converted to the
// current type. An unknown name is ignored, so the variable has to exist first; the change counter
// is not touched.
void VQ7Variables::SetTypeLocked(ConstStr255Param name, bool locked) {
  Handle entry = GetEntry(name);
  if (!entry) return;
  VariableEntryHeader h = ReadHeader(entry);
  h.flags = locked ? UInt8(h.flags | kVariableTypeLocked) : UInt8(h.flags & ~kVariableTypeLocked);
  WriteHeader(entry, h);
}
