// Table structures: the header, the fields, the loaded subtables and the
// checks every structure from a file or a client passes before use.
#include "engine/structure/TableStructure.h"

#include <cassert>
#include <utility>

#include "platform/Endian.h"

namespace {

// Field numbers start at 1, so FieldOffset(1) is 30, right after the header. FieldOffset(n + 1) is
// also where n fields end: for 2 fields, 30 + 66 x 2 = 162. The size checks below use it in that
// sense.
constexpr SInt64 FieldOffset(SInt32 n) {
  return kTableStructureHeaderSize + SInt64(kFieldDescriptorSize) * (n - 1);
}

}  // namespace

TableStructure::TableStructure() : bytes_(kTableStructureHeaderSize, 0) {}

TableStructure::TableStructure(std::vector<UInt8> bytes) : bytes_(std::move(bytes)) {
  // Shorter input is padded with zeros, because FieldCount() on the next step reads the header.
  if (bytes_.size() < size_t(kTableStructureHeaderSize))
    bytes_.resize(kTableStructureHeaderSize, 0);
  // One empty slot per field; each stays null until SetSubtable fills it.
  subtables_.resize(size_t(FieldCount()));
}

// The offset is not checked here. Header offsets fit because both constructors provide at least 30
// bytes.
SInt16 TableStructure::Get16(SInt32 offset) const {
  return SInt16(platform::ReadBE16(bytes_.data() + offset));
}
void TableStructure::Set16(SInt32 offset, SInt16 v) {
  platform::WriteBE16(bytes_.data() + offset, UInt16(v));
}

SInt16 TableStructure::FieldCount() const {
  const SInt16 n = Get16(kTsFieldCount);
  // A count the bytes cannot hold is never answered (constructed bytes are
  // validated; this guards structures edited in place).
  const SInt64 room = (SInt64(bytes_.size()) - kTableStructureHeaderSize) / kFieldDescriptorSize;
  if (n < 0) return 0;
  return SInt16(n > room ? room : n);
}

// The view points into bytes_, so it must not be kept across a call that can resize them, such as
// AddField.
FieldDescriptor TableStructure::Field(SInt16 n) const {
  assert(n >= 1 && n <= FieldCount());
  return FieldDescriptor(const_cast<UInt8*>(bytes_.data()) + FieldOffset(n));
}

SInt16 TableStructure::AddField(const std::string& name, UInt8 type) {
  const SInt16 n = FieldCount();
  if (n >= kMaxFieldsPerTable) return 0;
  // The end of the new field n + 1. For the first field this is 96, so a new table's spare room is
  // used before the bytes grow.
  const size_t need = size_t(FieldOffset(n + 2));
  if (bytes_.size() < need) bytes_.resize(need, 0);
  InitFieldDescriptor(bytes_.data() + FieldOffset(n + 1), name, type);
  // The count is raised only after the bytes have grown, since FieldCount() cuts it down to what
  // they can hold.
  Set16(kTsFieldCount, SInt16(n + 1));
  subtables_.resize(size_t(n + 1));
  if (IsLargeValueFieldType(type)) bytes_[kTsHasLargeValues] = 1;
  if (type == kFieldSubtable) bytes_[kTsHasSubtable] = 1;
  return SInt16(n + 1);
}

// Works on a copy, so the structure in memory keeps its index numbers while it is being saved.
std::vector<UInt8> TableStructure::StoredBytes() const {
  std::vector<UInt8> out = bytes_;
  platform::WriteBE32(out.data() + kTsFormListSlot, 0);
  const SInt16 count = FieldCount();
  for (SInt16 n = 1; n <= count; ++n) {
    FieldDescriptor f(out.data() + FieldOffset(n));
    f.SetIndexNumber(-1);
  }
  return out;
}

Rect TableStructure::Box() const {
  return Rect{Get16(kTsBox), Get16(kTsBox + 2), Get16(kTsBox + 4), Get16(kTsBox + 6)};
}

void TableStructure::SetBox(const Rect& box) {
  Set16(kTsBox, box.top);
  Set16(kTsBox + 2, box.left);
  Set16(kTsBox + 4, box.bottom);
  Set16(kTsBox + 6, box.right);
}

bool TableStructure::TriggerRunsOn(SInt16 event) const {
  if (event < kTriggerSavingNew || event > kTriggerLoading) return false;
  // Event 1 is the byte at +24, event 4 the byte at +27.
  return bytes_[size_t(kTsTriggers + event - 1)] != 0;
}

void TableStructure::SetTriggerRunsOn(SInt16 event, bool on) {
  if (event < kTriggerSavingNew || event > kTriggerLoading) return;
  bytes_[size_t(kTsTriggers + event - 1)] = on ? 1 : 0;
}

TableStructure* TableStructure::Subtable(SInt16 n) const {
  // The slots are checked apart from the count, because a count edited through Bytes() does not
  // resize subtables_.
  if (n < 1 || n > SInt16(subtables_.size()) || n > FieldCount()) return nullptr;
  if (!Field(n).IsSubtable()) return nullptr;
  return subtables_[size_t(n - 1)].get();
}

// Takes ownership and frees the structure held before, so pointers from an earlier Subtable(n) end
// here. The field's type is not checked; Subtable() answers null for a field of another type.
void TableStructure::SetSubtable(SInt16 n, std::unique_ptr<TableStructure> subtable) {
  if (n < 1 || n > FieldCount()) return;
  if (subtables_.size() < size_t(n)) subtables_.resize(size_t(n));
  subtables_[size_t(n - 1)] = std::move(subtable);
}

OSErr ValidateTableStructure(const UInt8* bytes, SInt64 size, SInt32 tableCount) {
  if (bytes == nullptr || size < kTableStructureHeaderSize) return kErrDamagedTableStructure;
  const SInt32 n = SInt16(platform::ReadBE16(bytes + kTsFieldCount));
  if (n < 0 || n > kMaxFieldsPerTable) return kErrDamagedTableStructure;
  // Must precede the loop, which reads all n descriptors.
  if (size < FieldOffset(n + 1)) return kErrDamagedTableStructure;
  for (SInt32 i = 1; i <= n; ++i) {
    FieldDescriptor f(const_cast<UInt8*>(bytes) + FieldOffset(i));
    if (!IsKnownFieldType(f.Type())) return kErrDamagedTableStructure;
    if (f.Bytes()[kFdName] > kMaxFieldNameLength) return kErrDamagedTableStructure;
    if (f.IsSubtable()) continue;  // its id is checked when the subtable loads
    if (f.PathCount() < 0 || f.PathCount() > kMaxRelationPathSteps)
      return kErrDamagedTableStructure;
    // A negative tableCount skips this check, for callers that do not know the number of tables.
    if (tableCount >= 0 && (f.RelatedTable() < 0 || f.RelatedTable() > tableCount))
      return kErrDamagedTableStructure;
    if (f.RelatedField() < 0) return kErrDamagedTableStructure;
  }
  return noErr;
}

// With the path {3, 2}, field 3 of the table must be a loaded subtable, and the answer is field 2
// of it. Either output may be null, and both stay untouched when the answer is false. The owner
// still belongs to the table passed in.
bool FieldAtPath(const TableStructure& table, const SInt16* path, SInt32 count,
                 TableStructure** owner, SInt16* field) {
  // At most 16 subtable steps, plus the number of the field itself.
  if (count < 1 || count > kMaxSubtableDepth + 1) return false;
  const TableStructure* at = &table;
  for (SInt32 i = 0; i < count; ++i) {
    const SInt16 n = path[i];
    if (n < 1 || n > at->FieldCount()) return false;
    if (i + 1 == count) {
      if (owner) *owner = const_cast<TableStructure*>(at);
      if (field) *field = n;
      return true;
    }
    at = at->Subtable(n);
    if (at == nullptr) return false;
  }
  return false;
}

std::string ImageFieldsMisfit(const TableStructure& table, const UInt8* image, SInt32 length) {
  // The record layer's image: int16 marker (1, or 256 in the other byte
  // order), uint16 fixed length, int16 field count, two flag bytes, then a
  // type byte, a flag byte and a 16-bit offset per field.
  constexpr SInt32 kHeader = 8, kFieldCountAt = 4, kEntry = 4;
  if (length < kHeader) return "no whole record image (" + std::to_string(length) + " bytes)";
  // A marker of 1 stored low byte first reads as 256 here; every value but 1 is taken as
  // little-endian.
  const bool big = platform::ReadBE16(image) == 1;
  const SInt32 fields = SInt16(big ? platform::ReadBE16(image + kFieldCountAt)
                                   : platform::ReadLE16(image + kFieldCountAt));
  if (fields > table.FieldCount())
    return std::to_string(fields) + " fields, where the table has " +
           std::to_string(table.FieldCount());
  // Keeps the loop inside the image: 3 fields need 8 + 3 x 4 = 20 bytes.
  if (fields < 0 || SInt64(kHeader) + SInt64(fields) * kEntry > length)
    return "a field directory that does not fit in its " + std::to_string(length) + " bytes";
  for (SInt32 f = 0; f < fields; ++f) {
    // The type is a single byte, so it reads the same in both byte orders.
    const UInt8 type = image[kHeader + f * kEntry];
    const FieldDescriptor field = table.Field(SInt16(f + 1));
    if (type != field.Type())
      return "field " + std::to_string(f + 1) + " of type " + FieldTypeWords(type) +
             ", where the table's field " + std::to_string(f + 1) + " (" + field.Name() +
             ") is of type " + FieldTypeWords(field.Type());
  }
  return {};
}
