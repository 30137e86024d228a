// The program-wide state of the forms' run time: the slot registry, the
// last form loaded and the reader's options. One struct, one accessor, one
// reset.
#pragma once

#include <unordered_map>
#include <vector>

#include "platform/MacTypes.h"

namespace forms {

// The live objects by id, which every read of a record's slot looks up: an
// open-addressed table of a power-of-two size at most half full, probed
// linearly from the slot the id's hash names, so that a lookup reads one
// entry or a few neighbours. Ids are positive and objects never null.
class FormSlotTable {
 public:
  // The object of the id; null when the table does not hold it.
  void* Find(SInt32 id) const;
  // Adds an id the table does not hold yet.
  void Insert(SInt32 id, void* object);
  // Takes the id out; nothing when the table does not hold it.
  void Erase(SInt32 id);
  SInt32 Count() const { return count_; }

 private:
  struct Entry {
    SInt32 id = 0;  // 0: free
    void* object = nullptr;
  };
  size_t Home(SInt32 id) const;
  void Grow();

  std::vector<Entry> entries_;
  SInt32 count_ = 0;
  unsigned shift_ = 32;  // 32 - log2 of the size
};

struct FormSlotRegistryState {
  SInt32 nextId = 1;
  std::unordered_map<void*, SInt32> ids;
  FormSlotTable objects;
};

struct FormsRuntimeState {
  FormSlotRegistryState slots;
  // `LastLoadedForm`: the form record of the last load, null when it failed.
  Handle lastLoadedForm = nullptr;
  // `KeepFormGroups`: group records keep their members instead of being
  // replaced by them.
  bool keepFormGroups = false;

  // Plug-in areas: the form event the next notification an area sends its
  // form raises; the area code puts the default back after each use.
  UInt8 areaNotificationEvent = 19;
};

FormsRuntimeState& FormsRuntime();
// Back to the defaults; the records still registered are not disposed.
void ResetFormsRuntime();

}  // namespace forms
