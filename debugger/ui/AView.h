// AView: the base view of the debugger's view kit.
//
// A kit window (the debugger window, the runtime explorer, a few tool
// windows) is not built from structure forms but from views of its own: each
// view is a rectangle of the window's port with an enable and an active
// state, an optional border and focus ring, text attributes from its item
// style, optional scrollers, and the virtual operations through which its
// window description (AWindowDesc.h) draws it, clicks it, gives it keys and
// drags between it and its neighbours.
//
// A view belongs to exactly one window description, which deletes it;
// `index` is always its position in that description's view list. Views draw
// with the drawing layer straight into the window's port; what the current
// look's appearance handler would draw (focus rings, list frames) goes
// through the look hooks and draws nothing while no look fills them.
#pragma once

#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Windows.h"
#include "shell/ShellHelpers.h"

namespace debugger {

class AWindowDesc;
class AScrollerView;
class ADropDataHandler;
class APropertyMenuHandler;

using shell::MsgWord;

// The style every dialog item is built with: the contents of the 'Item'
// resource (see AWindowDesc::GetItemStyle), widened to host values.
struct AItemStyle {
  SInt16 font = 0;   // font number; the interface font when the resource says -1
  SInt16 size = 0;   // point size; the interface size when the resource says -1
  UInt8 face = 0;    // QuickDraw style
  SInt32 wordA = 0;  // carried, never acted on
  SInt32 wordB = -1;
  bool flag = false;  // set when wordB is above 0
  SInt16 justification = 0;
  SInt32 wordC = 0;
  SInt32 wordD = 0;
  SInt16 styleWordA = -1;
  SInt16 styleWordB = -1;
  SInt16 tag = 0;
};

// Border styles of AView::borderStyle.
inline constexpr SInt32 kNoBorder = 0;
inline constexpr SInt32 kBlackFrameBorder = 1;
inline constexpr SInt32 kListBoxBorder = 6;

// Edit messages that reach views through DoMessage.
inline constexpr SInt32 kCutMessage = -2;
inline constexpr SInt32 kCopyMessage = -3;
inline constexpr SInt32 kPasteMessage = -4;
inline constexpr SInt32 kSelectAllMessage = -5;
inline constexpr SInt32 kClearMessage = -6;

// The kind a view carries until a subclass sets its own.
inline constexpr OSType kNoViewKind = 'none';
// The flavor answer of a view that refuses a drag.
inline constexpr OSType kRejectFlavor = 'Rjct';
// The contextual-menu cursor.
inline constexpr SInt16 kContextMenuCursorId = 550;

// The program's interface font number and point size: what views, tips and
// lists draw their text in unless an item style says otherwise.
void GetInterfaceFont(SInt16* font, SInt16* size);

// Shows the application's cursor of the given id; the arrow, answering
// false, when its resources have no such cursor.
bool SetKitCursor(SInt16 id);

class AView : public shell::VMsgHandler {
 public:
  AView();
  ~AView() override;

  // Places the view: takes the owner and, when given, the style's tag, style
  // words, font, size, face and justification; stores bounds; runs Create
  // (answering -1, the view unplaced, when it fails), then SetEnabled and
  // the owner's AddView at index (-1 appends). Answers the view's index.
  virtual SInt32 Init(AWindowDesc* owner, const Rect& bounds, bool enabled, ConstStr255Param title,
                      const AItemStyle* style, SInt32 index);
  // Clips to the frame rectangle, draws the border and, while the view has
  // the focus, the focus ring.
  virtual void DrawFrame();
  virtual void AfterDraw();
  // DrawFrame, DrawContent, AfterDraw when CanDraw; else fills bounds with
  // the look's background.
  virtual void Draw();
  virtual void DrawContent();
  // Sets the cursor for the point; true when the view chose one itself.
  virtual bool AdjustCursor(Point point);
  // Whether a click at the point (local) reaches the view: enabled, active
  // and inside bounds.
  virtual bool HitTest(Point point);
  virtual bool Idle();
  // Adds bounds to the owner window's pending update region.
  virtual void Invalidate();
  virtual void Click(Point point, UInt16 modifiers, bool mouseUp);
  virtual void MouseDragged(Point point);
  virtual void WheelMoved(SInt32 delta, UInt16 modifiers);
  virtual void BeginDrag(Point point, ADropDataHandler* drag);
  virtual void DragFeedback(Point point, ADropDataHandler* drag, bool show);
  virtual void EndDrag(Point point, ADropDataHandler* drag);
  // The flavor the view would take from source, or kRejectFlavor; it may
  // narrow region to the part of itself it highlights.
  virtual OSType AcceptDrag(Point point, AView* source, RgnHandle region, ADropDataHandler* drag);
  // Makes a new non-relocatable block with the data in flavor; the caller
  // hands it back through DisposeDragData.
  virtual bool GetDragData(OSType flavor, Ptr* data, SInt32* size);
  virtual bool Drop(AView* source, Point point, Ptr data, SInt32 size, OSType flavor);
  virtual void DisposeDragData(OSType flavor, Ptr data);
  // A scroller of the view proposes *newValue for part; false refuses it.
  virtual bool Scrolled(SInt16 part, SInt32 oldValue, SInt32* newValue, bool horizontal);
  // Home, End, Page Up and Page Down scroll the vertical scroller; false
  // for every other key and for any key without a vertical scroller.
  virtual bool HandleKey(SInt16 character, UInt16 modifiers);
  virtual bool CanBecomeTarget();
  // Adds the frame rectangle to the current port's window's update region.
  virtual void InvalidateFrame();
  virtual bool Cut();
  virtual bool Copy();
  virtual bool Paste();
  virtual bool Clear();
  virtual bool SelectAll();
  virtual bool IsEnabled();
  virtual void SetEnabled(bool value, bool redraw);
  virtual bool IsActive();
  virtual void SetActive(bool value);
  // bounds outset by 5, with 16 more at the bottom (horizontal scroller) and
  // at the right (vertical scroller); never inverted.
  virtual void GetFrameRect(Rect* out);
  // Normalises the rectangle (right not left of left, bottom not above top);
  // nothing when it equals bounds.
  virtual void SetBounds(const Rect& rect, bool redraw);
  virtual bool GetRegion(RgnHandle region);
  virtual void SetText(ConstStr255Param text);
  virtual void GetText(StringPtr text);
  virtual void SetBorderStyle(SInt32 style);
  virtual void SetTag(SInt16 value);
  virtual SInt16 GetTag();
  // Keeps the font and the face; the size stays.
  virtual void SetTextStyle(SInt16 font, SInt16 size, UInt8 face);
  virtual void GetTextStyle(SInt16* font, SInt16* size, UInt8* face);
  // Two operations whose use belongs to subclasses.
  virtual void SubclassOperationA();
  virtual void SubclassOperationB();
  virtual void SetValue(SInt32 value);
  virtual SInt32 GetValue();
  virtual void SetCommand(SInt32 number);
  virtual SInt32 GetCommand();
  // Store the scroller and point it back at the view.
  virtual void AttachVerticalScroller(AScrollerView* scroller);
  virtual void AttachHorizontalScroller(AScrollerView* scroller);
  virtual void ContextClick(Point point, UInt16 modifiers);
  // Shows pop-up property menu listId at point (local); *choiceKind
  // receives the kind of what was chosen (APropertyMenuHandler.h). Answers
  // the choice (0 for none); pointer-wide, since a chosen display format
  // comes back as a new block the caller frees.
  virtual MsgWord PopUpPropertyMenu(Point point, SInt16 listId, SInt32* choiceKind);
  virtual void MarkChanged();
  virtual ControlHandle GetControl();
  virtual bool PerformClick();
  virtual bool PerformOpen();
  virtual bool OpenItem(Point point, UInt16 modifiers);
  // A click ended on the view.
  virtual bool Clicked(Point point, UInt16 modifiers);
  virtual void BeforePropertyMenu();
  virtual void DrawBorder();
  virtual void DrawFocusRing();
  // Frames the frame rectangle in gray XOR: twice erases it.
  virtual void ToggleDragHilite(ADropDataHandler* drag);
  virtual void EraseDragHilite(RgnHandle region);
  virtual void Activate(bool active);
  virtual void FocusChanged(bool hasFocus);
  // Subclasses make their control, text record or list here; false when
  // they cannot.
  virtual bool Create(ConstStr255Param title, const AItemStyle* style);
  virtual bool CanDraw();

  // Gaining the focus draws the ring, losing it invalidates the frame (with
  // focusRing set); FocusChanged follows.
  void SetFocus(bool on);
  // The frame rectangle when a border or focus ring shows, else bounds.
  void GetDrawRect(Rect* out);
  WindowRef GetOwnerWindow() const;
  Rect* GetBounds() { return &bounds; }
  // Whether the view is its owner's current (focused) view.
  bool IsCurrentView() const;

  AWindowDesc* owner = nullptr;
  OSType kind = kNoViewKind;
  SInt32 index = -1;
  Rect bounds = {0, 0, 0, 0};
  SInt32 borderStyle = kNoBorder;
  SInt16 tag = 0;
  SInt16 styleWordA = -1;
  SInt16 styleWordB = -1;
  SInt16 font = 0;  // the interface font and size, set by the constructor
  SInt16 size = 0;
  UInt8 face = bold;
  SInt16 justification = 0;
  bool enabled = true;
  bool active = true;
  bool focusable = false;
  bool focusRing = true;
  bool contextMenus = false;
  AScrollerView* horizontalScroller = nullptr;
  AScrollerView* verticalScroller = nullptr;
  bool tracksCursor = false;
  APropertyMenuHandler* propertyMenu = nullptr;
};

// The port of the view's window current for the life of the object, as the
// engine draws into whatever port is current; the caller's back afterwards.
class StViewWindowPort {
 public:
  explicit StViewWindowPort(AView* view);
  ~StViewWindowPort();
  StViewWindowPort(const StViewWindowPort&) = delete;
  StViewWindowPort& operator=(const StViewWindowPort&) = delete;

 private:
  GrafPtr saved_ = nullptr;
};

}  // namespace debugger
