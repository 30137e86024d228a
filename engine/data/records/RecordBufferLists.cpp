/*
 * One function-local static holds both lists, which accept handles only between
 * NewRecordBufferLists and FreeRecordBufferLists; each count is set again from its list's size
 * after an addition.
 */
#include "engine/data/records/RecordBufferLists.h"

#include "platform/Memory.h"

RecordBufferLists& CurrentRecordBufferLists() {
  static RecordBufferLists lists;
  return lists;
}

void NewRecordBufferLists() {
  FreeRecordBufferLists();
  CurrentRecordBufferLists().made = true;
}

bool AddToRecordBufferList(SInt32 which, Handle h) {
  RecordBufferLists& l = CurrentRecordBufferLists();
  // On false the handle has not been taken and stays the caller's.
  if (!l.made || which < 0 || which > 1 || !h) return false;
  l.lists[which].push_back(h);
  l.counts[which] = SInt32(l.lists[which].size());
  return true;
}

void FreeRecordBufferLists() {
  RecordBufferLists& l = CurrentRecordBufferLists();
  for (std::vector<Handle>& list : l.lists) {
    for (Handle h : list) DisposeHandle(h);
    list.clear();
  }
  l.counts[0] = l.counts[1] = 0;
  l.made = false;
}
