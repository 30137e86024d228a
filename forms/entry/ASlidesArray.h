// The splitter moves a data-entry window owes after its event: methods that
// change a splitter variable during a form event register (object record,
// value) here, and the window applies them once the event is over, so that
// no pane moves under a running method.
#pragma once

#include <functional>
#include <vector>

#include "platform/MacTypes.h"

namespace forms {

class ASlidesArray {
 public:
  // Replaces an older entry of the same record, then appends the pair. A
  // null record registers nothing.
  void Register(Handle record, SInt32 value);
  // Walks the entries from the last to the first; for each value above
  // 0xFFFF `move` gets the record and the value's high 16 bits. The walk
  // takes the entries out first: what a move registers meanwhile stays for
  // the next walk.
  void ApplyAndClear(const std::function<void(Handle record, SInt16 delta)>& move);
  SInt32 Count() const { return SInt32(entries_.size()); }
  bool Find(Handle record, SInt32* value) const;

 private:
  struct Entry {
    Handle record;
    SInt32 value;
  };
  std::vector<Entry> entries_;
};

}  // namespace forms
