// The data file's XML preferences.
#include "engine/structure/VPrefsXMLData.h"

#include <vector>

#include "engine/data/DataAllocation.h"
#include "engine/data/DataFile.h"
#include "engine/data/base/EngineYield.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/TextEncoding.h"

namespace {

constexpr SInt32 kPrefsBlock = 128;

SInt32 HeaderLong(SInt32 offset) { return SInt32(platform::ReadBE32(DataFile().header + offset)); }
void SetHeaderLong(SInt32 offset, SInt32 v) { SetDataFileHeaderLong(offset, v); }

// The header and table header block after the text's address or length changed.
[[nodiscard]] OSErr WriteHeaders() {
  OSErr err = WriteDataFileHeader();
  if (err == noErr) err = WriteDataFileTableHeaders();
  if (err == noErr) err = FlushVolumes();
  return err;
}

// Rounds up: 128 bytes take 1 block, 129 take 2, and 0 take none. The 64-bit sum cannot overflow
// for a length near the SInt32 limit.
SInt64 Blocks(SInt64 length) { return (length + kPrefsBlock - 1) / kPrefsBlock; }

// Counts an operation busy for its scope, waiting (yielding) for others.
class Busy {
 public:
  // A holder must not start a second Busy on the same counter in its own call chain: the count
  // could not drop to 0 and the wait would not end. Write and FreeText each take one, so neither
  // may call the other.
  explicit Busy(SInt32* count) : count_(count) {
    while (*count_ != 0) EngineYield();
    ++*count_;
  }
  ~Busy() { --*count_; }

 private:
  SInt32* count_;
};

// A Mac Roman character maps to a single UTF-16 unit outside the surrogates, so each byte can be
// encoded alone and needs at most 3 of the 4 bytes in buf.
std::string MacRomanToUtf8(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    const UniChar u = MacRomanToUnicode(c);
    UInt8 buf[4];
    SInt32 consumed = 0, produced = 0;
    EncodeUTF8(&u, 1, &consumed, buf, 4, &produced);
    out.append(reinterpret_cast<const char*>(buf), size_t(produced));
  }
  return out;
}

std::string Utf8ToMacRoman(const std::string& s) {
  // UTF-8 never decodes to more UTF-16 units than it has bytes (3 bytes give 1 unit, 4 bytes give
  // 2), so this size suffices.
  std::vector<UniChar> units(s.size() + 1);
  SInt32 consumed = 0, produced = 0;
  DecodeUTF8(reinterpret_cast<const UInt8*>(s.data()), SInt32(s.size()), &consumed, units.data(),
             SInt32(units.size()), &produced);
  std::string out;
  for (SInt32 i = 0; i < produced; ++i) {
    UInt8 b = kUnmappedCharByte;
    UnicodeToMacRoman(units[size_t(i)], &b);
    out.push_back(char(b));
  }
  return out;
}

}  // namespace

OSErr VPrefsXMLData::Load() {
  // A failed read also leaves document_ set, so a later Load would answer noErr with an empty
  // document. GetString and SetString therefore test state_ before they call it.
  if (document_) return noErr;
  document_ = std::make_unique<VXmlPrefs>();
  const SInt32 address = HeaderLong(kHdrPrefsAddress);
  const SInt32 length = HeaderLong(kHdrPrefsLength);
  if (address == kNoDataAddress || length <= 0) return noErr;
  // The stored length is checked against the segment before anything is allocated.
  const SInt32 segment = SegmentOfAddress(address);
  // Segment numbers start at 1. A text at offset 1000 with length 500 passes only if the segment's
  // logical end is at least 1500.
  if (segment > SInt32(DataFile().segments.size()) ||
      OffsetOfAddress(address) + length >
          SInt64(DataFile().segments[size_t(segment - 1)].logicalEnd)) {
    state_ = kReadFailed;
    return ioErr;
  }
  std::vector<char> text(size_t(length) + 1, 0);
  if (OSErr err = ReadDataAt(address, text.data(), length)) {
    state_ = kReadFailed;
    return err;
  }
  // Freeing the bad text rewrites the headers, so even a first GetString can write to the data
  // file. Load must not hold a Busy here, because FreeText takes one.
  if (!document_->ParseBuffer(text.data(), length) || !document_->HasDocument()) {
    document_ = std::make_unique<VXmlPrefs>();
    return FreeText();
  }
  return noErr;
}

bool VPrefsXMLData::GetString(const std::string& path, std::string* out) {
  if (state_ == kReadFailed || !DataFile().open) return false;
  if (Load() != noErr) return false;
  return document_->GetString(path, out);
}

OSErr VPrefsXMLData::SetString(const std::string& path, const std::string& text) {
  // Only kReadFailed blocks a write; after kNoSpace the next SetString tries the allocation again.
  if (state_ == kReadFailed || !DataFile().open) return ioErr;
  if (OSErr err = Load()) return err;
  if (!document_->SetString(path, text)) return paramErr;
  document_->Serialize(true);
  return Write(document_->GetText());
}

OSErr VPrefsXMLData::Write(const std::string& text) {
  Busy busy(&busy_);
  const SInt32 oldAddress = HeaderLong(kHdrPrefsAddress);
  const SInt32 oldLength = HeaderLong(kHdrPrefsLength);
  const SInt32 length = SInt32(text.size());
  SInt32 address = oldAddress;
  // New space is taken only when the block count changes: going from 100 to 120 bytes stays in the
  // same block, going from 120 to 130 needs two and moves.
  const bool move = oldAddress == kNoDataAddress || Blocks(length) != Blocks(oldLength);
  if (move) {
    address = AllocateDataFileSpaceGrow(length);
    if (address == kNoDataAddress) {
      state_ = kNoSpace;
      return dskFulErr;
    }
  }
  OSErr err = WriteDataAt(address, text.data(), length);
  // The text is flushed before the header fields change, so a moved text is written out before
  // anything names it.
  if (err == noErr) err = FlushVolumes();
  if (err != noErr) {
    // Only space allocated by this call is given back; without a move the address is still the one
    // the header names.
    if (move)
      IgnoreError(FreeDataFileSpace(address, length),
                  "cleaning up after a failure the caller hears");
    return err;
  }
  SetHeaderLong(kHdrPrefsAddress, address);
  SetHeaderLong(kHdrPrefsLength, length);
  if ((err = WriteHeaders()) != noErr) return err;
  // The old space is released only after the headers were written with the new address; released
  // earlier, it could be reused while the stored header still named it.
  if (move && oldAddress != kNoDataAddress) {
    err = FreeDataFileSpace(oldAddress, oldLength);
    // The allocation is flushed even if the release failed, and the first error is the one
    // returned.
    if (OSErr flushed = FlushDataFileAllocation(); err == noErr) err = flushed;
  }
  return err;
}

OSErr VPrefsXMLData::FreeText() {
  Busy busy(&busy_);
  const SInt32 address = HeaderLong(kHdrPrefsAddress);
  const SInt32 length = HeaderLong(kHdrPrefsLength);
  if (address == kNoDataAddress) return noErr;
  // Address and length were copied above because the release below still needs them once the
  // header fields are cleared.
  SetHeaderLong(kHdrPrefsAddress, kNoDataAddress);
  SetHeaderLong(kHdrPrefsLength, 0);
  OSErr err = WriteHeaders();
  if (err == noErr && length > 0) {
    err = FreeDataFileSpace(address, length);
    if (OSErr flushed = FlushDataFileAllocation(); err == noErr) err = flushed;
  }
  return err;
}

VPrefsXMLData* DataFilePrefs() {
  if (!DataFile().open) return nullptr;
  // The data file's state owns the object, so callers must not delete the pointer. The cast below
  // relies on prefsXml holding nothing but a VPrefsXMLData.
  if (!DataFile().prefsXml) AdoptDataFilePrefsObject(std::make_unique<VPrefsXMLData>());
  return static_cast<VPrefsXMLData*>(DataFile().prefsXml.get());
}

// An empty stored text counts as no key. The cut to 255 comes after the conversion, so it counts
// Mac Roman characters: an accented letter is 2 bytes in UTF-8 but 1 here.
OSErr GetDataPairingKey(std::string* key) {
  VPrefsXMLData* prefs = DataFilePrefs();
  std::string text;
  if (prefs == nullptr || !prefs->GetString(kPrefsPairingKeyNode, &text) || text.empty()) {
    key->clear();
    return -1;
  }
  *key = Utf8ToMacRoman(text).substr(0, 255);
  return noErr;
}

OSErr SetDataPairingKey(const std::string& key) {
  VPrefsXMLData* prefs = DataFilePrefs();
  if (prefs == nullptr || prefs->SetString(kPrefsPairingKeyNode, MacRomanToUtf8(key)) != noErr)
    return -1;
  return noErr;
}

OSErr GetStructurePath(std::string* path) {
  VPrefsXMLData* prefs = DataFilePrefs();
  std::string text;
  if (prefs == nullptr || !prefs->GetString(kPrefsStructurePathNode, &text) || text.empty()) {
    path->clear();
    return -1;
  }
  *path = text;
  return noErr;
}

// Unlike the pairing key, the path is stored and read back without conversion, so callers pass it
// as UTF-8.
OSErr SetStructurePath(const std::string& path) {
  VPrefsXMLData* prefs = DataFilePrefs();
  if (prefs == nullptr || prefs->SetString(kPrefsStructurePathNode, path) != noErr) return -1;
  return noErr;
}
