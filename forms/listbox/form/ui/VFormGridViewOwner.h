// VFormGridViewOwner: what the run-time list box view asks of the list box
// form object that owns it (VFormGrid), and of the form behind it. The view
// lives in the form object's frame and knows the form only through this
// interface, so it runs as well under a recording owner in tests.
//
// Every member has a body that stands for "no form": no event runs, the
// list box is never current, the window is active, nothing is invalidated.
#pragma once

#include "framework/system/VPointer.h"
#include "framework/system/VShape.h"
#include "platform/MacTypes.h"

class VFormGridViewOwner {
 public:
  VFormGridViewOwner() = default;
  virtual ~VFormGridViewOwner();
  VFormGridViewOwner(const VFormGridViewOwner&) = delete;
  VFormGridViewOwner& operator=(const VFormGridViewOwner&) = delete;

  // Runs the form event now: the column's method (column 0: none), then
  // the list box's object method, then the form methods. pointer (null:
  // none) is the variable the event concerns (the column's array, the
  // header's variable). Answers what the methods answered (non-zero
  // cancels where the event allows it); 0 here.
  virtual SInt32 RaiseGridEvent(SInt32 event, SInt32 column, const PointerRecord* pointer);
  // Queues the event for the owner's next run of pending events (the
  // in-cell controls post theirs while their message is still handled).
  virtual void PostGridEvent(SInt32 event, SInt32 column);
  // Whether the list box is its form's current object (false here) and
  // whether its window is the active one (true here).
  virtual bool IsGridCurrentObject() const;
  virtual bool IsGridWindowActive() const;
  // The window rectangle the list box may draw in; out unchanged here.
  virtual void GetGridVisibleRect(VRect& out);
  // The form object redrawn and its port focused, after the view scrolled
  // itself while tracking a drop; nothing here.
  virtual void InvalidateGridObject();
  // The form asked to refresh its menus once editing starts or stops;
  // nothing here.
  virtual void RefreshGridMenus();
  // The owner form's text encoding (the measuring frames take it); 0 here.
  virtual SInt32 GetGridTextEncoding() const;
};
