// CUniString: buffers, copy-on-write, editing, search, formatting and the
// template tag finder.
//
// Capacity steps: a buffer for n units holds 64, 128, 256 or 512 units for n
// below those sizes, and n * 12 / 10 - 1 from 512 on, so repeated appends
// reallocate rarely; the capacity always exceeds the length asked for.
#include "framework/core/CUniString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "framework/core/VMemoryMgr.h"
#include "framework/core/VString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VIntlMgr.h"
#include "platform/Memory.h"
#include "platform/Resources.h"

namespace {

// The zero unit follows the header just as the units follow it in a buffer of NewBuffer, so
// HeaderOf works on the empty string too. The count -1 marks a buffer that is not shared by
// counting, and the capacity 0 makes a writer with something to store take a new one.
struct EmptyBuffer {
  CUniStringHeader header;
  UniChar zero;
};

// The one buffer of every empty string. Writes into it only ever store the
// values it holds (a zero length and a zero unit).
EmptyBuffer gEmpty = {{-1, 0, 0}, 0};

UniChar* EmptyChars() { return &gEmpty.zero; }

CUniStringHeader* HeaderOf(UniChar* chars) {
  return reinterpret_cast<CUniStringHeader*>(reinterpret_cast<char*>(chars) -
                                             sizeof(CUniStringHeader));
}

// The capacity for a requested length, or -1 when it cannot be represented.
SInt64 CapacityFor(SInt64 length) {
  // A length of 63 gets 64, but 64 already gets 128, and 600 gets 600 * 12 / 10 - 1 = 719. The
  // calculation is in 64 bits, so length * 12 cannot overflow for a 32-bit length.
  if (length < 64) return 64;
  if (length < 128) return 128;
  if (length < 256) return 256;
  if (length < 512) return 512;
  const SInt64 cap = length * 12 / 10 - 1;
  if (cap > (std::numeric_limits<SInt32>::max() - 16) / 2 - 8) return -1;
  return cap;
}

// A new buffer of the program-wide allocator: count 1, the given length, a
// zero at the length. Null when memory runs out.
UniChar* NewBuffer(SInt64 length) {
  if (length < 0) return nullptr;
  const SInt64 cap = CapacityFor(length);
  if (cap < 0) return nullptr;
  void* block;
  try {
    // One unit more than the capacity is allocated, so the zero unit has a place even when the
    // text fills the buffer.
    block = platform::NewObjectMemory(sizeof(CUniStringHeader) + size_t(cap + 1) * sizeof(UniChar));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  auto* header = static_cast<CUniStringHeader*>(block);
  header->refCount = 1;
  header->length = SInt32(length);
  header->capacity = SInt32(cap);
  UniChar* chars = reinterpret_cast<UniChar*>(header + 1);
  chars[length] = 0;
  return chars;
}

void FreeBuffer(CUniStringHeader* header) { platform::DisposeObjectMemory(header); }

SInt32 UniCStringLength(const UniChar* s) {
  if (!s) return 0;
  SInt32 n = 0;
  while (s[n]) ++n;
  return n;
}

}  // namespace

// Text services of the international manager that the strings use: one-byte
// sets to UTF-16, UTF-16 to them with the line-separator rules, and the
// tolerant comparison of two units.
namespace uniText {

// Converts count bytes (Windows Latin when ansi, else Mac Roman), one unit
// per byte, into at most room units; answers the units produced.
SInt32 BytesToUnits(const UInt8* bytes, SInt32 count, UniChar* out, SInt32 room, bool ansi) {
  const VIntlMgr* mgr = ResolveIntlMgr(nullptr);
  const UInt8* src = bytes;
  UniChar* dst = out;
  if (ansi) {
    mgr->ConvertAnsiTextRun(src, dst, out + room, count);
  } else {
    mgr->ConvertTextRun(src, dst, out + room, count);
  }
  return SInt32(dst - out);
}

// Converts count units into at most room bytes: Mac Roman with U+2028/2029
// as CR, or Windows Latin (ansi) with them as CR LF. *written receives the
// bytes; false when the room ran out first.
bool UnitsToBytes(const UniChar* units, SInt32 count, UInt8* out, SInt32 room, bool ansi,
                  SInt32* written) {
  const VIntlMgr* mgr = ResolveIntlMgr(nullptr);
  const UniChar* src = units;
  UInt8* dst = out;
  const bool all = ansi ? mgr->ConvertUniCharsCRLF(src, dst, out + room, count)
                        : mgr->ConvertUniCharsCR(src, dst, out + room, count);
  *written = SInt32(dst - out);
  return all;
}

// -1, 0 or 1; 0 when the units are equal ignoring case and accents.
int CompareCharsNoCase(UniChar a, UniChar b) {
  return ResolveIntlMgr(nullptr)->CompareChars(a, b, false);
}

// Item index of the 'STR#' list listId of the application's resources.
void GetIndexedString(Str255 out, SInt16 listId, SInt16 index) { GetIndString(out, listId, index); }

}  // namespace uniText

// ---------------------------------------------------------------------------
// Construction and buffer management

CUniString::CUniString() : fChars(EmptyChars()) {}

// Shares the source's buffer and counts one more user. A buffer with a negative count is not
// counted, so its text is copied; for the shared empty buffer that copy has length 0 and leaves
// this string at the empty buffer.
CUniString::CUniString(const CUniString& other) : fChars(EmptyChars()) {
  CUniStringHeader* h = other.Header();
  if (h->refCount < 0) {
    FromUniChars(h->length, other.Chars());
  } else {
    ++h->refCount;
    fChars = other.Chars();
  }
}

CUniString::CUniString(const char* macText) : fChars(EmptyChars()) { FromMacCString(macText); }

CUniString::CUniString(UniChar ch, SInt32 count) : fChars(EmptyChars()) {
  if (count < 1 || !AllocBuffer(count)) return;
  std::fill_n(fChars, count, ch);
}

CUniString::~CUniString() { Release(); }

CUniString& CUniString::operator=(const CUniString& other) {
  if (Chars() == other.Chars()) return *this;
  CUniStringHeader* mine = Header();
  CUniStringHeader* theirs = other.Header();
  // A negative count on this side means a buffer to be written into where the text fits; on the
  // other side, one that must not be counted. Either way the text is copied instead of shared. A
  // string at the shared empty buffer has nothing to keep, so it may take over the other's buffer.
  if ((mine->refCount < 0 && !IsSharedEmpty()) || theirs->refCount < 0) {
    FromUniChars(theirs->length, other.Chars());
  } else {
    ++theirs->refCount;  // before releasing: the two may be sharing a buffer
    Release();
    fChars = other.Chars();
  }
  return *this;
}

CUniStringHeader* CUniString::Header() const { return HeaderOf(Chars()); }

// A null fChars reads as the empty string, so code that goes through here or through Header needs
// no null check.
UniChar* CUniString::Chars() const { return fChars ? fChars : EmptyChars(); }

const UniChar* CUniString::GetChars() const { return Chars(); }

bool CUniString::IsSharedEmpty() const { return Chars() == EmptyChars(); }

void CUniString::PointAtEmpty() { fChars = EmptyChars(); }

void CUniString::Clear() {
  if (IsEmpty()) return;
  CUniStringHeader* h = Header();
  if (h->refCount < 0 && !IsSharedEmpty()) {
    h->length = 0;
    fChars[0] = 0;
    return;
  }
  Release();
}

// Overwrites fChars without releasing what it held, so callers release first or start from the
// empty buffer. When memory runs out it answers false and fChars is unchanged. On success the
// units are still undefined, but length and zero unit are set.
bool CUniString::AllocBuffer(SInt32 length) {
  if (length <= 0) {
    PointAtEmpty();
    return true;
  }
  UniChar* chars = NewBuffer(length);
  if (!chars) return false;
  fChars = chars;
  return true;
}

void CUniString::Release() {
  if (!IsSharedEmpty()) {
    CUniStringHeader* h = Header();
    // The comparison sees the count before the decrement: 1 means this was the last user and the
    // buffer is freed, 2 leaves it with 1 for the other user.
    if (h->refCount-- <= 1) FreeBuffer(h);
  }
  PointAtEmpty();
}

// Makes the buffer this string's own while keeping the text; to be called before a write in place.
// False means no memory: the string has by then let go of the shared text and is empty.
bool CUniString::CopyBeforeWrite() {
  CUniStringHeader* h = Header();
  if (h->refCount <= 1) return true;
  UniChar* old = Chars();
  const SInt32 length = h->length;
  --h->refCount;  // others still hold it, so it stays alive for the copy
  PointAtEmpty();
  if (!AllocBuffer(length)) return false;
  std::memcpy(fChars, old, (size_t(length) + 1) * sizeof(UniChar));
  return true;
}

// For callers that replace the whole text: unlike CopyBeforeWrite it may drop the old contents. A
// sole buffer that is large enough is kept, along with its old length, so the caller must set
// length and zero unit.
bool CUniString::AllocBeforeWrite(SInt32 length) {
  CUniStringHeader* h = Header();
  if (h->refCount <= 1 && h->capacity >= length) return true;
  Release();
  return AllocBuffer(length);
}

// Gives a writable buffer for at least minLength units with the present text in it; null when
// memory runs out, with the string unchanged. The length is not touched, so whoever writes other
// text calls ReleaseBuffer afterwards to set it.
UniChar* CUniString::GetBuffer(SInt32 minLength) {
  CUniStringHeader* h = Header();
  if (h->refCount <= 1 && h->capacity >= minLength) return Chars();
  const SInt32 length = h->length;
  UniChar* chars = NewBuffer(std::max(minLength, length));
  if (!chars) return nullptr;
  std::memcpy(chars, Chars(), (size_t(length) + 1) * sizeof(UniChar));
  HeaderOf(chars)->length = length;
  Release();
  fChars = chars;
  return chars;
}

// A negative newLength asks for the length to be found from the first zero unit, searched up to
// the capacity. A given length is cut to the capacity, where the extra unit still takes the zero.
void CUniString::ReleaseBuffer(SInt32 newLength) {
  // The string may have been copied since GetBuffer, and the other user must not see the change.
  if (!CopyBeforeWrite()) return;
  CUniStringHeader* h = Header();
  if (newLength < 0) {
    newLength = 0;
    while (newLength < h->capacity && fChars[newLength] != 0) ++newLength;
  }
  newLength = std::min(newLength, h->capacity);
  if (IsSharedEmpty()) return;  // length 0 and its zero unit already
  h->length = newLength;
  fChars[newLength] = 0;
}

bool CUniString::GrowTo(SInt32 newLength) {
  UniChar* chars = NewBuffer(newLength);
  if (!chars) return false;
  const SInt32 length = GetLength();
  std::memcpy(chars, Chars(), (size_t(length) + 1) * sizeof(UniChar));
  HeaderOf(chars)->length = length;
  Release();
  fChars = chars;
  return true;
}

// ---------------------------------------------------------------------------
// Assignment from data

bool CUniString::FromUniChars(SInt32 count, const UniChar* chars) {
  if (count < 0 || !chars) count = 0;
  // chars may point into this string: a sole buffer that holds them is large enough and is kept,
  // and a shared one stays alive through its other users. The first case can overlap, hence
  // memmove.
  if (!AllocBeforeWrite(count)) return false;
  if (IsSharedEmpty()) return true;
  if (count > 0) std::memmove(fChars, chars, size_t(count) * sizeof(UniChar));
  Header()->length = count;
  fChars[count] = 0;
  return true;
}

bool CUniString::FromUniCString(const UniChar* s) { return FromUniChars(UniCStringLength(s), s); }

bool CUniString::FromUniChar(UniChar ch) { return FromUniChars(1, &ch); }

bool CUniString::AssignConverted(const UInt8* bytes, SInt32 count, bool ansi) {
  if (count <= 0) return FromUniChars(0, nullptr);
  // Room for twice the bytes plus a reserve: 5 bytes ask for 50 units. As count is at least 1 the
  // request is at least 42, so the shared empty buffer is never written to.
  const SInt64 room = (SInt64(count) + 20) * 2;
  if (room > std::numeric_limits<SInt32>::max() / 4 || !AllocBeforeWrite(SInt32(room))) {
    Release();
    return false;
  }
  const SInt32 produced = uniText::BytesToUnits(bytes, count, fChars, SInt32(room), ansi);
  Header()->length = produced;
  fChars[produced] = 0;
  return true;
}

bool CUniString::FromMacCString(const char* s) {
  return AssignConverted(reinterpret_cast<const UInt8*>(s), s ? SInt32(std::strlen(s)) : 0, false);
}

bool CUniString::FromCString(const char* s) {
  return AssignConverted(reinterpret_cast<const UInt8*>(s), s ? SInt32(std::strlen(s)) : 0, true);
}

bool CUniString::FromPStringInCharSet(const unsigned char* p, bool ansi) {
  if (!p) return FromUniChars(0, nullptr);
  return AssignConverted(p + 1, p[0], ansi);
}

// length counts bytes for the one-byte sets 0 (Mac Roman) and 1 (Windows Latin) but units for 2
// (UTF-16). Any other set empties the string.
bool CUniString::FromChars(const void* src, SInt32 length, SInt32 charSet) {
  if (!src || length <= 0) return FromUniChars(0, nullptr);
  switch (charSet) {
    case 0: return AssignConverted(static_cast<const UInt8*>(src), length, false);
    case 1: return AssignConverted(static_cast<const UInt8*>(src), length, true);
    case 2: return FromUniChars(length, static_cast<const UniChar*>(src));
    default: return FromUniChars(0, nullptr);
  }
}

bool CUniString::LoadIndString(SInt16 listId, SInt16 index) {
  Str255 text;
  uniText::GetIndexedString(text, listId, index);
  return FromPString(text);
}

// ---------------------------------------------------------------------------
// Appending

void CUniString::AppendUniChars(SInt32 count, const UniChar* chars) {
  if (count <= 0 || !chars) return;
  CUniStringHeader* h = Header();
  const SInt32 length = h->length;
  if (SInt64(length) + count > std::numeric_limits<SInt32>::max() / 2) return;
  const SInt32 total = length + count;
  // With 60 units in a buffer of 64, four more fit in place; a fifth makes 65 and moves the text
  // to a new buffer of 128.
  if (h->refCount <= 1 && total <= h->capacity) {
    std::memmove(fChars + length, chars, size_t(count) * sizeof(UniChar));
    h->length = total;
    fChars[total] = 0;
    return;
  }
  // The old buffer is released only after the copy: chars may lie in it.
  UniChar* fresh = NewBuffer(total);
  if (!fresh) return;
  std::memcpy(fresh, Chars(), size_t(length) * sizeof(UniChar));
  std::memcpy(fresh + length, chars, size_t(count) * sizeof(UniChar));
  Release();
  fChars = fresh;
}

void CUniString::Append(const CUniString& other) {
  AppendUniChars(other.GetLength(), other.Chars());
}

void CUniString::AppendUniCString(const UniChar* s) { AppendUniChars(UniCStringLength(s), s); }

void CUniString::AppendUniChar(UniChar ch) { AppendUniChars(1, &ch); }

void CUniString::AppendCString(const char* s) {
  CUniString converted;
  converted.FromCString(s);
  Append(converted);
}

CUniString CUniString::Concat(const CUniString& a, const CUniString& b) {
  CUniString result;
  const SInt64 total = SInt64(a.GetLength()) + b.GetLength();
  if (total == 0 || total > std::numeric_limits<SInt32>::max() / 2) return result;
  if (!result.AllocBuffer(SInt32(total))) return result;
  std::memcpy(result.fChars, a.Chars(), size_t(a.GetLength()) * sizeof(UniChar));
  std::memcpy(result.fChars + a.GetLength(), b.Chars(), size_t(b.GetLength()) * sizeof(UniChar));
  return result;
}

// ---------------------------------------------------------------------------
// Editing

SInt32 CUniString::InsertUniChar(SInt32 index, UniChar ch) {
  if (!CopyBeforeWrite()) return GetLength();
  const SInt32 length = GetLength();
  index = std::clamp(index, SInt32(0), length);
  // The empty string comes this way as well: its capacity 0 is below 1, so it gets a buffer of its
  // own before the write.
  if (Header()->capacity < length + 1 && !GrowTo(length + 1)) return GetLength();
  std::memmove(fChars + index + 1, fChars + index, size_t(length - index + 1) * sizeof(UniChar));
  fChars[index] = ch;
  Header()->length = length + 1;
  return length + 1;
}

void CUniString::Delete(SInt32 index, SInt32 count) {
  if (index < 0) index = 0;
  const SInt32 length = GetLength();
  // Tested before CopyBeforeWrite, so a call that deletes nothing does not split a shared buffer.
  if (count <= 0 || index >= length) return;
  count = std::min(count, length - index);
  if (!CopyBeforeWrite()) return;
  // From "abcdef", index 2 and count 3 move 6 - 2 - 3 + 1 = 2 units, the f and the zero unit,
  // giving "abf".
  std::memmove(fChars + index, fChars + index + count,
               size_t(length - index - count + 1) * sizeof(UniChar));
  Header()->length = length - count;
}

// Finds all matches first, then computes the final length, so the buffer grows at most once and
// the text is moved in a single pass. Matches do not overlap and are taken from the left: "aa"
// occurs once in "aaa".
SInt32 CUniString::ReplaceAllWith(const UniChar* find, SInt32 f, const UniChar* replacement,
                                  SInt32 r, bool noCase) {
  if (f <= 0) return 0;
  const UniChar* text = Chars();
  const SInt32 length = GetLength();
  std::vector<SInt32> hits;
  for (SInt32 i = 0; i + f <= length;) {
    bool match = true;
    for (SInt32 k = 0; k < f && match; ++k) {
      const UniChar u = text[i + k];
      match = u != 0 && (noCase ? uniText::CompareCharsNoCase(u, find[k]) == 0 : u == find[k]);
    }
    if (match) {
      hits.push_back(i);
      i += f;
    } else {
      ++i;
    }
  }
  const SInt32 n = SInt32(hits.size());
  if (n == 0) return 0;
  const SInt64 newLength = SInt64(length) + SInt64(n) * (r - f);
  if (newLength > std::numeric_limits<SInt32>::max() / 2) return n;
  // The replacement may lie in this string's own buffer: keep a copy.
  std::vector<UniChar> rep(replacement, replacement + r);
  // The matches are kept as indexes, so they still hold when this or GrowTo changes the buffer.
  if (!CopyBeforeWrite()) return n;
  if (newLength > Header()->capacity && !GrowTo(SInt32(newLength))) return n;
  UniChar* chars = fChars;
  // A replacement no longer than the match never writes ahead of the reading position, so one pass
  // from the left works in place.
  if (r <= f) {
    SInt32 out = 0, in = 0;
    for (SInt32 hit : hits) {
      std::memmove(chars + out, chars + in, size_t(hit - in) * sizeof(UniChar));
      out += hit - in;
      std::copy(rep.begin(), rep.end(), chars + out);
      out += r;
      in = hit + f;
    }
    std::memmove(chars + out, chars + in, size_t(length - in) * sizeof(UniChar));
  } else {
    // A longer one would overwrite unread text from the left, so the work runs from the end.
    // "a-b-c" with "-" to "--" has matches at 1 and 3 and grows from 5 to 7: c goes to 6, the
    // second pair to 4, b to 3, the first pair to 1; a stays.
    SInt32 in = length, out = SInt32(newLength);
    for (SInt32 k = n; k-- > 0;) {
      const SInt32 tail = in - (hits[k] + f);
      out -= tail;
      std::memmove(chars + out, chars + hits[k] + f, size_t(tail) * sizeof(UniChar));
      out -= r;
      std::copy(rep.begin(), rep.end(), chars + out);
      in = hits[k];
    }
  }
  Header()->length = SInt32(newLength);
  chars[newLength] = 0;
  return n;
}

SInt32 CUniString::ReplaceAll(const UniChar* find, const UniChar* replacement) {
  return ReplaceAllWith(find, UniCStringLength(find), replacement, UniCStringLength(replacement),
                        false);
}

SInt32 CUniString::ReplaceAll(const char* find, const char* replacement) {
  CUniString f(find), r(replacement);
  return ReplaceAllWith(f.Chars(), f.GetLength(), r.Chars(), r.GetLength(), false);
}

SInt32 CUniString::ReplaceAllNoCase(const CUniString& find, const CUniString& replacement) {
  return ReplaceAllWith(find.Chars(), find.GetLength(), replacement.Chars(),
                        replacement.GetLength(), true);
}

// ---------------------------------------------------------------------------
// Sub-strings and search

CUniString CUniString::Left(SInt32 count) const { return Mid(0, std::max(count, SInt32(0))); }

CUniString CUniString::Right(SInt32 count) const {
  const SInt32 length = GetLength();
  count = std::clamp(count, SInt32(0), length);
  return Mid(length - count, count);
}

CUniString CUniString::Mid(SInt32 pos, SInt32 count) const {
  const SInt32 length = GetLength();
  if (pos < 0) pos = 0;
  if (count < 0) count = 0;
  CUniString result;
  if (pos >= length) return result;
  count = std::min(count, length - pos);
  // The whole text is answered as a copy of this string, which can share the buffer instead of
  // copying units.
  if (pos == 0 && count == length) return *this;
  result.FromUniChars(count, Chars() + pos);
  return result;
}

SInt32 CUniString::FindCharFrom(char ch, SInt32 start) const {
  const SInt32 length = GetLength();
  if (start >= length) return -1;
  if (start < 0) start = 0;
  const int wanted = static_cast<signed char>(ch);
  const UniChar* text = Chars();
  for (SInt32 i = start; i <= length; ++i) {
    if (int(text[i]) == wanted) return i;
    if (text[i] == 0) return -1;
  }
  return -1;
}

SInt32 CUniString::FindNoCase(const CUniString& sub, SInt32 start) const {
  const SInt32 length = GetLength();
  if (start > length) return -1;
  const SInt32 n = sub.GetLength();
  if (n == 0) return 0;
  if (start < 0) start = 0;
  const UniChar* text = Chars();
  const UniChar* s = sub.Chars();
  for (SInt32 i = start; i + n <= length; ++i) {
    SInt32 k = 0;
    while (k < n && uniText::CompareCharsNoCase(text[i + k], s[k]) == 0) ++k;
    if (k == n) return i;
  }
  return -1;
}

// ---------------------------------------------------------------------------
// Conversions out

bool CUniString::ToPString(unsigned char* out, SInt32 size) const {
  if (!out || size <= 0) return false;
  size = std::min(size, SInt32(256));
  SInt32 written = 0;
  const bool all = uniText::UnitsToBytes(Chars(), GetLength(), out + 1, size - 1, false, &written);
  out[0] = static_cast<unsigned char>(written);
  // False tells the caller that the text was cut; what fitted has been written with a matching
  // length byte.
  return all;
}

bool CUniString::ToPStringAlt(unsigned char* out, SInt32 size) const {
  if (!out || size <= 0) return false;
  size = std::min(size, SInt32(256));
  SInt32 written = 0;
  const bool all = uniText::UnitsToBytes(Chars(), GetLength(), out + 1, size - 1, true, &written);
  out[0] = static_cast<unsigned char>(written);
  return all;
}

bool CUniString::ToMacCString(char* out, SInt32 size) const {
  if (!out || size <= 0) return false;
  SInt32 written = 0;
  const bool all = uniText::UnitsToBytes(Chars(), GetLength(), reinterpret_cast<UInt8*>(out),
                                         size - 1, false, &written);
  out[written] = 0;
  return all;
}

bool CUniString::ToCString(char* out, SInt32 size) const {
  if (!out || size <= 0) return false;
  SInt32 written = 0;
  const bool all = uniText::UnitsToBytes(Chars(), GetLength(), reinterpret_cast<UInt8*>(out),
                                         size - 1, true, &written);
  out[written] = 0;
  return all;
}

Handle CUniString::NewCStringBlock() const {
  if (!Framework().memoryMgr) return nullptr;
  // A generous first size, cut down below once the bytes are known: three units ask for 16 bytes
  // and end with 3 if each becomes one byte.
  const SInt64 size = (SInt64(GetLength()) + 1) * 4;
  if (size > std::numeric_limits<SInt32>::max()) return nullptr;
  Handle block = Framework().memoryMgr->NewHandle(SInt32(size), 0);
  if (!block) return nullptr;
  char* bytes = static_cast<char*>(Framework().memoryMgr->LockHandle(block));
  ToMacCString(bytes, SInt32(size));
  // The zero byte is not counted, so the finished block holds the bare characters and its size is
  // the only mark of the end.
  const SInt32 used = SInt32(std::strlen(bytes));
  Framework().memoryMgr->UnlockHandle(block);
  Framework().memoryMgr->SetHandleSize(block, used);  // shrinking cannot fail
  return block;
}

// ---------------------------------------------------------------------------
// Formatting
//
// Each directive is formatted on its own with the C library, into a string
// that grows to what the directive needs, so no estimate can fall short; a
// UTF-16 argument of %s or %S is converted to Windows Latin (line separators
// become CR LF) just before its own directive is formatted.

namespace {

// Formats twice: the first call only measures, the second writes. Each needs its own argument
// list, as the first uses up args. A directive that yields nothing or fails appends nothing.
void AppendFormatted(std::string& out, const char* spec, ...) {
  va_list args;
  va_start(args, spec);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, spec, args);
  va_end(args);
  if (n > 0) {
    const size_t at = out.size();
    out.resize(at + size_t(n) + 1);
    std::vsnprintf(out.data() + at, size_t(n) + 1, spec, again);
    out.resize(at + size_t(n));
  }
  va_end(again);
}

}  // namespace

void CUniString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

// Rebuilds each directive in spec from flags, width, precision and conversion, reading the
// arguments in the order the format names them. Text is collected in out as bytes, and the string
// itself changes only at the end, so a %s argument may be this string's own units.
void CUniString::FormatV(const char* format, va_list args) {
  std::string out;
  va_list ap;
  va_copy(ap, args);
  const char* p = format ? format : "";
  while (*p) {
    if (*p != '%') {
      out.push_back(*p++);
      continue;
    }
    const char* start = p++;
    if (*p == '%') {
      out.push_back('%');
      ++p;
      continue;
    }
    std::string spec(1, '%');
    while (*p && std::strchr("-+ #0", *p)) spec.push_back(*p++);
    auto number = [&](bool allowStar) {
      if (allowStar && *p == '*') {
        // A star takes its value from the arguments and is spelled out as digits: "%*d" with 5 and
        // 42 becomes "%5lld" and prints three spaces and 42.
        spec += std::to_string(va_arg(ap, int));
        ++p;
        return;
      }
      while (*p >= '0' && *p <= '9') spec.push_back(*p++);
    };
    number(true);
    if (*p == '.') {
      spec.push_back(*p++);
      number(true);
    }
    // Says which type va_arg must read; a wrong one could put all later arguments out of step. The
    // modifier itself is not carried over into spec.
    enum { kInt, kLong, kLongLong, kSize } size = kInt;
    for (;;) {
      if (*p == 'h' || *p == 'F' || *p == 'N') {
        ++p;  // shorts are promoted to int; F and N are old pointer sizes
      } else if (*p == 'l') {
        ++p;
        size = size == kLong ? kLongLong : kLong;
      } else if (*p == 'L' || *p == 'q') {
        ++p;
        size = kLongLong;
      } else if (*p == 'z' || *p == 'j' || *p == 't') {
        ++p;
        size = kSize;
      } else {
        break;
      }
    }
    const char conversion = *p;
    if (!conversion) {
      out.append(start);  // an unfinished directive stays as text
      break;
    }
    ++p;
    switch (conversion) {
      case 'd':
      case 'i':
      case 'o':
      case 'u':
      case 'x':
      case 'X':
        spec += "ll";
        spec.push_back(conversion);
        if (conversion == 'd' || conversion == 'i') {
          long long v = size == kInt    ? va_arg(ap, int)
                        : size == kLong ? va_arg(ap, long)
                        : size == kSize ? static_cast<long long>(va_arg(ap, std::ptrdiff_t))
                                        : va_arg(ap, long long);
          AppendFormatted(out, spec.c_str(), v);
        } else {
          unsigned long long v = size == kInt    ? va_arg(ap, unsigned)
                                 : size == kLong ? va_arg(ap, unsigned long)
                                 : size == kSize
                                     ? static_cast<unsigned long long>(va_arg(ap, size_t))
                                     : va_arg(ap, unsigned long long);
          AppendFormatted(out, spec.c_str(), v);
        }
        break;
      case 'c':
      case 'C':
        spec.push_back('c');
        AppendFormatted(out, spec.c_str(), va_arg(ap, int));
        break;
      case 'p':
        spec.push_back('p');
        AppendFormatted(out, spec.c_str(), va_arg(ap, void*));
        break;
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        spec.push_back(conversion);
        AppendFormatted(out, spec.c_str(), va_arg(ap, double));
        break;
      case 's':
      case 'S': {
        // The argument is read as UTF-16 for both letters. Width and precision in spec then count
        // the converted bytes, not units.
        const UniChar* s = va_arg(ap, const UniChar*);
        spec.push_back('s');
        if (!s) {
          AppendFormatted(out, spec.c_str(), "(null)");
          break;
        }
        const SInt32 n = UniCStringLength(s);
        std::string bytes(size_t(n) * 2 + 1, '\0');  // CR LF is the longest form of a unit
        SInt32 written = 0;
        uniText::UnitsToBytes(s, n, reinterpret_cast<UInt8*>(bytes.data()), n * 2, true, &written);
        bytes.resize(size_t(written));
        AppendFormatted(out, spec.c_str(), bytes.c_str());
        break;
      }
      case 'n':
        (void)va_arg(ap, int*);  // nothing is stored through an argument
        break;
      default: break;  // an unknown conversion writes nothing and takes no argument
    }
  }
  va_end(ap);
  FromCString(out.c_str());
}

// ---------------------------------------------------------------------------
// Free functions

const CUniStringHeader* GetWideStringHeader(const CUniString* s) {
  if (!s || !s->fChars) return &gEmpty.header;
  return HeaderOf(s->fChars);
}

int CompareUniCStrings(const UniChar* a, const UniChar* b) {
  for (;; ++a, ++b) {
    // Units compare as signed, so 0x8000 and above sort before all others: U+E000 comes before
    // "A".
    const SInt16 x = SInt16(*a), y = SInt16(*b);
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

// Looks for name, ignoring case, directly after the opening mark, followed by an optional
// semicolon with digits and the closing mark. For the name row, "<row;12>" gives outNumber 12 and
// outLength 8. On failure the answer is -1 and both outputs stay 0.
SInt32 FindTemplateTag(const CUniString& text, SInt32 start, const CUniString& name,
                       SInt32* outLength, bool closing, SInt32* outNumber, bool comment) {
  CUniString pattern(comment ? "<!--" : "<");
  if (closing) pattern.AppendUniChar(u'/');
  pattern.Append(name);
  if (outLength) *outLength = 0;
  if (outNumber) *outNumber = 0;
  const SInt32 length = text.GetLength();
  const UniChar* chars = text.GetChars();
  for (SInt32 from = start;;) {
    const SInt32 pos = text.FindNoCase(pattern, from);
    if (pos < 0) return -1;
    SInt32 c = pos + pattern.GetLength();
    SInt32 number = 0;
    bool semicolon = false;
    bool bad = false;
    while (c < length) {
      const UniChar u = chars[c];
      if (u >= u'0' && u <= u'9') {
        if (!semicolon) {
          // A digit right after the name belongs to a longer name, so a search for row passes over
          // "<row2>".
          bad = true;
          break;
        }
        number = number * 10 + (u - u'0');
        ++c;
      } else if (u == u';') {
        if (semicolon) {
          bad = true;
          break;
        }
        semicolon = true;
        ++c;
      } else {
        break;
      }
    }
    bool closed = false;
    if (!bad) {
      closed = comment ? (c + 2 < length && chars[c] == u'-' && chars[c + 1] == u'-' &&
                          chars[c + 2] == u'>')
                       : (c < length && chars[c] == u'>');
    }
    if (closed) {
      if (outLength) *outLength = c + (comment ? 3 : 1) - pos;
      if (outNumber) *outNumber = number;
      return pos;
    }
    from = pos + 1;
  }
}

// Answers the index after the closing tag, -1 without an opening tag and -2 without a closing one.
// In "a<x>hi</x>b" the tag x opens at 1 with length 3 and closes at 6 with length 4: section
// becomes "hi" and the answer is 10.
SInt32 ExtractTemplateSection(const CUniString& text, SInt32 start, const CUniString& name,
                              SInt32* outNumber, CUniString& section, bool comment) {
  // section is emptied before text is read, so the two must be different strings.
  section.Clear();
  SInt32 length = 0;
  const SInt32 open = FindTemplateTag(text, start, name, &length, false, outNumber, comment);
  if (open < 0) return -1;
  const SInt32 begin = open + length;
  SInt32 length2 = 0;
  // The first closing tag ends the section; tags of the same name inside it are not paired.
  const SInt32 close = FindTemplateTag(text, begin, name, &length2, true, nullptr, comment);
  if (close < 0) return -2;
  section = text.Mid(begin, close - begin);
  return close + length2;
}

// A unit v below 5 starts a mark of v + 2 units, itself and v + 1 more: a 3 at index 0 moves on to
// 5. Marks in a row are all skipped. The answer is at most the length, also when a mark is cut off
// by the end; a negative index comes back unchanged.
SInt32 SkipEmbeddedMarks(const CUniString& text, SInt32 index) {
  const SInt32 length = text.GetLength();
  const UniChar* chars = text.GetChars();
  while (index >= 0 && index < length && chars[index] < 5) index += chars[index] + 2;
  return std::min(index, length);
}
