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

class VClic;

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

  // ---- Input and events.
  // What the view's clicks and keys need of the form (the defaults are
  // VFormGridViewInput.cpp's).
  // The event for every column's method (a row moved: 34), then the object
  // and form methods; 0 here.
  virtual SInt32 RaiseGridEventToEveryColumn(SInt32 event);
  // The current key character of the form's data-entry context, which the
  // view writes before events 17, 28 and 45 and reads back after 17 (a
  // method may replace it); 0 and nothing here.
  virtual UInt8 GetGridKey() const;
  virtual void SetGridKey(UInt8 key);
  // A plain click on a row may start a drag of rows: non-zero when a drag
  // took place, the row it was dropped before in dropRow (-1 none) and
  // whether it was dropped on this list box. No drag (0, -1) here.
  virtual UInt8 TrackGridRowDrag(VClic* click, SInt32* dropRow, bool* droppedOnSelf);
  // Runs the events posted meanwhile (PostGridEvent); nothing here.
  virtual void RunGridPendingEvents();
};
