// VString: the value interface as strings answer it, the stream form, the
// memory form, the common search operations and the string's dialect.
//
// Stream form, in the stream's byte order: [kind 8, class code] only when the
// write is tagged 'VVAL'; the length (32-bit); when the length is above 0, the
// character set (32-bit) and length + 1 units including the terminating zero
// (16-bit units for UTF-16, bytes otherwise). An empty string is the length 0
// alone. The null flag is not stored.
//
// Memory form (values packed into blocks, host order): a count unit (16-bit
// for UTF-16, a byte for byte strings, which are written as Mac Roman) and at
// most 255 characters, plus one reserved unit; GetSpace is exactly what a
// write covers, so values packed behind a long string stay in step.
#include "framework/core/VString.h"

#include <cstring>

#include "framework/core/VMemoryMgr.h"
#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VIntlMgr.h"
#include "framework/system/VStream.h"

namespace {

// Characters that the memory form keeps: 255, or 254 for a Windows Latin
// string, which is converted to Mac Roman with the converters' one-byte margin.
SInt32 MemoryFormLength(const VString& s) {
  const SInt32 limit = s.GetCharSet() == kCharSetWindowsLatin ? 254 : 255;
  const SInt32 len = s.GetLength();
  return len < limit ? len : limit;
}

}  // namespace

VIntlMgr* ResolveIntlMgr(VIntlMgr* mgr) {
  if (mgr) return mgr;
  if (Framework().intlMgr) return Framework().intlMgr;
  // Strings made before the framework starts (or after it ends) convert with
  // the tables of the default dialect.
  static VIntlMgr* fallback = [] {
    VIntlMgr* m = new VIntlMgr(kDefaultDialect);
    m->Load();
    return m;
  }();
  return fallback;
}

VString::VString() = default;

VString::~VString() {
  if (fIntlMgr) fIntlMgr->Release();
}

void VString::SetDialect(SInt32 dialect) {
  if (fIntlMgr) fIntlMgr->Release();
  fIntlMgr = VIntlMgr::GetForDialect(dialect);
}

// ---- Value interface.

void VString::SetNull(bool null, SInt32 index) {
  if (null) SetEmpty(true);
  fNull = null;
  SetDirty(true, index);
}

void VString::Clear(SInt32 index) {
  SetEmpty(true);
  SetNull(false, index);
}

void VString::GetString(VString& out, SInt32) const { out.FromString(*this, -1); }

void VString::GetFormattedString(VString& out, const VValue* format, SInt32) const {
  out.AssignString(*this);
  if (format) out.ApplyTextFormat(*format);
}

void VString::GetValue(VValue& dest, SInt32) const { dest.FromString(*this, -1); }

void VString::FromValueSameKind(const VValue& source, SInt32) {
  SetNull(source.IsNull(-1), -1);
  if (!source.IsNull(-1)) source.GetFormattedString(*this, nullptr, -1);
}

void VString::FromString(const VString& source, SInt32) { AssignString(source); }

void VString::FromValue(const VValue& source, SInt32) {
  if (source.IsNull(-1))
    SetNull(true, -1);
  else
    source.GetFormattedString(*this, nullptr, -1);
}

SInt32 VString::CompareTo(const VValue& other, bool diacritical, SInt32) const {
  if (other.GetValueKind() == kValueKindString)
    return CompareStrings(static_cast<const VString&>(other), diacritical);
  VStr<255> text;
  other.GetFormattedString(text, nullptr, -1);
  return CompareStrings(text, diacritical);
}

// ---- Stream form.

SInt32 VString::WriteToStream(VStream* stream, OSType tag) const {
  if (tag == kValueStreamTag) {
    stream->PutLong(kValueKindString);
    stream->PutLong(GetStringClass());
  }
  const SInt32 length = GetLength();
  stream->PutLong(length);
  if (length > 0) {
    stream->PutLong(GetCharSet());
    StStringLocker lock(*this);
    if (IsUniCode())
      stream->PutUniChars(reinterpret_cast<const UInt16*>(lock.Units()), length + 1);
    else
      stream->PutData(lock.Bytes(), length + 1);
  }
  return stream->GetError();
}

SInt32 VString::ReadFromStream(VStream* stream, OSType) {
  const SInt32 length = stream->GetLong();
  if (stream->GetError() != 0) return stream->GetError();
  if (length <= 0) {
    Clear(-1);
    return kStringReadEmpty;
  }
  const SInt32 storedSet = stream->GetLong();
  if (stream->GetError() != 0) return stream->GetError();
  const SInt64 width = storedSet == kCharSetUTF16 ? 2 : 1;
  const SInt64 bytes = (SInt64(length) + 1) * width;
  // A length that the stream cannot hold is corrupt data, never an allocation.
  const SInt32 size = stream->GetSize(), pos = stream->GetPos();
  if (pos >= 0 && size >= 0 && bytes > SInt64(size) - pos) {
    stream->MovePos(size - pos);
    return kStreamEndOfDataErr;
  }
  if (!SetLength(length)) {
    stream->MovePos(SInt32(bytes));
    return kStringTooLong;
  }
  if (storedSet == GetCharSet()) {
    SInt32 count = length + 1;
    {
      StStringLocker lock(*this);
      if (IsUniCode())
        stream->GetUniChars(reinterpret_cast<UInt16*>(lock.Units()), &count);
      else
        stream->GetData(lock.Bytes(), &count);
    }
    NullTerminate();  // the stored terminator is not trusted
    return stream->GetError();
  }
  // The length only proved that the text fits; until the conversion has run
  // the string holds no text rather than whatever the storage held.
  SetEmpty(false);
  void* block = Framework().memoryMgr ? Framework().memoryMgr->NewPtr(SInt32(bytes)) : nullptr;
  if (!block) {
    // Keep the stream in step for whatever follows this value.
    SetEmpty(true);
    stream->MovePos(SInt32(bytes));
    return memFullErr;
  }
  SInt32 count = length + 1;
  if (storedSet == kCharSetUTF16) {
    stream->GetUniChars(static_cast<UInt16*>(block), &count);
    if (stream->GetError() == 0)
      FromUniText(static_cast<const UniChar*>(block), 0, length, nullptr);
  } else {
    stream->GetData(block, &count);
    if (stream->GetError() == 0) FromBlock(block, 0, length, storedSet, nullptr);
  }
  Framework().memoryMgr->DisposePtr(block);
  return stream->GetError();
}

// ---- Memory form.

SInt32 VString::GetSpace() const { return GetBytesPerChar() * (MemoryFormLength(*this) + 2); }

void* VString::WriteToPtr(void* address) const {
  UInt8* out = static_cast<UInt8*>(address);
  if (IsUniCode()) {
    // Through an aligned copy: packed blocks place strings at any address.
    UniChar buf[256];
    ToUniStr255(buf, 255);
    std::memcpy(out, buf, (size_t(buf[0]) + 1) * sizeof(UniChar));
  } else {
    ToPString(out, 255, kCharSetMacRoman);
  }
  return out + GetSpace();
}

const void* VString::LoadFromPtr(const void* address) {
  const UInt8* in = static_cast<const UInt8*>(address);
  if (IsUniCode()) {
    UniChar count;
    std::memcpy(&count, in, sizeof count);
    if (count > 255) count = 255;
    UniChar buf[256];
    buf[0] = count;
    std::memcpy(buf + 1, in + 2, size_t(count) * sizeof(UniChar));
    SetEmpty(false);
    AppendUniStr255(buf);
    SetNull(false, -1);
    // Step over what is stored even when this string kept less of it.
    return in + 2 * (SInt32(count) + 2);
  }
  FromPStringInCharSet(in, kCharSetMacRoman);
  return in + in[0] + 2;
}

// ---- Common text operations.

CFMutableStringRef VString::MakeMutableCFString() const {
  CFStringRef s = MakeCFString();
  CFMutableStringRef copy = CFStringCreateMutableCopy(kCFAllocatorDefault, 0, s);
  if (s) CFRelease(s);
  return copy;
}

SInt32 VString::Find(const VString& other, SInt32 start, bool diacritical) const {
  if (other.IsNull(-1)) return 0;  // a null text matches no window
  const SInt32 length = GetLength();
  if (start < 1) start = 1;
  if (start > length) return 0;
  const SInt32 e = other.GetLength();
  if (SInt64(start) + e - 1 > length) return 0;
  VUniCopy self(*this, 255);
  VUniCopy what(other, 255);
  VIntlMgr* mgr = ResolveIntlMgr(nullptr);
  StStringLocker ls(self.Get());
  StStringLocker lw(what.Get());
  // Each window is compared in place, whatever the length of the search text.
  for (SInt32 p = start; p + e - 1 <= length; ++p) {
    if (mgr->CompareUnits(ls.Units() + p - 1, e, lw.Units(), e, diacritical) == 0) return p;
  }
  return 0;
}

bool VString::BeginsWith(const VString& other, bool diacritical) const {
  return Find(other, 1, diacritical) == 1;
}

bool VString::EndsWith(const VString& other, bool diacritical) const {
  const SInt32 length = GetLength(), e = other.GetLength();
  if (e == 0) return true;
  if (e > length) return false;
  const SInt32 p = Find(other, length - e + 1, diacritical);
  return p != 0 && p + e == length + 1;
}

// ---- VUniCopy.

VUniCopy::VUniCopy(const VString& source, SInt32 shortLimit) : fString(&source) {
  if (source.IsUniCode()) return;
  if (source.GetLength() <= shortLimit)
    fOwned = new VStr<255>;
  else
    fOwned = new VText;
  fOwned->AssignString(source);
  fString = fOwned;
}

VUniCopy::~VUniCopy() { delete fOwned; }
