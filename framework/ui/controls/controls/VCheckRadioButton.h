// VCheckRadioButton: the base of the two- and three-state buttons, a box
// with a mark and a title whose command holds a long 0 (off), 1 (on) or 2
// (mixed). A click steps the value and sends the command's number up the
// frame message channel. Whether a click on a checked button unchecks it
// (check box) or leaves it checked (radio button) is the subclass's choice.
//
// Its resource, 'XCHK', is the control record head (VControl.h), two
// reserved bytes and a flags byte whose bit 7 makes the button three-state.
#pragma once

#include "framework/ui/controls/controls/VControl.h"

// The 'XCHK' record: the head, 2 reserved bytes, the flags byte.
constexpr SInt32 kCheckBoxRecordSize = 55;
// The size of a button whose record is missing, and of a zero record size.
constexpr SInt32 kCheckBoxDefaultWidth = 120;
constexpr SInt32 kCheckBoxDefaultHeight = 20;
// Room for the box beside the title.
constexpr SInt32 kCheckBoxTitleMargin = 24;

class VCheckRadioButton : public VControl {
 public:
  // Binds to the command number when it is not 0, else to the record's.
  // Without a file or an id the button keeps its view's geometry; without a
  // record (or with one too short) it is 120 x 20 at (0, 0). The painter only
  // measures the title.
  VCheckRadioButton(VView* parent, VPainter* painter, VResourceFile* file, SInt16 resourceId,
                    SInt32 commandNumber);
  ~VCheckRadioButton() override;

  // -- VFrame slots replaced --
  // The box of boxKind over the whole button, in the value's state, with
  // the title.
  void Draw(VPainter* painter) override;
  // Tracks the mouse until release, drawing the box alone as the inside
  // state changes; released inside, steps the value and sends the command.
  bool Click(VClic* clic) override;
  // Also takes threeState and boxKind.
  void CopyFrom(VView* newParent, const VFrame& source, SInt32 options) override;

  // -- VControl slots replaced --
  // Brings the command's value to a long (converted, or 0).
  void GetValueObject() override;

  // -- new virtual slots --
  // True: a click on a checked button leaves it checked (radio behaviour).
  virtual bool KeepsCheckOnClick() = 0;

  bool IsThreeState() const { return threeState; }
  void SetThreeState(bool three) { threeState = three; }
  SInt32 GetBoxKind() const { return boxKind; }
  // The box state drawn for the command's value and enabled flag.
  SInt32 GetDrawState();

 protected:
  bool threeState = false;
  SInt32 boxKind = 0;
};
