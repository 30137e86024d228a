// The byte string classes: text operations shared through VByteString, and
// the two storage forms (length-prefixed buffer, memory-manager block).
//
// The conversion rules, by direction:
// - same set: bytes copied unchanged;
// - the other 8-bit set: ConvertAnsiToMac into a Mac Roman string,
//   ConvertMacToAnsi into a Windows Latin one;
// - UTF-16 in: ConvertUniCharsCR (Mac Roman) or ConvertUniCharsCRLF (Windows
//   Latin), so line and paragraph separators become CR or CR LF;
// - as UTF-16 out: ConvertTextRun or ConvertAnsiTextRun.
// Every conversion completes into a scratch buffer before the string changes.
#include "framework/core/VByteString.h"

#include <cstring>

#include "framework/core/VScratch.h"
#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VIntlMgr.h"

namespace {

// The ranges may overlap, as they do when a tail moves within one buffer, hence memmove. A count
// of 0 or less does nothing; a negative one would turn into a huge size_t.
void MoveBytes8(UInt8* dest, const UInt8* src, SInt32 n) {
  if (n > 0) std::memmove(dest, src, size_t(n));
}

// Converts count units into bytes of a set (0 Mac Roman, 1 Windows Latin);
// answers whether all were converted and the bytes produced.
bool UnitsToBytes(VIntlMgr* mgr, bool macRoman, const UniChar* units, SInt32 count, UInt8* out,
                  SInt64 room, SInt32* produced) {
  // The converters advance src and dst as they go, so the bytes produced are the distance dst has
  // moved from out.
  const UniChar* src = units;
  UInt8* dst = out;
  const bool ok = macRoman ? mgr->ConvertUniCharsCR(src, dst, out + room, count)
                           : mgr->ConvertUniCharsCRLF(src, dst, out + room, count);
  *produced = SInt32(dst - out);
  return ok;
}

// A byte's character as one UTF-16 unit (0 when the conversion fails).
UniChar ByteToUnit(bool macRoman, UInt8 b) {
  VIntlMgr* mgr = ResolveIntlMgr(nullptr);
  const UInt8* src = &b;
  UniChar out[2] = {0, 0};
  UniChar* dst = out;
  const bool ok = macRoman ? mgr->ConvertTextRun(src, dst, out + 2, 1)
                           : mgr->ConvertAnsiTextRun(src, dst, out + 2, 1);
  // The buffer has room for two units, but only the first is answered.
  return ok ? out[0] : 0;
}

}  // namespace

// ---- Appending.

void VByteString::AppendBytes(const UInt8* bytes, SInt32 n) {
  const SInt32 length = GetLength();
  // Text beyond the capacity is cut, not refused: at length 250 and capacity 255, ten bytes become
  // five. The sum is made in 64 bits, so it cannot overflow.
  if (SInt64(length) + n > fCapacity) n = fCapacity - length;
  if (n <= 0) return;
  // The buffer is locked only after the resize, because resizing may move the block and leave an
  // earlier address stale.
  if (!SetLength(length + n)) return;
  UInt8* b = static_cast<UInt8*>(LockBuffer());
  if (n == 1)
    b[length] = bytes[0];
  else
    MoveBytes8(b + length, bytes, n);
  UnlockBuffer();
}

void VByteString::AppendInSet(const UInt8* bytes, SInt32 n, SInt32 charSet) {
  const bool mac = IsMacRoman();
  // The two sets differ in what counts as raw. A Mac Roman string copies only its own and the Mac
  // Roman code unchanged; a Windows Latin string copies for every code except Mac Roman.
  const bool raw =
      mac ? (charSet == kCharSetOwn || charSet == kCharSetMacRoman) : (charSet != kCharSetMacRoman);
  if (raw) {
    AppendBytes(bytes, n);
    return;
  }
  const SInt64 room = SInt64(n) + 20;
  VScratch<UInt8, 1004> work(room);
  if (!work.Ok()) return;
  const UInt8* src = bytes;
  UInt8* dst = work.Get();
  const bool ok = mac ? ConvertAnsiToMac(src, dst, work.Get() + room, n)
                      : ConvertMacToAnsi(src, dst, work.Get() + room, n);
  if (ok) AppendBytes(work.Get(), SInt32(dst - work.Get()));
}

void VByteString::AppendFromUnits(const UniChar* units, SInt32 count, VIntlMgr* mgr, bool replace) {
  if (count < 0 || (count > 0 && !units)) return;
  // Two bytes for each unit, since a single separator can become CR LF, and a little more to
  // spare.
  const SInt64 room = SInt64(count) * 2 + 20;
  VScratch<UInt8, 1004> work(room);
  if (!work.Ok()) return;
  SInt32 produced = 0;
  if (!UnitsToBytes(ResolveIntlMgr(mgr), IsMacRoman(), units, count, work.Get(), room, &produced))
    return;
  // Emptied only now that the conversion has succeeded; a failure above leaves the old text in
  // place.
  if (replace) SetEmpty(false);
  AppendBytes(work.Get(), produced);
}

void VByteString::FromUniText(const UniChar* chars, SInt32 start, SInt32 count, VIntlMgr* mgr) {
  if (!chars) return;
  // start counts units from 0, unlike the character positions of the editing methods, which begin
  // at 1.
  AppendFromUnits(chars + start, count, mgr, true);
}

void VByteString::FromBlock(const void* bytes, SInt32 start, SInt32 byteCount, SInt32 charSet,
                            VIntlMgr* mgr) {
  if (byteCount < 0 || (byteCount > 0 && !bytes)) return;
  const UInt8* from = static_cast<const UInt8*>(bytes) + start;
  // Resolved before the comparison, so that "own set" takes the plain copy path below.
  if (charSet == kCharSetOwn) charSet = GetCharSet();
  if (charSet == GetCharSet()) {
    SetEmpty(false);
    AppendBytes(from, byteCount);
    return;
  }
  if (charSet == kCharSetUTF8) {
    VText decoded;
    // from already includes start, hence the offset 0 here.
    decoded.FromBlock(from, 0, byteCount, kCharSetUTF8, mgr);
    // Valid UTF-8 never decodes to nothing: an empty result is a failure.
    if (byteCount > 0 && decoded.GetLength() == 0) return;
    // UTF-8 goes in two steps, first to UTF-16 and then to this string's set by way of FromString.
    FromString(decoded, -1);
    return;
  }
  // Any other code is taken as the other 8-bit set.
  const SInt64 room = SInt64(byteCount) + 20;
  VScratch<UInt8, 1004> work(room);
  if (!work.Ok()) return;
  const UInt8* src = from;
  UInt8* dst = work.Get();
  const bool ok = IsMacRoman() ? ConvertAnsiToMac(src, dst, work.Get() + room, byteCount)
                               : ConvertMacToAnsi(src, dst, work.Get() + room, byteCount);
  if (!ok) return;
  SetNull(false, -1);
  SetEmpty(false);
  AppendBytes(work.Get(), SInt32(dst - work.Get()));
}

void VByteString::AppendPString(const unsigned char* text, SInt32 charSet) {
  // Byte 0 holds the length and the characters follow, so at most 255 are added.
  if (text) AppendInSet(text + 1, text[0], charSet);
}

void VByteString::AppendCString(const char* text, SInt32 charSet) {
  if (text) AppendInSet(reinterpret_cast<const UInt8*>(text), SInt32(std::strlen(text)), charSet);
}

void VByteString::AppendChar(char c, SInt32 charSet) {
  const UInt8 b = UInt8(c);
  AppendInSet(&b, 1, charSet);
}

void VByteString::AppendUniChar(UniChar c) { AppendFromUnits(&c, 1, nullptr, false); }

void VByteString::AppendUniCString(const UniChar* text) {
  if (!text) return;
  SInt32 n = 0;
  while (text[n] != 0) ++n;
  AppendFromUnits(text, n, nullptr, false);
}

void VByteString::AppendUniStr255(const UniChar* text) {
  // Unit 0 is the count and the text starts at unit 1.
  if (text) AppendFromUnits(text + 1, text[0], nullptr, false);
}

void VByteString::NullTerminate() {
  UInt8* b = static_cast<UInt8*>(LockBuffer());
  // Relies on the buffer having one byte more than the length, which SetLength of the text form
  // provides.
  b[GetLength()] = 0;
  UnlockBuffer();
}

CFStringRef VByteString::MakeCFString() const {
  // A UTF-16 copy supplies the characters. The reference answered comes from a Create call, so the
  // caller has to release it.
  VText text(*this);
  CFStringRef s;
  {
    StStringLocker lock(text);
    s = CFStringCreateWithCharacters(kCFAllocatorDefault, lock.Units(), text.GetLength());
  }
  // An empty string stands in when the first creation fails.
  if (!s) s = CFStringCreateWithCString(kCFAllocatorDefault, "", kCFStringEncodingMacRoman);
  return s;
}

// ---- Editing.

void VByteString::KeepSubString(SInt32 pos, SInt32 count) {
  const SInt32 length = GetLength();
  if (pos > length) {
    Clear(-1);
    return;
  }
  // Keeps the part that exists: of 5 characters, position 3 with a count of 10 gives 5 - 3 + 1 =
  // 3. Those bytes move to the front before the length is cut.
  if (count > length - pos + 1) count = length - pos + 1;
  if (pos > 1) {
    UInt8* b = static_cast<UInt8*>(LockBuffer());
    MoveBytes8(b, b + pos - 1, count);
    UnlockBuffer();
  }
  SetLength(count);
}

void VByteString::InsertUniChar(UniChar c, SInt32 pos) {
  UInt8 area[8];
  SInt32 m = 0;
  if (!UnitsToBytes(ResolveIntlMgr(nullptr), IsMacRoman(), &c, 1, area, sizeof area, &m) || m == 0)
    return;
  const SInt32 length = GetLength();
  if (pos < 1) pos = 1;
  if (pos > length + 1) pos = length + 1;
  // A character that does not fit is refused and nothing is pushed off the end, unlike Insert,
  // which drops the tail of the old text.
  if (SInt64(length) + m > fCapacity || !SetLength(length + m)) return;
  UInt8* b = static_cast<UInt8*>(LockBuffer());
  // The tail moves first, or the new bytes would overwrite it. With 5 characters and position 3,
  // the three bytes from offset 2 go to offset 3 and the new one is written at offset 2.
  MoveBytes8(b + pos - 1 + m, b + pos - 1, length - pos + 1);
  std::memcpy(b + pos - 1, area, size_t(m));
  UnlockBuffer();
}

// A new string of this string's set holding other by the copy rule: the short
// form up to 255 characters (when allowed), a text beyond.
static VString* NewCopyInSet(const VByteString& self, const VString& other, bool allowShort) {
  // The caller owns the copy and deletes it.
  VString* copy;
  const bool shortForm = allowShort && other.GetLength() <= 255;
  if (self.IsMacRoman())
    copy = shortForm ? static_cast<VString*>(new VMacStr<255>) : new VMacText;
  else
    copy = shortForm ? static_cast<VString*>(new VAnsiStr<255>) : new VAnsiText;
  copy->AssignString(other);
  return copy;
}

void VByteString::Insert(const VString& other, SInt32 pos) {
  VString* owned = nullptr;
  const VString* source = &other;
  // Inserting a string into itself needs a copy too: resizing and moving the tail would change the
  // source before it is read.
  if (other.GetCharSet() != GetCharSet() || &other == this) {
    owned = NewCopyInSet(*this, other, &other != this);
    source = owned;
  }
  const SInt32 length = GetLength();
  if (pos < 1) pos = 1;
  if (pos > length + 1) pos = length + 1;
  SInt32 n = source->GetLength();
  SInt32 tail = length - (pos - 1);
  if (SInt64(length) + n > fCapacity) {
    // Keep the inserted text, dropping the end of the old one; an inserted text
    // longer than the room is cut itself.
    tail = fCapacity - (pos - 1) - n;
    // With capacity 255, length 250 and position 101, inserting 20 leaves a tail of 255 - 100 - 20
    // = 135, so the last 15 old characters go. Inserting 200 gives -45: the tail is dropped and n
    // is cut to 155.
    if (tail < 0) {
      n = fCapacity - (pos - 1);
      tail = 0;
    }
  }
  // The new length is never below the old one here, so resizing first cannot cut off the tail that
  // is about to move.
  if (SetLength(pos - 1 + n + tail)) {
    UInt8* b = static_cast<UInt8*>(LockBuffer());
    MoveBytes8(b + pos - 1 + n, b + pos - 1, tail);
    {
      StStringLocker ls(*source);
      MoveBytes8(b + pos - 1, ls.Bytes(), n);
    }
    UnlockBuffer();
  }
  delete owned;
}

void VByteString::Replace(const VString& other, SInt32 pos, SInt32 count) {
  const SInt32 length = GetLength();
  if (pos < 1 || pos > length) return;
  // Convert first and size by the converted text; check the room before
  // anything moves, so a refusal leaves the string as it was.
  VString* owned = nullptr;
  const VString* source = &other;
  if (other.GetCharSet() != GetCharSet() || &other == this) {
    owned = NewCopyInSet(*this, other, false);
    source = owned;
  }
  if (count < 0) count = 0;
  if (count > length - pos + 1) count = length - pos + 1;
  const SInt32 n = source->GetLength();
  const SInt32 tail = length - count - (pos - 1);
  const SInt64 newLength = SInt64(length) - count + n;
  // Growing has to come before the move to make room, and shrinking after it, or the tail would be
  // cut away while still needed. Replacing 3 characters of 5 at position 2 by one moves the last
  // byte from offset 4 to 2 and then sets length 3.
  if (newLength <= fCapacity && (newLength <= length || SetLength(SInt32(newLength)))) {
    UInt8* b = static_cast<UInt8*>(LockBuffer());
    MoveBytes8(b + pos - 1 + n, b + pos - 1 + count, tail);
    {
      StStringLocker ls(*source);
      MoveBytes8(b + pos - 1, ls.Bytes(), n);
    }
    UnlockBuffer();
    if (newLength <= length) SetLength(SInt32(newLength));
  }
  delete owned;
}

void VByteString::Remove(SInt32 pos, SInt32 count) {
  const SInt32 length = GetLength();
  if (pos < 1 || pos > length || count <= 0) return;
  if (count > length - pos + 1) count = length - pos + 1;
  UInt8* b = static_cast<UInt8*>(LockBuffer());
  // The bytes after the gap close up before the length drops. Removing 2 of 5 at position 2 moves
  // two bytes from offset 3 to offset 1.
  MoveBytes8(b + pos - 1, b + pos - 1 + count, length - pos + 1 - count);
  UnlockBuffer();
  SetLength(length - count);
}

// ---- Characters.

UniChar VByteString::GetUniChar(SInt32 pos) const {
  if (pos < 1 || pos > GetLength()) return 0;
  UInt8 b;
  {
    StStringLocker lock(*this);
    // The byte is copied out under the lock, so the string is no longer locked while the
    // conversion runs.
    b = lock.Bytes()[pos - 1];
  }
  return ByteToUnit(IsMacRoman(), b);
}

void VByteString::SetUniChar(SInt32 pos, UniChar c) {
  if (pos < 1 || pos > GetLength()) return;
  UInt8 area[7];
  SInt32 m = 0;
  if (!UnitsToBytes(ResolveIntlMgr(nullptr), IsMacRoman(), &c, 1, area, sizeof area, &m) || m == 0)
    return;
  StStringLocker lock(*this);
  // Only the first converted byte is stored, so the length stays the same whatever the character
  // converts to.
  lock.Bytes()[pos - 1] = area[0];
}

SInt32 VByteString::FindUniChar(UniChar c, SInt32 start, bool backwards) const {
  const SInt32 length = GetLength();
  if (backwards) {
    // Positions count from 1 and the answer 0 means not found. A backward search that starts below
    // 1 finds nothing, while a forward one begins at 1. Each step locks and converts one byte
    // through GetUniChar.
    if (start > length) start = length;
    for (SInt32 p = start; p >= 1; --p)
      if (GetUniChar(p) == c) return p;
  } else {
    if (start < 1) start = 1;
    for (SInt32 p = start; p <= length; ++p)
      if (GetUniChar(p) == c) return p;
  }
  return 0;
}

// ---- Text storage.

template <class Base>
VByteTextT<Base>::VByteTextT() {
  this->fCapacity = kUnboundedCapacity;
  // The block is one byte larger than the text, so an empty text has a single zero byte. Without a
  // block the text stays empty, since SetLength then refuses.
  fBlock = Framework().memoryMgr ? Framework().memoryMgr->NewHandleClear(1, 0) : nullptr;
  this->SetNull(false, -1);
}

template <class Base>
VByteTextT<Base>::VByteTextT(NoBlock) {
  // For the copy constructors: CopyBlockFrom supplies the block, so one made here would be thrown
  // away at once.
  this->fCapacity = kUnboundedCapacity;
  this->SetNull(false, -1);
}

template <class Base>
void VByteTextT<Base>::DisposeBlock() {
  // A borrowed block is only forgotten, never freed, as it belongs to someone else.
  if (fBlock && !fBorrowed && Framework().memoryMgr) Framework().memoryMgr->DisposeHandle(fBlock);
  fBlock = nullptr;
}

template <class Base>
void VByteTextT<Base>::CopyBlockFrom(const VByteTextT& other) {
  // Has to run before fBorrowed is reset, because it reads that flag to decide whether the old
  // block may be freed.
  DisposeBlock();
  fBorrowed = false;
  if (other.fBlock && Framework().memoryMgr)
    fBlock = Framework().memoryMgr->CopyHandle(other.fBlock);
  // Without a duplicate there are no characters to count.
  fLength = fBlock ? other.fLength : 0;
}

template <class Base>
void VByteTextT<Base>::SetEmpty(bool shrink) {
  // Without shrink only the count changes and the block keeps its size for the text that usually
  // follows.
  fLength = 0;
  if (!shrink || !fBlock) return;
  if (Framework().memoryMgr->SetHandleSize(fBlock, 1)) {
    UInt8* b = static_cast<UInt8*>(Framework().memoryMgr->LockHandle(fBlock));
    b[0] = 0;
    Framework().memoryMgr->UnlockHandle(fBlock);
  }
}

template <class Base>
void* VByteTextT<Base>::LockBuffer() const {
  static UInt8 empty[1] = {0};
  if (!fBlock) {
    // The byte is shared by the texts without a block and a caller may have written to it, so it
    // is set to 0 again on each lock.
    empty[0] = 0;
    return empty;
  }
  return Framework().memoryMgr->LockHandle(fBlock);
}

template <class Base>
void VByteTextT<Base>::UnlockBuffer() const {
  if (fBlock) Framework().memoryMgr->UnlockHandle(fBlock);
}

template <class Base>
bool VByteTextT<Base>::SetLength(SInt32 length) {
  if (length < 0 || length > this->fCapacity || !fBlock) return false;
  // The block needs length + 1 bytes, which must still fit in a signed 32-bit size.
  if (SInt64(length) + 1 > 0x7FFFFFFF) return false;
  if (!Framework().memoryMgr->SetHandleSize(fBlock, length + 1)) return false;
  // Set only after the resize has succeeded, so a refusal leaves the old length and text valid.
  fLength = length;
  UInt8* b = static_cast<UInt8*>(Framework().memoryMgr->LockHandle(fBlock));
  b[length] = 0;
  Framework().memoryMgr->UnlockHandle(fBlock);
  return true;
}

// The template's methods are defined in this source file, so the two bases in use are instantiated
// here; another base would need its own line.
template class VByteTextT<VMacString>;
template class VByteTextT<VAnsiString>;

VMacText::VMacText() = default;

VMacText::VMacText(const VMacText& other) : VByteTextT(kNoBlock) { CopyBlockFrom(other); }

// The default base constructor has already made an empty block, which AssignString then fills.
VMacText::VMacText(const VString& source) { AssignString(source); }

VMacText& VMacText::operator=(const VMacText& other) {
  // Copying from itself would dispose the block and then try to duplicate it.
  if (&other != this) CopyBlockFrom(other);
  return *this;
}

VAnsiText::VAnsiText() = default;

// Duplicates the block as it is; both sides have the same set, so nothing is converted.
VAnsiText::VAnsiText(const VAnsiText& other) : VByteTextT(kNoBlock) { CopyBlockFrom(other); }

VAnsiText::VAnsiText(const VString& source) { AssignString(source); }

VAnsiText& VAnsiText::operator=(const VAnsiText& other) {
  if (&other != this) CopyBlockFrom(other);
  return *this;
}
