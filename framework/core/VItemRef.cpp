/*
 * Moves a chain of references, one per level, through a tree of lists. Navigate is the single
 * entry point: it clears this level's out flag, then either acts here or hands the command to the
 * child, and calls itself for the simpler steps a command is built from. A level whose child runs
 * out cuts that child and carries on itself, which is how a walk leaves a sub-value. Callers read
 * the result from the innermost level, so a flag left on an outer level does not show while a
 * child exists.
 */
#include "framework/core/VItemRef.h"

#include "framework/core/VValueMultiple.h"

VItemRef::~VItemRef() { delete fChild; }

const VItemRef* VItemRef::Innermost() const {
  const VItemRef* r = this;
  while (r->fChild) r = r->fChild;
  return r;
}

SInt16 VItemRef::GetLevel() const { return Innermost()->fLevel; }

bool VItemRef::HasSubValue() const { return Innermost()->GetSubValue() != nullptr; }

bool VItemRef::IsOut() const { return Innermost()->fOut; }

SInt32 VItemRef::Count() const { return GetList()->GetCount(); }

VValueMultiple* VItemRef::GetSubValue() const {
  const VSubValueTable* table = GetList()->GetSubValueTable();
  return table ? table->Find(fPosition) : nullptr;
}

// The pointer must be cleared too, since Navigate tests fChild straight after a cut to decide
// whether this level is now the innermost.
void VItemRef::CutChild() {
  delete fChild;
  fChild = nullptr;
}

VItemRef* VItemRef::MakeChild(VValueMultiple* sub) {
  // Deep index 1 is the sub-list's own first element, so the child starts without a child of its
  // own. On an empty sub-list it comes back with its out flag set.
  VItemRef* child = sub->NewIterator(1, kToDeepIndex);
  if (child) child->fLevel = SInt16(fLevel + 1);
  return child;
}

void VItemRef::CopyPathInto(VItemRef* copy) const {
  // The copy may arrive already placed, so its old path is deleted before the new one is linked
  // in.
  copy->CutChild();
  copy->fLevel = fLevel;
  copy->fPosition = fPosition;
  copy->fOut = fOut;
  copy->fChild = fChild ? fChild->Clone() : nullptr;
}

void VItemRef::Init(SInt32 n, SInt32 command) {
  fLevel = 1;
  CutChild();
  fPosition = 0;
  fOut = true;
  Navigate(n, command);
}

// Turns a depth-first number into a position here plus a remainder for the sub-value below. The
// entries must come in ascending position, because each sub-value passed is subtracted before the
// next is examined. With 3 elements and 2 sub-elements under element 1, n = 3 satisfies 3 <= 1 + 2
// and gives position 1, rest 2; n = 4 drops to 2 and gives position 2, rest 0.
void VItemRef::ToDeepIndex(SInt32 n) {
  CutChild();
  SInt32 target = n;
  SInt32 rest = 0;
  if (const VSubValueTable* table = GetList()->GetSubValueTable()) {
    rest = n;
    bool ended = false;
    for (SInt32 i = 0; i < table->GetCount() && !ended; ++i) {
      const VSubValueEntry& e = table->GetEntry(i);
      if (e.position >= rest) {  // the element lies in this list, at or before p
        target = rest;
        rest = 0;
        ended = true;
        break;
      }
      const SInt32 d = e.subValue->GetCountDeep();
      if (rest <= e.position + d) {  // in the tree of this sub-value
        target = e.position;
        rest -= e.position;
        ended = true;
      } else {
        rest -= d;
      }
    }
    if (!ended) {
      target = rest;
      rest = 0;
    }
  }
  Navigate(target, kToPosition);
  // Rest 0 means the element lies in this list itself; an out flag means n was beyond the tree.
  // Neither case descends.
  if (fOut || rest == 0) return;
  Navigate(n, kIntoSubValue);
  if (fChild)
    fChild->Navigate(rest, kToDeepIndex);
  else
    fOut = false;
}

VItemRef* VItemRef::Navigate(SInt32 n, SInt32 command) {
  fOut = false;
  switch (command) {
    case kToDeepIndex: ToDeepIndex(n); break;
    case kToPosition: {
      CutChild();
      fPosition = n;
      // The lower bound is tested first so that an empty list passes both tests: 0 becomes 1, then
      // 1 > 0 makes it 0, with the flag set. With 3 elements, 5 gives position 3 and out.
      if (n < 1) {
        fPosition = 1;
        fOut = true;
      }
      const SInt32 count = Count();
      if (fPosition > count) {
        fPosition = count;
        fOut = true;
      }
      break;
    }
    case kInnermostToDeepIndex:
      if (fChild)
        fChild->Navigate(n, kInnermostToDeepIndex);
      else
        Navigate(n, kToDeepIndex);
      break;
    case kInnermostToPosition:
      if (fChild)
        fChild->Navigate(n, kInnermostToPosition);
      else
        Navigate(n, kToPosition);
      break;
    case kNextDepthFirst:
      if (fChild) {
        fChild->Navigate(n, kNextDepthFirst);
        // The sub-value is finished, and its carrier was visited before it, so the walk goes on
        // with the element after the carrier.
        if (fChild->IsOut()) {
          CutChild();
          Navigate(n, kNextInInnermost);
        }
      } else {
        Navigate(n, kIntoSubValue);
        // The failed descent has set fOut, but the nested Navigate clears it before stepping.
        if (!fChild) {
          Navigate(n, kNextInInnermost);
        } else if (fChild->IsOut()) {  // an empty sub-value
          CutChild();
          Navigate(n, kNextInInnermost);
        }
      }
      break;
    case kPreviousDepthFirst:
      if (fChild) {
        fChild->Navigate(n, kPreviousDepthFirst);
        // Before the first element of a sub-value comes its carrier, where this level already
        // stands; cutting the child is the whole step.
        if (fChild->IsOut()) CutChild();
      } else {
        Navigate(n, kPreviousInInnermost);
        if (!fOut) {
          // The element before is the last one in the tree under the previous sibling. When that
          // sibling has no sub-value the descent sets fOut, though the step itself succeeded, so
          // the flag is cleared again.
          Navigate(n, kToDeepestLast);
          fOut = false;
        }
      }
      break;
    case kNextInInnermost:
      if (fChild) {
        fChild->Navigate(n, kNextInInnermost);
      } else if (++fPosition > Count()) {
        fPosition = Count();
        fOut = true;
      }
      break;
    case kPreviousInInnermost:
      if (fChild) {
        fChild->Navigate(n, kPreviousInInnermost);
      } else if (--fPosition < 1) {
        fPosition = 1;
        fOut = true;
      }
      break;
    case kNextSibling:
    case kPreviousSibling: {
      const SInt32 step = command == kNextSibling ? kNextInInnermost : kPreviousInInnermost;
      if (!fChild) {
        Navigate(n, step);
      } else if (fChild->fChild) {
        fChild->Navigate(n, command);
      } else {
        fChild->Navigate(n, step);
        if (fChild->IsOut()) {
          CutChild();
          Navigate(n, step);
        }
      }
      break;
    }
    case kIntoSubValue:
      if (fChild) {
        fChild->Navigate(n, kIntoSubValue);
      } else if (VValueMultiple* sub = GetSubValue()) {
        fChild = MakeChild(sub);
        if (!fChild) fOut = true;
      } else {
        fOut = true;
      }
      break;
    case kToDeepestLast:
      if (fChild) {
        fChild->Navigate(n, kToDeepestLast);
      } else if (VValueMultiple* sub = GetSubValue()) {
        fChild = MakeChild(sub);
        if (!fChild) {
          fOut = true;
          break;
        }
        fChild->Navigate(n, kLastInInnermost);
        fChild->Navigate(n, kToDeepestLast);
        fChild->fOut = false;
      } else {
        fOut = true;
      }
      break;
    case kUpOneLevel:
      // There is nothing above the outermost level, so the flag is raised and the position stays.
      if (!fChild)
        fOut = true;
      else if (fChild->fChild)
        fChild->Navigate(n, kUpOneLevel);
      else
        CutChild();
      break;
    case kToTop:
      CutChild();
      fPosition = 1;
      break;
    case kFirstInInnermost:
      if (fChild)
        fChild->Navigate(n, kFirstInInnermost);
      else
        fPosition = 1;
      break;
    case kLastInInnermost:
      if (fChild)
        fChild->Navigate(n, kLastInInnermost);
      else
        fPosition = Count();
      break;
    default: break;
  }
  return this;
}
