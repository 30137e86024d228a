// VFormObject_ComboBox: the variable object of display kind 25, an
// enterable text with a drop arrow at its right end that drops down the
// elements of its array variable. The box shows and edits element 0:
// choosing an item from the list or stepping with the arrow keys copies
// that element into element 0 (never the selected element), and the text
// typed into the box is stored there when the entry is validated.
//
// The text is always edited in the object's text frame; the drop-down list
// is the program's one list window (PopupListWindow.h). A variable that is
// no array of types 14 to 18 or 21 refuses the focus, shows an empty text
// and offers nothing to choose.
#pragma once

#include <set>

#include "forms/entry/ui/VFormObject_Control.h"
#include "platform/MacTypes.h"

namespace forms {

class VFormObject_ComboBox : public VFormObject_Control {
 public:
  VFormObject_ComboBox(VFormContext* context, Handle objectRecord, SInt32 page);
  ~VFormObject_ComboBox() override;

  // Tab, Return and Enter, always: Return never stays in the box.
  void GetFormKeys(std::set<SInt16>& out) override;
  void SelectAll() override;
  void Draw(VPainter* painter, bool drawValueOnly) override;
  void SetFocusActive(bool active, bool flag) override;
  void Idle() override;
  // Off the arrow the text frame takes the click; on it the list drops
  // down, and a choice goes to element 0, then the standard action rule
  // with event 4 (13 double) and event 45.
  void Click(const VClic& click) override;
  void MouseWheel(const EventRecord& wheel) override;
  // The up and down arrows step the selected element and copy it into
  // element 0 (events 17 and 45); every other key is the text's.
  bool HandleKey(const VKeySwitch& key) override;
  void GotFocus(SInt32 how) override;
  bool LostFocus(bool raise) override;
  // The entered text into element 0, not converted into the variable.
  bool ValidateEntry(bool accepting) override;
  void ResetForRecord(bool loadDefaults) override;
  void Attach(SInt32 previousPage) override;
  void Detach(SInt32 nextPage) override;
  void MoveResize(const Rect& oldRect, const Rect& newRect) override;
  bool AcceptsFocus(SInt32 reason) override;
  bool AcceptsFocusInRow(SInt32 reason, SInt32 row) override;
  bool RefreshContent(bool redraw) override;

  // Element 0 of the array as text, empty when the variable is no choice
  // array or element 0 cannot be read.
  void GetComboItemText(Str255 out);
  // The record's alignment code when set; else 9 (right) in a form that
  // runs right to left, 8 (left) otherwise.
  SInt16 GetComboAlignment();

 protected:
  // Element 0, whether the box is edited or not.
  bool GetFrameText(VString& out, bool editing) override;

 private:
  // The frame takes element 0 and the combo's alignment, not drawn.
  void ShowItemText();
};

// The factory's maker for display kind 25 (installed from app/).
VFormObject* MakeComboBoxObject(VFormContext* context, Handle record, SInt32 page);

}  // namespace forms
