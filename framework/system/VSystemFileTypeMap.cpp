// The file-type map of VSystem. The framework names the kinds of documents
// it reads and writes by four-character type codes of its own; each row ties
// one to the platform's native file type and to a file-name extension, so
// that dialogs can filter, new files get the right native type and name, and
// a file found on disk is recognised by its native type or, for plain text,
// by its extension.
//
// 'FMAP' resource (big-endian): int16 count, then count entries of 14 bytes:
// type code (4), native type (4), extension code (4, normalised when loaded),
// flags (2: the top bit is the flag column, the other bits are not read).
//
// Generated type codes (rows registered on the fly) are the byte 0x08 and
// the decimal row number, the first four bytes of that text padded with
// zero bytes: 08 31 32 00 for row 12.

#include <algorithm>
#include <cstdio>
#include <memory>

#include "framework/core/VLongArray.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VIntlMgr.h"
#include "framework/system/VResourceFile.h"
#include "framework/system/VSystem.h"
#include "platform/Endian.h"
#include "platform/TextEncoding.h"

namespace {

constexpr OSType kAnyType = MakeOSType("????");
constexpr OSType kTextType = MakeOSType("TEXT");
constexpr ResType kFileMapType = MakeOSType("FMAP");
constexpr SInt32 kFileMapEntryBytes = 14;

UInt8 CodeByte(OSType code, int i) { return UInt8(code >> (24 - 8 * i)); }

OSType CodeFromBytes(const UInt8 b[4]) {
  return (OSType(b[0]) << 24) | (OSType(b[1]) << 16) | (OSType(b[2]) << 8) | OSType(b[3]);
}

bool IsDigitOrCapital(UInt8 c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }

}  // namespace

void VSystem::NormalizeTypeCode(OSType* code) {
  UInt8 b[4];
  for (int i = 0; i < 4; ++i) b[i] = CodeByte(*code, i);
  for (int i = 3; i >= 0 && b[i] == ' '; --i) b[i] = 0;
  if (b[0] == '.') {
    b[0] = b[1], b[1] = b[2], b[2] = b[3], b[3] = 0;
  }
  bool plain = true;
  for (int i = 0; i < 4 && b[i] != 0; ++i)
    if (!IsDigitOrCapital(b[i])) plain = false;
  if (!plain) {
    UniChar units[4];
    for (int i = 0; i < 4; ++i) units[i] = MacRomanToUnicode(b[i]);
    if (VIntlMgr* mgr = GetDefaultIntlMgr()) {
      mgr->ToUpperChars(units, 4, true);
    } else {
      for (UniChar& u : units)
        if (u >= 'a' && u <= 'z') u = UniChar(u - 'a' + 'A');
    }
    for (int i = 0; i < 4; ++i) UnicodeToMacRoman(units[i], &b[i]);
  }
  *code = CodeFromBytes(b);
}

OSType VSystem::ExtensionCodeFromName(const std::string& name) {
  // Positions count characters, so the UTF-8 name is read as UTF-16 units.
  std::vector<UniChar> units(name.size() + 1);
  SInt32 consumed = 0, n = 0;
  DecodeUTF8(reinterpret_cast<const UInt8*>(name.data()), SInt32(name.size()), &consumed,
             units.data(), SInt32(units.size()), &n);
  // 1-based positions n-5 .. n-1, the first dot found.
  SInt32 dot = 0;
  for (SInt32 p = std::max<SInt32>(1, n - 5); p <= n - 1; ++p) {
    if (units[size_t(p - 1)] == '.') {
      dot = p;
      break;
    }
  }
  if (dot == 0) return 0;
  UInt8 b[4] = {0, 0, 0, 0};
  for (SInt32 i = 0; i < 4 && dot + 1 + i <= n; ++i) b[i] = UInt8(units[size_t(dot + i)]);
  OSType code = CodeFromBytes(b);
  NormalizeTypeCode(&code);
  return code;
}

void VSystem::AppendFileTypeRow(OSType type, OSType nativeType, OSType extension, bool flag) {
  fTypeCodes.push_back(type);
  fNativeTypes.push_back(nativeType);
  fExtensionCodes.push_back(extension);
  fTypeFlags.push_back(flag);
}

void VSystem::LoadFileTypeMap() {
  if (VResourceFile* file = Framework().resFile) {
    std::unique_ptr<VWordArray> ids(file->GetResourceIds(kFileMapType));
    std::vector<SInt16> sorted;
    for (SInt32 i = 0; ids && i < ids->GetCount(); ++i) sorted.push_back(ids->GetWordAt(i));
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (SInt16 id : sorted) {
      Handle h = file->GetResource(kFileMapType, id, nullptr);
      if (!h) continue;
      const SInt32 size = file->GetResourceSize(h);
      const UInt8* p = static_cast<const UInt8*>(file->LockResource(h));
      if (p && size >= 2) {
        // Only whole entries that the resource really holds are read.
        const SInt32 declared = SInt16(platform::ReadBE16(p));
        const SInt32 count = std::min(declared, (size - 2) / kFileMapEntryBytes);
        for (SInt32 i = 0; i < count; ++i) {
          const UInt8* e = p + 2 + i * kFileMapEntryBytes;
          OSType extension = platform::ReadBE32(e + 8);
          NormalizeTypeCode(&extension);
          AppendFileTypeRow(platform::ReadBE32(e), platform::ReadBE32(e + 4), extension,
                            (platform::ReadBE16(e + 12) & 0x8000) != 0);
        }
      }
      file->UnlockResource(h);
      file->ReleaseResource(h);
    }
  }
  AppendFileTypeRow(kAnyType, kAnyType, 0, false);
}

SInt32 VSystem::FindTypeRow(OSType type) const {
  for (size_t i = 0; i < fTypeCodes.size(); ++i)
    if (fTypeCodes[i] == type) return SInt32(i);
  return -1;
}

bool VSystem::IsRegisteredType(OSType type) const { return FindTypeRow(type) >= 0; }

OSType VSystem::GetNativeFileType(OSType type) const {
  if (type == kAnyType) return kAnyType;
  const SInt32 row = FindTypeRow(type);
  return row < 0 ? 0 : fNativeTypes[size_t(row)];
}

OSType VSystem::GetExtensionCodeForType(OSType type) const {
  if (type == kAnyType) return kAnyType;
  const SInt32 row = FindTypeRow(type);
  return row < 0 ? 0 : fExtensionCodes[size_t(row)];
}

bool VSystem::GetFileTypeFlag(OSType type) const {
  if (type == kAnyType) return false;
  const SInt32 row = FindTypeRow(type);
  return row >= 0 && fTypeFlags[size_t(row)];
}

OSType VSystem::GetTypeForExtension(OSType extension) const {
  if (extension == kAnyType) return kAnyType;
  for (size_t i = 0; i < fExtensionCodes.size(); ++i)
    if (fExtensionCodes[i] == extension) return fTypeCodes[i];
  return 0;
}

OSType VSystem::GetTypeForNativeType(OSType nativeType) const {
  if (nativeType == kAnyType) return kAnyType;
  for (size_t i = 0; i < fNativeTypes.size(); ++i)
    if (fNativeTypes[i] == nativeType) return fTypeCodes[i];
  return 0;
}

OSType VSystem::MapFileType(OSType nativeType, bool flag, const std::string* name) const {
  if (nativeType == kAnyType) return kAnyType;
  if (nativeType == kTextType && name) {
    const OSType extension = ExtensionCodeFromName(*name);
    if (extension != 0) {
      for (size_t i = 0; i < fExtensionCodes.size(); ++i) {
        if (fExtensionCodes[i] != extension) continue;
        // Only the first row with the extension is considered.
        if (fTypeFlags[i] == flag) return fTypeCodes[i];
        break;
      }
    }
    return kTextType;
  }
  for (size_t i = 0; i < fNativeTypes.size(); ++i) {
    if (fNativeTypes[i] != nativeType) continue;
    if (fTypeFlags[i] == flag) return fTypeCodes[i];
    // The flag differs: the next row of the same native type, whatever its flag.
    for (size_t j = i + 1; j < fNativeTypes.size(); ++j)
      if (fNativeTypes[j] == nativeType) return fTypeCodes[j];
    return 0;
  }
  return 0;
}

SInt32 VSystem::RegisterFileType(OSType type, OSType extension, OSType nativeType) {
  const SInt32 row = FindTypeRow(type);
  if (row >= 0) return row + 1;
  NormalizeTypeCode(&extension);
  AppendFileTypeRow(type, nativeType, extension, false);
  return CountFileTypes();
}

OSType VSystem::NextGeneratedTypeCode() const {
  char text[16];
  std::snprintf(text, sizeof text, "\x08%d", CountFileTypes() + 1);
  UInt8 b[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4 && text[i]; ++i) b[i] = UInt8(text[i]);
  return CodeFromBytes(b);
}

OSType VSystem::RegisterNativeType(OSType nativeType) {
  const OSType code = NextGeneratedTypeCode();
  AppendFileTypeRow(code, nativeType, code, false);
  return code;
}

OSType VSystem::RegisterExtension(OSType extension) {
  const OSType code = NextGeneratedTypeCode();
  NormalizeTypeCode(&extension);
  AppendFileTypeRow(code, code, extension, false);
  return code;
}

void VSystem::UnregisterFileType(OSType type) {
  const SInt32 row = FindTypeRow(type);
  if (row < 0) return;
  fTypeCodes.erase(fTypeCodes.begin() + row);
  fNativeTypes.erase(fNativeTypes.begin() + row);
  fExtensionCodes.erase(fExtensionCodes.begin() + row);
  fTypeFlags.erase(fTypeFlags.begin() + row);
}
