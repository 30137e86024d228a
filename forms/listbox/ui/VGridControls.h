// The in-cell controls of a list box column: what a check box cell and a
// drop-down cell are, where their active box lies in a cell, how they draw
// and what a click or a press does. A control belongs to a view (a
// VGridControlView of its column, or a cell editor for its arrow) and is
// bound to that view's command, found through the view's FindCommand: the
// command holds the value of the cell being operated, and a change goes up
// the view's parents as a message (20001 after a toggle, 20000 after a
// choice), the control as the message's parameter, until the grid view
// takes it.
//
// Geometry is the view's: the box lies in the view's bounds (its position
// in its parent and its size), so a control draws and takes clicks in the
// coordinates of the view's parent.
//
// A drop-down cell's choices open in a real pop-up list, VGridDropDownList
// (a VDropDown that draws nothing itself), a child of the control's view
// that the control owns. Headless nobody moves the mouse: the drop loop
// asks its tracking question, and the daemon's 0 closes the list as
// dismissed, so the value stays and nothing is sent.
#pragma once

#include "forms/listbox/ui/VGridFont.h"
#include "framework/core/VObject.h"
#include "framework/core/VUniString.h"
#include "framework/system/VShape.h"
#include "framework/ui/controls/controls/VDropDown.h"

class VArrayString;
class VArrayValue;
class VClic;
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
  // Bound to the view's command of the number given (none when the view
  // has none: the control then neither draws a state nor operates), a box
  // of the size given, aligned as given; the font the default cell font.
  // The view must outlive the control.
  VGridControl(VView* view, SInt32 commandNumber, SInt16 boxWidth, SInt16 boxHeight,
               SInt32 horizontal, SInt32 vertical);
  ~VGridControl() override;
  VGridControl(const VGridControl&) = delete;
  VGridControl& operator=(const VGridControl&) = delete;

  // -- the control's slots --
  // When the click's point (in the view's parent's coordinates) lies in
  // the box: a click from the mouse as it is now, moved to that point, is
  // given to Activate, and true; else false, nothing done.
  virtual bool HandleClick(const VClic& click);
  // Frames the box (the painter in the view's parent's coordinates).
  virtual void Draw(VPainter* painter);
  // What operating the control does; false when nothing happened.
  virtual bool Activate(const VClic& click);
  virtual void BecomeTarget() {}
  virtual void ResignTarget() {}
  // Whether the column's cell drawing draws the control over a cell (the
  // drawing told first whether the cell is the current one, reached with
  // no editor open); false here. A check box draws as its cell's value
  // instead (VGridFormat::DrawValue).
  virtual bool ShowsInCell() const { return false; }
  void SetInCurrentCell(bool current) { fInCurrentCell = current; }
  bool IsInCurrentCell() const { return fInCurrentCell; }
  // Where the cell's text goes beside the control's box in bounds: right
  // aligned, the text ends where the box begins; left aligned, it starts
  // right of the box; centred, the bounds unchanged.
  void NarrowTextBox(const VRect& bounds, VRect& text) const;

  // The box inside the view's bounds; GetBoxRectIn the same inside any
  // bounds: inset by 2, the box placed in them by the alignments (0
  // left/top, 1 centre, 2 right/bottom, any other left/top).
  void GetBoxRect(VRect& out) const;
  void GetBoxRectIn(const VRect& bounds, VRect& out) const;

  VCommand* GetCommand() const { return fCommand; }
  VView* GetView() const { return fView; }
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
  // The message to the view, which climbs its parents; the control as its
  // parameter, sender the frame given.
  void SendMessage(SInt32 message, VFrame* sender);
  // The view's bounds: its position in its parent and its size.
  VRect GetViewBounds() const;

 private:
  VView* fView = nullptr;
  VCommand* fCommand = nullptr;
  VStr<255> fTitle;
  VGridFont fFont;
  VGridColumn* fColumn = nullptr;
  UInt8 fFramedTitle = 0;
  SInt32 fHorizontalAlignment = 0;
  SInt32 fVerticalAlignment = 0;
  SInt16 fBoxWidth = 0;
  SInt16 fBoxHeight = 0;
  bool fInCurrentCell = false;
};

class VGridCheckBox : public VGridControl {
 public:
  // Bound to the view's command 20001 (whose value the view sets: false,
  // or the long 0 when three-state); a 14 x 16 box, left, bottom.
  VGridCheckBox(VView* view, bool threeState);

  // The look's check box of the state (the disabled states when the
  // command is disabled); a title beside it, drawn with the column's text
  // frame (without one, only the box), framed in grey when asked.
  void Draw(VPainter* painter) override;
  // Where the box and a title of that height go in the bounds: the title
  // from the box's right edge to the bounds', inset by 3 and 2, at their
  // bottom; the lower of the two vertical centres wins, the other
  // rectangle moving down to it.
  void PlaceTitle(const VRect& bounds, SInt32 textHeight, VRect* box, VRect* title) const;
  // Three-state: 0 -> 1 -> 2 -> 0, any other value to 0; else the boolean
  // inverted. Then message 20001. False without a value.
  bool Activate(const VClic& click) override;

  // 0 off, 1 on, 2 mixed, from the command's value; 160, 161, 162 when
  // the command is disabled.
  SInt32 GetDrawState() const;
  bool IsThreeState() const { return fThreeState; }

 private:
  bool fThreeState = false;
};

class VGridDropDown : public VGridControl {
 public:
  // Bound to the view's command 20000, whose target holds the choices; a
  // 7 x 7 box, right, bottom; its pop-up list a child of the view, closed.
  explicit VGridDropDown(VView* view);
  // The pop-up list goes with the control.
  ~VGridDropDown() override;

  // The downward arrow in the box.
  void Draw(VPainter* painter) override;
  // Opens the list when it can (CanOpen); false otherwise. With the view
  // in a window, the pop-up list is laid over the view (its width less 5),
  // takes the focus, tracks until it closes and gives the focus back;
  // then EndTracking takes its result (the message goes last, with no
  // list open). Without one the opening stays under way until
  // EndTracking.
  bool Activate(const VClic& click) override;
  // The list's focus while it is open.
  void BecomeTarget() override;
  void ResignTarget() override;
  // The arrow shows in the current cell only.
  bool ShowsInCell() const override { return IsInCurrentCell(); }

  // The list opens only over at least one choice.
  bool CanOpen() const;
  SInt32 CountChoices() const;
  // The open list's height for its choices: with a maximum height (not
  // -1) below n rows of 14, the maximum less 3; else n rows, at most 7.
  SInt32 GetOpenListHeight() const;
  void SetMaximumListHeight(SInt32 height);
  SInt32 GetRowHeight() const { return fRowHeight; }

  // What the open list's tracking ended with: a choice (1 .. count) puts
  // its text in the command and sends 20000; cancelled (Escape) or no
  // choice leaves the value and sends nothing. Answers whether a choice
  // was taken.
  bool EndTracking(SInt32 chosenItem, bool cancelled);
  bool IsOpen() const { return fOpen; }
  // The pop-up list (a child of the view; its drop window exists only
  // while it tracks); null without a view.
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
// nothing itself and takes no click of its own: only the open list shows,
// a VTextDropDownList in a VViewScroller in the pop-up window. Frame type
// 'LBDD'. The owner must outlive it.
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
  // Before an opening: a list that cannot open chose nothing.
  void ClearChosenItem() { fChosenItem = 0; }
  VTextDropDownList* GetPopupList() const { return fPopupList; }

 private:
  VArrayValue* Choices() const;

  VViewScroller* fScroller = nullptr;       // owned by the pop-up window
  VTextDropDownList* fPopupList = nullptr;  // deleted by EndDrop
  SInt32 fRowHeight = 14;
  SInt32 fLimits[4] = {-1, -1, -1, -1};
  SInt32 fChosenItem = 0;
};

// A new string array of the texts of the array's elements (null: none).
VArrayString* NewGridChoiceTexts(const VArrayValue* list);
