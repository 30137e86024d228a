/*
 * Binds references to a table's descriptor and to one form of its list, and translates between
 * list positions and form ids. The list's bytes come from the descriptor's handle or else from the
 * open table's structure, and are fetched anew by each call that needs them. Selecting and
 * searching share one bounded entry count, so neither reads past the list. Table states create
 * their two references on first request, and the release hook deletes them.
 */
#include "language/core/TableFormRefs.h"

#include <array>
#include <cstring>

#include "engine/data/records/TableState.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "platform/Endian.h"
#include "platform/FixedMath.h"
#include "platform/Memory.h"

namespace language {

namespace {

// A form list's bytes, from the descriptor's handle or the open table's
// structure.
struct FormListBytes {
  const UInt8* data = nullptr;
  SInt32 size = 0;
};

SInt16 ReadFormListWord(const FormListBytes& list, SInt32 offset) {
  return SInt16(platform::ReadBE16(list.data + offset));
}

// The number of whole entries the list holds, never more than its size allows.
SInt16 FormListCount(const FormListBytes& list) {
  if (list.data == nullptr || list.size < kFormListHeaderSize) return 0;
  // The division drops a partial last entry: 646 bytes give (646 - 6) / 270 = 2, so a count word
  // of 40 yields 2.
  const SInt32 room = (list.size - kFormListHeaderSize) / kFormListEntrySize;
  const SInt16 count = ReadFormListWord(list, 0);
  if (count < 0) return 0;
  return count > room ? SInt16(room) : count;
}

// Does no range check: position must lie between 1 and FormListCount. Position 2 reads the id at 6
// + 270 + 32 = 308.
SInt16 FormIdAt(const FormListBytes& list, SInt16 position) {
  return ReadFormListWord(list, kFormListHeaderSize + (position - 1) * kFormListEntrySize + 32);
}

FormListBytes FormListOf(const TableFormRef* ref) {
  const TableFormDescriptor* descriptor = ref->descriptor;
  if (descriptor == nullptr) return {};
  if (Handle h = descriptor->formList) {
    // A purged handle counts as an empty list; the open table's list is not used in its place.
    if (*h == nullptr) return {};
    return {reinterpret_cast<const UInt8*>(*h), SInt32(GetHandleSize(h))};
  }
  if (descriptor->table < 1 || descriptor->table > OpenTableStructures().Count()) return {};
  const TableStructure* table = OpenTableStructures().Structure(descriptor->table);
  if (table == nullptr) return {};
  return {table->formList.data(), SInt32(table->formList.size())};
}

void ReleaseTableStateFormRefs(TableState& state) {
  delete static_cast<TableFormRef*>(state.inputForm);
  delete static_cast<TableFormRef*>(state.outputForm);
  // Cleared so that a later request allocates anew and never returns a deleted reference.
  state.inputForm = nullptr;
  state.outputForm = nullptr;
}

}  // namespace

void InitTableFormRef(TableFormRef* ref, TableFormDescriptor* descriptor) {
  ClearTableFormRef(ref);
  ref->descriptor = descriptor;
}

TableFormRef* ClearTableFormRef(TableFormRef* ref) {
  *ref = TableFormRef{};
  return ref;
}

TableFormRef* PassTableFormRef(TableFormRef* ref) { return ref; }

void SetTableFormStructure(TableFormRef* ref, TableFormDescriptor* descriptor) {
  ref->descriptor = descriptor;
}

void CopyTableFormRef(TableFormRef* target, const TableFormRef* source) {
  const SInt32 a = Random();
  const SInt32 b = Random();
  // The mask keeps 30 bits, so the new counter is never negative.
  target->counter = SInt32(UInt32(a * b) & 0x3FFFFFFF);
  target->descriptor = source->descriptor;
  target->formId = source->formId;
  std::memcpy(target->name, source->name, sizeof target->name);
}

// Without a descriptor, a nonzero position leaves the form as it was, yet the counter still goes
// up.
void SelectTableFormByIndex(TableFormRef* ref, SInt16 position, ConstStr255Param name) {
  if (position == 0) {
    ref->formId = 0;
    ref->name[0] = 0;
  } else if (ref->descriptor != nullptr) {
    const FormListBytes list = FormListOf(ref);
    const SInt16 count = FormListCount(list);
    // In a list of three, 9 and -1 both become 3; in an empty list they become 0, which clears the
    // form below.
    if (position > count || position < 0) position = count;
    if (position < 1) {
      ref->formId = 0;
      ref->name[0] = 0;
    } else {
      ref->formId = FormIdAt(list, position);
      // The name is the caller's and is not checked against the chosen entry.
      const UInt8 length = name == nullptr ? 0 : (name[0] > 31 ? 31 : name[0]);
      ref->name[0] = length;
      if (length > 0) std::memcpy(ref->name + 1, name + 1, length);
    }
  }
  ref->counter++;
}

SInt16 GetTableFormIndex(const TableFormRef* ref) {
  const FormListBytes list = FormListOf(ref);
  const SInt16 count = FormListCount(list);
  for (SInt16 position = 1; position <= count; position++)
    if (FormIdAt(list, position) == ref->formId) return position;
  return 0;
}

TableFormRef* TableInputForm(TableState& state) {
  if (state.inputForm == nullptr) state.inputForm = new TableFormRef;
  return static_cast<TableFormRef*>(state.inputForm);
}

TableFormRef* TableOutputForm(TableState& state) {
  if (state.outputForm == nullptr) state.outputForm = new TableFormRef;
  return static_cast<TableFormRef*>(state.outputForm);
}

TableFormDescriptor* TableFormDescriptorOf(SInt16 table) {
  static std::array<TableFormDescriptor, 256> descriptors;
  if (table < 1 || table > 255) return nullptr;
  // Slot 0 stays unused so that the table number is the index.
  TableFormDescriptor& descriptor = descriptors[size_t(table)];
  descriptor.table = table;
  return &descriptor;
}

void InstallTableFormRefs() { AddTableStateReleaseHook(ReleaseTableStateFormRefs); }

}  // namespace language
