// The method of one list box column, as the form frame's event dispatch
// sees it (FrameScriptRefs.h): the column's name, method, event set and
// array pointer, plus the pointer to the column header's variable.
//
// While a column method runs, its Self is the column's array, except for
// the header events (30 a header click, 42 before a header sort), for which
// it is the header's variable.
#pragma once

#include <memory>

#include "forms/entry/ui/FrameScriptRefs.h"

namespace forms {

// The header events whose Self is the header's variable.
inline constexpr SInt32 kHeaderClickEvent = 30;
inline constexpr SInt32 kHeaderSortEvent = 42;

class VGridColumnScriptRef : public VSubObjectScriptRef {
 public:
  // A column named `name` (cut to 31 characters) whose method has the id
  // `id` and the event mask words; `arrayPointer` and `headerPointer` are
  // copied (null: none).
  VGridColumnScriptRef(ConstStr255Param name, SInt16 id, UInt32 mask1, UInt32 mask2,
                       const PointerRecord* arrayPointer, const PointerRecord* headerPointer);
  ~VGridColumnScriptRef() override;

  // Events 30 and 42: the header variable's pointer (a pointer to nothing
  // without one); every other event: the column array's (the base's).
  void GetDataPointer(SInt32 event, PointerRecord& out) const override;

  // The header variable's pointer; null when the header has none.
  const PointerRecord* GetHeaderPointer() const { return headerPointer.get(); }

 private:
  std::unique_ptr<PointerRecord> headerPointer;
};

}  // namespace forms
