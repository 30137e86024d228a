/*
 * Answers numbered requests about a compiled module's data, taking arguments from shared call
 * words and leaving answers in them. Loading builds the module's image in a mapped block of 32-bit
 * model addresses and copies the header to the module base, from which later requests read sizes,
 * offsets and table ids. One static state object serves all processes, while each process has its
 * own area address. The host interface block must exist before a load, because its address is
 * copied into the header then. Process areas are created after the load and must be freed before
 * the unload, since freeing reads the header.
 */
#include "language/module/CompiledCodeHost.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/structure/PseudoResources.h"
#include "language/core/ValueOperators.h"
#include "language/module/CompiledModuleLayout.h"
#include "language/module/CompiledParameters.h"
#include "language/module/CompiledSegments.h"
#include "language/module/CompiledVariables.h"
#include "platform/Endian.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessTable.h"

namespace language::module {

namespace {

// Kept in a registered process block: the running process's copy is reached through
// LiveProcessBlock, another's at the same offset in its savedGlobals. It is copied there with
// memcpy, so it has to stay plain data.
struct CompiledProcessWords {
  UInt32 processArea;
};
// Registered while the program starts, before any process exists.
const int gCompiledProcessBlock = platform::RegisterProcessBlock(sizeof(CompiledProcessWords), 0);

// Built on first use, so it does not depend on the order in which static objects of different
// files are set up.
CompiledHostState& HostState() {
  static CompiledHostState state;
  return state;
}

UInt32 LongArg() { return UInt32(CompiledLongArg()); }
// Going through SInt32 extends the sign where intptr_t is wider: 0xFFFFFFFF is stored as -1.
// LongArg cuts the word back to 32 bits, so the pair round-trips.
void SetLongArg(UInt32 value) { CompiledLongArg() = std::intptr_t(SInt32(value)); }
// The name argument normally holds a host pointer, but selector 6 passes a number in it and
// selector 14 answers with one.
UInt32 NameArgNumber() { return UInt32(reinterpret_cast<std::intptr_t>(CompiledNameArg())); }
void SetNameArgNumber(SInt32 value) {
  CompiledNameArg() = reinterpret_cast<void*>(std::intptr_t(value));
}

// Null unless the whole range lies in one mapped block; the pointer is good only until that block
// is unmapped.
UInt8* ModuleBytes(UInt32 address, UInt32 length) {
  return HostState().map.Resolve(address, length);
}

bool RuntimeChecksOn() { return (CompiledHeaderWord(kOptionWord) & kRuntimeChecksBit) != 0; }

// A variable table whose handle word lies at header+word: its records and
// count, checked against the handle's size.
const UInt8* VariableTable(UInt32 word, UInt32 countWord, UInt32* count) {
  *count = 0;
  // Without a loaded module the header word is 0, which the registry answers with null, so callers
  // get a null table and a count of 0.
  Handle h = HostState().handles.Lookup(CompiledHeaderWord(word));
  if (h == nullptr || *h == nullptr) return nullptr;
  // Held in 64 bits so that the product below cannot wrap to a small number and pass the size
  // check with an oversized count.
  const UInt64 records = CompiledHeaderWord(countWord);
  if (records * kVariableRecordBytes > UInt64(GetHandleSize(h))) {
    platform::Logf(platform::LogLevel::kError,
                   "compiled module: variable table of %llu records is larger than its resource",
                   static_cast<unsigned long long>(records));
    return nullptr;
  }
  *count = UInt32(records);
  return reinterpret_cast<const UInt8*>(*h);
}

// Updates the host's copy and the module's, which is a big-endian double just below the module
// base. LoadModule has already refused any base offset too small to leave room for it.
void WriteTolerance() {
  CompiledHostState& host = HostState();
  host.tolerance = RealComparisonTolerance();
  if (UInt8* at = ModuleBytes(host.moduleBase - kToleranceBelowBase, 8))
    platform::WriteBE64(at, std::bit_cast<UInt64>(host.tolerance));
}

// The base is looked up and unmapped while the handle is still valid, then the block is freed.
// Clearing the caller's variable makes a second call do nothing, which the failure and reset paths
// rely on.
void DisposeMappedBlock(Handle* h) {
  if (*h == nullptr) return;
  CompiledHostState& host = HostState();
  host.map.Unmap(host.map.BaseOf(*h));
  HUnlock(*h);
  DisposeHandle(*h);
  *h = nullptr;
}

// A zero-filled block of size bytes, locked and mapped; its base in *base.
Handle NewMappedBlock(UInt64 size, UInt32* base) {
  *base = 0;
  // Callers pass a 32-bit header word plus a constant in 64 bits, so the sum may exceed what a
  // signed 32-bit size holds; it is refused before the cast.
  if (size > 0x7FFFFFFF) return nullptr;
  Handle h = NewHandleClear(Size(size));
  if (h == nullptr) return nullptr;
  // Resolve hands out direct pointers into the block, so it must not move while it is mapped.
  HLockHi(h);
  *base = HostState().map.Map(h);
  // A base of 0 means the map gave no address; there is nothing to unmap, so the handle is
  // disposed of directly.
  if (*base == 0) {
    DisposeHandle(h);
    return nullptr;
  }
  return h;
}

// Common exit for a failed load; it returns false so that callers can return its result. The
// variable table's id must be forgotten first, because it is read from the header inside the image
// that the next step frees.
bool LoadFailed(const char* why, Handle* image) {
  platform::Logf(platform::LogLevel::kError, "compiled module not loaded: %s", why);
  CompiledHostState& host = HostState();
  if (host.moduleBase != 0) host.handles.Forget(CompiledHeaderWord(kInterprocessTableWord));
  DisposeMappedBlock(image);
  DisposeMappedBlock(&host.routineTable);
  DisposeMappedBlock(&host.useCounts);
  host.moduleBase = 0;
  CompiledResultCode() = -1;
  return false;
}

// Checks the header's sizes on a local copy, builds the image block, places the header at the
// base, then sets up variables, tolerance and routine table. The outcome reaches the requester
// through CompiledResultCode: 0, or -1 from LoadFailed.
bool LoadModule() {
  CompiledHostState& host = HostState();
  CompiledResultCode() = 0;
  Handle headerResource = GetCompiledResource(kModuleResourceType, kHeaderId);
  // Having no header resource is not an error: the request succeeds with result code 0 and no
  // image is built.
  if (headerResource == nullptr) return true;
  Handle image = nullptr;
  // Tables of an earlier module stay until the next load (unloading keeps
  // them, as the module's code may still hold their addresses).
  DisposeMappedBlock(&host.routineTable);
  DisposeMappedBlock(&host.useCounts);
  if (UInt64(GetHandleSize(headerResource)) < kCompiledHeaderBytes)
    return LoadFailed("its header is shorter than 64 bytes", &image);
  // A local copy stays valid whatever the allocations below do to the resource's handle.
  UInt8 header[kCompiledHeaderBytes];
  std::memcpy(header, *headerResource, kCompiledHeaderBytes);
  // Sums are made in 64 bits so that a header word near 2^32 cannot wrap and pass the checks. For
  // an image of 1000 bytes and the 64-byte header, the largest base offset accepted is 936.
  const UInt64 imageSize = UInt64(platform::ReadBE32(header + kImageBlockSize)) + kImageBlockExtra;
  const UInt64 baseOffset = platform::ReadBE32(header + kModuleBaseOffset);
  // The header is copied to the base and the tolerance lies below it: both
  // must fall inside the image block.
  if (baseOffset < kToleranceBelowBase || baseOffset + kCompiledHeaderBytes > imageSize)
    return LoadFailed("the module base does not lie inside the image block", &image);
  const UInt64 areaSize = UInt64(platform::ReadBE32(header + kAreaBlockSize)) + kAreaBlockExtra;
  if (UInt64(platform::ReadBE32(header + kAreaBaseOffset)) + kAreaFixedBytes > areaSize)
    return LoadFailed("the process area base does not lie inside its block", &image);
  if (platform::ReadBE32(header + kHostRoutineCount) < kHostRoutineSlots)
    return LoadFailed("the routine table has no room for the host routines", &image);

  UInt32 imageBase = 0;
  image = NewMappedBlock(imageSize, &imageBase);
  if (image == nullptr) return LoadFailed("no memory for the image block", &image);
  // The initial image is optional and starts at the block's start, not at the module base. The
  // block was zero-filled, so bytes beyond the resource, or all of them without one, stay 0.
  if (Handle initial = GetCompiledResource(kModuleResourceType, kImageId)) {
    const UInt64 bytes = UInt64(GetHandleSize(initial));
    if (bytes > imageSize)
      return LoadFailed("its initial image is larger than the image block", &image);
    std::memcpy(*image, *initial, size_t(bytes));
  }
  // From here on CompiledHeaderWord and VariableTable read this image, so the header has to be put
  // in place before either is used.
  host.moduleBase = imageBase + UInt32(baseOffset);
  UInt8* base = ModuleBytes(host.moduleBase, kCompiledHeaderBytes);
  std::memcpy(base, header, kCompiledHeaderBytes);
  // The two table addresses stay 0 until the routine table is filled below, so no value from the
  // resource is taken for an address.
  platform::WriteBE32(base + kRoutineTableAddress, 0);
  platform::WriteBE32(base + kUseCountsAddress, 0);
  platform::WriteBE32(base + kHostInterfaceAddress, host.hostInterfaceAddress);

  Handle interprocess = GetCompiledResource(kVariableTableType, kInterprocessTableId);
  if (interprocess == nullptr) return LoadFailed("it has no interprocess variable table", &image);
  // A 32-bit header word cannot hold a host handle, so it holds the registry id, which
  // VariableTable turns back into the handle.
  platform::WriteBE32(base + kInterprocessTableWord, host.handles.Register(interprocess));
  UInt32 count = 0;
  const UInt8* records = VariableTable(kInterprocessTableWord, kInterprocessRecordCount, &count);
  if (records == nullptr) return LoadFailed("its interprocess variable table is damaged", &image);
  if (!InitCompiledVariables(records, host.moduleBase, count, true, host.map))
    return LoadFailed("an interprocess variable lies outside the image block", &image);
  WriteTolerance();
  if (!FillCompiledRoutineTable()) return LoadFailed("no memory for the routine table", &image);

  // Optional. Once detached, the handle belongs to the host, and UnloadModule or ResetCompiledHost
  // disposes of it.
  if (Handle order = GetCompiledResource(kSegmentOrderType, 0)) {
    host.resources.detach(order);
    host.segmentOrder = order;
  }
  return true;
}

// Variables are released, the table id forgotten and the image block found while the header can
// still be read; only then is the image freed and the base cleared. With no module loaded it does
// nothing.
void UnloadModule() {
  CompiledHostState& host = HostState();
  if (host.moduleBase == 0) return;
  UInt32 count = 0;
  if (const UInt8* records =
          VariableTable(kInterprocessTableWord, kInterprocessRecordCount, &count))
    ReleaseCompiledVariables(records, host.moduleBase, count, host.map, host.handles);
  host.handles.Forget(CompiledHeaderWord(kInterprocessTableWord));
  // The block starts below the module base by the header's offset: a base of 0x5000 with an offset
  // of 0x200 gives a block at 0x4E00.
  Handle image = host.map.BlockStartingAt(host.moduleBase - CompiledHeaderWord(kModuleBaseOffset));
  DisposeMappedBlock(&image);
  if (host.segmentOrder != nullptr) DisposeHandle(host.segmentOrder);
  host.segmentOrder = nullptr;
  host.moduleBase = 0;
}

// Selectors 4 and 13.
void VariableByName(bool interprocess) {
  // The answer replaces the long argument. It is 0 for a null name as well as for one that is not
  // found.
  auto name = static_cast<ConstStr255Param>(CompiledNameArg());
  SetLongArg(name == nullptr ? 0
                             : FindCompiledVariableAddress(
                                   name, interprocess, interprocess ? 0 : CompiledProcessArea()));
}

// Selectors 14 and 18: the record of the variable at address, or null.
const UInt8* RecordAtAddress(UInt32 address, bool* interprocess) {
  CompiledHostState& host = HostState();
  if (host.moduleBase == 0) return nullptr;
  // Matches only the exact start of a variable: with base 0x5000 and a record offset of 0x20,
  // address 0x5020 finds the record and 0x5021 does not. The block's own first address is
  // excluded, and its end is computed in 64 bits to avoid wrapping.
  auto search = [address](UInt32 base, UInt32 blockStart, UInt32 blockSize, UInt32 word,
                          UInt32 countWord) -> const UInt8* {
    if (!(address > blockStart && UInt64(address) < UInt64(blockStart) + blockSize)) return nullptr;
    UInt32 count = 0;
    const UInt8* records = VariableTable(word, countWord, &count);
    for (UInt32 i = 0; records != nullptr && i < count; ++i) {
      const UInt8* record = records + UInt64(i) * kVariableRecordBytes;
      if (base + UInt32(RecordOffset(record)) == address) return record;
    }
    return nullptr;
  };
  // The running process's area is tried first. An address inside it is settled there, even if no
  // variable starts at it; any other address is looked for in the module image.
  const UInt32 area = CompiledProcessArea();
  if (area != 0) {
    const UInt32 start = area - CompiledHeaderWord(kAreaBaseOffset);
    const UInt32 size = CompiledHeaderWord(kAreaBlockSize) + kAreaBlockExtra;
    if (address > start && UInt64(address) < UInt64(start) + size) {
      *interprocess = false;
      return search(area, start, size, kProcessTableWord, kProcessRecordCount);
    }
  }
  *interprocess = true;
  return search(host.moduleBase, host.moduleBase - CompiledHeaderWord(kModuleBaseOffset),
                CompiledHeaderWord(kImageBlockSize) + kImageBlockExtra, kInterprocessTableWord,
                kInterprocessRecordCount);
}

// The answer goes into the name argument as a number, with -1 for no variable so that 0 remains a
// valid extra word.
void ExtraWordAtAddress() {
  bool interprocess = false;
  const UInt8* record = RecordAtAddress(LongArg(), &interprocess);
  SetNameArgNumber(record == nullptr ? -1 : SInt32(RecordExtra(record)));
}

void NameAtAddress() {
  auto buffer = static_cast<UInt8*>(CompiledNameArg());
  // The empty name and the "no variable" kind are set before the search, so the early return below
  // already leaves a complete answer.
  if (buffer != nullptr) buffer[0] = 0;
  CompiledNameKind() = kNoVariableKind;
  bool interprocess = false;
  const UInt8* record = RecordAtAddress(LongArg(), &interprocess);
  if (record == nullptr) return;
  if (buffer != nullptr) {
    // The length byte comes from the module's table, so it is capped to the record's name field,
    // less the length byte itself, to keep the copy inside the record.
    const UInt8 length = std::min<UInt8>(record[kRecordName], kRecordNameBytes - 1);
    std::memcpy(buffer + 1, record + kRecordName + 1, length);
    buffer[0] = length;
  }
  CompiledNameKind() = interprocess ? kInterprocessVariableKind : kProcessVariableKind;
}

// Each step adds a byte and multiplies by 4, modulo 2^32. "AB" gives 65 * 4 = 260, then (260 + 66)
// * 4 = 1304. Bytes move up two bits per step, so only the last 15 influence the result; a null or
// empty name gives 0.
void HashName() {
  auto name = static_cast<ConstStr255Param>(CompiledNameArg());
  UInt32 hash = 0;
  for (UInt32 i = 1; name != nullptr && i <= name[0]; ++i) hash = (hash + name[i]) << 2;
  SetLongArg(hash);
}

void RunningRoutine() {
  auto buffer = static_cast<UInt8*>(CompiledNameArg());
  if (buffer != nullptr) buffer[0] = 0;
  SetLongArg(0);
  const UInt32 area = CompiledProcessArea();
  if (!RuntimeChecksOn() || area == 0) return;
  const UInt8* fields = ModuleBytes(area, kAreaFixedBytes);
  if (fields == nullptr) return;
  const UInt32 name = platform::ReadBE32(fields + kAreaRoutineName);
  const UInt8* first = name == 0 ? nullptr : ModuleBytes(name, 1);
  // Only a first byte of exactly 0 means no routine. A byte of 0x80 goes on, since
  // ReadRunningRoutineName then takes the length from the second byte.
  if (first == nullptr || *first == 0) return;
  SetLongArg(platform::ReadBE32(fields + kAreaLine));
  if (buffer != nullptr) ReadRunningRoutineName(name, buffer);
}

// Needs a loaded module. It registers the process variable table, builds a block for the running
// process and initialises the variables in it.
void CreateProcessArea() {
  CompiledHostState& host = HostState();
  CompiledResultCode() = 0;
  UInt8* header =
      host.moduleBase == 0 ? nullptr : ModuleBytes(host.moduleBase, kCompiledHeaderBytes);
  Handle table = GetCompiledResource(kVariableTableType, kProcessTableId);
  if (header == nullptr || table == nullptr) {
    platform::Log(platform::LogLevel::kError, "compiled module: no process variable table");
    CompiledResultCode() = -1;
    return;
  }
  // The header is shared by all processes, but a handle that is already registered keeps its id,
  // so creating another area from the same table writes the same word.
  platform::WriteBE32(header + kProcessTableWord, host.handles.Register(table));
  UInt32 count = 0;
  const UInt8* records = VariableTable(kProcessTableWord, kProcessRecordCount, &count);
  const UInt32 blockSize = CompiledHeaderWord(kAreaBlockSize) + kAreaBlockExtra;
  const UInt32 baseOffset = CompiledHeaderWord(kAreaBaseOffset);
  UInt32 start = 0;
  // A null block stands for three failures: a damaged table, a base offset that leaves no room for
  // the fixed fields, or no memory.
  Handle block = records == nullptr || UInt64(baseOffset) + kAreaFixedBytes > blockSize
                     ? nullptr
                     : NewMappedBlock(blockSize, &start);
  if (block == nullptr) {
    CompiledResultCode() = -1;
    return;
  }
  const UInt32 area = start + baseOffset;
  if (!InitCompiledVariables(records, area, count, false, host.map)) {
    platform::Log(platform::LogLevel::kError,
                  "compiled module: a process variable lies outside its area");
    DisposeMappedBlock(&block);
    CompiledResultCode() = -1;
    return;
  }
  UInt8* fields = ModuleBytes(area, kAreaFixedBytes);
  platform::WriteBE32(fields + kAreaOwnHandle, host.handles.Register(block));
  fields[kAreaAbortFlag] = 0;
  platform::WriteBE32(fields + kAreaStackReserve, kInitialStackReserve);
  // Set last, so a failure above leaves the process's area word as it was.
  CompiledProcessArea() = area;
}

// Must run while the module is loaded: the header tells how far the area base lies above its
// block's start and which table describes the variables to release.
void FreeProcessArea() {
  CompiledHostState& host = HostState();
  const UInt32 area = CompiledProcessArea();
  if (area == 0) return;
  Handle block = host.map.BlockStartingAt(area - CompiledHeaderWord(kAreaBaseOffset));
  UInt32 count = 0;
  if (const UInt8* records = VariableTable(kProcessTableWord, kProcessRecordCount, &count))
    ReleaseCompiledVariables(records, area, count, host.map, host.handles);
  if (block != nullptr) {
    // Register returns the existing id of a handle it knows, which serves here to find the id to
    // forget. This has to come before the handle is disposed of.
    host.handles.Forget(host.handles.Register(block));
    DisposeMappedBlock(&block);
  }
  CompiledProcessArea() = 0;
}

// Only raises the abort flag in the running process's area; without an area the request has no
// effect.
void StopRunningCode() {
  const UInt32 area = CompiledProcessArea();
  if (UInt8* flag = area == 0 ? nullptr : ModuleBytes(area + kAreaAbortFlag, 1)) *flag = 1;
}

// The call words whose cells follow the host interface block, in the order
// of their addresses at 108 to 164; the tolerance (the twelfth) is a double.
constexpr UInt32 kToleranceCell = 11;
UInt32 CallWordCellBytes(UInt32 cell) { return cell == kToleranceCell ? 8 : 4; }

void NotExecutable(SInt16 selector) {
  platform::Logf(
      platform::LogLevel::kWarning,
      "compiled module: request %d would run module code, which this platform never runs",
      selector);
  CompiledResultCode() = -1;
}

}  // namespace

CompiledHostState& CompiledHost() { return HostState(); }

// The image is found through its own header, so it goes first. The fresh state has a host
// interface address of 0, so InitCompiledHostInterface must run again before the next load if the
// module is to find the block.
void ResetCompiledHost() {
  CompiledHostState& host = HostState();
  if (host.moduleBase != 0) {
    Handle image =
        host.map.BlockStartingAt(host.moduleBase - CompiledHeaderWord(kModuleBaseOffset));
    DisposeMappedBlock(&image);
  }
  DisposeMappedBlock(&host.routineTable);
  DisposeMappedBlock(&host.useCounts);
  DisposeMappedBlock(&host.hostInterface);
  if (host.segmentOrder != nullptr) DisposeHandle(host.segmentOrder);
  // The hooks outlive the reset because GetCompiledResource calls through them without a null
  // check.
  const CompiledResourceHooks resources = host.resources;
  host = CompiledHostState{};
  host.resources = resources;
}

// The name must not be null, as its length byte is read at once. The area matters only for process
// variables, where 0 means there is none to search.
UInt32 FindCompiledVariableAddress(ConstStr255Param name, bool interprocess, UInt32 area) {
  CompiledHostState& host = HostState();
  if (name[0] == 0 || host.moduleBase == 0) return 0;
  const UInt32 base = interprocess ? host.moduleBase : area;
  if (base == 0) return 0;
  UInt32 count = 0;
  const UInt8* records =
      interprocess ? VariableTable(kInterprocessTableWord, kInterprocessRecordCount, &count)
                   : VariableTable(kProcessTableWord, kProcessRecordCount, &count);
  if (records == nullptr) return 0;
  const SInt32 index = FindCompiledVariableIndex(name, count, records);
  if (index < 0) return 0;
  return base + UInt32(RecordOffset(records + UInt64(index) * kVariableRecordBytes));
}

// For the running process the live word is read, since the saved copy need not reflect changes
// made since the process was switched in. An unknown process number gives 0.
UInt32 SavedCompiledProcessArea(SInt16 n) {
  if (n == shell::GetCurrentProcessNumber()) return CompiledProcessArea();
  const shell::ProcessEntry* entry = shell::GetProcessEntry(n);
  if (entry == nullptr) return 0;
  CompiledProcessWords words;
  std::memcpy(&words, entry->savedGlobals.blocks + gCompiledProcessBlock, sizeof words);
  return words.processArea;
}

// Chooses between live word and saved copy as the getter does, so a value set for a process is the
// one read back; an unknown process is ignored.
void SetSavedCompiledProcessArea(SInt16 n, UInt32 area) {
  if (n == shell::GetCurrentProcessNumber()) {
    CompiledProcessArea() = area;
    return;
  }
  shell::ProcessEntry* entry = shell::GetProcessEntry(n);
  if (entry == nullptr) return;
  const CompiledProcessWords words{area};
  std::memcpy(entry->savedGlobals.blocks + gCompiledProcessBlock, &words, sizeof words);
}

UInt32& CompiledProcessArea() {
  return static_cast<CompiledProcessWords*>(platform::LiveProcessBlock(gCompiledProcessBlock))
      ->processArea;
}

bool InitCompiledHostInterface() {
  CompiledHostState& host = HostState();
  DisposeMappedBlock(&host.hostInterface);
  // Cleared before allocating, so that a failure cannot leave the address of the block just
  // disposed of.
  host.hostInterfaceAddress = 0;
  UInt32 cells = 0;
  for (UInt32 i = 0; i < kHostInterfaceWordAddresses; ++i) cells += CallWordCellBytes(i);
  UInt32 base = 0;
  Handle block = NewMappedBlock(kHostInterfaceBytes + cells, &base);
  if (block == nullptr) {
    platform::Log(platform::LogLevel::kError,
                  "compiled module: no memory for the host interface block");
    return false;
  }
  UInt8* bytes = ModuleBytes(base, kHostInterfaceBytes + cells);
  platform::WriteBE16(bytes + kInterfaceVersionOffset, kHostInterfaceVersion);
  // Cells follow the 168-byte block in call-word order. Fourteen take 4 bytes and the tolerance 8,
  // 64 in all; the tolerance's cell begins at base + 212 and the next at base + 220.
  UInt32 cell = base + kHostInterfaceBytes;
  for (UInt32 i = 0; i < kHostInterfaceWordAddresses; ++i) {
    platform::WriteBE32(bytes + kInterfaceFirstWordAddress + 4 * i, cell);
    cell += CallWordCellBytes(i);
  }
  host.hostInterface = block;
  host.hostInterfaceAddress = base;
  return true;
}

// Reads the mapped copy of the header, so words written during loading are seen. A result of 0 may
// mean no module, an offset outside the block or a stored 0.
UInt32 CompiledHeaderWord(UInt32 offset) {
  const UInt32 base = HostState().moduleBase;
  const UInt8* word = base == 0 ? nullptr : ModuleBytes(base + offset, 4);
  return word == nullptr ? 0 : platform::ReadBE32(word);
}

Handle GetStructurePseudoResource(ResType type, SInt16 id) {
  return GetPseudoResource(type, id, false);
}

Handle GetCompiledResource(ResType type, SInt16 id) { return HostState().resources.get(type, id); }

// Bit 7 of the first byte is a flag and the low seven bits are the length; if they are 0, the
// second byte holds the length. So 0x83 is followed by three characters, while 0x80 0xC8 is
// followed by 200. The output's length is set only once all characters resolve.
void ReadRunningRoutineName(UInt32 address, Str255 out) {
  out[0] = 0;
  const UInt8* first = ModuleBytes(address, 2);
  // A name may begin on the last byte of a block, where two bytes do not resolve. The two-byte
  // form is therefore checked again before the second byte is read.
  if (first == nullptr) first = ModuleBytes(address, 1);
  if (first == nullptr) return;
  UInt32 length = first[0] & 0x7F;
  UInt32 skip = 1;
  if (length == 0) {
    if (ModuleBytes(address, 2) == nullptr) return;
    length = first[1];
    skip = 2;
  }
  const UInt8* characters = ModuleBytes(address + skip, length);
  if (characters == nullptr) return;
  std::memcpy(out + 1, characters, length);
  out[0] = UInt8(length);
}

void ReportCompiledError(SInt16 code) {
  const UInt32 area = CompiledProcessArea();
  const UInt8* fields = area == 0 ? nullptr : ModuleBytes(area, kAreaFixedBytes);
  const UInt32 nameAddress = fields == nullptr ? 0 : platform::ReadBE32(fields + kAreaRoutineName);
  const SInt32 line = fields == nullptr ? 0 : SInt32(platform::ReadBE32(fields + kAreaLine));
  UInt8* first = nameAddress == 0 ? nullptr : ModuleBytes(nameAddress, 1);
  Str255 name;
  name[0] = 0;
  // The module keeps bit 7 set while the name is in use; it is clear while
  // the name is shown, as for anyone who reads it as a plain string.
  if (first != nullptr) *first &= UInt8(~kRoutineNameInUse);
  if (first != nullptr) ReadRunningRoutineName(nameAddress, name);
  shell::ShowMessageComp(code, name, line);
  if (first != nullptr) *first |= kRoutineNameInUse;
}

// Results travel only through the call words, so LoadModule's return value is dropped here.
// Unknown selectors leave every call word untouched.
void CompiledCodeHost(CompiledHostInterface* /*host*/) {
  switch (CompiledSelector()) {
    case kLoadModule: LoadModule(); break;
    case kUnloadModule: UnloadModule(); break;
    case kRunMethodWithParams:
      RunCompiledMethodWithParams(CompiledMethodNumber(),
                                  CompiledMethodPosition(CompiledMethodNumber()));
      break;
    case kRunMethod:
    case kCallCodeAtAddress: NotExecutable(CompiledSelector()); break;
    case kProcessVariableByName: VariableByName(false); break;
    case kPurgeSegments: PurgeCompiledSegments(NameArgNumber()); break;
    case kHashName: HashName(); break;
    case kStopRunningCode: StopRunningCode(); break;
    case kRunningRoutine: RunningRoutine(); break;
    case kCreateProcessArea: CreateProcessArea(); break;
    case kFreeProcessArea: FreeProcessArea(); break;
    case kInterprocessVariableByName: VariableByName(true); break;
    case kExtraWordAtAddress: ExtraWordAtAddress(); break;
    case kInterfaceVersion:
      // With runtime checks on, bit 31 joins version 30 and the answer is 0x8000001E, which
      // SetLongArg stores as a negative number.
      SetLongArg(kCompiledInterfaceVersion | (RuntimeChecksOn() ? kRuntimeChecksBit : 0));
      break;
    case kRefreshTolerance:
      // Without a module there is nowhere to write the tolerance; the next load writes the value
      // current at that time.
      if (HostState().moduleBase != 0) WriteTolerance();
      break;
    case kNameAtAddress: NameAtAddress(); break;
    default: break;
  }
}

}  // namespace language::module
