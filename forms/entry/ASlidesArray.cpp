/*
 * Holds moves until the caller is ready to make them, one entry per record, then hands them out in
 * one walk, the latest registered first.
 */
#include "forms/entry/ASlidesArray.h"

#include <algorithm>

namespace forms {

void ASlidesArray::Register(Handle record, SInt32 value) {
  if (record == nullptr) return;
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [record](const Entry& e) { return e.record == record; }),
                 entries_.end());
  entries_.push_back(Entry{record, value});
}

void ASlidesArray::ApplyAndClear(const std::function<void(Handle record, SInt16 delta)>& move) {
  // Taken out first: a move may run code that registers again.
  std::vector<Entry> taken;
  taken.swap(entries_);
  for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
    // A value of 0x00030005 moves by 3; values of 0xFFFF and less, negative ones included, are
    // dropped without a call.
    if (it->value > 0xFFFF && move) move(it->record, SInt16(UInt32(it->value) >> 16));
  }
}

bool ASlidesArray::Find(Handle record, SInt32* value) const {
  for (const Entry& e : entries_) {
    if (e.record == record) {
      if (value) *value = e.value;
      return true;
    }
  }
  return false;
}

}  // namespace forms
