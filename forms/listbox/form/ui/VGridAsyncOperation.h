// Work a list box defers until its view has caught up with its arrays.
//
// A method that scrolls a list box usually changes the arrays first; the
// view learns the new row count only at the list box's next content refresh
// (VFormGrid::RefreshContent). So the request is queued on the list box
// object and executed at that refresh, after the view is back in step, in
// the order queued. The creator pushes the operation's arguments onto its
// stack; Execute pops them in the reverse order.
#pragma once

#include "framework/core/VStack.h"

class VGridView;

namespace forms {

class VGridAsyncOperation {
 public:
  VGridAsyncOperation() = default;
  virtual ~VGridAsyncOperation();
  VGridAsyncOperation(const VGridAsyncOperation&) = delete;
  VGridAsyncOperation& operator=(const VGridAsyncOperation&) = delete;

  // Runs the operation on the view (null when the list box has none); true
  // when the view changed and must be redrawn. Called once; the queue then
  // deletes the operation whatever it answered.
  virtual bool Execute(VGridView* view) = 0;

  VLongStack& GetArguments() { return arguments; }

 protected:
  VLongStack arguments;
};

// Scrolls the current pane so that a row shows. Arguments, pushed in this
// order: the row, then toTop (non-zero: the row goes to the top).
class VGridAsyncOpScrollList : public VGridAsyncOperation {
 public:
  VGridAsyncOpScrollList() = default;
  // The operation with its two arguments pushed.
  VGridAsyncOpScrollList(SInt32 row, bool toTop);

  // True when it scrolled. False without a view, and for a row outside
  // the view's rows (the arrays may have shrunk since the request), which
  // scrolls nothing.
  bool Execute(VGridView* view) override;
};

}  // namespace forms
