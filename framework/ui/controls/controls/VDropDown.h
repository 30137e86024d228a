// VDropDown: the base of the controls that show one value and, clicked or
// keyed, open a list of choices in a borderless pop-up window (VDropWindow)
// below or above themselves.
//
// The control draws the value in a frame with an arrow button at the right.
// Opening places the pop-up window on the screen of the control, has the
// subclass fill it, and runs the drop loop: WaitNextEvent with 2 ticks,
// mouse clicks and movements go to the pop-up window's views, keys to the
// drop-down, updates of the pop-up window redraw it; a choice (-994), a
// mouse-down elsewhere, Escape, a change of activation or the owner window
// hidden, collapsed or covered closes it. Headless nobody moves the mouse:
// a pass with neither an event nor a movement asks the Responder whether the
// person is still there (tracking, source "drop-down list", the rows as
// texts); the daemon's 0 closes the list as dismissed, as a click outside
// would. Host selectors 143 and 144 bracket every open list.
//
// What the list holds and how a choice becomes the value are the
// subclass's (VTextDropDown): FillDropWindow, EndDrop, DropDown,
// CreateEditFrame, TakeListSelection and SetInputFilter. An editable
// drop-down shows a native edit frame over its text while it has the focus.
#pragma once

#include <string>
#include <vector>

#include "framework/system/VShape.h"
#include "framework/ui/controls/controls/VListControl.h"

class VDropWindow;
class VInputFilter;
class VNatifEditFrame;
class VPainter;

// The Responder's source for the question of an idle open list.
inline constexpr const char* kDropListQuestionSource = "drop-down list";
// The wait of one pass of the drop loop, in ticks.
constexpr UInt32 kDropLoopWaitTicks = 2;
// The height of a list of rows that no subclass measures.
constexpr SInt32 kDefaultDropListHeight = 70;

class VDropDown : public VListControl {
 public:
  // Bound to the command when the number is not 0; not editable, framed.
  VDropDown(VView* parent, SInt32 commandNumber);
  ~VDropDown() override;

  // -- VFrame slots replaced --
  // The view's version; an edit frame follows the text rectangle.
  void ResizeTo(SInt32 width, SInt32 height, bool redraw) override;
  // The frame (box 4), the arrow button (box 30), then the value or the
  // edit frame's text; state -96 while the command is disabled.
  void Draw(VPainter* painter) override;
  // Asks for the focus; an editable drop-down gives clicks on its text to
  // the edit frame and opens only from the arrow button. Always true.
  bool Click(VClic* clic) override;
  // Nothing: only the open list scrolls (the text drop-down's).
  void MouseWheel(VClic* wheel) override;
  void MarkModified(SInt32 value) override;
  // The base, then the edit frame resigns and goes; redrawn (mode 1).
  void ResignTarget(VFrame* newTarget) override;
  // The base; an editable one makes its edit frame, which becomes the
  // target too. Clears dismissed and committed.
  void BecomeTarget() override;
  // -1000 takes the list's element and redraws at once, -994 ends the loop,
  // 3 to 7 go to the edit frame; the rest climbs.
  SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param) override;
  // Any change of activation closes an open list, dismissed.
  void ShowActivation(bool active) override;
  // Deletes the open pop-up window and the edit frame (the view's version
  // is not called).
  void BeginDestroy() override;
  // The edit frame's answers; false and 0 without one.
  bool AcceptsScrapFlavor(OSType flavor) override;
  UInt32 GetEditCommandFlags() override;

  // -- new virtual slots, in their order --
  // False here: the list never opens.
  virtual bool CanDrop();
  virtual bool IsEditable();
  // 70 here.
  virtual SInt32 GetDropListHeight(SInt32 maxHeight);
  // The control's width - 4.
  virtual SInt32 GetDropListWidth(SInt32 screenWidth);
  // Nothing here.
  virtual void DrawValue(VPainter* painter, const VRect& textRect);
  virtual void GetArrowRect(VRect& out);
  virtual void GetTextRect(VRect& out);
  // Opens the pop-up window and runs the drop loop until the list closes
  // (the click's point in the control's coordinates; (-32000, -32000) for
  // one from the keyboard). Without a painter it does not open and counts
  // as dismissed.
  virtual void TrackDropList(VClic* clic);
  // Puts the list views into the open pop-up window.
  virtual void FillDropWindow(VDropWindow* window) = 0;
  // Releases what FillDropWindow made, after the loop.
  virtual void EndDrop() = 0;
  // Opens the list (through TrackDropList) and takes over the result.
  virtual void DropDown(VClic* clic) = 0;
  // Makes the edit frame over the text rectangle.
  virtual VNatifEditFrame* CreateEditFrame() = 0;
  // The open list's current element changed from the keyboard.
  virtual void TakeListSelection() = 0;
  // The filter of typed values.
  virtual void SetInputFilter(VInputFilter* filter) = 0;

  // -- non-virtual --
  VDropWindow* GetDropWindow() const { return dropWindow; }
  VNatifEditFrame* GetEditFrame() const { return editFrame; }
  bool IsListOpen() const { return listOpen; }
  bool IsDismissed() const { return dismissed; }
  bool IsCommitted() const { return committed; }
  bool IsFramed() const { return framed; }
  void SetFramed(bool isFramed) { framed = isFramed; }
  void SetEditable(bool isEditable) { editable = isEditable; }
  // Whether the arrow button is drawn pressed (inside the drop loop).
  bool IsArrowPressed() const { return arrowPressed; }
  // The frame rectangle of Draw, in the control's coordinates.
  VRect GetFrameRect() const;
  // Where an open list of that size goes on a screen of W x H, for a
  // control whose top-left is (h, v) global: the rules of the drop loop.
  static VRect PlaceDropList(SInt32 h, SInt32 v, SInt32 width, SInt32 height, SInt32 screenWidth,
                             SInt32 screenHeight, SInt32 listWidth, SInt32 listHeight);

 protected:
  // The texts of the rows of the open list, for the Responder's question:
  // the elements of the command's target list; none without one.
  void GetDropListTexts(std::vector<std::string>& out);
  // The edit frame resigns the focus, is told BeginDestroy and is deleted.
  void DeleteEditFrame();
  // The pop-up window is told BeginDestroy, lets go of the shared focus
  // manager and is deleted; dropWindow is null.
  void DestroyDropWindow();
  // Redraws the control at once through the painter of the open list.
  void RedrawWhileOpen();

  VPainter* dropPainter = nullptr;       // the control's painter while the list is open
  VDropWindow* dropWindow = nullptr;     // owned; only while the list is open
  VNatifEditFrame* editFrame = nullptr;  // owned; an editable one's while focused
  bool editable = false;
  bool listOpen = false;
  bool dismissed = false;
  bool committed = false;
  bool framed = true;

 private:
  // Draws the arrow button in the state through an offscreen of its
  // rectangle (the loop's painter).
  void DrawArrowNow(SInt32 state);

  bool arrowPressed = false;
};
