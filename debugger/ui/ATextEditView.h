// ATextEditView: an editable text field over the drawing layer's monostyled
// TextEdit. Its record keeps one run of text in the view's font, without
// word wrap (lines end at carriage returns only).
//
// A window gives the text activation (the blinking caret, the selection
// shown) to one text view at a time: AWindowDesc::SetTextView calls
// SetTextActive on the old and the new one. The keys that close or move
// through a dialog (Enter, Tab, Return, Escape) are left to the window.
#pragma once

#include <string>

#include "debugger/ui/AView.h"
#include "platform/draw/TextEdit.h"

namespace debugger {

// The cursor over text views.
inline constexpr SInt16 kTextCursorId = 1;
// The end offset that selects a whole text.
inline constexpr SInt32 kSelectWholeText = 32000;
// The flavour text views accept in a drop.
inline constexpr OSType kTextDragFlavor = 'text';

class ATextEditView : public AView {
 public:
  ATextEditView();
  ~ATextEditView() override;

  // Erases bounds in white and updates the record over it, into the current
  // port (an offscreen buffer too) for the time of the update.
  void DrawContent() override;
  // The text cursor ('CURS' 1).
  bool AdjustCursor(Point point) override;
  bool HitTest(Point point) override;
  // Blinks the caret while the view holds the text activation; true.
  bool Idle() override;
  // Press only: the owner tracks the click, the view becomes its text view
  // and TextEdit follows the click (Shift extends the selection).
  void Click(Point point, UInt16 modifiers, bool mouseUp) override;
  OSType AcceptDrag(Point point, AView* source, RgnHandle region, ADropDataHandler* drag) override;
  // A 'text' drop with data replaces the selection.
  bool Drop(AView* source, Point point, Ptr data, SInt32 size, OSType flavor) override;
  // Enter, Tab, Return and Escape: false. The arrows move the caret (a beep
  // at either end); every other key goes to TextEdit clipped to bounds.
  bool HandleKey(SInt16 character, UInt16 modifiers) override;
  bool CanBecomeTarget() override;
  bool Cut() override;
  bool Copy() override;
  bool Paste() override;
  bool Clear() override;
  bool SelectAll() override;
  // Disabling the view that holds the text activation first moves the
  // owner's focus on.
  void SetEnabled(bool value, bool redraw) override;
  void SetBounds(const Rect& rect, bool redraw) override;
  // The record's text becomes the string; invalidates.
  void SetText(ConstStr255Param text) override;
  void GetText(StringPtr text) override;
  // Activates or deactivates the record while the view holds the activation.
  void FocusChanged(bool hasFocus) override;
  // Makes the record over bounds, whose bottom moves down by the remainder
  // of its height over the line height; false without a record.
  bool Create(ConstStr255Param title, const AItemStyle* style) override;

  // Gives or takes the text activation: activating selects the whole text,
  // deactivating deactivates the record.
  virtual void SetTextActive(bool on);

  // The record's text as it stands (at most kTEMaxLength bytes).
  std::string Text() const;

  bool textActive = false;
  TEHandle textEdit = nullptr;  // owned
  bool clickable = true;
  // From the item style; carried, never acted on.
  SInt32 wordB = -1;
  SInt32 wordC = 0;
  SInt32 wordD = 0;
};

}  // namespace debugger
