// AWindowDesc: the description of one kit window.
//
// A description binds a window model to the view kit: it owns the window's
// views in drawing order, builds them from the window's dialog-item list
// ('DITL', with each item's style from 'Item'), keeps the view that has the
// keyboard focus and the view a click is tracked on, and turns each event its
// AEventHandler passes on into view operations. The window's reference
// constant holds the description. The debugger window derives its own;
// ADialWindowDesc adopts the window of a dialog that is already open.
//
// Item numbers of the item operations are 1-based (item i is views entry
// i-1); positions in AddView and each view's index are 0-based.
#pragma once

#include <string>
#include <vector>

#include "debugger/ui/AView.h"
#include "framework/core/VObjectPtrArray.h"
#include "platform/Events.h"
#include "platform/MacTypes.h"
#include "platform/ui/Windows.h"
#include "shell/ShellHelpers.h"

class VDialQ7;

namespace debugger {

class AEventHandler;

// closeState values.
inline constexpr SInt32 kWindowRunning = 0;
inline constexpr SInt32 kClosedByCloseBox = 1;  // the close box or Escape
inline constexpr SInt32 kClosedByReturn = 3;
// BuildViews without its 'DITL'.
inline constexpr SInt32 kNoDialogItemList = -192;
// The modal question's item that stands for the close box.
inline constexpr SInt32 kModalCloseBoxItem = -1;

// The owning list of a description's views. Putting a view into an existing
// slot does not delete what the slot held: the one who empties a slot
// deletes its view first (ReplaceView).
class AViewList : public VObjectPtrArray {
 public:
  AViewList() : VObjectPtrArray(true) {}
  using VObjectPtrArray::SetObjectAt;
};

class AWindowDesc : public shell::VMsgHandler {
 public:
  AWindowDesc();
  ~AWindowDesc() override;

  bool DoCommand(void* sender, SInt32 command, MsgWord word1 = 0, MsgWord word2 = 0) override;
  // Controls report clicks here: (command, value, the view).
  bool DoMessage(SInt32 message, MsgWord word1 = 0, MsgWord word2 = 0) override;

  // Binds the window, places it when not yet visible, builds the views and
  // registers the shell's update and event procedures. Answers BuildViews'
  // result.
  virtual SInt32 Attach(WindowRef window);
  // -1 appends; an existing position is overwritten; any other position
  // stores nothing and answers -1. Sets and answers the view's index.
  virtual SInt32 AddView(AView* view, SInt32 index);
  virtual void GetItemStyle(SInt16 item, AItemStyle* style);
  virtual void Redraw();
  virtual void KeyDown(const EventRecord& event);
  virtual bool MenuChoice(SInt16 menu, SInt16 item);
  virtual void ReservedOperationA();
  virtual void CloseRequested(const EventRecord& event);
  virtual void Resized(const EventRecord& event);
  virtual void Zoomed(const EventRecord& event, SInt16 part);
  virtual void ContentClick(const EventRecord& event);
  virtual void MouseUp(const EventRecord& event);
  virtual void Wheel(const EventRecord& event);
  virtual void Activate(bool active);
  virtual void NullEvent();
  virtual void AdjustMenus();
  virtual void MouseMoved(Point point);
  virtual void Layout();
  virtual void DrawAll();
  virtual void ActivateViews(bool active);
  virtual void IdleCurrentView();
  virtual void AdjustCursor(Point point, UInt16 modifiers);
  virtual bool Cut();
  virtual bool Copy();
  virtual bool Paste();
  virtual bool Clear();
  virtual bool SelectAll();
  virtual void FocusNext();
  virtual void FocusPrevious();
  // Whether the focus now is where asked (null clears it).
  virtual bool SetCurrentView(AView* view);
  virtual SInt32 QueryA();
  virtual SInt32 QueryB();
  virtual void SetTextView(AView* view);
  virtual AView* NewPushButton(const Rect& rect, bool enabled, ConstStr255Param title,
                               const AItemStyle* style, SInt32* index);
  virtual AView* NewCheckBox(const Rect& rect, bool enabled, ConstStr255Param title,
                             const AItemStyle* style, SInt32* index);
  virtual AView* NewRadioButton(const Rect& rect, bool enabled, ConstStr255Param title,
                                const AItemStyle* style, SInt32* index);
  virtual AView* NewScroller(const Rect& rect, bool enabled, SInt32 minimum, SInt32 maximum,
                             SInt32* index);
  virtual AView* NewStaticText(const Rect& rect, bool enabled, ConstStr255Param text,
                               const AItemStyle* style, SInt32* index);
  virtual AView* NewEditText(const Rect& rect, bool enabled, const AItemStyle* style,
                             SInt32* index);
  virtual AView* NewPicture(const Rect& rect, bool enabled, SInt16 resourceId,
                            const AItemStyle* style, SInt32* index);
  virtual AView* NewIcon(const Rect& rect, bool enabled, SInt16 resourceId, const AItemStyle* style,
                         SInt32* index);
  virtual AView* NewFrame(const Rect& rect, bool enabled, const AItemStyle* style, SInt32* index);
  virtual AView* NewLine(const Rect& rect, bool enabled, const AItemStyle* style, SInt32* index);
  virtual AView* NewUserItem(const Rect& rect, bool enabled, const AItemStyle* style,
                             SInt32* index);
  virtual AView* ReplaceView(SInt16 item, OSType kind);
  virtual void LinkScrollers(SInt16 item, SInt16 horizontalItem, SInt16 verticalItem);
  virtual void SetItemText(SInt16 item, ConstStr255Param text);
  virtual void ReservedOperationB();
  virtual void SetItemValue(SInt16 item, SInt32 value);
  virtual SInt32 GetItemValue(SInt16 item);
  virtual void SetItemActive(SInt16 item, bool active);
  // A view of a registered kind; null for an unregistered one.
  virtual AView* NewViewOfKind(OSType kind);
  virtual bool QueryC();
  virtual SInt16 GetResourceId();
  virtual void BeforeBuild();
  // 0, or kNoDialogItemList when the 'DITL' is missing (no views).
  virtual SInt32 BuildViews(const Rect& bounds);
  virtual void AfterBuild(const Rect& bounds);
  virtual void GetInitialBounds(Rect* rect, SInt16* width, SInt16* height);
  virtual bool HandleKey(SInt16 message, UInt16 modifiers);
  virtual bool CanHandleEvents();

  // What the modal loop asks the Responder when nothing happens: the texts
  // a person would read (the views' texts), and the item the daemon takes.
  // An answer item other than kModalCloseBoxItem goes to DoMessage.
  virtual void GetModalTexts(std::vector<std::string>* texts);
  virtual SInt32 GetModalDefaultItem();
  // Who asks: the window's title here.
  virtual std::string GetModalSource();
  // Whether the texts come from the database (method lines, names).
  virtual bool ModalTextsFromStructure();

  // The view of item (1-based), or null for an empty or missing slot.
  AView* GetItem(SInt16 item) const;
  SInt32 CountViews() const;
  // The view at list position index (0-based), or null.
  AView* ViewAt(SInt32 index) const;
  // The view that has the focus, or null.
  AView* GetCurrentView() const;

  AEventHandler* handler = nullptr;  // owned
  SInt32 closeState = kWindowRunning;
  WindowRef window = nullptr;
  AView* textView = nullptr;
  AViewList views;
  Rect sizeLimits = {100, 100, 1000, 1000};
  bool hasGrowBox = false;
  bool tracking = false;
  AView* savedFocus = nullptr;
  AView* capturedView = nullptr;
  SInt16 currentIndex = -1;

 protected:
  // Makes a view of kind and places it at the end of the list with Init;
  // *index gets its position. A view that cannot be made or placed is
  // deleted: null and -1 then.
  AView* PlaceNewView(OSType kind, const Rect& rect, bool enabled, ConstStr255Param title,
                      const AItemStyle* style, SInt32* index);
  // Drops every reference the description keeps to view (focus, text
  // view, saved focus, click capture) before it goes.
  void ForgetView(AView* view);

 private:
  // The shell's procedures for the window (see Attach).
  static void UpdateProc(WindowRef window, void* data);
  static void EventProc(EventRecord* event, void* data);
  // The item style for the description's items, read from 'Item'.
  static void ReadItemStyle(AItemStyle* style);
};

// A description over the window of a form dialog that is already open, so
// that kit views can live inside the dialog. It takes the dialog's window
// as it is, without attaching to it: the dialog keeps its place, its
// reference constant and its shell procedures. The dialog's owner adds the
// views (or builds them) and hands the window's events to the
// description's handler, made with the description.
class ADialWindowDesc : public AWindowDesc {
 public:
  // dialog: the running dialog whose window to adopt (null: none yet).
  explicit ADialWindowDesc(const VDialQ7* dialog);
};

// The window-kind registry's 'stdw' creator.
shell::VMsgHandler* NewStandardWindowDesc();

}  // namespace debugger
