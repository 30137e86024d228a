// Structure and data pairing.
#include "engine/structure/StructureDataPairing.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>
#include <vector>

#include "engine/data/DataFile.h"
#include "engine/data/DataResources.h"
#include "engine/data/TableGlobals.h"
#include "engine/structure/CPseudoResFile.h"
#include "engine/structure/DataFileTables.h"
#include "engine/structure/PrefResources.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/TableStructureList.h"
#include "engine/structure/VPrefsXMLData.h"
#include "framework/system/HandleUtilities.h"
#include "platform/Endian.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TextEncoding.h"

namespace {

// Two refusal codes reach LastFileError. 125 stands for a refusal that still needs its alert, and
// CheckStructureDataPairing raises alert 169 item 1 for that code alone. 3 marks a refusal whose
// specific alert or log message was already issued, so no general alert follows it.
constexpr OSErr kPairingRefused = 125;
constexpr OSErr kRefusedReported = 3;
constexpr ResType kIdentityType = 'STID';
constexpr SInt32 kIdentityDigits = 16;

// Exactly sixteen characters from 0-9 and A-F pass. Lower-case digits fail, which matches what
// NewIdentity produces. Both identity readers treat a value that fails here as absent, so damaged
// text can never make two files look unrelated; they fall back to the layout test instead.
bool WellFormedIdentity(const std::string& id) {
  if (id.size() != size_t(kIdentityDigits)) return false;
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

// 64 bits no other structure is likely to have: random bits mixed with the clock.
std::string NewIdentity() {
  std::random_device device;
  UInt64 bits = (UInt64(device()) << 32) ^ UInt64(device());
  UInt32 now = 0;
  GetDateTime(&now);
  bits ^= UInt64(now) * 0x9E3779B97F4A7C15ull ^ UInt64(TickCount());
  // Zero would give sixteen '0' digits; it is replaced by 1, so no generated identity is all
  // zeros.
  if (bits == 0) bits = 1;
  static const char kHex[] = "0123456789ABCDEF";
  std::string id(kIdentityDigits, '0');
  // Fills from the last digit backwards, four bits at a time, and always runs through all sixteen
  // places, so small values keep their leading zeros: 0x1F becomes 000000000000001F.
  for (SInt32 i = kIdentityDigits - 1; i >= 0; --i, bits >>= 4) id[size_t(i)] = kHex[bits & 15];
  return id;
}

[[nodiscard]] OSErr WriteStructureIdentity(const std::string& id) {
  Str255 buffer = {0};
  buffer[0] = UInt8(id.size());
  std::memcpy(buffer + 1, id.data(), id.size());
  return WritePrefString(kIdentityType, -1, buffer);
}

// The layout test for files without identities: the tables the data file
// holds and the tables its indexes name must all be the structure's.
std::string LayoutMismatch() {
  const SInt32 structureTables = OpenTableStructures().Count();
  const SInt32 dataTables = DataTableCount();
  // Only an excess of tables in the data file counts against it. A structure with 5 tables accepts
  // a data file with 3, since tables may have been added to the structure since, but a data file
  // with 6 is a mismatch.
  if (dataTables > structureTables)
    return "it holds " + std::to_string(dataTables) + " tables and the structure " +
           std::to_string(structureTables);
  const std::vector<UInt8>& headers = DataFile().indexHeaders;
  // Headers are fixed-size entries laid end to end; the condition stops before a partial entry at
  // the tail, so each read stays inside the vector.
  for (size_t at = 0; at + kIndexHeaderSize <= headers.size(); at += kIndexHeaderSize) {
    const UInt8* h = headers.data() + at;
    // Entries of this kind are passed over before their table number is read, so that number
    // cannot cause a mismatch.
    if (h[kIhKind] == kIndexKindWithoutField) continue;
    const SInt16 table = SInt16(platform::ReadBE16(h + kIhTable));
    if (table < 1 || table > structureTables)
      return "its index " + std::to_string(at / kIndexHeaderSize + 1) + " belongs to table " +
             std::to_string(table) + ", which the structure does not have";
  }
  return {};
}

// What the stored records of a table carry, read from the first live ones
// (the file's own bytes, as the journal will leave them): a field count and
// the field types the structure's table does not have; empty when they
// agree or the table holds none yet.
constexpr SInt32 kRecordsLookedAt = 8;
// The stored record's layout (the record layer's, above this one): a 14-byte
// header, then the image: int16 marker (1, or 256 in the other byte order),
// uint16 fixed length, int16 field count, two bytes, then 4 bytes per field
// whose first is the field's type.
constexpr SInt32 kRecordHeaderSize = 14;
constexpr SInt32 kRecordImageHeaderSize = 8;
constexpr SInt32 kRecordDirectoryEntrySize = 4;
constexpr SInt32 kImgMarker = 0;
constexpr SInt32 kImgFieldCount = 4;
// Caps the search through the address slots. At 8 bytes a slot, at most 2048 bytes of addresses
// are read, even for a table whose first slots are all unused.
constexpr SInt32 kSlotsLookedAt = 256;

// Walks from the table's header entry to its address index block, to the first address page named
// there, to the records themselves, and hands each record's field directory to ImageFieldsMisfit.
// An empty answer means no disagreement was found, which includes a table with no entry, slots or
// page; a failed read is reported as a disagreement.
std::string RecordFieldsDisagree(SInt16 table, const TableStructure& structure) {
  const UInt8* entry = DataTableEntry(table);
  if (entry == nullptr) return {};
  const bool native = DataFile().nativeOrder;
  // Values in the address blocks follow the data file's byte order: taken as big-endian when
  // nativeOrder is set, swapped otherwise. The table header entry below is read as big-endian
  // without this step, so the two must not be mixed.
  const auto word = [native](const UInt8* p) {
    const UInt32 v = platform::ReadBE32(p);
    return native ? v : platform::Swap32(v);
  };
  const SInt32 indexBlock = SInt32(platform::ReadBE32(entry + kTblAddressIndexBlock));
  const SInt32 slots = std::min(RecordSlotCount(table), kSlotsLookedAt);
  if (slots <= 0 || indexBlock <= 0) return {};
  UInt8 firstPage[4];
  if (ReadDataAt(indexBlock, firstPage, 4) != noErr) return "its record addresses cannot be read";
  const SInt32 page = SInt32(word(firstPage));
  if (page <= 0) return {};
  // Each slot is an address followed by a size, four bytes apiece; slot 3 therefore has its
  // address at byte 24 and its size at byte 28.
  std::vector<UInt8> pairs(size_t(slots) * 8);
  if (ReadDataAt(page, pairs.data(), SInt32(pairs.size())) != noErr)
    return "its record addresses cannot be read";
  const std::string name = "table " + std::to_string(table);
  SInt32 looked = 0;
  for (SInt32 n = 0; n < slots && looked < kRecordsLookedAt; ++n) {
    const SInt32 address = SInt32(word(&pairs[size_t(n) * 8]));
    const SInt32 size = SInt32(word(&pairs[size_t(n) * 8 + 4]));
    // A slot without a positive address, or too small for the 14-byte record header and 8-byte
    // image header, is skipped before it is counted. Unused slots therefore do not use up the
    // eight records to be examined.
    if (address <= 0 || size < kRecordHeaderSize + kRecordImageHeaderSize) continue;
    ++looked;
    UInt8 head[kRecordHeaderSize + kRecordImageHeaderSize];
    if (ReadDataAt(address, head, SInt32(sizeof head)) != noErr)
      return "record " + std::to_string(n) + " of its " + name + " cannot be read";
    const UInt8* image = head + kRecordHeaderSize;
    // Each record states its own byte order through its marker: bytes 00 01 read as 1 and mean
    // big-endian, anything else is taken as little-endian. The file's nativeOrder plays no part
    // here.
    const bool big = platform::ReadBE16(image + kImgMarker) == 1;
    const SInt32 fields = SInt16(big ? platform::ReadBE16(image + kImgFieldCount)
                                     : platform::ReadLE16(image + kImgFieldCount));
    // The image's header and as much of its directory as the record holds.
    const SInt64 directory = std::clamp<SInt64>(SInt64(fields) * kRecordDirectoryEntrySize, 0,
                                                size - kRecordHeaderSize - kRecordImageHeaderSize);
    // The directory length was clamped to what the record can hold, so a damaged field count
    // cannot cause a read past its end. With 5 fields the directory wants 20 bytes, but a record
    // of size 30 has only 30 - 14 - 8 = 8 left, so front is 16 bytes. A negative count leaves just
    // the image header.
    std::vector<UInt8> front(size_t(kRecordImageHeaderSize + directory));
    std::memcpy(front.data(), image, kRecordImageHeaderSize);
    if (directory > 0 &&
        ReadDataWithin(address, kRecordHeaderSize + kRecordImageHeaderSize,
                       front.data() + kRecordImageHeaderSize, SInt32(directory)) != noErr)
      return "record " + std::to_string(n) + " of its " + name + " cannot be read";
    if (std::string misfit = ImageFieldsMisfit(structure, front.data(), SInt32(front.size()));
        !misfit.empty())
      return "record " + std::to_string(n) + " of its " + name + " holds " + misfit;
  }
  return {};
}

// A data file served although no identity proves it is the structure's:
// none is recorded in it while it stays open, and, paired on the operator's
// word alone, neither is the structure's path, so that the next opening
// weighs it again.
struct UnprovenPairing {
  // Set by CheckStructureIdentity and emptied at the start of each check, so it describes the
  // latest file judged there and no earlier one.
  std::optional<FSRef> file;
  // True when confirmUncertainPairing accepted a doubtful file; false when the records agreed but
  // the structure recorded in the file is a different one that still exists.
  bool onAnswer = false;
};
UnprovenPairing& Unproven() {
  static UnprovenPairing pairing;
  return pairing;
}
// Compares the remembered file with the first segment now open, so a mark left by one data file
// does not hold back recording in another opened later.
bool OpenDataFileUnproven() {
  const UnprovenPairing& u = Unproven();
  return u.file && DataFile().open && !DataFile().segments.empty() &&
         SameFileOnDisk(*u.file, DataFile().segments[0].file);
}

// Without an installed alert service the list and item numbers go to the log, so a refusal still
// leaves a trace when there is no user interface.
void Alert(SInt16 list, SInt16 item) {
  PairingServices& s = StructurePairingServices();
  if (s.alert) {
    s.alert(list, item);
  } else {
    platform::Log(platform::LogLevel::kWarning, "data file pairing: STR# " + std::to_string(list) +
                                                    " item " + std::to_string(item));
  }
}

// Always answers false, which lets a bool check store its error and return in one statement.
bool Refuse(OSErr code) {
  LastFileError() = code;
  return false;
}

// The companion's 'WEDD' 0 (old data files): the key, or empty.
std::string CompanionKey(SInt16 res) {
  const SInt16 saved = CurResFile();
  UseResFile(res);
  Handle h = Get1Resource('WEDD', 0);
  UseResFile(saved);
  if (h == nullptr || GetHandleSize(h) < 1) return std::string();
  const UInt8* p = reinterpret_cast<const UInt8*>(*h);
  // The length byte is limited to the bytes actually present: a length of 20 in an 11-byte handle
  // yields a 10-character key rather than a read past the handle's end.
  const size_t n = std::min<size_t>(p[0], size_t(GetHandleSize(h) - 1));
  return std::string(reinterpret_cast<const char*>(p + 1), n);
}

// Replaces the 'WEDD' 0 resource or adds it when missing, as a length byte followed by the key.
// The current resource file is switched for the work and restored on every return, since callers
// depend on their own selection.
[[nodiscard]] OSErr WriteCompanionKey(SInt16 res, const std::string& key) {
  const SInt16 saved = CurResFile();
  UseResFile(res);
  Handle h = Get1Resource('WEDD', 0);
  const Size size = Size(key.size() + 1);
  if (h == nullptr) {
    h = NewHandle(size);
    if (h == nullptr) {
      UseResFile(saved);
      return memFullErr;
    }
    AddResource(h, 'WEDD', 0, reinterpret_cast<ConstStr255Param>("\0"));
  } else {
    SetHandleSize(h, size);
    ChangedResource(h);
  }
  OSErr err = ResError();
  if (err == noErr && MemError() == noErr) {
    (*h)[0] = char(key.size());
    std::memcpy(*h + 1, key.data(), key.size());
    // Marked again once the new bytes are in place, because WriteResource writes only a resource
    // flagged as changed.
    ChangedResource(h);
    WriteResource(h);
    err = ResError();
  }
  UseResFile(saved);
  return err;
}

// Keeps the trailing colon: "HD:Base:App" gives "HD:Base:". A path with no colon gives an empty
// folder, which the callers treat as nothing to be relative to.
std::string FolderOf(const std::string& path) {
  const size_t colon = path.rfind(':');
  return colon == std::string::npos ? std::string() : path.substr(0, colon + 1);
}

}  // namespace

PairingServices& StructurePairingServices() {
  static PairingServices services;
  return services;
}

// An unreadable key and an empty one both answer -1 and leave the output empty, so callers that
// ignore the error can test just for emptiness.
OSErr ReadPairingKey(std::string* key) {
  Str255 buffer = {0};
  key->clear();
  if (ReadPrefString('WEDD', -1, buffer) != noErr || buffer[0] == 0) return -1;
  key->assign(reinterpret_cast<const char*>(buffer + 1), buffer[0]);
  return noErr;
}

OSErr WritePairingKey(const std::string& key) {
  Str255 buffer = {0};
  const size_t n = std::min<size_t>(key.size(), 255);
  buffer[0] = UInt8(n);
  std::memcpy(buffer + 1, key.data(), n);
  return WritePrefString('WEDD', -1, buffer);
}

// The path is stored as big-endian UTF-16 and returned as UTF-8. A missing resource or one with no
// whole unit answers -1; an odd last byte is dropped by the division.
OSErr ReadStoredDataPath(std::string* path) {
  path->clear();
  Handle h = nullptr;
  if (ReadPrefHandle('DTPT', -1, &h, true) != noErr || h == nullptr) return -1;
  const SInt32 units = SInt32(GetHandleSize(h) / 2);
  std::vector<UniChar> text(static_cast<size_t>(units));
  for (SInt32 i = 0; i < units; ++i) text[size_t(i)] = platform::ReadBE16(*h + 2 * i);
  DisposeHandle(h);
  if (units == 0) return -1;
  // Three bytes per unit is enough: a single UTF-16 unit needs at most three in UTF-8, and a
  // surrogate pair needs four for its two units.
  std::vector<UInt8> utf8(size_t(units) * 3 + 1);
  SInt32 consumed = 0, produced = 0;
  EncodeUTF8(text.data(), units, &consumed, utf8.data(), SInt32(utf8.size()), &produced);
  path->assign(reinterpret_cast<const char*>(utf8.data()), size_t(produced));
  return noErr;
}

OSErr WriteStoredDataPath(const std::string& path) {
  // UTF-8 never decodes to more UTF-16 units than it has bytes, so the byte count bounds the
  // buffer; a four-byte character, for instance, becomes two units.
  std::vector<UniChar> units(path.size() + 1);
  SInt32 consumed = 0, produced = 0;
  if (!DecodeUTF8(reinterpret_cast<const UInt8*>(path.data()), SInt32(path.size()), &consumed,
                  units.data(), SInt32(units.size()), &produced))
    return paramErr;
  std::vector<UInt8> bytes(size_t(produced) * 2);
  for (SInt32 i = 0; i < produced; ++i)
    platform::WriteBE16(&bytes[size_t(2 * i)], units[size_t(i)]);
  return WritePrefResource('DTPT', -1, bytes.data(), SInt32(bytes.size()), true);
}

// Passes only when the typed text equals the structure's key exactly, including case. No one to
// ask, or no answer given, counts as a refusal.
bool RunPairingDialog(const std::string& structureKey, const std::string& dataKey) {
  PairingServices& s = StructurePairingServices();
  if (!s.askDataKey) {
    platform::Log(platform::LogLevel::kWarning,
                  "data file pairing: no one to type the structure's key; refused");
    return false;
  }
  const std::optional<std::string> typed = s.askDataKey(structureKey, dataKey);
  return typed.has_value() && *typed == structureKey;
}

// Decides by which keys exist. Two keys must be equal. A key only in the structure needs a
// designer or administrator to confirm and type it, after which it is copied to the data side. A
// key only in the data file is refused. With neither, a data file not in the old format must still
// pass CheckStructureIdentity. On false, LastFileError holds the reason.
bool CheckStructureDataPairing(bool oldFormat, const FSRef& dataFile) {
  PairingServices& s = StructurePairingServices();
  std::string structureKey, dataKey;
  IgnoreError(ReadPairingKey(&structureKey),
              "a key that cannot be read stays empty, which the checks below handle");
  SInt16 res = -1;
  if (oldFormat) {
    res = OpenDataResFile(dataFile, fsRdWrPerm);
    if (res != -1) dataKey = CompanionKey(res);
  } else {
    IgnoreError(GetDataPairingKey(&dataKey),
                "a key that cannot be read stays empty, which the checks below handle");
  }
  bool passed = false;
  bool update = false;
  OSErr refusal = kPairingRefused;
  if (!structureKey.empty() && !dataKey.empty()) {
    passed = structureKey == dataKey;
  } else if (!structureKey.empty()) {
    if (!s.ensureToken()) {
      Alert(1012, 22);
      refusal = kRefusedReported;
    } else if (!s.userIsDesignerOrAdmin()) {
      Alert(1012, 23);
      refusal = kRefusedReported;
    } else if (s.confirmPairing && s.confirmPairing() && RunPairingDialog(structureKey, dataKey)) {
      passed = update = true;
    }
  } else {
    passed = dataKey.empty();
  }
  OSErr err = noErr;
  // The key is written only after acceptance, and before the companion file is closed below,
  // because WriteCompanionKey needs it open.
  if (passed && update)
    err = oldFormat ? (res != -1 ? WriteCompanionKey(res, structureKey) : OSErr(resFNotFound))
                    : SetDataPairingKey(structureKey);
  if (res != -1) {
    UpdateResFile(res);
    CloseResFile(res);
  }
  if (!passed) {
    // The two cases that raised their own alert changed the code to kRefusedReported, so the user
    // sees one message rather than two.
    if (refusal == kPairingRefused) Alert(169, 1);
    return Refuse(refusal);
  }
  // Without a key on both sides nothing above proved the data file is this
  // database's: its identity (or its layout) must.
  if (!oldFormat && structureKey.empty())
    if (CheckStructureIdentity(dataFile) != noErr) return false;
  // A failed write does not withdraw the acceptance; the file is served this time and
  // LastFileError is cleared below.
  if (err != noErr) {
    // The pairing was accepted but could not be kept: the next opening asks again.
    platform::Log(platform::LogLevel::kWarning,
                  "data file pairing accepted but not recorded: " + std::to_string(err));
  }
  LastFileError() = noErr;
  return true;
}

// Moves the pairing key from the companion resource file into the data file. The error of the move
// takes precedence over one from the final flush, and a companion without a key is not an error.
OSErr RecordStructureDataPairing(const FSRef& dataFile) {
  const SInt16 res = OpenDataResFile(dataFile, fsRdWrPerm);
  if (res == -1) return LastFileError();
  const SInt16 saved = CurResFile();
  UseResFile(res);
  OSErr err = noErr;
  Handle h = Get1Resource('WEDD', 0);
  if (h != nullptr) {
    const std::string key = CompanionKey(res);
    // The resource goes only once its key is stored in the data file, so a failed write leaves the
    // old copy in place. An empty key has nothing to carry over and is simply removed.
    if (key.empty() || (err = SetDataPairingKey(key)) == noErr) {
      RemoveResource(h);
      // RemoveResource takes the handle out of the resource map without freeing it, so the memory
      // belongs to this code from then on.
      DisposeHandle(h);
    }
  }
  UpdateResFile(res);
  UseResFile(saved);
  CloseResFile(res);
  if (OSErr flushed = FlushVolumes(); err == noErr) err = flushed;
  return err;
}

// The output is filled only with a well-formed identity; otherwise it stays empty and the answer
// is -1.
OSErr ReadStructureIdentity(std::string* identity) {
  Str255 buffer = {0};
  identity->clear();
  if (ReadPrefString(kIdentityType, -1, buffer) != noErr || buffer[0] == 0) return -1;
  std::string id(reinterpret_cast<const char*>(buffer + 1), buffer[0]);
  if (!WellFormedIdentity(id)) return -1;
  *identity = id;
  return noErr;
}

std::string DataFileStructureIdentity() {
  VPrefsXMLData* prefs = DataFilePrefs();
  std::string text;
  if (prefs == nullptr || !prefs->GetString(kPrefsStructureIdentityNode, &text) ||
      !WellFormedIdentity(text))
    return std::string();
  return text;
}

// Two identities settle the matter by equality alone. If either is missing, the table layout is
// compared first, and only a layout that fits goes on to PairingDoubt. A doubt needs the
// operator's consent, while agreeing records with another structure still on disk are served but
// marked unproven. Refusals are logged here and answer kRefusedReported.
OSErr CheckStructureIdentity(const FSRef& dataFile) {
  Unproven() = {};
  std::string structureId;
  IgnoreError(ReadStructureIdentity(&structureId),
              "a structure without an identity is judged by its layout below");
  const std::string dataId = DataFileStructureIdentity();
  std::string why;
  if (!structureId.empty() && !dataId.empty()) {
    if (structureId != dataId)
      why = "it belongs to the structure of identity " + dataId + ", not to this one (" +
            structureId + ")";
  } else {
    why = LayoutMismatch();
    std::string other;
    // A layout mismatch is final and skips this step, so the operator is never asked to override
    // it.
    const std::string doubt = why.empty() ? PairingDoubt(&other) : std::string();
    if (!doubt.empty()) {
      PairingServices& s = StructurePairingServices();
      if (s.confirmUncertainPairing && s.confirmUncertainPairing(dataFile, doubt)) {
        Unproven() = {dataFile, true};
        return noErr;
      }
      platform::Log(platform::LogLevel::kError,
                    "The data file \"" + dataFile.posixPath +
                        "\" may be another database's: no identity binds it to this structure, "
                        "and " +
                        doubt +
                        ". Nothing was changed in it. Open it with its own structure, or name "
                        "this structure's own data file (error " +
                        std::to_string(kPairingRefused) + ").");
      Refuse(kRefusedReported);
      return kRefusedReported;
    }
    if (why.empty() && !other.empty()) {
      // A copy of a database folder whose original is still there, most
      // likely: its records read right with this structure, but nothing
      // proves which structure it belongs to.
      Unproven() = {dataFile, false};
      platform::Log(platform::LogLevel::kWarning,
                    "the data file \"" + dataFile.posixPath +
                        "\" was last opened with the structure " + other +
                        ", which is another file; its records agree with this structure's "
                        "tables, so it is served, but no identity is recorded in it");
    }
  }
  if (why.empty()) return noErr;
  platform::Log(platform::LogLevel::kError,
                "The data file \"" + FSRefGetColonPath(dataFile) +
                    "\" is the data file of another database: " + why +
                    ". Nothing was changed in it. Open it with its own structure, or name this "
                    "structure's own data file (error " +
                    std::to_string(kPairingRefused) + ").");
  Refuse(kRefusedReported);
  return kRefusedReported;
}

OSErr RecordStructureIdentity() {
  // An identity recorded on a guess would bind the file for good.
  if (OpenDataFileUnproven()) {
    if (Unproven().onAnswer)
      platform::Log(platform::LogLevel::kInfo,
                    "no identity is recorded in the data file \"" +
                        DataFile().segments[0].file.posixPath +
                        "\": it was paired with the structure on the operator's word");
    // Skipping the record is a success, so the opening goes on. The case without an operator's
    // answer was already logged by CheckStructureIdentity.
    return noErr;
  }
  std::string structureId;
  IgnoreError(ReadStructureIdentity(&structureId), "none yet: one is made below");
  const std::string dataId = DataFileStructureIdentity();
  OSErr err = noErr;
  if (structureId.empty()) {
    // A structure without an identity takes over the data file's when there is one, so the pair
    // ends up with equal values; a new one is made only when both lack it.
    structureId = dataId.empty() ? NewIdentity() : dataId;
    // The structure is written first. If that fails the data file is left alone and does not
    // receive an identity its structure could not keep.
    if ((err = WriteStructureIdentity(structureId)) != noErr) return err;
  }
  // An identity already in the data file is never overwritten, and a read-only first segment is
  // passed over without an error.
  if (dataId.empty() && DataFile().open && !DataFile().segments.empty() &&
      !DataFile().segments[0].readOnly) {
    VPrefsXMLData* prefs = DataFilePrefs();
    if (prefs == nullptr) return -1;
    err = prefs->SetString(kPrefsStructureIdentityNode, structureId);
  }
  return err;
}

std::string OpenStructurePath() {
  CPseudoResFile* base = GetBaseFile();
  return base ? base->Path() : std::string();
}

// Follows links and then compares volume and node, so two different paths to one file count as the
// same. If any lookup fails, for example because a file is missing, plain FSRef equality decides.
bool SameFileOnDisk(const FSRef& a, const FSRef& b) {
  FSRef behindA, behindB;
  FSCatalogInfo infoA, infoB;
  if (FSItemBehindLink(a, &behindA) != noErr || FSItemBehindLink(b, &behindB) != noErr ||
      FSGetCatalogInfo(behindA, &infoA) != noErr || FSGetCatalogInfo(behindB, &infoB) != noErr)
    return a == b;
  return infoA.volumeID == infoB.volumeID && infoA.nodeID == infoB.nodeID;
}

// Looks for reasons to distrust a file that has no identity to compare. A recorded path that leads
// to the open structure ends the check with no doubt and no record reads. Otherwise records are
// compared. An empty answer may still come with otherStructure set, so callers must look at both.
std::string PairingDoubt(std::string* otherStructure) {
  otherStructure->clear();
  const std::string own = OpenStructurePath();
  std::string recorded;
  if (GetStructurePath(&recorded) == noErr && !recorded.empty()) {
    FSRef ownRef, named;
    if (recorded == own ||
        (FSMakeRefFromColonPath(own, &ownRef) == noErr &&
         FSMakeRefFromColonPath(recorded, &named) == noErr && SameFileOnDisk(named, ownRef)))
      return {};
    // A structure that is no longer there was moved with its data file.
    if (FSMakeRefFromColonPath(recorded, &named) == noErr && FSRefExists(named) == noErr)
      *otherStructure = named.posixPath;
  }
  // Only table numbers present on both sides can be compared; with 3 data tables and 5 in the
  // structure, tables 1 to 3 are examined, and the first disagreement ends the search.
  const SInt32 tables = std::min<SInt32>(DataTableCount(), OpenTableStructures().Count());
  for (SInt16 t = 1; t <= tables; ++t)
    if (const TableStructure* structure = OpenTableStructures().Structure(t))
      if (std::string why = RecordFieldsDisagree(t, *structure); !why.empty())
        return otherStructure->empty()
                   ? why
                   : "it was last opened with the structure " + *otherStructure + ", and " + why;
  return {};
}

// Falls back to the colon path when it cannot be turned into a file reference, so the result can
// be in either notation.
std::string OpenStructurePosixPath() {
  FSRef structure;
  const std::string path = OpenStructurePath();
  return FSMakeRefFromColonPath(path, &structure) == noErr ? structure.posixPath : path;
}

OSErr RecordStructurePath() {
  const std::string path = OpenStructurePath();
  // Only consent by the operator withholds the path. A file marked unproven because another
  // structure exists still has it recorded, although RecordStructureIdentity leaves its identity
  // out.
  if (path.empty() || (OpenDataFileUnproven() && Unproven().onAnswer)) return noErr;
  std::string stored;
  // An unchanged path is not written again, which also spares the volume flush.
  if (GetStructurePath(&stored) == noErr && stored == path) return noErr;
  if (SetStructurePath(path) != noErr) return -1;
  return FlushVolumes();
}

// Makes the path relative when the data file is in or below the structure's folder, so the two can
// move together. With the structure "HD:Base:App", "HD:Base:Data:File" becomes ":Data:File". The
// folder's closing colon takes part in the comparison, so "HD:Base2:File" stays whole.
std::string DataPathForStructure(const std::string& structurePath, const std::string& dataPath) {
  const std::string folder = FolderOf(structurePath);
  if (!folder.empty() && dataPath.size() > folder.size() &&
      dataPath.compare(0, folder.size(), folder) == 0)
    return std::string(":").append(dataPath, folder.size());
  return dataPath;
}

// Undoes DataPathForStructure: with the structure "HD:Base:App", both ":Data:File" and
// "\Data\File" give "HD:Base:Data:File". Only a leading backslash triggers the replacement; a path
// that starts with neither sign is returned as stored.
std::string ResolveStoredDataPath(const std::string& structurePath, const std::string& stored) {
  std::string path = stored;
  // Paths written with backslashes read with ':' in their place.
  if (!path.empty() && path[0] == '\\')
    for (char& c : path)
      if (c == '\\') c = ':';
  if (!path.empty() && path[0] == ':') return FolderOf(structurePath) + path.substr(1);
  return path;
}

OSErr RecordDataPath(const FSRef& dataFile) {
  const std::string path = DataPathForStructure(OpenStructurePath(), FSRefGetColonPath(dataFile));
  std::string stored;
  // A stored path that cannot be read counts as different and is written anew; an equal one leaves
  // the structure's preferences untouched.
  if (ReadStoredDataPath(&stored) == noErr && stored == path) return noErr;
  return WriteStoredDataPath(path);
}
