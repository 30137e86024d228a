// VNatifEditFrame: the one-line editor an edit box or an editable drop-down
// lays over its text area while it has the keyboard focus.
//
// The frame owns a styled text frame (VFrameTextEdit) that holds and edits
// the text, and forwards its geometry, drawing, focus, activation, clicks
// and keys to it. The text frame lives in the window's coordinates but in
// no frame tree: its parent is a private host view that knows the window
// and keeps the text frame's own target and Tab-chain messages from the
// focus manager, which knows only the owner and this frame.
//
// On top of the text frame it
// - passes the navigation keys (Tab, Up, Down, Enter, Return) and every
//   Command-key combination on to its owner instead of the editor;
// - keeps a modified flag, set by every key the editor receives and by
//   cut, paste, clear and committed input, cleared by the owner when it
//   loads the text and by undo;
// - answers the seven edit commands (messages 1 to 7) and their flags;
// - routes keys, clicks and text through an input filter
//   (VInputFilter.h) when one is attached; the filter calls back the
//   frame's own operations through VFilteredEditFrame.
//
// The text is the owner's to load and take back: the value stays in the
// owner control's command.
#pragma once

#include "framework/ui/views/VFrame.h"
#include "framework/ui/views/splitters/VInputFilter.h"
#include "platform/MacTypes.h"

class VFrameTextEdit;
class VClic;
class VKeySwitch;
class VPainter;
class VString;
class VView;

// The editor's option word: scrolling horizontally on one line, enterable
// and visible; right-to-left lines are added when both dialect flags of
// dialect 0 are set.
constexpr UInt32 kNatifEditFrameOptions = 0x60010;
constexpr UInt32 kNatifEditFrameRightToLeft = 0x100;

class VNatifEditFrame : public VFrame, public VFilteredEditFrame {
 public:
  // In the parent on the rectangle; without one, at (0, 0) and 5 x 5. The
  // editor takes system font kind 5 of the current look and the window
  // port's colours; its selection is (0, 0) and it has no focus.
  VNatifEditFrame(VView* parent, const VRect* rect);
  // Deletes the filter when owned, then the editor.
  ~VNatifEditFrame() override;

  // -- VFrame slots replaced, in their order --
  // The frame's version, then the editor follows to the frame's window
  // position (same redraw flag).
  void MoveTo(SInt32 h, SInt32 v, bool redraw) override;
  void ResizeTo(SInt32 width, SInt32 height, bool redraw) override;
  // Look background 0 over the frame, then the editor's text: drawn by the
  // editor in its window, or laid out into the painter's port when that is
  // an offscreen, a picture or a print port.
  void Draw(VPainter* painter) override;
  // Mode 2, only while shown and focused: erased white, the editor redraws
  // at once, and the area is validated in the window. Mode 2 does nothing
  // otherwise; other modes are the frame's.
  void InvalidateRect(SInt32 left, SInt32 top, SInt32 width, SInt32 height, SInt32 mode) override;
  // Through the filter, else to the editor when shown and focused; always
  // handled.
  bool Click(VClic* clic) override;
  // Through the filter's FilterKey, else HandleKeyDefault; 1 passes the
  // key on to the owner.
  SInt32 HandleKey(const VKeySwitch& key) override;
  // Input committed outside the key path: modified.
  void MarkModified(SInt32 value) override;
  // Shown and focused: the editor resigns, then the target flag is
  // cleared (no message: the owner speaks to the focus manager).
  void ResignTarget(VFrame* newTarget) override;
  // Not hidden and visible: the editor takes the focus, then the target
  // flag is set (no message).
  void BecomeTarget() override;
  // Messages 1 to 7: the edit commands, handled; any other goes to the
  // parent (0 without one).
  SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param) override;
  // Shown and focused: the editor shows or hides its focus.
  void ShowActivationTree(bool active) override;
  // Shown and focused: the editor's idle (caret, text engine).
  void IdleTree(bool eventPending) override;
  // A new frame in the new parent with no rectangle, then CopyFrom; the
  // text is not copied.
  VFrame* Clone(VView* newParent, SInt32 options) override;
  // Pastes 'TEXT' only.
  bool AcceptsScrapFlavor(OSType flavor) override;
  // Bit n - 1 for edit command n: paste always; clear and select all, cut
  // and copy by the text and the selection; undo when modified; never redo.
  UInt32 GetEditCommandFlags() override;

  // -- VFilteredEditFrame: the frame's own operations, which the filter
  // calls back (the names beside them forward here) --
  SInt32 GetSelectionStart() override;
  // The default key rule: 1 for Command keys, a frame not shown and
  // focused, Tab, Up, Down, Enter and Return; every other key goes to the
  // editor, sets modified and answers 0.
  SInt32 HandleKeyUnfiltered(const VKeySwitch& key) override;
  // Shown and focused: the editor's ClickText; answers true.
  bool ClickUnfiltered(VClic* clic) override;
  // The editor's whole text, replaced or read.
  void SetEngineText(const VString& text) override;
  void GetEngineText(VString& out) override;

  SInt32 HandleKeyDefault(const VKeySwitch& key) { return HandleKeyUnfiltered(key); }
  bool ClickText(VClic* clic) { return ClickUnfiltered(clic); }
  void SetTextDirect(const VString& text) { SetEngineText(text); }
  void GetTextDirect(VString& out) { GetEngineText(out); }

  // -- non-virtual --
  // Deletes the current filter when it was owned, then keeps the new one
  // (null: none) with its owned flag.
  void SetInputFilter(VInputFilter* filter, bool owned);
  VInputFilter* GetInputFilter() const { return inputFilter; }
  bool OwnsInputFilter() const { return ownsFilter; }
  // Modified, or the editor's changed flag (which input still pending in
  // an input method sets: that flag is read and cleared here).
  bool IsModified();
  // Cleared, the editor's changed flag is cleared too: the owner loaded
  // the text, or undo put the value back, and nothing is left to validate.
  void SetModified(bool value);
  // Through the filter when one is attached, else the editor's whole text.
  void SetText(const VString& text);
  void GetText(VString& out);
  void GetSelection(SInt32* start, SInt32* end);
  // Only while shown and focused.
  void SetSelection(SInt32 start, SInt32 end);
  void SelectAll();
  // Not hidden by a parent, visible, and the target flag set.
  bool IsShownAndFocused() const;
  VFrameTextEdit* GetEditor() const { return editor; }

 private:
  // The edit commands of messages 1 to 7.
  void DoEditCommand(SInt32 command);

  VFrameTextEdit* editor = nullptr;  // owned
  bool modified = false;
  bool ownsFilter = false;
  VInputFilter* inputFilter = nullptr;  // owned when ownsFilter
  VView* editorHost = nullptr;          // owned; the editor's parent
};
