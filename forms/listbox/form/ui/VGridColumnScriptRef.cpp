/*
 * Describes one list box column's method to event dispatch and picks, by event number, the record
 * its Self resolves to: the array pointer held by the base or the header pointer copied here.
 */
#include "forms/listbox/form/ui/VGridColumnScriptRef.h"

namespace forms {

VGridColumnScriptRef::VGridColumnScriptRef(ConstStr255Param name, SInt16 id, UInt32 mask1,
                                           UInt32 mask2, const PointerRecord* arrayPointer,
                                           const PointerRecord* headerPointer)
    : VSubObjectScriptRef(name, id, mask1, mask2) {
  SetPointerRecord(arrayPointer);
  if (headerPointer != nullptr)
    this->headerPointer = std::make_unique<PointerRecord>(*headerPointer);
}

VGridColumnScriptRef::~VGridColumnScriptRef() = default;

void VGridColumnScriptRef::GetDataPointer(SInt32 event, PointerRecord& out) const {
  if (event != kHeaderClickEvent && event != kHeaderSortEvent) {
    VSubObjectScriptRef::GetDataPointer(event, out);
    return;
  }
  // The empty record overwrites whatever out held, so no earlier pointer survives in it.
  out = headerPointer != nullptr ? *headerPointer : PointerRecord{};
}

}  // namespace forms
