// VCellColumn and VCellRow: the records a cell view (VCellView.h) keeps for
// the columns and rows that differ from its defaults.
//
// A record exists only while it differs: a size, a limit, hidden, or a cell.
// A size or limit of -1 means the view's default. Whoever changes a record
// asks IsDefault afterwards and deletes it when it answers true, so a sheet
// of millions of default columns and rows holds no record at all.
#pragma once

#include "framework/core/VIndexedList.h"
#include "framework/core/VObject.h"

class VCell;
class VCellView;
class VFrame;

class VCellColumn : public VObject {
 public:
  explicit VCellColumn(SInt16 width = -1) : fWidth(width) {}
  // Deletes the cells that are still held (their frames are not deleted).
  ~VCellColumn() override;

  SInt16 GetWidth() const { return fWidth; }
  void SetWidth(SInt16 width) { fWidth = width; }
  SInt16 GetMinimumWidth() const { return fMinimumWidth; }
  SInt16 GetMaximumWidth() const { return fMaximumWidth; }
  void SetWidthLimits(SInt16 minimum, SInt16 maximum) {
    fMinimumWidth = minimum;
    fMaximumWidth = maximum;
  }
  bool IsVisible() const { return fVisible; }
  void SetVisible(bool visible) { fVisible = visible; }

  VCell* GetHeaderCell() const { return fHeaderCell; }
  // Deletes the previous header cell (its frames stay) and keeps this one.
  void SetHeaderCell(VCell* cell);
  VCell* GetFooterCell() const { return fFooterCell; }
  void SetFooterCell(VCell* cell);
  // The body cell of the row, or null.
  VCell* GetBodyCell(SInt32 row) const;
  VIndexedList* GetBodyCells() const { return fBodyCells; }
  // Stores the cell at row, making the index (for rows up to capacity) with
  // the first cell.
  void SetBodyCell(VCell* cell, SInt32 row, SInt32 capacity);

  // Empties every cell's frame list, leaving the frames to their views.
  void DetachFrames();
  // Releases the body cells in row order, then the footer cell and the
  // header cell (VCell::Release), deleting each cell and the index.
  void ReleaseCells(VCellView* view, SInt32 column);
  // The body cells at row and after move down by count.
  void InsertRowGap(SInt32 position, SInt32 count);
  // Releases and deletes the body cells of rows position .. position +
  // count - 1 (their frames deleted), moves the later ones up, and deletes
  // an index left empty.
  void DeleteRows(VCellView* view, SInt32 column, SInt32 position, SInt32 count);
  // No cell, sizes and limits -1, visible.
  bool IsDefault() const;

  // -- frames in cells --
  // The row of the body cell holding the frame, or 0.
  SInt32 FindRowOfFrame(const VFrame* frame) const;
  // Takes the frame out of the header, footer or a body cell (in that
  // order); a cell left empty is deleted, and an index left empty. False
  // when no cell of the column held it.
  bool RemoveFrame(VFrame* frame);
  // Deletes the body cell of the row when it holds no frame, then the index
  // when empty.
  void PruneBodyCell(SInt32 row);

 private:
  SInt16 fWidth;
  SInt16 fMinimumWidth = -1;
  SInt16 fMaximumWidth = -1;
  bool fVisible = true;
  VCell* fHeaderCell = nullptr;
  VCell* fFooterCell = nullptr;
  VIndexedList* fBodyCells = nullptr;
};

class VCellRow : public VObject {
 public:
  explicit VCellRow(SInt16 height = -1) : fHeight(height) {}
  ~VCellRow() override;

  bool IsVisible() const { return fVisible; }
  void SetVisible(bool visible) { fVisible = visible; }
  VCell* GetHeaderCell() const { return fHeaderCell; }
  // Deletes the previous row header cell and keeps this one.
  void SetHeaderCell(VCell* cell);
  SInt16 GetHeight() const { return fHeight; }
  void SetHeight(SInt16 height) { fHeight = height; }
  SInt16 GetMinimumHeight() const { return fMinimumHeight; }
  SInt16 GetMaximumHeight() const { return fMaximumHeight; }
  void SetHeightLimits(SInt16 minimum, SInt16 maximum) {
    fMinimumHeight = minimum;
    fMaximumHeight = maximum;
  }

  void DetachFrames();
  // Takes the frame out of the row header cell, deleting the cell when it
  // is left empty; false when the cell did not hold it.
  bool RemoveFrame(VFrame* frame);
  // Releases and deletes the row header cell (column kRowHeaderColumn).
  void ReleaseCell(VCellView* view, SInt32 row);
  bool IsDefault() const;

 private:
  bool fVisible = true;
  VCell* fHeaderCell = nullptr;
  SInt16 fHeight;
  SInt16 fMinimumHeight = -1;
  SInt16 fMaximumHeight = -1;
};
