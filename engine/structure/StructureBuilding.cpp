/*
 * Fills a new structure file with its starting resources and adds tables, fields and relations to
 * an existing one. Each public operation makes the given file current through a
 * StructureFileScope, which restores the previous file and carries the error out. The Sb helpers
 * work on whichever file is current, so they must run inside such a scope. Adding a field or
 * relation goes from the table list 'PRQ7' 0 to the table's 'FIQ7', edits its bytes in place and
 * marks it changed. The file is updated only after the whole edit succeeded. Resource data can
 * move when handles grow or resources are added, so pointers into it are fetched again after such
 * steps.
 */
#include "engine/structure/StructureBuilding.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/structure/DatabaseCreation.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ShortcutKeysAndFonts.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "engine/structure/UsersAndGroups.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "shell/Scheduler.h"
#include "shell/SchedulerSettings.h"

namespace {

// A new table's form list: no forms.
constexpr SInt32 kBuiltFormListSize = 6;
// The box a new table gets around its name.
constexpr SInt16 kBoxNameExtra = 35;
// The height of a box that has no fields yet.
constexpr SInt16 kBoxNewHeight = 55;
// A box grows with its fields up to this many.
constexpr SInt16 kBoxGrowsUpTo = 20;
// Space below the last field line, on top of the title and line heights.
constexpr SInt16 kBoxBottomExtra = 14;
// Added to the field name's width together with both side margins.
constexpr SInt16 kBoxFieldNameExtra = 23;
// A subtable's box sits to the right of and below its table's.
constexpr SInt16 kSubtableBoxShift = 260;
// A new field's option word: bit 0x4000, value 0.
constexpr UInt16 kBuiltFieldOptionWord = 0x4000;

// The width of a name in the structure's font: plain for tables, bold for
// fields.
SInt16 SbNameWidth(const std::string& name, bool bold) {
  // Without an installed hook every name measures 0, so boxes get only their fixed extra width.
  const auto measure = CurrentStructureBuildingHooks().nameWidth;
  if (measure == nullptr) return 0;
  // Measures no more than the longest name allowed, so an overlong name cannot widen a box beyond
  // that.
  const size_t n = std::min<size_t>(name.size(), size_t(kMaxFieldNameLength));
  return measure(reinterpret_cast<const UInt8*>(name.data()), SInt32(n), bold);
}

// Adds `bytes` under a given id; the pseudo-resource error.
OSErr SbAdd(ResType type, SInt16 id, const std::vector<UInt8>& bytes) {
  // PtrToHand copies the bytes into a new handle, so the vector may go away afterwards. Once the
  // add succeeds the handle belongs to the resource file; only on failure is it disposed of here.
  Handle h = nullptr;
  if (const OSErr err = PtrToHand(bytes.data(), &h, Size(bytes.size())); err != noErr) return err;
  AddPseudoResource(h, type, id);
  const OSErr err = PseudoResError();
  if (err != noErr) DisposeHandle(h);
  return err;
}

// Grows a resource's data by `extra` zero bytes; a memory error or noErr.
OSErr SbGrow(Handle h, Size extra) {
  // The old size is needed after the resize to know where the new bytes begin.
  const Size old = GetHandleSize(h);
  SetHandleSize(h, old + extra);
  if (const OSErr err = MemError(); err != noErr) return err;
  // The handle is dereferenced only now, because SetHandleSize may have moved the block.
  std::memset(*h + old, 0, size_t(extra));
  return noErr;
}

// The pointer holds only until the block can move, so callers ask again after growing a handle or
// adding a resource.
UInt8* SbBytes(Handle h) { return reinterpret_cast<UInt8*>(*h); }

// 'PRQ7' 0 of the current file with its table count; null (and *err) when
// it is missing or too short for its count.
Handle SbTableList(SInt16* count, OSErr* err) {
  Handle prefs = Get1PseudoResource('PRQ7', 0);
  if (prefs == nullptr) {
    *err = PseudoResError() != noErr ? PseudoResError() : OSErr(kPseudoResNotFoundErr);
    return nullptr;
  }
  // A negative count means that the data is too short for the number of tables it claims; it is
  // reported as a missing table.
  const SInt32 n = TableListCount(SbBytes(prefs), GetHandleSize(prefs));
  if (n < 0) {
    *err = kErrNoSuchStructureTable;
    return nullptr;
  }
  *count = SInt16(n);
  *err = noErr;
  return prefs;
}

// The 'FIQ7' of table t (1..count) of the list, null (and *err) when it
// cannot be read or does not pass the structure checks.
Handle SbTableStructure(Handle prefs, SInt16 t, SInt16* id, OSErr* err) {
  *id = SInt16(platform::ReadBE16(SbBytes(prefs) + TableListEntryOffset(t) + kTleStructureId));
  Handle h = Get1PseudoResource('FIQ7', *id);
  if (h == nullptr) {
    *err = PseudoResError() != noErr ? PseudoResError() : OSErr(kPseudoResNotFoundErr);
    return nullptr;
  }
  // The assignment also sets *err to noErr on success. Callers can then rely on the header and
  // field count they read from the handle.
  if ((*err = ValidateTableStructure(SbBytes(h), GetHandleSize(h), -1)) != noErr) return nullptr;
  return h;
}

// Words in the resources are big-endian whatever the host's byte order, so fields are read and
// written through these two helpers.
SInt16 SbGet16(Handle h, SInt32 at) { return SInt16(platform::ReadBE16(SbBytes(h) + at)); }
void SbSet16(Handle h, SInt32 at, SInt16 v) { platform::WriteBE16(SbBytes(h) + at, UInt16(v)); }

// Creates the form list first, then the structure that holds its id, then the name slot and last
// the list entry. In subtable mode it stops after the structure and answers that resource's id
// through outNumber; otherwise it answers the table's number.
OSErr SbAddTable(const std::string& name, bool subtableMode, bool hidden, SInt16 left, SInt16 top,
                 SInt16* outNumber) {
  SInt16 count = 0;
  OSErr err = noErr;
  Handle prefs = nullptr;
  // A subtable is reached through its field and never enters the table list, so neither the list
  // nor the table limit matters for it.
  if (!subtableMode) {
    if ((prefs = SbTableList(&count, &err)) == nullptr) return err;
    if (count >= kMaxTables) return kErrNoSuchStructureTable;
  }
  const SInt16 formList =
      AddPseudoResourceUnderNewId('TFQ7', std::vector<UInt8>(kBuiltFormListSize, 0), &err);
  if (formList == 0) return err;

  std::vector<UInt8> bytes(kTableStructureHeaderSize, 0);
  platform::WriteBE16(&bytes[kTsFormListId], UInt16(formList));
  // A subtable's structure always carries number 1; a table takes the next number after the
  // current count.
  platform::WriteBE16(&bytes[kTsTableNumber], UInt16(subtableMode ? 1 : count + 1));
  // Cut to the name limit before it is measured and stored, so the box and the name slot agree.
  const std::string shortName = name.substr(0, size_t(kMaxFieldNameLength));
  // The order is top, left, bottom, right. With top 10, left 20 and a name 60 wide, the box is 10,
  // 20, 65, 115.
  const Rect box{top, left, SInt16(top + kBoxNewHeight),
                 SInt16(left + SbNameWidth(shortName, false) + kBoxNameExtra)};
  platform::WriteBE16(&bytes[kTsBox], UInt16(box.top));
  platform::WriteBE16(&bytes[kTsBox + 2], UInt16(box.left));
  platform::WriteBE16(&bytes[kTsBox + 4], UInt16(box.bottom));
  platform::WriteBE16(&bytes[kTsBox + 6], UInt16(box.right));
  const SInt16 structureId = AddPseudoResourceUnderNewId('FIQ7', bytes, &err);
  if (structureId == 0) return err;
  if (subtableMode) {
    *outNumber = structureId;
    return noErr;
  }

  Handle names = Get1PseudoResource('WNQ7', 0);
  if (names == nullptr)
    return PseudoResError() != noErr ? PseudoResError() : OSErr(kPseudoResNotFoundErr);
  const Size namesSize = std::max<Size>(GetHandleSize(names), Size(kTableNameSize) * count);
  SetHandleSize(names, namesSize + kTableNameSize);
  if ((err = MemError()) != noErr) return err;
  UInt8* slot = SbBytes(names) + namesSize;
  std::memset(slot, 0, kTableNameSize);
  // Stored as a Pascal string: the length byte, then the characters, with the rest of the slot
  // zero.
  slot[0] = UInt8(shortName.size());
  std::memcpy(slot + 1, shortName.data(), shortName.size());
  ChangedPseudoResource(names);
  if ((err = PseudoResError()) != noErr) return err;

  // Entries are numbered from 1, so the new one is count + 1 and the list must reach to its end.
  const Size listSize = TableListEntryOffset(count + 1) + kTableListEntrySize;
  if (GetHandleSize(prefs) < listSize) {
    if ((err = SbGrow(prefs, listSize - GetHandleSize(prefs))) != noErr) return err;
  }
  UInt8* entry = SbBytes(prefs) + TableListEntryOffset(count + 1);
  // Cleared even when the list was already long enough, since unused room may hold old bytes.
  std::memset(entry, 0, kTableListEntrySize);
  platform::WriteBE16(entry + kTleStructureId, UInt16(structureId));
  // The opening reads a non-zero byte here as an invisible table.
  entry[kTleListed] = hidden ? 1 : 0;
  // The count is raised only after the entry is filled in, so it does not cover an unfinished
  // entry.
  platform::WriteBE16(SbBytes(prefs) + kPrTableCount, UInt16(count + 1));
  ChangedPseudoResource(prefs);
  if ((err = PseudoResError()) != noErr) return err;
  *outNumber = SInt16(count + 1);
  return noErr;
}

// Steps 2 to 6 of a new field on the structure `target` (a 'FIQ7' handle);
// `owner` is the table's own structure (the same handle for a table).
OSErr SbAppendField(Handle target, Handle owner, const std::string& name, UInt8 type, SInt16 length,
                    SInt16 secondWord, SInt16* outNumber) {
  const SInt16 n = SbGet16(target, kTsFieldCount);
  if (n >= kMaxFieldsPerTable) return kErrFieldRefusedByStructure;
  // The opening's check refuses a whole structure for one unknown type.
  if (!IsKnownFieldType(type)) return kErrFieldRefusedByStructure;
  // With n descriptors in use, the new one starts right after them: for n = 3, three descriptor
  // lengths past the header.
  const Size at = kTableStructureHeaderSize + kFieldDescriptorSize * n;
  // The resource may already have room to spare, and then it is not grown.
  if (GetHandleSize(target) < at + kFieldDescriptorSize) {
    if (const OSErr err = SbGrow(target, at + kFieldDescriptorSize - GetHandleSize(target)))
      return err;
  }
  // Also overwrites whatever spare room held before.
  InitFieldDescriptor(SbBytes(target) + at, name, type);
  FieldDescriptor field(SbBytes(target) + at);
  field.SetAlphaLength(length);
  SbSet16(target, kTsFieldCount, SInt16(n + 1));
  if (type == kFieldSubtable) {
    // Taken from the table's own structure even when the new field goes into a subtable, so nested
    // subtables are placed relative to the table. With left 20 and bottom 65, the new box starts
    // at left 280, top 65.
    const Rect box{SbGet16(owner, kTsBox), SbGet16(owner, kTsBox + 2), SbGet16(owner, kTsBox + 4),
                   SbGet16(owner, kTsBox + 6)};
    SInt16 subtableId = 0;
    // Adding a resource may move the target's data: hold the offset only.
    if (const OSErr err = SbAddTable(name, true, false, SInt16(box.left + kSubtableBoxShift),
                                     box.bottom, &subtableId))
      return err;
    // A fresh view is built from the offset, because the one in `field` may point to where the
    // data was before the subtable was added.
    FieldDescriptor(SbBytes(target) + at).SetSubtableId(subtableId);
    SbBytes(target)[kTsHasSubtable] = 1;
  } else {
    // The caller's second word and the option word apply to ordinary fields only; for a subtable
    // field secondWord is ignored.
    field.Set16(kFdFlags, secondWord);
    field.SetOptionWord(kBuiltFieldOptionWord);
    if (IsLargeValueFieldType(type)) SbBytes(target)[kTsHasLargeValues] = 1;
  }

  // The box is adjusted last, from the new field count. With a title height of 16, a line height
  // of 12 and three fields, the bottom becomes top + 16 + 36 + 14. From the 21st field on the
  // bottom stays where it is.
  const StructureWindowMetrics& m = StructureMetrics();
  const SInt16 fields = SInt16(n + 1);
  const SInt16 top = SbGet16(target, kTsBox), left = SbGet16(target, kTsBox + 2);
  if (fields <= kBoxGrowsUpTo)
    SbSet16(target, kTsBox + 4,
            SInt16(top + m.titleHeight + m.lineHeight * fields + kBoxBottomExtra));
  const SInt16 wanted = SInt16(SbNameWidth(name, true) + 2 * m.sideMargin + kBoxFieldNameExtra);
  // The box only widens: a field with a short name leaves the width set by longer ones.
  if (SbGet16(target, kTsBox + 6) - left < wanted)
    SbSet16(target, kTsBox + 6, SInt16(left + wanted));
  *outNumber = fields;
  return noErr;
}

OSErr SbAddField(const std::string& name, SInt16 table, SInt16 subtableField, UInt8 type,
                 SInt16 length, SInt16 secondWord, SInt16* outNumber) {
  SInt16 count = 0, id = 0;
  OSErr err = noErr;
  Handle prefs = SbTableList(&count, &err);
  if (prefs == nullptr) return err;
  if (table < 1 || table > count) return kErrNoSuchStructureTable;
  Handle owner = SbTableStructure(prefs, table, &id, &err);
  if (owner == nullptr) return err;
  Handle target = owner;
  // Zero puts the field into the table itself. Any other value is the number of a subtable field
  // in that table, and the new field goes into the structure this field points to.
  if (subtableField != 0) {
    const SInt16 fields = SbGet16(owner, kTsFieldCount);
    if (subtableField < 1 || subtableField > fields) return kErrNotASubtableField;
    FieldDescriptor f(SbBytes(owner) + kTableStructureHeaderSize +
                      kFieldDescriptorSize * (subtableField - 1));
    if (!f.IsSubtable()) return kErrNotASubtableField;
    target = Get1PseudoResource('FIQ7', f.SubtableId());
    if (target == nullptr)
      return PseudoResError() != noErr ? PseudoResError() : OSErr(kPseudoResNotFoundErr);
    // The subtable's structure needs its own check, since checking the owner says nothing about
    // the resource its field points to.
    if ((err = ValidateTableStructure(SbBytes(target), GetHandleSize(target), -1)) != noErr)
      return err;
  }
  if ((err = SbAppendField(target, owner, name, type, length, secondWord, outNumber)) != noErr)
    return err;
  ChangedPseudoResource(target);
  if (target != owner && PseudoResError() == noErr) ChangedPseudoResource(owner);
  return PseudoResError();
}

OSErr SbAddRelation(SInt16 table, SInt16 field, SInt16 relatedTable, SInt16 relatedField) {
  SInt16 count = 0, id = 0, relatedId = 0;
  OSErr err = noErr;
  Handle prefs = SbTableList(&count, &err);
  if (prefs == nullptr) return err;
  if (table < 1 || table > count || relatedTable < 1 || relatedTable > count)
    return kErrNoSuchStructureTable;
  Handle related = SbTableStructure(prefs, relatedTable, &relatedId, &err);
  if (related == nullptr) return err;
  // Only the number is kept from the related structure, so no pointer into it is held while the
  // other structure is loaded.
  const SInt16 relatedFields = SbGet16(related, kTsFieldCount);
  Handle h = SbTableStructure(prefs, table, &id, &err);
  if (h == nullptr) return err;
  // Numbers below 1 name no field either.
  if (relatedField < 1 || relatedField > relatedFields || field < 1 ||
      field > SbGet16(h, kTsFieldCount))
    return kErrFieldRefusedByStructure;
  FieldDescriptor f(SbBytes(h) + kTableStructureHeaderSize + kFieldDescriptorSize * (field - 1));
  // Only these seven types can carry a relation. The others are refused before any byte is
  // written, so a refusal leaves the structure as it was.
  switch (f.Type()) {
    case kFieldAlpha:
    case kFieldReal:
    case kFieldDate:
    case kFieldBoolean:
    case kFieldInteger:
    case kFieldLongint:
    case kFieldTime: break;
    default: return kErrFieldRefusedByStructure;
  }
  // The relation is recorded on this field alone; the related table's structure is read but not
  // changed.
  f.SetRelatedTable(relatedTable);
  f.SetRelatedField(relatedField);
  // The field becomes indexed with its index marked as missing, and flags it already had are kept.
  f.SetFlags(UInt8(f.Flags() | kFieldIndexed | kFieldIndexMissing));
  f.SetPathCount(0);
  ChangedPseudoResource(h);
  return PseudoResError();
}

}  // namespace

// One instance shared by the whole program: InitStructureFile resets it and SbAppendField sizes
// boxes from it.
StructureWindowMetrics& StructureMetrics() {
  static StructureWindowMetrics metrics;
  return metrics;
}

StructureBuildingHooks& CurrentStructureBuildingHooks() {
  static StructureBuildingHooks hooks;
  return hooks;
}

// The member is initialized before the body runs, so the previous file is noted before the switch.
// A failed switch shows only in PseudoResError, which users of the scope check first.
StructureFileScope::StructureFileScope(SInt16 file) : saved_(CurPseudoResFile()) {
  UsePseudoResFile(file);
}

StructureFileScope::~StructureFileScope() {
  // Switching back can overwrite the current error, so it is saved first and set again afterwards.
  const OSErr err = PseudoResError();
  UsePseudoResFile(saved_);
  SetPseudoResError(err);
}

// Expects a file that is already open, and answers false when it cannot be selected, filled or
// updated. The reason stays in PseudoResError.
bool InitStructureFile(SInt16 file) {
  StructureFileScope scope(file);
  if (PseudoResError() != noErr) return false;
  StructureMetrics() = StructureWindowMetrics{};

  std::vector<UInt8> prefs = NewStructurePrefsImage();
  prefs[75] = prefs[76] = prefs[77] = 0;
  std::vector<UInt8> users(4, 0);
  // The four zero bytes are stored in scrambled form, and the same bytes serve both 'PAQ7'
  // resources below.
  ScrambleUsersContentInPlace(users.data(), SInt32(users.size()));
  const shell::SchedulerState& running = shell::Scheduler();

  OSErr err = noErr;
  // Each step runs only while err is still noErr, so the first failure skips the rest and is the
  // one reported.
  if (!err) err = SbAdd('PRQ7', 0, prefs);
  if (!err) err = SbAdd('WNQ7', 0, {});
  if (!err) err = SbAdd('Look', 128, {0xFF});
  if (!err) err = SbAdd('PAQ7', 0, users);
  if (!err) err = SbAdd('PAQ7', 1, users);
  if (!err) err = SbAdd('DBPR', 0, std::vector<UInt8>(20, 0xFF));
  if (!err)
    err = shell::WriteSchedulerSettings(shell::GetActiveSchedulerSettingsId(), running.eventWaitGap,
                                        running.eventTimeoutBase, running.eventTimeoutMax);
  if (!err) err = WriteFontSettings();
  if (!err) err = SbAdd('LIBA', 0, {0, 0});
  if (!err) err = SbAdd('TPQ7', 0, {});
  if (!err) err = SbAdd('LEQ7', 0, std::vector<UInt8>(50, 0));
  if (!err) err = SbAdd('LiHe', 0, {});
  if (err != noErr) {
    // An error from a memory call or a settings writer need not be in PseudoResError, so it is put
    // there. The scope's destructor then keeps it for the caller.
    SetPseudoResError(err);
    return false;
  }
  UpdatePseudoResFile(file);
  return PseudoResError() == noErr;
}

// In subtable mode outNumber receives a 'FIQ7' id for a subtable field to point to, not a table
// number. On failure it is left untouched.
OSErr AddTableToFile(SInt16 file, const std::string& name, bool subtableMode, bool hidden,
                     SInt16 left, SInt16 top, SInt16* outNumber) {
  StructureFileScope scope(file);
  // Stops when the file could not be made current; otherwise the edit would go to whichever file
  // was current before.
  if (const OSErr err = PseudoResError()) return err;
  if (const OSErr err = SbAddTable(name, subtableMode, hidden, left, top, outNumber)) return err;
  UpdatePseudoResFile(file);
  return PseudoResError();
}

OSErr AddFieldToFile(SInt16 file, const std::string& name, SInt16 table, SInt16 subtableField,
                     UInt8 type, SInt16 length, SInt16 secondWord, SInt16* outNumber) {
  StructureFileScope scope(file);
  if (const OSErr err = PseudoResError()) return err;
  // outNumber is the field's number within the structure it was added to, which is the subtable's
  // when subtableField is not 0.
  if (const OSErr err = SbAddField(name, table, subtableField, type, length, secondWord, outNumber))
    return err;
  UpdatePseudoResFile(file);
  return PseudoResError();
}

// The direction matters: `field` of `table` receives the relation and becomes indexed, while
// relatedTable and relatedField are only checked to exist.
OSErr AddRelationToFile(SInt16 file, SInt16 table, SInt16 field, SInt16 relatedTable,
                        SInt16 relatedField) {
  StructureFileScope scope(file);
  if (const OSErr err = PseudoResError()) return err;
  if (const OSErr err = SbAddRelation(table, field, relatedTable, relatedField)) return err;
  UpdatePseudoResFile(file);
  return PseudoResError();
}
