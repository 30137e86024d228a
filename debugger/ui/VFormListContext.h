// What the row highlighting of a list form reads of the form's list: the
// forms run time implements it for each list form it draws. Rows count
// from 0 at the top of the list; coordinates are local to the port the list
// is drawn in.
#pragma once

#include "platform/MacTypes.h"

namespace debugger {

class VFormListContext {
 public:
  virtual ~VFormListContext();
  virtual SInt16 GetRowHeight() const = 0;
  // The part of the port where the list's rows show.
  virtual Rect GetListArea() const = 0;
  // How far the list is scrolled down, in pixels.
  virtual SInt32 GetVerticalScroll() const = 0;
  // The row's rectangle; empty when the row is scrolled out of the area.
  virtual Rect GetRowRect(SInt32 row) const = 0;
  // The list's table; 0 when it names none.
  virtual SInt16 GetTable() const = 0;
};

}  // namespace debugger
