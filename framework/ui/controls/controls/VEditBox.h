// VEditBox: the framework's one-line text entry control.
//
// Its command holds a string value. At rest the box draws the value's text
// as the title of an edit frame box; while it has the keyboard focus it lays
// a native edit frame (VNatifEditFrame.h) over its inside, which does the
// editing, with an optional input filter handed to each edit frame it
// makes. When the focus is to leave, the edited text goes into the value in
// place and the owner is asked through the command message (sender the
// box, param 0) whether it accepts it: 0 refuses, the value takes its old
// text back and the focus stays in the box; any other answer is accepted,
// and the edit frame shows the value as the owner left it formatted.
//
// Keys the edit frame passes on (Tab, Return, Enter, Up, Down, Command
// keys) mark the entry modified and go on up the chain unvalidated: the
// entry is validated only when the focus leaves.
//
// 'XEDT' record (big-endian): the control record head (VControl.h), then
//   52  2  reserved
//   54  2  input filter, signed: -1 integer, -2 positive integer, -3 real,
//          -4 positive real; any other value, none
// A record shorter than its 56 bytes counts as missing: the box keeps its
// view's geometry and has no filter.
#pragma once

#include "framework/ui/controls/controls/VControl.h"

class VInputFilter;
class VNatifEditFrame;

constexpr SInt32 kEditBoxRecordSize = 56;
// The 'XEDT' record's offset of the filter code.
constexpr SInt32 kEditBoxFilterOffset = 54;
// The edit frame's inset from each side of the box.
constexpr SInt32 kEditBoxInset = 2;

class VEditBox : public VControl {
 public:
  // Binds to the command number when it is not 0, else to the record's.
  // Without a file, an id or a whole record the box keeps its view's
  // geometry. The painter is not used.
  VEditBox(VView* parent, VPainter* painter, VResourceFile* file, SInt16 resourceId,
           SInt32 commandNumber);
  // The edit frame resigns and goes, then the filter, then the control.
  ~VEditBox() override;

  // -- VFrame slots replaced --
  // The view's version; the edit frame follows at (2, 2), 4 less each way.
  void ResizeTo(SInt32 width, SInt32 height, bool redraw) override;
  // Box kind 4: disabled without a command or with it disabled; else state
  // 0, titled with the value's text at rest (the edit frame draws it while
  // focused, loading it first when the value changed).
  void Draw(VPainter* painter) override;
  // A change hides a focused box's focus: its target flag is cleared and
  // -1989 goes up to the focus manager.
  void SetVisible(bool visible) override;
  // Asks for the focus, then gives the click to the edit frame.
  bool Click(VClic* clic) override;
  // Shown, focused and with an edit frame: the key goes to it; a key it
  // passes on marks it modified and goes on (1); one it took answers 0.
  SInt32 HandleKey(const VKeySwitch& key) override;
  // Passed to the edit frame.
  void MarkModified(SInt32 value) override;
  // The base, then the edit frame resigns and goes; the value redraws.
  void ResignTarget(VFrame* newTarget) override;
  // The base; an edit frame is made when there is none, takes the focus
  // and selects its whole text.
  void BecomeTarget() override;
  // The answer of ValidateEntry.
  bool CanResignTarget() override;
  // Messages 1 to 7 go to the edit frame (0 without one); every other to
  // the parent (0 without one).
  SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param) override;
  void ShowActivation(bool active) override;
  // The base; the cursor is the I-beam (1) while active, else 0.
  void SetActive(bool active) override;
  // The edit frame resigns and goes; the view's version is not called.
  void BeginDestroy() override;
  // A new box in the new parent with no resource, then CopyFrom: the same
  // command, no filter.
  VFrame* Clone(VView* newParent, SInt32 options) override;
  // What the edit frame answers; false and 0 without one.
  bool AcceptsScrapFlavor(OSType flavor) override;
  UInt32 GetEditCommandFlags() override;
  // Whether the edit frame is modified; false without one.
  bool HandlesEditCommands() override;

  // -- VControl slots replaced --
  // A command value that is missing or not a string becomes a VStr<255>
  // (holding the old value converted), the command told (sender the box).
  void GetValueObject() override;

  // -- new virtual slots, in their order --
  // A native edit frame on (2, 2, width - 4, height - 4), not modified,
  // holding the value's text and the box's filter (not owned), drawn at
  // once.
  virtual VNatifEditFrame* CreateEditFrame();

  // -- non-virtual --
  // Puts the edited text into the value in place (its clients not told)
  // and asks the owner; true when accepted, or when there is nothing to
  // validate (no command, no edit frame, not modified).
  bool ValidateEntry();
  VNatifEditFrame* GetEditFrame() const { return editFrame; }
  VInputFilter* GetInputFilter() const { return inputFilter; }
  // Replaces the box's filter (the box owns it and deletes the old one);
  // an existing edit frame takes the new one.
  void SetInputFilter(VInputFilter* filter);

 private:
  // The edit frame resigns and is deleted; nothing without one.
  void DeleteEditFrame();

  VNatifEditFrame* editFrame = nullptr;  // owned; only while focused
  VInputFilter* inputFilter = nullptr;   // owned
};
