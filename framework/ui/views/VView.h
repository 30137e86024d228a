// VView: the frame that holds other frames.
//
// The child list is the z-order: drawing walks it first to last (the last
// child lies on top), every search for the frame under a point walks it last
// to first. A child is listed at most once. The view owns its children:
// RemoveChild keeps the child alive, deleting the view deletes every child
// still listed.
#pragma once

#include "framework/core/VChainListOf.h"
#include "framework/ui/views/VFrame.h"

class VView : public VFrame {
 public:
  explicit VView(VView* parent, const VRect* rect = nullptr);
  // Deletes the children still listed, last to first.
  ~VView() override;

  // -- new virtual slots --
  // Appends the child (on top); a child already listed stays where it is.
  virtual void AddChild(VFrame* child);
  // Unlists the child without deleting it.
  virtual void RemoveChild(VFrame* child);

  // -- VFrame slots replaced --
  void UpdateWindowPosition(bool parentScrolls) override;
  bool IsView() const override;
  VFrame* FindFrameAt(const VPoint& local) override;
  VFrame* FindDropTargetAt(VDragger* drag, const VPoint& local) override;
  VFrame* FindClickableFrameAt(const VPoint& local, bool onlyClickable) override;
  void BeginDestroy() override;
  void ShowActivationTree(bool active) override;
  void DrawTree(VPainter* painter) override;
  void IdleTree(bool eventPending) override;
  bool DispatchClick(VClic* clic) override;
  void DispatchMouseWheel(VClic* wheel) override;
  VFrame* Clone(VView* newParent, SInt32 options) override;
  void CopyFrom(VView* newParent, const VFrame& source, SInt32 options) override;
  void SetParentHidden(bool hidden) override;
  void SetEnabled(bool enabled) override;

  // -- children --
  SInt32 CountChildren() const { return fChildren.GetCount(); }
  // 1-based; null out of range.
  VFrame* GetChild(SInt32 index) const;
  VFrame* GetFirstChild() const;
  VFrame* GetLastChild() const;
  // The child listed after (before) child; null at the end or when the
  // child is not listed.
  VFrame* GetNextChild(const VFrame* child) const;
  VFrame* GetPreviousChild(const VFrame* child) const;

  // True when object is the node after head (firstOnly) or any node of the
  // chain that starts after head.
  static bool IsInChain(const VObject* object, const VChainNode<VObject*>* head, bool firstOnly);

 protected:
  // Hands the wheel, moved into the child's coordinates, to the topmost
  // visible child under it; false when no child is there.
  bool DispatchWheelToChild(VClic* wheel);

  // A session of scroll steps drawn off screen over where the view shows:
  // the painter, clipped to the visible region, drawing off screen; null
  // without one. The view keeps it while open and forgets it before
  // ending it, so that ReleasePainter gives it back.
  VPainter* BeginOffscreenSession();
  void EndOffscreenSession(VPainter* painter);

  VChainListPtrOf<VObject*> fChildren;
};
