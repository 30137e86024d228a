/*
 * Keeps arrays of strings and pictures as plain object pointers inside the base class's
 * relocatable element block. Stores resolve the index first, then either write into the object
 * already in the slot or swap in another and delete the old one. Since the base class handles
 * slots as raw bytes, these classes add the ownership work: cloning objects after a copy, and
 * deleting them before slots are given up. The picture array follows the string array's ownership
 * pattern but offers no order, search or stream form.
 */
#include "framework/core/VObjectArrays.h"

#include <cstring>
#include <memory>

#include "framework/core/VMemoryMgr.h"
#include "framework/core/VStringFactory.h"
#include "framework/core/VUniString.h"
#include "framework/system/VResourceFile.h"
#include "framework/system/VStream.h"

namespace {

// Stream code of an empty string slot.
constexpr SInt32 kEmptySlotCode = 0x4E554C4C;  // 'NULL'

// Slots count from 1, so with 8-byte pointers slot 3 lies at byte 16. The offset is worked out in
// 64 bits so that a large index cannot overflow it. The block is dereferenced on each call because
// it can move between calls. The index is not checked here; callers pass one that lies within the
// block.
template <typename T>
T* SlotAt(const VArrayValue& a, SInt32 i) {
  T* p;
  std::memcpy(&p, *a.GetElementBlock() + SInt64(i - 1) * SInt64(sizeof(void*)), sizeof p);
  return p;
}

// Overwrites the pointer without deleting the object it named; a caller that owns that object must
// fetch it first.
template <typename T>
void PutSlot(VArrayValue& a, SInt32 i, T* p) {
  std::memcpy(*a.GetElementBlock() + SInt64(i - 1) * SInt64(sizeof(void*)), &p, sizeof p);
}

}  // namespace

// ---------------------------------------------------------------- strings

VArrayString::VArrayString(SInt32 count) : VArrayValue(sizeof(void*)) {
  VArrayString::SetCount(count, false);
}

VArrayString::VArrayString(const VArrayString& source) : VArrayValue(source) {
  // The pointers taken over from the source still belong to the source. Without this step both
  // arrays would delete the same strings.
  VArrayString::DuplicateElements();
}

// The strings must go here, while the element block still exists; the base destructor runs after
// this body.
VArrayString::~VArrayString() { VArrayString::ReleaseElements(1, fCount); }

VValue* VArrayString::Clone() const { return new VArrayString(*this); }
bool VArrayString::IsSortable() const { return true; }
VValueKind VArrayString::GetValueKind() const { return kValueKindArrayString; }
SInt32 VArrayString::GetElementKind() const { return kValueKindString; }

VString* VArrayString::GetStringAt(SInt32 index) const {
  const SInt32 i = Resolve(index);
  return i ? SlotAt<VString>(*this, i) : nullptr;
}

void VArrayString::SetStringAt(VString* string, SInt32 index) {
  const SInt32 i = Resolve(index);
  if (!i) {
    delete string;
    return;
  }
  VString* old = SlotAt<VString>(*this, i);
  // The slot is changed before the old string is deleted, so it never points at a dead object.
  // Storing the string that is already there must not delete it, hence the comparison.
  PutSlot(*this, i, string);
  if (old != string) delete old;
  MarkUnordered();
}

SInt32 VArrayString::AppendStringObject(VString* string, bool inGroup) {
  const SInt32 index = AppendBoolean(false, inGroup);  // opens an empty slot
  if (index < 0) {
    delete string;
    return -1;
  }
  SetStringAt(string, index);
  return index;
}

// Deletes the strings of n slots from pos and leaves the slots empty, without changing the count.
// Positions outside 1 to fCount are skipped: pos 0 with n 3 releases slots 1 and 2.
void VArrayString::ReleaseElements(SInt32 pos, SInt32 n) {
  for (SInt32 i = pos; i < pos + n && i <= fCount; ++i) {
    if (i < 1) continue;
    VString* s = SlotAt<VString>(*this, i);
    PutSlot<VString>(*this, i, nullptr);
    delete s;
  }
}

void VArrayString::DuplicateElements() {
  // Runs to the capacity, not the count, so slots beyond the count must hold null or a live string
  // as well.
  for (SInt32 i = 1; i <= fCapacity; ++i) {
    VString* s = SlotAt<VString>(*this, i);
    if (!s) continue;
    VString* copy = nullptr;
    try {
      copy = s->Clone();
    } catch (const std::bad_alloc&) {
      copy = nullptr;  // a copy that cannot be had leaves the slot empty
    }
    // The former pointer is not deleted, as it belongs to the array copied from.
    PutSlot(*this, i, copy);
  }
}

void VArrayString::SetCount(SInt32 n, bool force) {
  if (n < 0) n = 0;
  // Must come before the base call, since ReleaseElements stops at the current fCount. Going from
  // 5 to 2 releases 3 slots from slot 3.
  if (n < fCount) ReleaseElements(n + 1, fCount - n);
  VArrayValue::SetCount(n, force);
}

SInt32 VArrayString::CompareElements(const void* a, const void* b) const {
  const VString* x;
  const VString* y;
  // The arguments point at slots, not at strings, so the string pointers are copied out first.
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  // Two empty slots are equal; one empty slot sorts before any string, even one without
  // characters.
  if (!x || !y) return x == y ? 0 : (x ? 1 : -1);
  return x->CompareStrings(*y, false);
}

// Elements by their kind: the element's getter, or the empty value.
bool VArrayString::GetBoolean(SInt32 index) const {
  const VString* s = GetStringAt(index);
  // The index has already picked the element, so the string itself is asked with the default index
  // -1.
  return s && s->GetBoolean(-1);
}
SInt16 VArrayString::GetWord(SInt32 index) const {
  const VString* s = GetStringAt(index);
  return s ? s->GetWord(-1) : 0;
}
SInt32 VArrayString::GetLong(SInt32 index) const {
  const VString* s = GetStringAt(index);
  return s ? s->GetLong(-1) : 0;
}
SInt32 VArrayString::GetHour(SInt32 index) const {
  const VString* s = GetStringAt(index);
  return s ? s->GetHour(-1) : 0;
}
double VArrayString::GetReal(SInt32 index) const {
  const VString* s = GetStringAt(index);
  return s ? s->GetReal(-1) : 0.0;
}
void VArrayString::GetDate(DateRecord& date, SInt32 index) const {
  // Reset first, so an empty slot yields a default record rather than what the caller had in it.
  date = DateRecord{};
  if (const VString* s = GetStringAt(index)) s->GetDate(date, -1);
}
void VArrayString::GetString(VString& out, SInt32 index) const {
  if (const VString* s = GetStringAt(index))
    out.FromString(*s, -1);
  else
    out.Clear(-1);
}
void VArrayString::GetFormattedString(VString& out, const VValue* format, SInt32 index) const {
  const VString* s = GetStringAt(index);
  if (!s) {
    out.Clear(-1);
    return;
  }
  out.AssignString(*s);
  if (format) out.ApplyTextFormat(*format);
}
void VArrayString::GetValue(VValue& dest, SInt32 index) const {
  if (const VString* s = GetStringAt(index))
    dest.FromString(*s, -1);
  else
    dest.Clear(-1);
}

void VArrayString::FromString(const VString& text, SInt32 index) {
  const SInt32 i = Resolve(index);
  if (!i) return;
  VString* s = SlotAt<VString>(*this, i);
  // Capacity decides, not current length: a string with room for 31 characters is reused for 20
  // but replaced for 40.
  if (s && s->GetCapacity() >= text.GetLength()) {
    s->FromString(text, -1);
  } else {
    // Cloned before the slot is touched, so if memory runs out the old string stays in place.
    VString* copy = text.Clone();
    PutSlot(*this, i, copy);
    delete s;
  }
  AfterStore(true);
}

namespace {

// The element a setter writes into: the slot's string, or a new one of the
// given kind put in the empty slot. null when the index addresses no element.
template <typename NewString>
VString* Target(VArrayString& a, SInt32 i, bool* made) {
  // Callers resolve the index beforehand, so SetStringAt below finds a real slot and keeps the new
  // string. The flag made tells them whether the slot was empty.
  VString* s = a.GetStringAt(i);
  *made = !s;
  if (!s) {
    s = new NewString;
    a.SetStringAt(s, i);
  }
  return s;
}

}  // namespace

void VArrayString::FromBoolean(bool value, SInt32 index) {
  const SInt32 i = Resolve(index);
  if (!i) return;
  bool made;
  // The VStr<31> is made only for an empty slot; an existing string of whatever class is written
  // in place. AfterStore then gets true only if the string was already there.
  Target<VStr<31>>(*this, i, &made)->FromBoolean(value, -1);
  AfterStore(!made);
}

void VArrayString::FromWord(SInt16 value, SInt32 index) {
  const SInt32 i = Resolve(index);
  if (!i) return;
  bool made;
  Target<VStr<31>>(*this, i, &made)->FromWord(value, -1);
  AfterStore(!made);
}

void VArrayString::FromLong(SInt32 value, SInt32 index) {
  const SInt32 i = Resolve(index);
  if (!i) return;
  bool made;
  Target<VStr<31>>(*this, i, &made)->FromLong(value, -1);
  AfterStore(!made);
}

void VArrayString::FromReal(double value, SInt32 index) {
  const SInt32 i = Resolve(index);
  if (!i) return;
  bool made;
  Target<VStr<80>>(*this, i, &made)->FromReal(value, -1);
  AfterStore(!made);
}

void VArrayString::FromHour(SInt32 seconds, SInt32 index) {
  const SInt32 i = Resolve(index);
  if (!i) return;
  bool made;
  Target<VStr<80>>(*this, i, &made)->FromHour(seconds, -1);
  // Passes false whether or not a string was made, unlike the boolean, word, long and real
  // setters.
  AfterStore(false);
}

void VArrayString::FromDate(const DateRecord& date, SInt32 index) {
  const SInt32 i = Resolve(index);
  if (!i) return;
  bool made;
  Target<VStr<80>>(*this, i, &made)->FromDate(date, -1);
  AfterStore(false);
}

void VArrayString::FromValueSameKind(const VValue& source, SInt32 index) {
  const SInt32 i = Resolve(index);
  if (!i) return;
  // The source's text, checked against the element's capacity first: a text
  // that does not fit replaces the element rather than being cut.
  VText text;
  source.GetFormattedString(text, nullptr, -1);
  VString* s = GetStringAt(i);
  // An existing string that is too small is replaced outright. Otherwise the text is produced
  // again, straight into the element.
  if (s && s->GetCapacity() < text.GetLength()) {
    SetStringAt(new VText(text), i);
  } else {
    bool made;
    source.GetFormattedString(*Target<VStr<80>>(*this, i, &made), nullptr, -1);
    // A new VStr<80> may hold less than the full text. A stored length below the full length
    // reveals that, and a VText then takes its place.
    if (made && GetStringAt(i)->GetLength() < text.GetLength()) SetStringAt(new VText(text), i);
  }
  AfterStore(false);
}

void VArrayString::FromValue(const VValue& source, SInt32 index) {
  const SInt32 i = Resolve(index);
  if (!i) return;
  VString* s = GetStringAt(i);
  // Only an element that does not answer IsText is measured first; one that does is written
  // directly, and an empty slot gets a new VText.
  if (s && !s->IsText()) {
    VText text;
    text.FromValue(source, -1);
    if (s->GetCapacity() < text.GetLength()) {
      SetStringAt(new VText(text), i);
      AfterStore(false);
      return;
    }
  }
  bool made;
  Target<VText>(*this, i, &made)->FromValue(source, -1);
  AfterStore(false);
}

SInt32 VArrayString::CompareTo(const VValue& other, bool diacritical, SInt32 index) const {
  const VString* s = GetStringAt(index);
  // An empty slot counts as smaller than any value, in line with CompareElements.
  if (!s) return -1;
  VStr<255> text;
  // Both sides are compared as text, so a number takes part through its written form, not its
  // magnitude.
  other.GetFormattedString(text, nullptr, -1);
  return s->CompareStrings(text, diacritical);
}

SInt32 VArrayString::FindString(const VString& string, SInt32 start, bool forward,
                                SInt32 mode) const {
  // Also covers the empty array, where no start is in range.
  if (start < 1 || start > fCount) return -1;
  // Halving works only for an equality search over the whole array in ascending order; any other
  // request takes the scan below. Among equal strings it answers the one it meets first: with
  // three equal elements the first probe is index 2.
  if (fSorted && fAscending && start == 1 && forward && mode == 0) {
    SInt32 lo = 0, hi = fCount - 1;
    while (lo <= hi) {
      const SInt32 mid = (lo + hi) / 2;
      const VString* e = SlotAt<VString>(*this, mid + 1);
      // An empty slot sorts lowest, so the search goes on to its right.
      const SInt32 c = e ? string.CompareStrings(*e, false) : 1;  // string vs element
      if (c == 0) return mid + 1;
      if (c < 0)
        hi = mid - 1;
      else
        lo = mid + 1;
    }
    return -1;
  }
  if (mode != 0 && mode != -1 && mode != -2 && mode != 1 && mode != 2) return start;
  // One loop serves both directions: a backward search from 5 visits 5 down to 1 and ends when i
  // reaches 0.
  for (SInt32 i = start; i >= 1 && i <= fCount; i += forward ? 1 : -1) {
    const VString* e = SlotAt<VString>(*this, i);
    if (!e) {
      // Empty counts as smaller, so it satisfies only the two modes that accept smaller elements;
      // the others pass over it.
      if (mode == -1 || mode == -2) return i;
      continue;
    }
    const SInt32 c = e->CompareStrings(string, false);
    // Here the element is the first text, the reverse of the halving search, so the sign is turned
    // before the mode is tested.
    if (PassesMode(-c, mode)) return i;
  }
  return -1;
}

SInt32 VArrayString::Find(const VValue& value, SInt32 start, bool forward, SInt32 mode) {
  VStr<255> text;
  value.GetFormattedString(text, nullptr, -1);
  return FindString(text, start, forward, mode);
}

void VArrayString::LoadFromStringList(VResourceFile* file, SInt32 listId) {
  // Emptied before the checks, so a null file or an id out of range leaves an empty array, not the
  // old contents.
  SetCount(0, false);
  // The range is tested before the id is narrowed to 16 bits; otherwise 32768 would wrap to -32768
  // and name another list.
  if (file && listId >= -32768 && listId <= 32767) file->AppendStringList(SInt16(listId), this);
}

SInt32 VArrayString::WriteElements(VStream* stream) const {
  // Each slot is written as a class code followed by the string's own data, or as the code alone
  // when empty. ReadElements depends on this order.
  for (SInt32 i = 1; i <= fCount && stream->GetError() == 0; ++i) {
    const VString* s = SlotAt<VString>(*this, i);
    if (!s) {
      stream->PutLong(kEmptySlotCode);
      continue;
    }
    stream->PutLong(s->GetStringClass());
    s->WriteToStream(stream, 0);
  }
  return stream->GetError();
}

SInt32 VArrayString::ReadElements(VStream* stream) {
  // Reads into fCount slots, so the count must be set beforehand. Negative stream errors do not
  // stop the loop; positive ones do.
  for (SInt32 i = 1; i <= fCount && stream->GetError() <= 0; ++i) {
    const SInt32 code = stream->GetLong();
    // A code that could not be read must not be used to make a string.
    if (stream->GetError() > 0) break;
    VString* s = NewStringOfClass(code);
    // Stored before its data is read, so the array already owns the string while it is being
    // filled. A null from NewStringOfClass leaves the slot empty, and no data is read for it.
    SetStringAt(s, i);  // deletes what was there
    if (s) s->ReadFromStream(stream, 0);
  }
  MarkUnordered();
  return stream->GetError();
}

// ---------------------------------------------------------------- pictures

VArrayImage::VArrayImage(SInt32 count) : VArrayValue(sizeof(void*)) {
  VArrayImage::SetCount(count, false);
}

VArrayImage::VArrayImage(const VArrayImage& source) : VArrayValue(source) {
  // As with strings, gives the copy pictures of its own so that no picture is deleted twice.
  VArrayImage::DuplicateElements();
}

VArrayImage::~VArrayImage() { VArrayImage::ReleaseElements(1, fCount); }

VValue* VArrayImage::Clone() const { return new VArrayImage(*this); }
bool VArrayImage::IsSortable() const { return false; }
VValueKind VArrayImage::GetValueKind() const { return kValueKindArrayPicture; }
SInt32 VArrayImage::GetElementKind() const { return kValueKindPicture; }
// Pictures have no order, so comparisons answer kCompareNotComparable and Find reports no match
// for any value.
SInt32 VArrayImage::CompareTo(const VValue&, bool, SInt32) const { return kCompareNotComparable; }
SInt32 VArrayImage::CompareElements(const void*, const void*) const {
  return kCompareNotComparable;
}
SInt32 VArrayImage::Find(const VValue&, SInt32, bool, SInt32) { return -1; }
SInt32 VArrayImage::ReadFromStream(VStream*, OSType) { return kErrNotSupported; }
SInt32 VArrayImage::WriteToStream(VStream*, OSType) const { return kErrNotSupported; }
SInt32 VArrayImage::WriteElements(VStream*) const { return kErrNotSupported; }
SInt32 VArrayImage::ReadElements(VStream*) { return kErrNotSupported; }

VValue* VArrayImage::GetImageAt(SInt32 index) const {
  const SInt32 i = Resolve(index);
  return i ? SlotAt<VValue>(*this, i) : nullptr;
}

void VArrayImage::SetImageAt(VValue* image, SInt32 index) {
  const SInt32 i = Resolve(index);
  if (!i) {
    delete image;
    return;
  }
  VValue* old = SlotAt<VValue>(*this, i);
  PutSlot(*this, i, image);
  // The order mark needs no update here, unlike in SetStringAt, because this array is not
  // sortable.
  if (old != image) delete old;
}

void VArrayImage::GetValue(VValue& dest, SInt32 index) const {
  if (const VValue* image = GetImageAt(index))
    dest.FromValue(*image, -1);
  else
    dest.Clear(-1);
}

void VArrayImage::FromValue(const VValue& source, SInt32 index) {
  // The copy is made before SetImageAt deletes the old picture, so source may be the very picture
  // held in the slot. If the index addresses no element, SetImageAt deletes the copy.
  VValue* copy = source.GetValueKind() == kValueKindPicture ? source.Clone() : nullptr;
  SetImageAt(copy, index);
}

void VArrayImage::ReleaseElements(SInt32 pos, SInt32 n) {
  for (SInt32 i = pos; i < pos + n && i <= fCount; ++i) {
    if (i < 1) continue;
    VValue* v = SlotAt<VValue>(*this, i);
    // Emptied before the picture is deleted, so a second release of the same slot finds null and
    // does no harm.
    PutSlot<VValue>(*this, i, nullptr);
    delete v;
  }
}

void VArrayImage::DuplicateElements() {
  // Covers the whole capacity, as in VArrayString; a picture that cannot be cloned for lack of
  // memory leaves its slot empty.
  for (SInt32 i = 1; i <= fCapacity; ++i) {
    VValue* v = SlotAt<VValue>(*this, i);
    if (!v) continue;
    VValue* copy = nullptr;
    try {
      copy = v->Clone();
    } catch (const std::bad_alloc&) {
      copy = nullptr;
    }
    PutSlot(*this, i, copy);
  }
}

void VArrayImage::SetCount(SInt32 n, bool force) {
  if (n < 0) n = 0;
  // Pictures past the new count are deleted while fCount still covers their slots; a negative n
  // has become 0 by now and releases them all.
  if (n < fCount) ReleaseElements(n + 1, fCount - n);
  VArrayValue::SetCount(n, force);
}
