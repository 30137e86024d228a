// VControl: the base of every framework control (push buttons, check boxes,
// menu buttons, edit boxes, drop-downs ...).
//
// A control holds no state of its own: it shows and changes the state of one
// command (VCommand, framework/ui/views/VCommand.h), which keeps the value,
// the enabled flag and the name. The control binds to the command as one of
// its clients and is told of every change; a click sends the command's number
// up the frame message channel, where the component view, window or form
// that owns the control carries it out. After the mouse has rested over a
// control, a tip shows the command's name and its shortcut.
//
// Controls draw only through the look boxes (VFrame::DrawBox) with the box
// kinds and states below, so every look draws every control.
#pragma once

#include "framework/core/VUniString.h"
#include "framework/ui/views/VCommand.h"
#include "framework/ui/views/VView.h"
#include "platform/MacTypes.h"

class VPainter;
class VResourceFile;

// The box kinds controls draw with.
enum : SInt32 {
  kBoxListRow = 3,     // a row of a text list; the value of a text drop-down
  kBoxEditFrame = 4,   // the frame of an edit box or a drop-down
  kBoxMenuButton = 8,  // second rectangle: the bar it stands in
  kBoxPushButton = 9,
  kBoxRolloverButton = 10,
  kBoxButtonTitle = 11,  // the title beside a push button's icon
  kBoxCheckBox = 13,
  kBoxDropDownArrow = 30,
};

// The box states. There is no -98: a pressed mixed box is -97.
enum : SInt32 {
  kBoxStateOff = 0,
  kBoxStateOn = 1,
  kBoxStateMixed = 2,
  kBoxStateHilitedOff = 3,  // 3 to 5: the hilited forms of 0 to 2 (push buttons)
  kBoxStateHilitedOn = 4,
  kBoxStateHilitedMixed = 5,
  kBoxStatePressed = -100,
  kBoxStatePressedOn = -99,
  kBoxStatePressedMixed = -97,
  kBoxStateDisabled = -96,
  kBoxStateDisabledOn = -95,
  kBoxStateDisabledMixed = -94,
};

// The tip states of a control.
enum : UInt8 {
  kTipIdle = 0,     // the mouse is not over the control
  kTipWaiting = 1,  // waiting for the tip delay
  kTipShown = 2,
  kTipFinished = 3,  // no further tip until the mouse moves or enters again
};

// A shown tip goes after this many tip delays.
constexpr UInt32 kTipShownDelays = 10;

// The head every control resource record begins with (big-endian): command
// number, left, top, width, height (a minimum for buttons and check boxes),
// then a 32-byte length-prefixed title, resolved as a string reference.
constexpr SInt32 kControlRecordHeadSize = 52;

struct ControlRecordHead {
  SInt32 commandNumber = 0;
  SInt32 left = 0, top = 0;
  SInt32 width = 0, height = 0;
  VStr<255> title;
};

class VControl : public VView, public VCommandClient {
 public:
  // Covers the parent (the view part has no rectangle of its own) and binds
  // to the command when the number is not 0. Controls read from a resource
  // pass 0 and bind in their own constructor.
  VControl(VView* parent, SInt32 commandNumber);
  // Leaves the command's clients, and gives up the tip when it showed it.
  ~VControl() override;

  // -- VFrame slots replaced --
  // A change of the flag also has the control redraw its value.
  void SetVisible(bool visible) override;
  // Sends the command number up the message channel (bound controls with a
  // parent only) and finishes the tip; always handled.
  bool Click(VClic* clic) override;
  bool CanBecomeTarget() override;
  // The tip state machine; mouseDown is set while the user acts.
  void Idle(bool mouseDown) override;
  void MouseEnter() override;
  void MouseWithin() override;
  void MouseLeave() override;
  // The view part, then the copy binds to the source's command.
  void CopyFrom(VView* newParent, const VFrame& source, SInt32 options) override;
  bool IsControl() const override;

  // -- new virtual slots, in their order --
  // Makes sure the command holds a value (a long 0 when none); subclasses
  // bring it to their kind. Nothing without a command.
  virtual void GetValueObject();
  // The value's text; empty without a command.
  virtual void GetValue(VString& out);
  // The command's value changed: marks the control changed and, when it
  // shows, invalidates it with the mode.
  void SetChanged(SInt32 mode) override;
  // The command's enabled flag: stored and, when it differs and the control
  // shows, the control is invalidated with the mode.
  void SetCommandEnabled(bool enabled, SInt32 mode) override;
  // The command goes: the control becomes unbound.
  void CommandGone(VCommand* gone) override;

  // -- non-virtual --
  VCommand* GetCommand() const { return command; }
  SInt32 GetCommandNumber() const;
  // Leaves the bound command, then binds to the one of that number found
  // through the frame tree; 0, or a number no command has, leaves the
  // control unbound.
  void SetCommand(SInt32 number);
  UInt8 GetTipState() const { return tipState; }
  UInt32 GetTipStartTick() const { return tipStartTick; }
  bool IsChanged() const { return changed; }
  void ClearChanged() { changed = false; }
  bool IsCommandEnabled() const { return commandEnabled; }

  // The tip text: the command's name, then " (" shortcut ")" when the frame
  // tree knows a shortcut for it; empty without a command.
  void GetTipText(VString& out);

  // Reads the record head of the control resource (type, id). False, with
  // head untouched, when there is no such record or it is shorter than
  // minimumSize (which is at least the head's 52 bytes): such a record counts
  // as missing and nothing past its size is read. When rest is given it
  // receives the record's bytes after the head, up to minimumSize.
  static bool ReadRecordHead(VResourceFile* file, ResType type, SInt16 id, SInt32 minimumSize,
                             ControlRecordHead& head, UInt8* rest);
  // Moves to the head's place and takes the size, with redraw; a non-empty
  // title becomes the frame's title.
  void PlaceFromRecord(const ControlRecordHead& head, SInt32 width, SInt32 height);

 protected:
  // Binds to the command itself (a copy binding to its source's).
  void BindTo(VCommand* target, SInt32 mode);
  // Leaves the bound command's clients.
  void Unbind();
  // Brings the command's value to a long: a value of another kind is
  // converted, none becomes 0 (the command told, sender this control).
  // The GetValueObject of the controls whose value is a long.
  void MakeValueLong();

  VCommand* command = nullptr;  // not owned; cleared when the command goes
  UInt32 tipStartTick = 0;
  UInt8 tipState = kTipIdle;
  bool changed = false;
  bool commandEnabled = true;
};
