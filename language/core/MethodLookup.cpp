/*
 * Finds which entry of a packed method table has a given name or code id, and hands out the parsed
 * code of the application's own methods. BuildMethodIndex sorts entry positions by name into
 * shared state; FindMethodByName searches them when asked about that same table and count, and
 * otherwise walks the entries. The application's methods take a separate path:
 * BuildApplicationMethods copies names and ids out of a resource, and FindApplicationMethod parses
 * a method's code when it is first looked up. The indexes must be rebuilt after the list changes.
 */
#include "language/core/MethodLookup.h"

#include <algorithm>
#include <cstring>

#include "framework/system/SortOrder.h"
#include "language/core/MethodResources.h"
#include "language/core/NameIndexSearch.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "shell/ApplicationGlobals.h"

namespace language {

namespace {

constexpr ResType kApplicationMethodListType = 'TPQ7';

// The name of an entry as a Pascal string; a damaged length byte is cut to
// what the 32 bytes hold.
void CopyMethodEntryName(const UInt8* entry, Str255 out) {
  UInt8 length = std::min<UInt8>(entry[0], kMethodEntryNameSize - 1);
  out[0] = length;
  std::memcpy(out + 1, entry + 1, length);
}

// Position is 0-based and unchecked, so it must already lie inside the table: position 2 is byte
// 88. The pointer leads into the handle's block and holds only while that block stays in place.
const UInt8* MethodEntryAt(Handle table, SInt32 position) {
  return reinterpret_cast<const UInt8*>(*table) + position * kMethodEntrySize;
}

SInt16 MethodEntryCodeId(const UInt8* entry) {
  return SInt16(platform::ReadBE16(entry + kMethodEntryCodeId));
}

// Entries the table's handle really holds, never more than count.
SInt32 UsableMethodCount(Handle table, SInt16 count) {
  if (!table || !*table || count <= 0) return 0;
  // The division drops a partial last entry: 100 bytes with a count of 3 give 2.
  return std::min<SInt32>(count, SInt32(GetHandleSize(table) / kMethodEntrySize));
}

bool MethodIsAvailable(const UInt8* entry) {
  auto available = MethodLookup().isMethodAvailable;
  return !available || available(MethodEntryCodeId(entry));
}

void DisposeMethodIndexes() {
  auto& list = ProjectMethodList();
  if (list.allIndex) DisposeHandle(list.allIndex);
  if (list.availableIndex) DisposeHandle(list.availableIndex);
  list.allIndex = nullptr;
  list.availableIndex = nullptr;
}

void SortMethodIndex(Handle index, Handle table) {
  SInt32 n = SInt32(GetHandleSize(index) / sizeof(SInt16));
  if (n < 2) return;
  auto* positions = reinterpret_cast<SInt16*>(*index);
  // Only the positions move; the table keeps its order, which the 1-based results refer to. Names
  // that compare equal may land in either order, so an indexed lookup among them need not give the
  // first one, as the scan does.
  std::sort(positions, positions + n, [table](SInt16 a, SInt16 b) {
    Str255 nameA, nameB;
    CopyMethodEntryName(MethodEntryAt(table, a), nameA);
    CopyMethodEntryName(MethodEntryAt(table, b), nameB);
    return CompareVariableNames(nameA, nameB) == kCompareBefore;
  });
}

SInt16 SearchMethodIndex(Handle index, Handle table, ConstStr255Param name) {
  return SearchNameIndex(index, name, [table](SInt16 position, Str255 out) {
    CopyMethodEntryName(MethodEntryAt(table, position), out);
  });
}

// Reads and parses the application's own code of a method, as stored in
// the application's file (not the files above or below it).
void LoadApplicationMethodCode(ApplicationMethod* entry) {
  const SInt16 appFile = shell::AppGlobals().applicationResFile;
  if (appFile <= 0) return;
  const SInt16 saved = CurResFile();
  // Get1Resource looks in the current file only, so the application's file is made current for
  // this one call and the former one is restored before any return.
  UseResFile(appFile);
  Handle resource = Get1Resource(kMethodCodeType, entry->codeId);
  UseResFile(saved);
  if (!resource || !*resource) return;
  HLock(resource);
  SInt16 count = 0;
  OSErr err = noErr;  // a method whose code cannot be read has none
  Handle lines = ParseMethodResource(reinterpret_cast<const UInt8*>(*resource),
                                     GetHandleSize(resource), &count, nullptr, &err);
  HUnlock(resource);
  ReleaseResource(resource);
  // A failed parse leaves code null and the count 0, so the next lookup of this method reads the
  // file again.
  if (lines == nullptr) return;
  entry->code = lines;
  entry->lineCount = count;
}

}  // namespace

ProjectMethodListState& ProjectMethodList() {
  static ProjectMethodListState state;
  return state;
}

MethodLookupHooks& MethodLookup() {
  static MethodLookupHooks hooks;
  return hooks;
}

ApplicationMethodsState& ApplicationMethods() {
  static ApplicationMethodsState state;
  return state;
}

void BuildMethodIndex(bool build) {
  DisposeMethodIndexes();
  if (!build) return;
  auto& list = ProjectMethodList();
  SInt32 count = UsableMethodCount(list.table, list.count);
  Handle all = NewHandle(count * Size(sizeof(SInt16)));
  Handle available = all ? NewHandle(count * Size(sizeof(SInt16))) : nullptr;
  if (!all || !available) {
    if (all) DisposeHandle(all);
    return;
  }
  SInt32 visible = 0;
  for (SInt32 i = 0; i < count; ++i) {
    reinterpret_cast<SInt16*>(*all)[i] = SInt16(i);
    if (MethodIsAvailable(MethodEntryAt(list.table, i)))
      reinterpret_cast<SInt16*>(*available)[visible++] = SInt16(i);
  }
  // SortMethodIndex takes its element count from the handle's size, so the unfilled tail must go
  // before the sort: 7 entries with 2 hidden leave 5 positions, 10 bytes.
  SetHandleSize(available, visible * Size(sizeof(SInt16)));  // shrinking cannot fail
  SortMethodIndex(all, list.table);
  SortMethodIndex(available, list.table);
  list.allIndex = all;
  list.availableIndex = available;
}

SInt16 FindMethodByName(Handle table, SInt16 count, ConstStr255Param name, bool all) {
  auto& list = ProjectMethodList();
  Handle index = all ? list.allIndex : list.availableIndex;
  // The index covers the listed table at its full count; for a shorter count it could give a
  // position beyond what the caller asked for.
  if (table && table == list.table && count == list.count && index)
    return SearchMethodIndex(index, table, name);
  SInt32 usable = UsableMethodCount(table, count);
  for (SInt32 i = 0; i < usable; ++i) {
    const UInt8* entry = MethodEntryAt(table, i);
    if (!all && !MethodIsAvailable(entry)) continue;
    Str255 entryName;
    CopyMethodEntryName(entry, entryName);
    if (CompareVariableNames(entryName, name) == kCompareEqual) return SInt16(i + 1);
  }
  return 0;
}

SInt16 FindMethodIndexByResourceId(Handle table, SInt16 /*count*/, SInt16 codeId) {
  SInt32 usable = UsableMethodCount(table, ProjectMethodList().count);
  // Code ids may repeat, and the walk in table order gives the lowest position: id 12 at entries 3
  // and 7 gives 3.
  for (SInt32 i = 0; i < usable; ++i)
    if (MethodEntryCodeId(MethodEntryAt(table, i)) == codeId) return SInt16(i + 1);
  return 0;
}

bool ProjectMethodAt(SInt16 index, SInt16* codeId, StringPtr name) {
  const ProjectMethodListState& list = ProjectMethodList();
  if (index < 1 || index > UsableMethodCount(list.table, list.count)) return false;
  const UInt8* entry = MethodEntryAt(list.table, index - 1);
  *codeId = MethodEntryCodeId(entry);
  CopyMethodEntryName(entry, name);
  return true;
}

ApplicationMethodTable* BuildApplicationMethods() {
  SInt16 appFile = shell::AppGlobals().applicationResFile;
  if (appFile <= 0) return nullptr;
  SInt16 saved = CurResFile();
  UseResFile(appFile);
  Handle resource = Get1Resource(kApplicationMethodListType, 0);
  UseResFile(saved);
  if (!resource || !*resource) return nullptr;
  auto* table = new (std::nothrow) ApplicationMethodTable;
  if (table) {
    SInt32 n = SInt32(GetHandleSize(resource) / kMethodEntrySize);
    table->entries.resize(size_t(n));
    for (SInt32 i = 0; i < n; ++i) {
      const UInt8* entry = MethodEntryAt(resource, i);
      CopyMethodEntryName(entry, table->entries[size_t(i)].name);
      table->entries[size_t(i)].codeId = MethodEntryCodeId(entry);
    }
    std::sort(table->entries.begin(), table->entries.end(),
              [](const ApplicationMethod& a, const ApplicationMethod& b) {
                return ComparePStringsOrdered(a.name, b.name, true) == kCompareBefore;
              });
  }
  ReleaseResource(resource);
  return table;
}

// Entries never looked up still hold a null code, which DisposeMethodLines accepts. The pointer in
// ApplicationMethods() is not touched, so whoever disposes the table kept there must clear it too.
void DisposeApplicationMethods(ApplicationMethodTable* table) {
  if (!table) return;
  for (auto& entry : table->entries) DisposeMethodLines(entry.code);
  delete table;
}

Handle FindApplicationMethod(ApplicationMethodTable* table, ConstStr255Param name,
                             SInt16* lineCount, SInt16* codeId) {
  *lineCount = 0;
  *codeId = 0;
  if (!table) return nullptr;
  auto& entries = table->entries;
  SInt32 low = 0;
  SInt32 high = SInt32(entries.size()) - 1;
  // Among alpha, Broken, Mike and Zulu, a search for Mike tries (0 + 3) / 2 = 1, comes after
  // Broken, sets low to 2 and hits at (2 + 3) / 2 = 2.
  while (low <= high) {
    SInt32 middle = (low + high) / 2;
    ApplicationMethod& entry = entries[size_t(middle)];
    UInt8 order = CompareVariableNames(name, entry.name);
    if (order == kCompareBefore) {
      high = middle - 1;
    } else if (order == kCompareAfter) {
      low = middle + 1;
    } else {
      // The entry is a reference into the table, so the loaded code is kept for later calls. If
      // loading fails, the caller gets null and a count of 0, but still the code id.
      if (!entry.code) LoadApplicationMethodCode(&entry);
      *lineCount = entry.lineCount;
      *codeId = entry.codeId;
      return entry.code;
    }
  }
  return nullptr;
}

void ResetMethodLookupForTests() {
  // Indexes and table are disposed first, because the assignments below would lose the pointers to
  // them.
  DisposeMethodIndexes();
  DisposeApplicationMethods(ApplicationMethods().table);
  ApplicationMethods() = ApplicationMethodsState{};
  ProjectMethodList() = ProjectMethodListState{};
  MethodLookup() = MethodLookupHooks{};
}

}  // namespace language
