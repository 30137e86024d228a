// VPushButton: the framework's button, a control that shows a title, an
// icon or both and sends its command's number when clicked.
//
// Besides the plain button it has four behaviours, chosen by the flags of
// its 'XBUT' record or by its owner: auto-repeat (the command goes out again
// and again while the button is held), toggle (each click flips the
// command's value between 0 and 1), rollover (the button hilites while the
// mouse is over it) and group (the buttons of a chain act as radio buttons:
// one of them is down, and a group command holds its command's number).
//
// The command's value is a long: 0 up, 1 down, 2 mixed, and -100 while the
// mouse is pressed inside the button during tracking. Tracking changes the
// value object in place without telling the command's other clients; the
// owner reads the value when the command message reaches it.
//
// The chain links are not owned. A button that goes unlinks itself, its
// neighbours joined, so a chain stays whole when a tool bar deletes one of
// its buttons.
//
// 'XBUT' record (big-endian): the control record head (VControl.h), then
//   52  2  icon id, signed; 0 = no icon
//   54  2  reserved
//   56  1  flags: bit 7 auto-repeat, bit 6 toggle, bit 5 small font,
//          bit 4 icon only, bit 3 the icon id names an 'XIC#' family
// 'XIC#' record: four signed 16-bit 'cicn' ids, normal, pressed, mixed and
// disabled; 0 = none. A record shorter than its layout counts as missing.
#pragma once

#include "framework/ui/controls/controls/VControl.h"

class VIcon;
class VClic;

// The 'XBUT' record: the head, icon id, reserved word, flags byte.
constexpr SInt32 kPushButtonRecordSize = 57;
// Bits of the 'XBUT' flags byte.
enum : UInt8 {
  kPushButtonAutoRepeat = 0x80,
  kPushButtonToggle = 0x40,
  kPushButtonSmallFont = 0x20,
  kPushButtonIconOnly = 0x10,
  kPushButtonIconFamily = 0x08,
};
// The 'XIC#' record: four 'cicn' ids.
constexpr SInt32 kIconFamilyRecordSize = 8;
// The size of a button whose record is missing.
constexpr SInt32 kPushButtonDefaultWidth = 60;
constexpr SInt32 kPushButtonDefaultHeight = 20;
// The value of a button pressed inside during tracking.
constexpr SInt32 kPushButtonPressedValue = -100;

// The four 'cicn' ids of an 'XIC#' family.
struct IconFamilyIds {
  SInt16 normal = 0, pressed = 0, mixed = 0, disabled = 0;
};
// Reads the 'XIC#' record id of the file. False, with ids untouched, when
// there is none or it is shorter than its four ids.
bool ReadIconFamily(VResourceFile* file, SInt16 id, IconFamilyIds& ids);

class VPushButton : public VControl {
 public:
  // Binds to the command number when it is not 0, else to the record's.
  // Without a file or an id the button keeps its view's geometry; without a
  // record (or with one too short) it is 60 x 20 at (0, 0). The painter
  // only measures the title (a private one does without it).
  VPushButton(VView* parent, VPainter* painter, VResourceFile* file, SInt16 resourceId,
              SInt32 commandNumber);
  // Leaves its chain (its neighbours joined) and its group command's
  // clients, deletes the icons it made, then leaves its own command.
  ~VPushButton() override;

  // -- VFrame slots replaced --
  void Draw(VPainter* painter) override;
  // Tracks the mouse by the button's behaviour and, released as the
  // behaviour wants, sends the command (or the group command with its
  // value); always handled.
  bool Click(VClic* clic) override;
  // A rollover button hilites while the mouse is over it.
  void MouseEnter() override;
  void MouseLeave() override;
  // The arrow.
  SInt32 GetCursorId() override;
  // A new button in the new parent (no resource, no command), then
  // CopyFrom this one.
  VFrame* Clone(VView* newParent, SInt32 options) override;
  // The view part and the command, the flags, the group (linked after the
  // button cloned last while a chain is cloned in order) and the icons,
  // shared with the source, which must outlive the copy.
  void CopyFrom(VView* newParent, const VFrame& source, SInt32 options) override;

  // -- VControl slots replaced --
  // Brings the command's value to a long (converted, or 0).
  void GetValueObject() override;
  // The enabled copy follows the own command only: the group command,
  // whose clients the button also joins, does not disable its buttons.
  void SetCommandEnabled(bool enabled, SInt32 mode) override;
  // The own command or the group command goes.
  void CommandGone(VCommand* gone) override;

  // -- new virtual slots, in their order --
  // Plain and auto-repeat tracking: true when released inside (never for
  // an auto-repeat button, which sent its command while held).
  virtual bool TrackPress(VClic* clic);
  // Tracking across the group chain: true when the button released over
  // differs from the one that was down.
  virtual bool TrackGroup(VClic* clic);
  // Toggle tracking: true when released inside (the value flipped).
  virtual bool TrackToggle(VClic* clic);

  // -- non-virtual --
  void SetRollover(bool on) { rollover = on; }
  // Joins the group of that command number (found through the frame
  // tree). The first button to join a group whose command holds no long
  // becomes its selected button.
  void SetGroupCommand(SInt32 number);
  void SetNextInGroup(VPushButton* button) { nextInGroup = button; }
  void SetPreviousInGroup(VPushButton* button) { previousInGroup = button; }
  bool HasGroup() const { return groupCommand != nullptr; }
  VCommand* GetGroupCommand() const { return groupCommand; }
  VPushButton* GetNextInGroup() const { return nextInGroup; }
  VPushButton* GetPreviousInGroup() const { return previousInGroup; }
  VIcon* GetIcon() const { return icon; }
  VIcon* GetPressedIcon() const { return pressedIcon; }
  VIcon* GetMixedIcon() const { return mixedIcon; }
  VIcon* GetDisabledIcon() const { return disabledIcon; }
  bool OwnsIcons() const { return ownsIcons; }
  bool IsSmallFont() const { return smallFont; }
  bool IsAutoRepeat() const { return autoRepeat; }
  bool IsToggle() const { return toggle; }
  bool IsIconOnly() const { return iconOnly; }
  bool IsRollover() const { return rollover; }
  bool IsHilited() const { return hilited; }
  bool WasOn() const { return wasOn; }
  // The box state Draw gives the look for the command's value, the
  // enabled flag, wasOn and hilited.
  SInt32 GetDrawState() const;

 private:
  class Tracking;

  // Joins previous and next, leaving this button out of its chain.
  void Unlink();
  void DeleteIcons();
  // The command's long value, 0 without one; and the value changed in
  // place (nothing without a value).
  SInt32 GetLongValue() const;
  void SetValueInPlace(SInt32 value);

  VCommand* groupCommand = nullptr;  // not owned
  VPushButton* previousInGroup = nullptr;
  VPushButton* nextInGroup = nullptr;
  VIcon* icon = nullptr;
  bool ownsIcons = false;
  bool smallFont = false;
  bool autoRepeat = false;
  bool toggle = false;
  bool iconOnly = false;
  bool hilited = false;
  bool wasOn = false;
  bool rollover = false;
  VIcon* pressedIcon = nullptr;
  VIcon* mixedIcon = nullptr;
  VIcon* disabledIcon = nullptr;
};

// The button last cloned from a group chain that goes on; null at rest.
VPushButton* LastClonedGroupButton();
