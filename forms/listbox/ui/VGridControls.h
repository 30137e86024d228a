// The in-cell controls of a list box column: what a check box cell and a
// drop-down cell are, where their active box lies in a cell, how they draw
// and what a click or a press does. One control serves every cell of its
// column; its command holds the value of the cell being operated, and a
// change goes up as a message (20001 after a toggle, 20000 after a
// choice) to the view given, with the control as the message's parameter.
//
// A drop-down cell's choices open in a real pop-up list, VGridDropDownList
// (a VDropDown that draws nothing itself), made in the message view over
// the cell for one opening and deleted after it, before the choice is
// told. Headless nobody moves the mouse: the drop loop asks its tracking
// question, and the daemon's 0 closes the list as dismissed, so the value
// stays and nothing is sent.
#pragma once

#include <memory>

#include "forms/listbox/ui/VGridFont.h"
#include "framework/core/VObject.h"
#include "framework/core/VUniString.h"
#include "framework/system/VShape.h"
#include "framework/ui/controls/controls/VDropDown.h"

class VArrayString;
class VArrayValue;
class VCommand;
class VGridColumn;
class VGridDropDown;
class VGridDropDownList;
class VPainter;
class VTextDropDownList;
class VView;
class VViewScroller;

inline constexpr SInt32 kGridDropDownCommand = 20000;
inline constexpr SInt32 kGridCheckBoxCommand = 20001;
// The frame type of a drop-down cell's pop-up list.
inline constexpr OSType kGridDropDownListFrameType = 0x4C424444;  // 'LBDD'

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
  // When the point (in the bounds' coordinates) lies in the box: the
  // control is placed at the bounds, Activate, and true; else false,
  // nothing done.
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
  // The view the control's messages go to (none: they go nowhere); a
  // drop-down's pop-up list is made in it.
  void SetMessageView(VView* view) { fMessageView = view; }
  VView* GetMessageView() const { return fMessageView; }
  // The cell the control operates, in the message view's coordinates
  // (HandleClick sets it; a press without a hit test sets it first).
  void SetBounds(const VRect& bounds) { fBounds = bounds; }
  const VRect& GetBounds() const { return fBounds; }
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
  // The message to the message view, the control as its parameter.
  void SendMessage(SInt32 message);

 private:
  std::unique_ptr<VCommand> fCommand;
  VView* fMessageView = nullptr;
  VRect fBounds;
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

  // The look's check box of the state (the disabled states when the
  // command is disabled); a title beside it, drawn with the column's text
  // frame (without one, only the box), framed in grey when asked.
  void Draw(VPainter* painter, const VRect& bounds) override;
  // Where the box and a title of that height go in the bounds: the title
  // from the box's right edge to the bounds', inset by 3 and 2, at their
  // bottom; the lower of the two vertical centres wins, the other
  // rectangle moving down to it.
  void PlaceTitle(const VRect& bounds, SInt32 textHeight, VRect* box, VRect* title) const;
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
  // An opening under way ends first (its list goes).
  ~VGridDropDown() override;

  // The downward arrow in the box.
  void Draw(VPainter* painter, const VRect& bounds) override;
  // Opens the list when it can (CanOpen); false otherwise. With a message
  // view in a window, the pop-up list is made there at the bounds (their
  // width less 5), takes the focus, tracks until it closes, gives the
  // focus back and goes; then EndTracking takes its result (the message
  // goes last, with no list left). Without one the list stays open until
  // EndTracking.
  bool Activate() override;
  // The list's focus while it is open.
  void BecomeTarget() override;
  void ResignTarget() override;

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
  // The pop-up list of the opening under way; null otherwise.
  VGridDropDownList* GetList() const { return fList; }

 private:
  VArrayString* Choices() const;
  SInt32 fRowHeight = 14;
  SInt32 fMaxListHeight = -1;
  bool fOpen = false;
  VGridDropDownList* fList = nullptr;
};

// The open list's height for count choices of rowHeight: with a maximum
// height (not -1) below all the rows, the maximum less 3; else the rows,
// at most 7.
SInt32 GridDropListHeight(SInt32 count, SInt32 rowHeight, SInt32 maxHeight);

// The pop-up list of a drop-down cell: a drop-down control bound to its
// owner's command 20000 (whose target holds the choices) that draws
// nothing itself: only the open list shows, a VTextDropDownList in a
// VViewScroller in the pop-up window. Frame type 'LBDD'. The owner must
// outlive it.
class VGridDropDownList : public VDropDown {
 public:
  VGridDropDownList(VView* parent, VGridDropDown* owner);
  ~VGridDropDownList() override;

  // -- VFrame slots replaced --
  OSType GetFrameType() const override;
  // Nothing: only the open list is visible.
  void Draw(VPainter* painter) override;
  // While it shows: Tab ends the tracking (answer 1), Return and Enter
  // end it with the element reached, Escape cancels it; the navigation
  // keys go to the open list; any other key goes to the parent, then to
  // the open list, whose answer counts (0 without one). Hidden: 1.
  SInt32 HandleKey(const VKeySwitch& key) override;
  // To the open list's scroller.
  void MouseWheel(VClic* wheel) override;
  // -1000 (the open list moved by a key) is ignored; the rest as the
  // drop-down's.
  SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param) override;

  // -- VDropDown slots replaced --
  // The command's target holds at least one choice.
  bool CanDrop() override;
  SInt32 GetDropListHeight(SInt32 maxHeight) override;
  // The control's own width.
  SInt32 GetDropListWidth(SInt32 screenWidth) override;
  // Empty: nothing of the control itself is drawn or clicked.
  void GetArrowRect(VRect& out) override;
  void GetTextRect(VRect& out) override;
  void FillDropWindow(VDropWindow* window) override;
  void EndDrop() override;
  // The choice that holds the command's value becomes current (1 when
  // none does), the drop loop runs; cancelled, the current choice is put
  // back and nothing is chosen; otherwise the current choice is the one
  // chosen (the owner takes it once the list has gone).
  void DropDown(VClic* clic) override;
  VNatifEditFrame* CreateEditFrame() override;
  void TakeListSelection() override;
  void SetInputFilter(VInputFilter* filter) override;

  // The largest height of the open list in pixels (-1: no limit).
  void SetMaximumHeight(SInt32 height) { fLimits[3] = height; }
  SInt32 GetRowHeight() const { return fRowHeight; }
  // The choice of the last opening; 0 when it was cancelled or none.
  SInt32 GetChosenItem() const { return fChosenItem; }
  VTextDropDownList* GetPopupList() const { return fPopupList; }

 private:
  VArrayValue* Choices() const;

  VViewScroller* fScroller = nullptr;       // owned by the pop-up window
  VTextDropDownList* fPopupList = nullptr;  // deleted by EndDrop
  SInt32 fRowHeight = 14;
  SInt32 fLimits[4] = {-1, -1, -1, -1};
  SInt32 fChosenItem = 0;
};

// A drop-down over the texts of the array's elements (null: none).
VGridDropDown* NewGridDropDownOver(const VArrayValue* list);
