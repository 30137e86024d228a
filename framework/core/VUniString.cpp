// The UTF-16 string classes: the text operations shared through VUniString and
// the two storage forms (VStrInMem's unit buffer, VText's block).
//
// Rule kept throughout: a string is never resized while its characters are
// locked (a locked block cannot grow), and source characters are read only
// after this string has been resized, so a source that is this string itself
// is copied first.
#include "framework/core/VUniString.h"

#include <cstring>
#include <memory>

#include "framework/core/VMemoryMgr.h"
#include "framework/core/VScratch.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VIntlMgr.h"

namespace {

// Counts 16-bit units up to the first zero unit, so a surrogate pair counts as two. The text must
// not be null; AppendUniCString checks that before calling.
SInt32 UniLength(const UniChar* s) {
  SInt32 n = 0;
  while (s[n] != 0) ++n;
  return n;
}

// Uses memmove because Insert, Remove, Replace and KeepSubString shift characters inside one
// buffer, where the ranges overlap. A zero or negative n is a no-op, so callers can pass a
// computed tail without testing it.
void MoveUnits(UniChar* dest, const UniChar* src, SInt32 n) {
  if (n > 0) std::memmove(dest, src, size_t(n) * sizeof(UniChar));
}

// Block kind of the UTF-16 text classes.
constexpr SInt32 kTextBlockKind = 32;

}  // namespace

// ---- VUniString.

void VUniString::NullTerminate() {
  UniChar* u = static_cast<UniChar*>(LockBuffer());
  u[GetLength()] = 0;
  UnlockBuffer();
}

// Cuts the text to the free room instead of refusing it. With capacity 4 and "hi" stored,
// appending "jkl" finds room for 2 and gives "hijk". The old length is read before SetLength
// because it is the index where the new units go.
void VUniString::AppendUnits(const UniChar* units, SInt32 n) {
  const SInt32 length = GetLength();
  const SInt32 room = fCapacity - length;
  if (n > room) n = room;
  if (n <= 0) return;
  if (!SetLength(length + n)) return;
  UniChar* u = static_cast<UniChar*>(LockBuffer());
  if (n == 1)
    u[length] = units[0];
  else
    MoveUnits(u + length, units, n);
  UnlockBuffer();
}

// start is a zero-based offset into chars, unlike the 1-based positions used elsewhere. The string
// is emptied first, so a null chars or a count of zero or less leaves it empty. chars must lie
// outside this string's storage, which is emptied and resized before the copy.
void VUniString::FromUniText(const UniChar* chars, SInt32 start, SInt32 count, VIntlMgr*) {
  SetEmpty(false);
  if (count > fCapacity) count = fCapacity;
  if (count <= 0 || !chars) return;
  if (!SetLength(count)) return;
  UniChar* u = static_cast<UniChar*>(LockBuffer());
  MoveUnits(u, chars + start, count);
  UnlockBuffer();
}

void VUniString::AppendUniChar(UniChar c) { AppendUnits(&c, 1); }

void VUniString::AppendUniCString(const UniChar* text) {
  if (text) AppendUnits(text, UniLength(text));
}

// Unit 0 of text is the length and the characters follow it, so no zero unit is needed at the end.
void VUniString::AppendUniStr255(const UniChar* text) {
  if (text) AppendUnits(text + 1, text[0]);
}

// Converts into a scratch buffer first, so a failed conversion leaves the string as it was, even
// with replace. All or nothing applies to the conversion only: the final AppendUnits still cuts
// the result at the capacity.
void VUniString::AppendConverted(const UInt8* bytes, SInt32 byteCount, SInt32 charSet,
                                 VIntlMgr* mgr, bool replace) {
  if (byteCount < 0 || (byteCount > 0 && !bytes)) return;
  // One unit per byte at most, with the converters' usual margin.
  const SInt64 room = SInt64(byteCount) + 20;
  VScratch<UniChar, 512> work(room);
  if (!work.Ok()) return;
  UniChar* out = work.Get();
  bool complete;
  SInt32 produced = 0;
  if (charSet == kCharSetUTF8) {
    SInt32 consumed = 0;
    // Input that ends before all bytes are consumed counts as a failure, so no partly converted
    // text is stored.
    complete = mgr->ConvertUTF8ToUni(bytes, byteCount, &consumed, out, SInt32(room), &produced) &&
               consumed == byteCount;
  } else {
    const UInt8* src = bytes;
    UniChar* dst = out;
    if (charSet == kCharSetMacRoman)
      complete = mgr->ConvertTextRun(src, dst, out + room, byteCount);
    else
      complete = mgr->ConvertAnsiTextRun(src, dst, out + room, byteCount);
    // The run converters advance dst as they write, so its distance from out is the number of
    // units produced.
    produced = SInt32(dst - out);
  }
  if (!complete) return;
  // The old text and the null flag are dropped only here, once the conversion is known to be
  // complete.
  if (replace) {
    SetNull(false, -1);
    SetEmpty(false);
  }
  AppendUnits(out, produced);
}

// start is a byte offset. A character set outside the three accepted ones returns before anything
// is touched, so the old text stays.
void VUniString::FromBlock(const void* bytes, SInt32 start, SInt32 byteCount, SInt32 charSet,
                           VIntlMgr* mgr) {
  if (charSet != kCharSetMacRoman && charSet != kCharSetWindowsLatin && charSet != kCharSetUTF8)
    return;  // own set (-1, 2) and unknown codes: nothing
  AppendConverted(static_cast<const UInt8*>(bytes) + start, byteCount, charSet, ResolveIntlMgr(mgr),
                  true);
}

// The first byte is the length, so at most 255 bytes follow. The own set is read as Mac Roman, and
// any other set that is not Mac Roman is read as Windows Latin, UTF-8 included.
void VUniString::AppendPString(const unsigned char* text, SInt32 charSet) {
  if (!text) return;
  if (charSet == kCharSetOwn) charSet = kCharSetMacRoman;
  if (charSet != kCharSetMacRoman) charSet = kCharSetWindowsLatin;
  AppendConverted(text + 1, text[0], charSet, ResolveIntlMgr(GetOwnIntlMgr()), false);
}

void VUniString::AppendCString(const char* text, SInt32 charSet) {
  if (!text) return;
  if (charSet == kCharSetOwn) charSet = kCharSetMacRoman;
  if (charSet != kCharSetMacRoman) charSet = kCharSetWindowsLatin;
  AppendConverted(reinterpret_cast<const UInt8*>(text), SInt32(std::strlen(text)), charSet,
                  ResolveIntlMgr(GetOwnIntlMgr()), false);
}

void VUniString::AppendChar(char c, SInt32 charSet) {
  if (charSet == kCharSetOwn) charSet = kCharSetMacRoman;
  const UInt8 b = UInt8(c);
  const UInt8* src = &b;
  // One byte needs no scratch buffer. The number of units appended is however far the converter
  // moved dst; if it wrote nothing, AppendUnits gets 0 and the string is unchanged.
  UniChar out[2];
  UniChar* dst = out;
  if (charSet == kCharSetMacRoman)
    ResolveIntlMgr(nullptr)->ConvertTextRun(src, dst, out + 2, 1);
  else
    ResolveIntlMgr(GetOwnIntlMgr())->ConvertAnsiTextRun(src, dst, out + 2, 1);
  AppendUnits(out, SInt32(dst - out));
}

// The caller owns the returned reference and must release it. If the string cannot be created, an
// empty one is made in its place, after the lock has been released.
CFStringRef VUniString::MakeCFString() const {
  CFStringRef s;
  {
    StStringLocker lock(*this);
    s = CFStringCreateWithCharacters(kCFAllocatorDefault, lock.Units(), GetLength());
  }
  if (!s) s = CFStringCreateWithCString(kCFAllocatorDefault, "", kCFStringEncodingMacRoman);
  return s;
}

// Positions are 1-based. The kept part is moved to the front before the length is cut, since
// cutting first would lose its end. For "abcdef" with pos 3 and count 10, count becomes 6 - 3 + 1
// = 4 and "cdef" remains. A negative count changes nothing, because SetLength refuses it.
void VUniString::KeepSubString(SInt32 pos, SInt32 count) {
  const SInt32 length = GetLength();
  if (pos > length) {
    Clear(-1);
    return;
  }
  if (count > length - pos + 1) count = length - pos + 1;
  if (pos > 1) {
    UniChar* u = static_cast<UniChar*>(LockBuffer());
    MoveUnits(u, u + pos - 1, count);
    UnlockBuffer();
  }
  SetLength(count);
}

// Out-of-range positions are clamped to the start or to just past the end. A full string refuses
// the character, whereas Insert drops the end of the old text. Inserting 'c' at 3 in "abd" moves
// one unit from index 2 to 3 and then writes index 2.
void VUniString::InsertUniChar(UniChar c, SInt32 pos) {
  const SInt32 length = GetLength();
  if (pos < 1) pos = 1;
  if (pos > length + 1) pos = length + 1;
  if (!SetLength(length + 1)) return;
  UniChar* u = static_cast<UniChar*>(LockBuffer());
  MoveUnits(u + pos, u + pos - 1, length - pos + 1);
  u[pos - 1] = c;
  UnlockBuffer();
}

void VUniString::Insert(const VString& other, SInt32 pos) {
  if (&other == this) {
    VText copy(other);
    Insert(copy, pos);
    return;
  }
  VUniCopy source(other, 255);
  const SInt32 length = GetLength();
  if (pos < 1) pos = 1;
  if (pos > length + 1) pos = length + 1;
  SInt32 n = source.Get().GetLength();
  SInt32 tail = length - pos + 1;
  // With capacity 5, inserting "XY" at 2 in "abcd" leaves a tail of 5 - 1 - 2 = 2 and gives
  // "aXYbc". Inserting "UVWXYZ" there makes the tail -2, so n becomes 4 and the result is "aUVWX".
  if (SInt64(length) + n > fCapacity) {
    // Keep the inserted text, dropping the end of the old one; an inserted text
    // longer than the room is cut itself.
    tail = fCapacity - (pos - 1) - n;
    if (tail < 0) {
      n = fCapacity - (pos - 1);
      tail = 0;
    }
  }
  // The new length is never below the old one, so this resize cannot cut off the tail before it is
  // moved.
  if (!SetLength(pos - 1 + n + tail)) return;
  UniChar* u = static_cast<UniChar*>(LockBuffer());
  // The tail must move before the new text is written, because the new text lands on the tail's
  // old place.
  MoveUnits(u + pos - 1 + n, u + pos - 1, tail);
  {
    StStringLocker ls(source.Get());
    MoveUnits(u + pos - 1, ls.Units(), n);
  }
  UnlockBuffer();
}

// pos must name an existing character, so this cannot append at the end. Unlike Insert, a result
// beyond the capacity is refused whole rather than cut.
void VUniString::Replace(const VString& other, SInt32 pos, SInt32 count) {
  const SInt32 length = GetLength();
  if (pos < 1 || pos > length) return;
  // The replacement is converted (or copied, when it is this string) before
  // anything moves, and the capacity checked, so a refusal changes nothing.
  std::unique_ptr<VText> copy;
  const VString* source = &other;
  if (!other.IsUniCode() || &other == this) {
    copy = std::make_unique<VText>(other);
    source = copy.get();
  }
  if (count < 0) count = 0;
  if (count > length - pos + 1) count = length - pos + 1;
  const SInt32 n = source->GetLength();
  // Replacing 3 characters at 2 in "abcdef" with "X" gives a tail of 6 - 3 - 1 = 2 and a new
  // length of 4: "ef" moves down to index 2 and the result is "aXef".
  const SInt32 tail = length - count - (pos - 1);
  const SInt64 newLength = SInt64(length) - count + n;
  if (newLength > fCapacity) return;
  // Growth must come before the move, to have room for it. Shrinking waits until after the move,
  // or it would cut off the tail that is still to be read.
  if (newLength > length && !SetLength(SInt32(newLength))) return;
  UniChar* u = static_cast<UniChar*>(LockBuffer());
  MoveUnits(u + pos - 1 + n, u + pos - 1 + count, tail);
  {
    StStringLocker ls(*source);
    MoveUnits(u + pos - 1, ls.Units(), n);
  }
  UnlockBuffer();
  if (newLength <= length) SetLength(SInt32(newLength));
}

// Closes the gap first and shortens afterwards. A count past the end is clamped: for "abcde" with
// pos 4 and count 9, count becomes 2, nothing is moved and "abc" remains.
void VUniString::Remove(SInt32 pos, SInt32 count) {
  const SInt32 length = GetLength();
  if (pos < 1 || pos > length || count <= 0) return;
  if (count > length - pos + 1) count = length - pos + 1;
  UniChar* u = static_cast<UniChar*>(LockBuffer());
  MoveUnits(u + pos - 1, u + pos - 1 + count, length - pos + 1 - count);
  UnlockBuffer();
  SetLength(length - count);
}

// Returns a 1-based position, or 0 when c is not found. A backward search from beyond the end
// starts at the last character, and a forward one from below 1 starts at the first. A start past
// the far limit finds nothing.
SInt32 VUniString::FindUniChar(UniChar c, SInt32 start, bool backwards) const {
  const SInt32 length = GetLength();
  StStringLocker lock(*this);
  const UniChar* u = lock.Units();
  if (backwards) {
    if (start > length) start = length;
    for (SInt32 p = start; p >= 1; --p)
      if (u[p - 1] == c) return p;
  } else {
    if (start < 1) start = 1;
    for (SInt32 p = start; p <= length; ++p)
      if (u[p - 1] == c) return p;
  }
  return 0;
}

// ---- VStrInMem.

VStrInMem::VStrInMem(UniChar* buffer, SInt32 capacity, bool clear) : fBuffer(buffer) {
  // The length lives in one 16-bit unit, so the capacity cannot exceed 65535.
  fCapacity = capacity < 0 ? 0 : capacity > 65535 ? 65535 : capacity;
  fNull = false;
  if (clear) Clear(-1);
}

// Passes clear as false, since clearing would erase the text both views share.
VString* VStrInMem::Clone() const { return new VStrInMem(fBuffer, fCapacity, false); }

void VStrInMem::SetEmpty(bool) {
  fBuffer[0] = 0;
  fBuffer[1] = 0;
}

// Writes only the length and the end unit; when the string grows, the caller must fill the added
// characters. At full capacity the zero goes to index capacity + 1, which is why the buffer needs
// capacity + 2 units.
bool VStrInMem::SetLength(SInt32 length) {
  if (length < 0 || length > fCapacity) return false;
  fBuffer[0] = UniChar(length);
  fBuffer[length + 1] = 0;
  return true;
}

UniChar VStrInMem::GetUniChar(SInt32 pos) const {
  if (pos < 1 || pos > fBuffer[0]) return 0;
  return fBuffer[pos];
}

void VStrInMem::SetUniChar(SInt32 pos, UniChar c) {
  if (pos >= 1 && pos <= fBuffer[0]) fBuffer[pos] = c;
}

// ---- VText.

VText::VText() {
  fCapacity = kUnboundedCapacity;
  fNull = false;
  fBlock =
      Framework().memoryMgr ? Framework().memoryMgr->NewHandleClear(4, kTextBlockKind) : nullptr;
}

VText::VText(const VText& other) : VUniString() {
  fCapacity = kUnboundedCapacity;
  fNull = false;
  if (other.fBlock && Framework().memoryMgr)
    fBlock = Framework().memoryMgr->CopyHandle(other.fBlock);
  // Without a duplicate there are no characters to count.
  fLength = fBlock ? other.fLength : 0;
}

VText::VText(const VString& source) : VText() { AssignString(source); }

VText::VText(Handle block, bool borrowed) {
  fCapacity = kUnboundedCapacity;
  fNull = false;
  SetBlock(block, borrowed);
}

VText::~VText() { DisposeBlock(); }

void VText::DisposeBlock() {
  if (fBlock && !fBorrowed && Framework().memoryMgr) Framework().memoryMgr->DisposeHandle(fBlock);
  fBlock = nullptr;
}

// The self test is needed because the block is disposed before the copy is made. The duplicate
// belongs to this text, so the borrowed mark is cleared. If duplication fails, the old text is
// already gone and the length is 0.
VText& VText::operator=(const VText& other) {
  if (&other == this) return *this;
  DisposeBlock();
  fBorrowed = false;
  if (other.fBlock && Framework().memoryMgr)
    fBlock = Framework().memoryMgr->CopyHandle(other.fBlock);
  fLength = fBlock ? other.fLength : 0;
  return *this;
}

void VText::SetBlock(Handle block, bool borrowed) {
  // Passing the current block again keeps it and only refreshes the length and the ownership mark.
  if (block != fBlock) DisposeBlock();
  fBlock = block;
  fBorrowed = borrowed;
  const SInt32 size =
      (block && Framework().memoryMgr) ? Framework().memoryMgr->GetHandleSize(block) : 0;
  // The block holds the units and a zero unit; a smaller one holds no text.
  fLength = size >= 2 ? size / 2 - 1 : 0;
  SetNull(false, -1);
}

Handle VText::DetachBlock() {
  Handle block = fBlock;
  fBlock = nullptr;
  fLength = 0;
  fBorrowed = false;
  return block;
}

VString* VText::Clone() const { return new VText(*this); }

// Without shrink the block keeps its size and its old units, so its first unit need not be zero
// until SetLength or NullTerminate writes one.
void VText::SetEmpty(bool shrink) {
  fLength = 0;
  if (!shrink || !fBlock) return;
  if (Framework().memoryMgr->SetHandleSize(fBlock, 4)) {
    void* p = Framework().memoryMgr->LockHandle(fBlock);
    if (p) std::memset(p, 0, 4);
    Framework().memoryMgr->UnlockHandle(fBlock);
  }
}

void* VText::LockBuffer() const {
  // Text without a block still gives readers a valid zero unit. The unit is shared by such texts
  // and reset on each call; UnlockBuffer skips the same case.
  static UniChar empty[1] = {0};
  if (!fBlock) {
    empty[0] = 0;
    return empty;
  }
  return Framework().memoryMgr->LockHandle(fBlock);
}

void VText::UnlockBuffer() const {
  if (fBlock) Framework().memoryMgr->UnlockHandle(fBlock);
}

bool VText::SetLength(SInt32 length) {
  if (length < 0 || length > fCapacity || !fBlock) return false;
  // Three characters need (3 + 1) * 2 = 8 bytes. The sum is done in 64 bits so that a huge length
  // is refused below instead of wrapping.
  const SInt64 bytes = (SInt64(length) + 1) * 2;
  if (bytes > 0x7FFFFFFF) return false;
  if (!Framework().memoryMgr->SetHandleSize(fBlock, SInt32(bytes))) return false;
  // Set only after the block was resized, so a refusal keeps the old length and text.
  fLength = length;
  UniChar* u = static_cast<UniChar*>(Framework().memoryMgr->LockHandle(fBlock));
  u[length] = 0;
  Framework().memoryMgr->UnlockHandle(fBlock);
  return true;
}

UniChar VText::GetUniChar(SInt32 pos) const {
  if (pos < 1 || pos > fLength) return 0;
  StStringLocker lock(*this);
  return lock.Units()[pos - 1];
}

void VText::SetUniChar(SInt32 pos, UniChar c) {
  if (pos < 1 || pos > fLength) return;
  StStringLocker lock(*this);
  lock.Units()[pos - 1] = c;
}

// ---- VTextPath.

bool VTextPath::EnsureTrailingColon(bool add) {
  if (GetLength() > 0 && GetUniChar(GetLength()) == ':') return true;
  if (add) AppendChar(':', kCharSetMacRoman);
  return false;
}

void VTextPath::RemoveExtension() {
  // In "Disk:file.txt" the dot is at 10 of 13, so 13 - 10 + 1 = 4 characters go. A result of 0
  // means there is no dot, and the path stays as it is.
  const SInt32 dot = FindUniChar('.', GetLength(), true);
  if (dot > 0) Remove(dot, GetLength() - dot + 1);
}
