// VCVCache: an object's values by list row, so that the rows of a list form
// are redrawn from the cache instead of loading each row's record again.
//
// Row -1 (no list row) lives at index 0 and any other row r at
// r + 1 - baseRow; while baseRow is -1 (always, in practice) row r lives at
// index r + 2 and index 1 stays empty. A row below baseRow clears the cache
// and becomes the new base.
//
// Each slot is a block of its own holding a deep copy of a value, which the
// cache owns. A slot is short (kShortValueSlot) for every type whose payload
// is a number, a date, a time, a boolean or a handle, and full
// (kFullValueSlot) for the types that carry their characters inline (alpha
// and fixed-length strings). A short slot that must take such a value is
// replaced by a full one; a full slot takes any type. Both arrays grow to
// the needed length rounded up to a multiple of 20, zeroed; a growth or slot
// allocation that fails leaves that row without its value or flag and the
// arrays as they were. Flag bytes are stored only when non-zero or when the
// row already lies inside the flag array.
#pragma once

#include "framework/core/VObject.h"
#include "language/core/LangValue.h"
#include "platform/MacTypes.h"

namespace forms {

class VCVCache : public VObject {
 public:
  // The size classes of a value slot: the bytes of a value without inline
  // characters, and of a whole value.
  static constexpr SInt16 kShortValueSlot = 12;
  static constexpr SInt16 kFullValueSlot = 260;
  // The arrays grow by this many entries at a time.
  static constexpr SInt32 kGrowthStep = 20;

  VCVCache() = default;
  ~VCVCache() override;
  VCVCache(const VCVCache&) = delete;
  VCVCache& operator=(const VCVCache&) = delete;

  // Stores a deep copy of the value (when given) and the flag byte (when
  // given) for the row.
  void Put(SInt32 row, const LangValue* value, const UInt8* flag);
  // The row's value shared with its slot (valid until the slot is next
  // written or the cache cleared; the caller must not dispose it), type 5
  // when there is none; the row's flag, 0 when none is stored. Answers
  // whether a value was found when out is given, else true.
  bool Get(SInt32 row, LangValue* out, UInt8* flag) const;
  // Disposes every slot, last first, and frees both arrays; baseRow stays.
  void Clear();

  // The index that a row maps to.
  SInt32 IndexOfRow(SInt32 row) const { return row == -1 ? 0 : row + 1 - baseRow; }
  SInt32 ValueCapacity() const { return valueCapacity; }
  SInt32 FlagCapacity() const { return flagCapacity; }
  SInt32 BaseRow() const { return baseRow; }
  // The size class of the slot at an index, 0 for none.
  SInt16 SlotBytes(SInt32 index) const;

 private:
  struct Slot {
    SInt16 bytes = kShortValueSlot;
    LangValue value;
  };

  // Grows the array to hold index; false (array untouched) when it cannot.
  bool GrowValues(SInt32 index);
  bool GrowFlags(SInt32 index);
  static Slot* NewSlot(SInt16 bytes);
  static void DisposeSlot(Slot* slot);

  Slot** values = nullptr;
  SInt32 valueCapacity = 0;
  UInt8* flags = nullptr;
  SInt32 flagCapacity = 0;
  SInt32 baseRow = -1;
};

}  // namespace forms
