// VArrayView: a scrolled view that shows value arrays side by side as the
// columns of a list, one array element per row.
//
// The current element of the arrays is the selected row: a click or an
// arrow key makes one row current in every column at once. A boolean array
// shows as check boxes (look box 13), any other as text (look box 3 with
// the element's text as title, drawn selected on the current row). Row i
// (1-based) lies at y = (i - 1) x rowHeight; a column's x is the sum of the
// widths before it; there are as many rows as the longest array has
// elements.
//
// The view owns its column records, never the arrays: each array must
// outlive the columns that show it. Records come from the framework's
// general allocator (Framework().pool); a column that cannot get one is not
// added.
//
// Commands (selection, double click) go to the view's own HandleMessage
// with the current array as parameter, so they climb the frame tree.
#pragma once

#include "framework/core/VChainListOf.h"
#include "framework/ui/views/VScrolledView.h"

class VArrayValue;

// One column: the array it shows (not owned), its width in pixels, and
// whether it takes part when the columns are stretched to the view's width.
struct ArrayViewColumn {
  VArrayValue* array;
  SInt16 width;
  SInt32 stretch;
};

class VArrayView : public VScrolledView {
 public:
  // Takes part in keyboard focus; made in a view scroller without a view it
  // becomes that scroller's view. The content width follows the view's
  // width exactly when the scroller has no visible horizontal bar.
  VArrayView(VView* parent, SInt32 selectionCommand, SInt32 doubleClickCommand);
  // Frees the column records.
  ~VArrayView() override;

  // -- new virtual slots, in their order --
  virtual void SetRowHeight(SInt16 height);
  // A click made row current in the column of array; answers whether the
  // view changed beyond the current row. False here.
  virtual bool ElementClicked(VArrayValue* array, SInt32 row, VArrayValue* oldArray, SInt32 oldRow);

  // -- VScrolledView and VFrame slots replaced --
  void ResizeTo(SInt32 width, SInt32 height, bool redraw) override;
  void Draw(VPainter* painter) override;
  // Always handled.
  bool Click(VClic* clic) override;
  // 0 handled, 1 not handled.
  SInt32 HandleKey(const VKeySwitch& key) override;

  // -- non-virtual --
  // Stretches the columns to the width when the content follows the view
  // (else the content takes their width) and sets the content height to
  // the rows. Nothing while a layout is held or without columns.
  void Relayout(bool redraw);
  // Makes row current in every column and scrolls it just into view (the
  // view is redrawn at once when it was visible already).
  void SelectRow(SInt32 row);
  // Appends a column; false (nothing added) when no record can be had.
  bool AddColumn(VArrayValue* array, SInt16 width, bool stretch);
  // Frees every column record and forgets the current array.
  void RemoveAllColumns();
  // Relayout does nothing while held; the last release relays out.
  void HoldLayout() { ++fLayoutNesting; }
  void ReleaseLayout();
  SInt32 CountColumns() const { return fColumns.GetCount(); }
  // 1-based; null out of range.
  const ArrayViewColumn* GetColumn(SInt32 index) const;
  SInt32 CountRows() const;
  VArrayValue* GetCurrentArray() const { return fCurrentArray; }
  SInt16 GetRowHeight() const { return fRowHeight; }
  SInt32 GetSelectionCommand() const { return fSelectionCommand; }
  SInt32 GetDoubleClickCommand() const { return fDoubleClickCommand; }

 protected:
  void SendCommand(SInt32 command);
  // The first column's array, or null.
  VArrayValue* GetFirstArray() const;

  VChainListOf<ArrayViewColumn*> fColumns;
  VArrayValue* fCurrentArray = nullptr;
  SInt32 fSelectionCommand;
  SInt32 fDoubleClickCommand;
  SInt16 fLayoutNesting = 0;
  SInt16 fRowHeight = 14;
};
