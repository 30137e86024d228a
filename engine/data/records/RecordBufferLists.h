// The two program-wide handle lists of record buffers kept for reuse, with
// their counts: made empty at start-up, disposed with every handle they hold
// when the program quits (phase 2).
#pragma once

#include <vector>

#include "platform/MacTypes.h"

struct RecordBufferLists {
  bool made = false;
  std::vector<Handle> lists[2];
  SInt32 counts[2] = {};
};
RecordBufferLists& CurrentRecordBufferLists();

// Makes both lists empty, counts 0 (handles of lists made before are
// disposed first).
void NewRecordBufferLists();
// Adds a handle to list 0 or 1 (the lists take it); false when the lists
// are not made or `which` is neither.
bool AddToRecordBufferList(SInt32 which, Handle h);
// Disposes every handle of both lists and the lists; counts 0.
void FreeRecordBufferLists();
