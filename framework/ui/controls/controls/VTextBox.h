// VTextBox: shows the text of its command's value on one line; tab
// characters split the text into columns columnWidth pixels apart. Tool bars
// and status bars build it from an 'XTXT' record.
//
// 'XTXT' record (big-endian):
//    0  4  command number (0 = none)
//    4  4  left, 8 4 top, 12 4 width, 16 4 height
//   20  2  not read
//   22  2  column width (signed)
// A record shorter than that counts as missing.
#pragma once

#include "framework/ui/controls/controls/VControl.h"

constexpr SInt32 kTextBoxRecordSize = 24;
// The size of a small display control whose record is missing.
constexpr SInt32 kSmallControlDefaultWidth = 60;
constexpr SInt32 kSmallControlDefaultHeight = 20;

class VTextBox : public VControl {
 public:
  // Frame id := the resource id. Binds to the command number when it is
  // not 0, else to the record's. Without a file or an id the box keeps its
  // view's geometry; without a record it is 60 x 20 at (0, 0). The painter
  // is not used.
  VTextBox(VView* parent, VPainter* painter, VResourceFile* file, SInt16 resourceId,
           SInt32 commandNumber);
  ~VTextBox() override;

  // -- VFrame slots replaced --
  // The look's background and frame, then the value's text in columns.
  void Draw(VPainter* painter) override;

  SInt16 GetColumnWidth() const { return columnWidth; }

 private:
  SInt16 columnWidth = 0;
};
