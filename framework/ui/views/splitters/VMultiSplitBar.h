// VMultiSplitBar: the one frame of a pane grid that holds, draws and drags
// its split lines.
//
// It covers the whole VPaneSplitter (VPaneSplitter.h) and is transparent:
// it contains a point only when a line lies under it, so clicks between the
// lines fall through to the panes beneath. Row lines are horizontal (their
// top edge y, 16-bit), column lines vertical (their left edge x); line i
// lies between rows (columns) i and i + 1, and every line is barThickness
// pixels thick (the splitter's).
//
// The position arrays are kept sorted, and each one's fixed flags travel
// with it: the flag array is synchronized with the position array, so a
// sort that moves a position moves its flag. DistributeSizes turns the
// sorting off while it rewrites every line, so a line passing another in
// the middle does not shuffle the flags it has not yet rewritten.
//
// A fixed row (column) keeps its height (width) when the splitter is
// resized, and the line after it cannot be dragged.
#pragma once

#include "framework/core/VScalarArrays.h"
#include "framework/ui/views/VFrame.h"

class VPaneSplitter;

class VMultiSplitBar : public VFrame {
 public:
  // A child of the splitter, at (0, 0) with its size, transparent.
  explicit VMultiSplitBar(VPaneSplitter* splitter);
  ~VMultiSplitBar() override;

  // -- lines (indices from 1; positions in the splitter's coordinates) --
  // Inserts in order; the new line's fixed flag is set to fixed.
  void AddRowLine(SInt16 y, bool fixed);
  void AddColumnLine(SInt16 x, bool fixed);
  // The line at oldPosition takes newPosition; nothing when none is there.
  void MoveRowLine(SInt16 oldPosition, SInt16 newPosition);
  void MoveColumnLine(SInt16 oldPosition, SInt16 newPosition);
  void SetRowLineAt(SInt16 index, SInt16 position);
  void SetColumnLineAt(SInt16 index, SInt16 position);
  // 0 for an index out of range.
  SInt16 GetRowLine(SInt16 index) const;
  SInt16 GetColumnLine(SInt16 index) const;
  // The index of the line at the position; 0 when there is none.
  SInt16 GetRowLineIndex(SInt16 position) const;
  SInt16 GetColumnLineIndex(SInt16 position) const;
  // Removes the line and its fixed flag; nothing for an index out of range.
  void RemoveRowLine(SInt16 index);
  void RemoveColumnLine(SInt16 index);
  SInt16 CountRowLines() const { return SInt16(fRowLines.GetCount()); }
  SInt16 CountColumnLines() const { return SInt16(fColumnLines.GetCount()); }
  // Row (column) i is fixed: its own flag for i up to the line count, the
  // last row's (column's) flag for i = count + 1, false beyond.
  bool IsRowFixed(SInt16 index) const;
  bool IsColumnFixed(SInt16 index) const;
  // The fixed flag of row (column) index; index = count + 1 sets the last
  // one's.
  void SetRowFixed(SInt16 index, bool fixed);
  void SetColumnFixed(SInt16 index, bool fixed);
  // Switches the keep-sorted rule of both position arrays (turning it on
  // sorts them, their flags moving with them).
  void SetLinesSorted(bool sorted);
  // The position of the first line with position <= v <= position +
  // barThickness (h for columns); 0 when none.
  SInt16 FindRowLineAt(const VPoint& local) const;
  SInt16 FindColumnLineAt(const VPoint& local) const;
  // Whether the line can be dragged: the row (column) before it is not
  // fixed, and for the last line the last row (column) is not fixed either.
  bool IsRowLineDraggable(SInt16 index) const;
  bool IsColumnLineDraggable(SInt16 index) const;
  // The help tip under a local point: 9011 on a draggable row line, 9010 on
  // a draggable column line, 0 elsewhere.
  SInt32 GetHelpIdAt(const VPoint& local) const;

  // The parameter of -976 for a dragged line: the position in the high 16
  // bits and the drag distance in the low 16 bits, the whole negated for a
  // row line (-975 carries the position alone, negated for a row line).
  static intptr_t PackLineParam(bool row, SInt16 position, SInt16 delta);
  static void UnpackLineParam(intptr_t param, bool* row, SInt16* position, SInt16* delta);

  // -- VFrame slots replaced --
  bool ContainsLocalPoint(const VPoint& point) const override;
  bool ContainsPoint(const VPoint& point) const override;
  void Draw(VPainter* painter) override;
  // A line under the click is dragged (-976 to the splitter when done) or,
  // on a double click, removed (-975); a fixed line takes the click and does
  // nothing; elsewhere the click is not handled.
  bool Click(VClic* clic) override;
  VFrame* FindClickableFrameAt(const VPoint& local, bool onlyClickable) override;

 private:
  SInt32 BarThickness() const;
  bool DragLine(VClic* clic, bool row, SInt16 index);

  VPaneSplitter* fSplitter;
  VArrayWord fRowLines;
  VArrayBoolean fRowFixed;
  VArrayWord fColumnLines;
  VArrayBoolean fColumnFixed;
  bool fLastColumnFixed = false;
  bool fLastRowFixed = false;

  friend class VPaneSplitter;
};
