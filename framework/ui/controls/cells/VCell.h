// VCell: one cell of a cell view (VCellView.h) that holds frames.
//
// Cells exist only where frames were placed (body cells, kept by their
// column record by row) or where a subclass set a header, footer or row
// header cell. A cell holds at most one frame per pane view, each frame a
// child of the pane view it is shown in: the frame of the first pane and
// its clones in the others.
#pragma once

#include "framework/core/VChainListOf.h"
#include "framework/core/VObject.h"

class VCellView;
class VFrame;
class VView;

class VCell : public VObject {
 public:
  // The column of a row header cell, and the rows of a column header and of
  // a footer cell, in the release hooks.
  static constexpr SInt32 kRowHeaderColumn = -1;
  static constexpr SInt32 kColumnHeaderRow = -1;
  static constexpr SInt32 kFooterRow = -2;

  VCell() = default;
  // Empties the frame list without deleting the frames: they are deleted
  // only when the cell is released (Release).
  ~VCell() override;

  // -- new virtual slots, in their order --
  // The frame list is empty.
  virtual bool IsEmpty() const;
  virtual void SpareHook();
  // Called in this order just before the cell's frames are deleted and the
  // cell destroyed; nothing here. column is kRowHeaderColumn for a row
  // header cell, row kColumnHeaderRow or kFooterRow for the strips' cells.
  virtual void PrepareRelease(VCellView* view, SInt32 column, SInt32 row);
  virtual void ReleaseNotice(VCellView* view, SInt32 column, SInt32 row);

  // -- non-virtual --
  // The first frame whose parent is view, or null.
  VFrame* FindFrameOfView(const VView* view) const;
  void AddFrame(VFrame* frame);
  // Takes the frame out without deleting it; false when it was not here.
  bool RemoveFrame(VFrame* frame);
  // Empties the list; the frames stay with their pane views.
  void DetachFrames();
  // The release hooks, then every frame destroyed and deleted. The cell
  // itself is left for the caller to delete.
  void Release(VCellView* view, SInt32 column, SInt32 row);
  VChainListPtrOf<VObject*>* GetFrames() { return &fFrames; }

 private:
  VChainListPtrOf<VObject*> fFrames;
};
