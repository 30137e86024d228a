#include "engine/index/query/IndexedCriteria.h"

OSErr SearchCriterionInIndex(SInt16, const CriterionLine&, SInt32, Handle, bool* searched) {
  *searched = false;
  return noErr;
}
