#include "forms/layout/LayoutObjectClasses.h"

#include <cstring>

#include "forms/runtime/FormRecords.h"
#include "platform/Endian.h"

namespace forms {

// ---- List boxes.

UInt8 ListBoxPlaceholder::GetRecordKind() const { return kListBoxObject; }
Handle ListBoxPlaceholder::MakeObjectRecord() {
  Handle record = NewListBoxObjectRecord();
  if (record != nullptr) FillRecordHeader(record, false);
  return record;
}
// The compact item of this program's own forms (docs/formats/compact-form.md,
// opcode 22): the rectangle and the object name are read; the rest (the
// record's fields and the settings block) is stepped over, so the objects
// after it are read in step. -1 when the item passes the block.
SInt32 ListBoxPlaceholder::ReadFromBlock(const UInt8* data, SInt32 size) {
  if (data == nullptr || size < 8) return -1;
  SInt64 at = 8;
  Str255 name = {0};
  for (int string = 0; string < 2; ++string) {
    if (at >= size) return -1;
    const SInt64 count = data[at];
    if (string == 0 && at + 1 + count <= size) {
      name[0] = UInt8(count);
      std::memcpy(name + 1, data + at + 1, size_t(count));
    }
    at += (count + 2) / 2 * 2;
  }
  at += 14;
  if (at + 4 > size) return -1;
  const SInt64 length = SInt64(platform::ReadBE32(data + at));
  at += 4 + (length + 1) / 2 * 2;
  if (at > size) return -1;
  ReadBlockRect(data);
  SetName(name);
  return SInt32(at);
}
LayoutObject* ListBoxPlaceholder::Clone() const { return nullptr; }

}  // namespace forms
