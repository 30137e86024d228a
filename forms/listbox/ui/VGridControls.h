// The in-cell controls of a list box column: what a check box cell and a
// drop-down cell are, where their active box lies in a cell, how they draw
// and what a click or a press does. One control serves every cell of its
// column; its command holds the value of the cell being operated, and a
// change goes up as a message (20001 after a toggle, 20000 after a
// choice) to the view given, with the control as the message's parameter.
#pragma once

#include <memory>

#include "forms/listbox/ui/VGridFont.h"
#include "framework/core/VObject.h"
#include "framework/core/VUniString.h"
#include "framework/system/VShape.h"

class VArrayString;
class VArrayValue;
class VCommand;
class VGridColumn;
class VPainter;
class VView;

inline constexpr SInt32 kGridDropDownCommand = 20000;
inline constexpr SInt32 kGridCheckBoxCommand = 20001;

class VGridControl : public VObject {
 public:
  // The control's own command of the number given (value set by the
  // subclass), box of the size given, aligned as given.
  VGridControl(SInt32 commandNumber, SInt16 boxWidth, SInt16 boxHeight, SInt32 horizontal,
               SInt32 vertical);
  ~VGridControl() override;
  VGridControl(const VGridControl&) = delete;
  VGridControl& operator=(const VGridControl&) = delete;

  // -- the control's slots --
  // When the point (in the bounds' coordinates) lies in the box: Activate
  // and true; else false, nothing done.
  virtual bool HandleClick(const VRect& bounds, const VPoint& point);
  // Frames the box.
  virtual void Draw(VPainter* painter, const VRect& bounds);
  // What operating the control does; false when nothing happened.
  virtual bool Activate();
  virtual void BecomeTarget() {}
  virtual void ResignTarget() {}

  // The box inside the bounds (a cell's rectangle): the bounds inset by 2,
  // the box placed in them by the alignments (0 left/top, 1 centre, 2
  // right/bottom, any other left/top).
  void GetBoxRect(const VRect& bounds, VRect& out) const;

  VCommand* GetCommand() const { return fCommand.get(); }
  // The view the control's messages go to (none: they go nowhere).
  void SetMessageView(VView* view) { fMessageView = view; }
  void SetColumn(VGridColumn* column) { fColumn = column; }
  VGridColumn* GetColumn() const { return fColumn; }
  void SetTitle(const VString& title) { fTitle.FromString(title); }
  void GetTitle(VString& out) const { out.FromString(fTitle); }
  void SetFramedTitle(bool on) { fFramedTitle = on ? 1 : 0; }
  bool IsFramedTitle() const { return fFramedTitle != 0; }
  VGridFont& GetFont() { return fFont; }
  SInt16 GetBoxWidth() const { return fBoxWidth; }
  SInt16 GetBoxHeight() const { return fBoxHeight; }

 protected:
  void SendMessage(SInt32 message);

 private:
  std::unique_ptr<VCommand> fCommand;
  VView* fMessageView = nullptr;
  VStr<255> fTitle;
  VGridFont fFont;
  VGridColumn* fColumn = nullptr;
  UInt8 fFramedTitle = 0;
  SInt32 fHorizontalAlignment = 0;
  SInt32 fVerticalAlignment = 0;
  SInt16 fBoxWidth = 0;
  SInt16 fBoxHeight = 0;
};

class VGridCheckBox : public VGridControl {
 public:
  // Command 20001 with false, or the long 0 when three-state; a 14 x 16
  // box, left, bottom.
  explicit VGridCheckBox(bool threeState);

  // The look's check box of the state; the disabled states when the
  // command is disabled.
  void Draw(VPainter* painter, const VRect& bounds) override;
  // Three-state: 0 -> 1 -> 2 -> 0, any other value to 0; else the boolean
  // inverted. Then message 20001. False without a value.
  bool Activate() override;

  // 0 off, 1 on, 2 mixed, from the command's value; 160, 161, 162 when
  // the command is disabled.
  SInt32 GetDrawState() const;
  bool IsThreeState() const { return fThreeState; }

 private:
  bool fThreeState = false;
};

class VGridDropDown : public VGridControl {
 public:
  // Command 20000 whose target is a copy of the choices (none: empty); a
  // 7 x 7 box, right, bottom.
  explicit VGridDropDown(const VArrayString* choices);

  // The downward arrow in the box.
  void Draw(VPainter* painter, const VRect& bounds) override;
  // Opens the list when it can (CanOpen); false otherwise.
  bool Activate() override;

  // The list opens only over at least one choice.
  bool CanOpen() const;
  SInt32 CountChoices() const;
  // The open list's height for its choices: with a maximum height (not
  // -1) below n rows of 14, the maximum less 3; else n rows, at most 7.
  SInt32 GetOpenListHeight() const;
  void SetMaximumListHeight(SInt32 height) { fMaxListHeight = height; }
  SInt32 GetRowHeight() const { return fRowHeight; }

  // What the open list's tracking ended with: a choice (1 .. count) puts
  // its text in the command and sends 20000; cancelled (Escape) or no
  // choice leaves the value and sends nothing. Answers whether a choice
  // was taken.
  bool EndTracking(SInt32 chosenItem, bool cancelled);
  bool IsOpen() const { return fOpen; }

 private:
  VArrayString* Choices() const;
  SInt32 fRowHeight = 14;
  SInt32 fMaxListHeight = -1;
  bool fOpen = false;
};

// A drop-down over the texts of the array's elements (null: none).
VGridDropDown* NewGridDropDownOver(const VArrayValue* list);
