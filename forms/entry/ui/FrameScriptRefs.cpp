/*
 * Holds what a frame needs to run the method of one of its parts: the part's name, id, event set
 * and pointer record, and the context that says which part an event concerns. Pointer records are
 * copied on the way in and out, so callers keep their own. TakesEvent chooses the event a method
 * gets.
 */
#include "forms/entry/ui/FrameScriptRefs.h"

#include <algorithm>
#include <cstring>

#include "forms/runtime/FormSlotRegistry.h"
#include "language/core/MethodResources.h"

namespace forms {

namespace {

constexpr SInt32 kClickEvent = 4;
constexpr SInt32 kDoubleClickEvent = 13;
constexpr SInt32 kMaskedEvents = 64;

}  // namespace

VSubObjectScriptRef::VSubObjectScriptRef(ConstStr255Param name, SInt16 id, UInt32 mask1,
                                         UInt32 mask2)
    : fId(id), fMask{mask1, mask2} {
  // A longer name is cut to the 31 characters that fit.
  const UInt8 n = std::min<UInt8>(name[0], 31);
  fName[0] = n;
  std::memcpy(fName + 1, name + 1, n);
}

VSubObjectScriptRef::~VSubObjectScriptRef() {
  if (fMethodCode != nullptr) language::DisposeMethodLines(fMethodCode);
  // A record's current sub-object field may still name the reference.
  ForgetFormSlotObject(this);
}

void VSubObjectScriptRef::GetPointerRecord(PointerRecord& out) const {
  out = fPointer != nullptr ? *fPointer : PointerRecord{};
}

void VSubObjectScriptRef::GetDataPointer(SInt32, PointerRecord& out) const {
  GetPointerRecord(out);
}

bool VSubObjectScriptRef::TakesEvent(SInt32 event, SInt32* toRun) const {
  const auto has = [this](SInt32 e) {
    // Event 40 is bit 8 of word 1; the range test keeps the index within the two words.
    return e >= 0 && e < kMaskedEvents && (fMask[e / 32] >> (e % 32) & 1u) != 0;
  };
  *toRun = event;
  if (has(event)) return true;
  // With only event 4 in the set, event 13 runs as 4.
  if (event != kDoubleClickEvent || !has(kClickEvent)) return false;
  *toRun = kClickEvent;
  return true;
}

void VSubObjectScriptRef::SetPointerRecord(const PointerRecord* record) {
  // The copy is made before the old record is freed.
  fPointer = record != nullptr ? std::make_unique<PointerRecord>(*record) : nullptr;
}

void VSubObjectScriptRef::GetName(Str255 out) const {
  std::memcpy(out, fName, size_t(fName[0]) + 1);
}

VFrameScriptContext::VFrameScriptContext(UInt8 event, UInt8 kind, SInt16 id,
                                         const PointerRecord* record)
    : event(event), kind(kind), id(id) {
  if (record != nullptr) pointer = std::make_unique<PointerRecord>(*record);
}

}  // namespace forms
