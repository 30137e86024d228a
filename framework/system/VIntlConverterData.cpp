/*
 * Builds the four conversion tables of one converter number. Construction first tries a mapped
 * file from the language-support folder; if any step of that fails, it copies the application's
 * resources, and number 0 gets computed Western tables when one of the four is still missing. File
 * and resource tables have their sizes checked before a pointer to them is stored. The folder is a
 * single global read only during construction, so setting or clearing it affects just the
 * converters made afterwards.
 */
#include "framework/system/VIntlConverterData.h"

#include <strings.h>

#include <cstring>
#include <optional>
#include <string>

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VResourceFile.h"
#include "platform/Endian.h"
#include "platform/MappedFile.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TextEncoding.h"

namespace {

std::optional<FSRef> gLanguageSupportFolder;

constexpr SInt64 kTableHeader = 12;
constexpr SInt32 kSearchBytes = 44;

// Bytes a file table needs after its 12-byte header.
SInt64 FileTableBytes(int which, SInt16 width) {
  const bool toUni =
      which == VIntlConverterData::kMacToUni || which == VIntlConverterData::kWinToUni;
  // For width 2, a table to UTF-16 takes 256 + 256 + 65,536 * 2 = 131,584 bytes.
  if (width == 1) return toUni ? 512 : 65536;
  return toUni ? 512 + 131072 : 131072;
}

// True when a resource table holds what its own header says.
bool ResourceTableIsWhole(const std::vector<UInt8>& t, bool toUni) {
  const SInt64 size = SInt64(t.size());
  if (size < 2) return false;
  const SInt64 w = SInt16(platform::ReadBE16(t.data()));
  if (w < 1 || w > 8) return false;
  // Rounds to an even entry size: W of 1 or 2 gives 2, W of 3 gives 4.
  const SInt64 s = ((w + 1) / 2) * 2;
  if (toUni) {
    if (w == 1) return size >= 2 + 512;
    if (size < 4) return false;
    const SInt64 n = SInt16(platform::ReadBE16(t.data() + 2));
    // The unused slot 0 takes space too: W = 2 and N = 100 need 4 + 101 * 4 = 408 bytes.
    return n >= 0 && size >= 4 + (n + 1) * (2 + s);
  }
  if (size < 4) return false;
  const SInt64 n = SInt16(platform::ReadBE16(t.data() + 2));
  if (n < 0) return false;
  SInt64 at = 4;
  for (SInt64 i = 0; i < n; ++i) {
    // Only the range's two units must lie inside the block here; entries running past the end are
    // caught by the next turn or the final test. With W = 1, units 0x20 to 0x7E advance by 4 + 95
    // * 2 = 194 bytes.
    if (at + 4 > size) return false;
    const SInt64 first = platform::ReadBE16(t.data() + at);
    const SInt64 last = platform::ReadBE16(t.data() + at + 2);
    if (last < first) return false;
    at += 4 + (last - first + 1) * s;
  }
  return at <= size;
}

// A copy of an application resource, found through the framework's resource
// file once it exists, else through the platform's chain.
bool CopyResource(ResType type, SInt16 id, std::vector<UInt8>* out) {
  Handle h = Framework().resFile ? Framework().resFile->GetResource(type, id, nullptr)
                                 : ::GetResource(type, id);
  if (!h) return false;
  // A resource handle may exist with its data purged or not yet loaded, so it is loaded before
  // being judged missing.
  if (!*h) ::LoadResource(h);
  if (!*h) return false;
  const SInt32 size = GetHandleSize(h);
  out->assign(reinterpret_cast<const UInt8*>(*h), reinterpret_cast<const UInt8*>(*h) + size);
  return true;
}

}  // namespace

void SetLanguageSupportFolder(const FSRef& folder) { gLanguageSupportFolder = folder; }

void ClearLanguageSupportFolder() { gLanguageSupportFolder.reset(); }

VIntlConverterData::VIntlConverterData(SInt32 number) : fNumber(number) {
  if (!LoadFromFile()) LoadFromResources();
}

VIntlConverterData::~VIntlConverterData() = default;

bool VIntlConverterData::LoadFromFile() {
  if (!gLanguageSupportFolder) return false;
  std::vector<FSRef> candidates;
  FSRef item;
  for (SInt32 index = 1; FSGetFolderItem(*gLanguageSupportFolder, index, &item) == noErr; ++index) {
    SInt16 ref;
    if (FSOpenFork(item, fsRdPerm, &ref) != noErr) continue;
    UInt8 head[kSearchBytes];
    SInt32 count = kSearchBytes;
    const OSErr err = FSRead(ref, &count, head);
    IgnoreError(FSCloseFork(ref), "read-only probe: the read's result decides");
    // A file shorter than the 44 probed bytes fails here and is skipped like one with another
    // number.
    if (err == noErr && count == kSearchBytes && std::memcmp(head, "UCVT", 4) == 0 &&
        SInt32(platform::ReadBE32(head + 8)) == fNumber)
      candidates.push_back(item);
  }
  if (candidates.empty()) return false;
  const FSRef* chosen = &candidates.front();
  // Among several matches, the first whose name starts with "mac_" in any letter case and
  // continues after it wins; otherwise the first one found stays chosen.
  if (candidates.size() > 1) {
    for (const FSRef& c : candidates) {
      const std::string name = FSRefGetName(c);
      if (name.size() > 4 && strncasecmp(name.c_str(), "mac_", 4) == 0) {
        chosen = &c;
        break;
      }
    }
  }
  auto file = std::make_unique<MappedFile>();
  if (file->Open(*chosen) != noErr) return false;
  const UInt8* base = file->Data();
  const SInt64 size = file->Size();
  if (size < kSearchBytes || std::memcmp(base, "UCVT", 4) != 0) return false;
  SInt64 offsets[4];
  for (int i = 0; i < 4; ++i) offsets[i] = platform::ReadBE32(base + 12 + 4 * i);
  // Header order: Mac to UTF-16, UTF-16 to Mac, Windows to UTF-16, UTF-16 to Windows.
  const int order[4] = {kMacToUni, kUniToMac, kWinToUni, kUniToWin};
  // The width sits in this table's header and decides every table size, so the header needs its
  // own bounds check before the full one.
  if (offsets[1] + kTableHeader > size) return false;
  const SInt16 width = SInt16(platform::ReadBE16(base + offsets[1] + 8));
  if (width != 1 && width != 2) return false;
  // All four tables must fit before any member is set, so a refused file leaves nothing behind for
  // the resource path.
  for (int i = 0; i < 4; ++i)
    if (offsets[i] < kSearchBytes ||
        offsets[i] + kTableHeader + FileTableBytes(order[i], width) > size)
      return false;
  // The file stores Windows to UTF-16 third, while the enum numbers it 3, hence the mapping
  // through order.
  for (int i = 0; i < 4; ++i) fTables[order[i]] = base + offsets[i] + kTableHeader;
  fWidth = width;
  if (width == 2) {
    fMacLeadBytes = fTables[kMacToUni];
    fWinLeadBytes = fTables[kWinToUni];
  }
  // The table pointers point into the mapping, so the object must keep it for its whole life.
  fFile = std::move(file);
  fFromFile = true;
  return true;
}

void VIntlConverterData::LoadFromResources() {
  const ResType types[4] = {'macu', 'umac', 'uwin', 'winu'};
  for (int i = 0; i < 4; ++i) {
    std::vector<UInt8>& block = fBlocks[i];
    const bool toUni = i == kMacToUni || i == kWinToUni;
    if (!CopyResource(types[i], SInt16(fNumber), &block) || !ResourceTableIsWhole(block, toUni)) {
      block.clear();
      continue;
    }
    fTables[i] = block.data();
    fSizes[i] = SInt32(block.size());
  }
  if (fTables[kUniToMac]) fWidth = SInt16(platform::ReadBE16(fTables[kUniToMac]));
  fFromResources = true;
  // One missing table replaces all four, because UsesByteTables describes the whole set and the
  // two layouts cannot be mixed.
  if (fNumber == 0 && !(fTables[0] && fTables[1] && fTables[2] && fTables[3])) LoadBuiltInWestern();
}

void VIntlConverterData::LoadBuiltInWestern() {
  // The layout of a width-1 file table: 256 units by byte, 65,536 bytes by unit.
  for (int i = 0; i < 4; ++i) {
    const bool windows = i == kUniToWin || i == kWinToUni;
    std::vector<UInt8>& block = fBlocks[i];
    if (i == kMacToUni || i == kWinToUni) {
      block.assign(512, 0);
      for (int b = 0; b < 256; ++b)
        platform::WriteBE16(block.data() + 2 * b, windows ? WindowsLatinToUnicode(UInt8(b))
                                                          : MacRomanToUnicode(UInt8(b)));
    } else {
      block.assign(65536, 0);
      // Units without a counterpart keep the 0 from the fill, as does unit 0 itself.
      for (UInt32 u = 1; u < 65536; ++u) {
        UInt8 b = 0;
        if (windows ? UnicodeToWindowsLatin(UniChar(u), &b) : UnicodeToMacRoman(UniChar(u), &b))
          block[u] = b;
      }
    }
    fTables[i] = block.data();
    fSizes[i] = 0;
  }
  fWidth = 1;
  fBuiltIn = true;
}
