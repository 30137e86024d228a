// VCheckList: the array view that pairs a boolean array, shown as check
// boxes in a column 20 pixels wide, with a text array in the rest of the
// width. A click on a box, or the space bar on the current row, toggles it.
#pragma once

#include "framework/ui/views/splitters/VArrayView.h"

class VCheckList : public VArrayView {
 public:
  static constexpr SInt16 kCheckColumnWidth = 20;

  VCheckList(VView* parent, SInt32 selectionCommand, SInt32 doubleClickCommand);
  ~VCheckList() override;

  // Replaces every column at once, with one relayout at the end: the check
  // column (not stretching) becomes the current array, the text column
  // takes the rest of the width and stretches. Neither array is owned.
  void SetArrays(VArrayValue* checks, VArrayValue* texts);

  // A click in the check column toggles the clicked element.
  bool ElementClicked(VArrayValue* array, SInt32 row, VArrayValue* oldArray,
                      SInt32 oldRow) override;
  // Space toggles the current check (consumed even without a current row);
  // other keys as in the array view.
  SInt32 HandleKey(const VKeySwitch& key) override;
};
