#include "engine/index/sort/IndexWalk.h"

#include "engine/data/base/EngineErrors.h"

SInt16 UsableFieldIndex(SInt16, SInt16) { return -1; }

OSErr WalkFieldIndex(SInt16, SInt16, bool, Handle, const IndexEntryVisitor&) { return -9970; }

bool IndexedField(SInt16, SInt16*, SInt16*) { return false; }
