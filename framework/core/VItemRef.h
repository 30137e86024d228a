// VItemRef: an item reference, a path into a tree of lists.
//
// A reference designates one element of a list and, when that element carries
// a sub-value (VValueMultiple's sub-value table), possibly an element inside
// the sub-value, and so on: each level is one VItemRef, linked to the next by
// its owned child. It is placed by a deep index (an element's number in a
// depth-first walk of the whole tree) or a position, and moved by navigation
// commands in depth-first order, among siblings, into a sub-value and out.
// A step that cannot be made sets the out flag of its level; IsOut reads the
// innermost one. References are not told of changes to their lists, which
// must outlive them. VItemRefOf<T> (VListOf.h) binds a reference to a list.
#pragma once

#include "framework/core/VObject.h"

class VValueMultiple;

class VItemRef : public VObject {
 public:
  // The navigation commands of Navigate. Only the first four use n.
  enum Command : SInt32 {
    kToDeepIndex = 0,
    kToPosition = 1,
    kInnermostToDeepIndex = 2,
    kInnermostToPosition = 3,
    kNextDepthFirst = 4,
    kPreviousDepthFirst = 5,
    kNextInInnermost = 6,
    kPreviousInInnermost = 7,
    kNextSibling = 8,
    kPreviousSibling = 9,
    kIntoSubValue = 10,
    kToDeepestLast = 11,
    kUpOneLevel = 12,
    kToTop = 13,
    kFirstInInnermost = 14,
    kLastInInnermost = 15,
  };

  VItemRef() = default;
  // Deletes the child (and so the whole path below).
  ~VItemRef() override;

  // Depth of the innermost reference (1 for the outermost).
  virtual SInt16 GetLevel() const;
  // Whether the innermost reference's element carries a sub-value.
  virtual bool HasSubValue() const;
  // The list this reference walks.
  virtual VValueMultiple* GetList() const = 0;
  // The kind of the innermost reference's list.
  virtual SInt16 GetKind() const = 0;
  // A copy of the whole path, owned by the caller.
  virtual VItemRef* Clone() const = 0;
  // Position = count / position = 1, at this level (not the innermost).
  virtual bool IsLast() const = 0;
  virtual bool IsFirst() const = 0;

  // Level 1, no child, position 0, out set; then Navigate(n, command).
  void Init(SInt32 n, SInt32 command);
  // Clears the out flag and runs the command; commands outside 0 .. 15 do
  // nothing more. Answers this reference.
  VItemRef* Navigate(SInt32 n, SInt32 command);
  // The out flag of the innermost reference.
  bool IsOut() const;
  // The sub-value attached to this reference's element, or null.
  VValueMultiple* GetSubValue() const;

  // This level's position, its child and the innermost reference.
  SInt32 GetPosition() const { return fPosition; }
  VItemRef* GetChild() const { return fChild; }
  const VItemRef* Innermost() const;

 protected:
  void CutChild();
  // A new reference on the first element of sub, one level below this one;
  // null when sub makes no item references.
  VItemRef* MakeChild(VValueMultiple* sub);
  // Copies this level's state and a clone of the child into copy.
  void CopyPathInto(VItemRef* copy) const;

  SInt16 fLevel = 1;
  VItemRef* fChild = nullptr;
  SInt32 fPosition = 0;
  bool fOut = false;

 private:
  void ToDeepIndex(SInt32 n);
  SInt32 Count() const;
};
