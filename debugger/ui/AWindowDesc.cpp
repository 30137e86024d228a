// The window description: placing a kit window, building its views from the
// window's dialog-item list, focus and keys, clicks and their mouse-ups,
// drawing every view double-buffered, and the shell's two procedures that
// reach the description from outside its process's event loop.
//
// A description and the shell meet in two places: the window's reference
// constant holds the description (the event handler finds it there), and
// the shell's window table holds the update and event procedures with the
// description as their data. Both are taken back when the description goes,
// so nothing the shell keeps can reach a deleted description.
#include "debugger/ui/AWindowDesc.h"

#include <cstring>
#include <string>
#include <vector>

#include "debugger/ui/AEventHandler.h"
#include "debugger/ui/AKitKeys.h"
#include "debugger/ui/ARegisterNewArray.h"
#include "debugger/ui/AWindowDescViews.h"
#include "debugger/ui/LookDrawing.h"
#include "framework/ui/WindowRects.h"
#include "framework/ui/views/dialogs/VDialQ7.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/draw/Regions.h"
#include "platform/ui/Dialogs.h"
#include "shell/OffscreenDrawing.h"
#include "shell/ProcessControl.h"
#include "shell/ui/AppToolBar.h"
#include "shell/ui/AppWindowHelpers.h"
#include "shell/ui/WindowList.h"
#include "shell/ui/WindowUpdates.h"

namespace debugger {

namespace {

// The item style record of 'Item' (big-endian, as stored).
constexpr Size kItemStyleRecordSize = 22;
// A window opens at least this far below the application tool bar.
constexpr SInt16 kDescTopBelowToolBar = 50;
// Picture items that stand for an etched line or frame, not a picture.
constexpr SInt16 kEtchedLinePictures[] = {824, 826, 828};
constexpr SInt16 kEtchedFramePicture = 825;

// Makes a window's port current for the life of the object and puts the
// previous port back.
class StDescWindowPort {
 public:
  // The current port is saved before the window is tested, so the destructor has a port to put
  // back even when the window is null or no longer valid. In that case the port that was current
  // stays current and drawing goes there.
  explicit StDescWindowPort(WindowRef window) {
    GetPort(&saved_);
    if (window && IsValidWindowPtr(window)) SetPortWindowPort(window);
  }
  ~StDescWindowPort() { SetPort(saved_); }
  StDescWindowPort(const StDescWindowPort&) = delete;
  StDescWindowPort& operator=(const StDescWindowPort&) = delete;

 private:
  GrafPtr saved_ = nullptr;
};

// The high byte comes first. Bytes 0x01 0x02 give 258, and 0xFF 0xFF give -1, the value
// ReadItemStyle takes as "keep the default".
SInt16 ReadDescWord(const UInt8* p) { return SInt16(UInt16(p[0] << 8 | p[1])); }

// A Pascal string holds its length in one byte, so text beyond 255 bytes is cut off: 300 bytes
// come out as length 255 and the first 255 bytes. Bytes of out after the text are left as they
// were.
void ItemTextToPString(const std::string& text, Str255 out) {
  const size_t n = text.size() < 255 ? text.size() : 255;
  out[0] = UInt8(n);
  if (n) std::memcpy(out + 1, text.data(), n);
}

// A Pascal string of length zero, handed to Init where there is no title, so that Init gets a
// string and not a null pointer.
const UInt8 kDescEmptyTitle[1] = {0};

// The first resource of the type, in the chain's order, whose name is
// empty. A resource file keeps no empty names (an empty name is no name),
// so this is the first one without a name.
Handle FindNamelessResource(ResType type) {
  // Resource indexes run from 1 to the count, not from 0. An entry that does not load is passed
  // over, and null comes back when no loaded resource is nameless.
  const SInt16 count = CountResources(type);
  for (SInt16 i = 1; i <= count; ++i) {
    Handle h = GetIndResource(type, i);
    if (!h) continue;
    SInt16 id = 0;
    ResType got = 0;
    Str255 name = {0};
    GetResInfo(h, &id, &got, name);
    if (name[0] == 0) return h;
  }
  return nullptr;
}

// The tool bar's height while its window exists, else 0.
SInt16 DescToolBarHeight() {
  return shell::ToolBarWindowExists() ? shell::GetToolBarHeight(shell::AppToolBar(), -1) : 0;
}

}  // namespace

AWindowDesc::AWindowDesc() = default;

AWindowDesc::~AWindowDesc() {
  // Take back what the shell and the window keep of the description, so a
  // window that outlives it never calls into a deleted object.
  if (window && IsValidWindowPtr(window)) {
    // The constant is cleared only while it still names this description; a value stored there
    // since by someone else is left alone.
    if (reinterpret_cast<AWindowDesc*>(GetWRefCon(window)) == this) SetWRefCon(window, 0);
    // The shell was given the VMsgHandler base pointer, while the reference constant holds the
    // AWindowDesc pointer. The two need not be the same address, so the comparison below must use
    // the base pointer.
    void* data = static_cast<shell::VMsgHandler*>(this);
    shell::WindowListEntry* entry = nullptr;
    if (shell::GetWindowListEntry(window, &entry, false) && entry) {
      // The update and event data are compared separately, because either procedure may have been
      // set anew for another owner; only the ones that still carry this description are removed.
      if (entry->updateData == data)
        shell::SetWindowUpdateProc(window, nullptr, nullptr, nullptr, nullptr);
      if (entry->eventData == data)
        shell::SetWindowEventProc(window, nullptr, nullptr, nullptr, nullptr);
    }
  }
  // The description made the handler, so it deletes it. The view pointers and the current index
  // are then dropped before the list is emptied, so none of them still names a view after its
  // entry is gone.
  delete handler;
  handler = nullptr;
  currentIndex = -1;
  textView = savedFocus = capturedView = nullptr;
  views.RemoveAll();
}

bool AWindowDesc::DoCommand(void*, SInt32, MsgWord, MsgWord) { return false; }

bool AWindowDesc::DoMessage(SInt32, MsgWord, MsgWord) { return false; }

// Ties the description to a window, places the window if it is hidden, builds and lays out the
// views, gives one the focus and registers with the shell. The result is BuildViews's: 0 on
// success. Any other result skips only AfterBuild; the window is still laid out and its procedures
// installed, so the caller must look at the result itself.
SInt32 AWindowDesc::Attach(WindowRef w) {
  window = w;
  SetWRefCon(window, reinterpret_cast<SRefCon>(this));
  if (!handler) handler = new AEventHandler(this);
  currentIndex = -1;

  // A window already on screen keeps its place and size; only a hidden one is positioned here.
  if (!IsWindowVisible(window)) {
    Rect place{0, 0, 0, 0};
    SInt16 width = 0, height = 0;
    GetInitialBounds(&place, &width, &height);
    // An empty rectangle means that only a size was supplied, so the window starts at the origin
    // and the step below moves its top down.
    if (EmptyRect(&place)) place = Rect{0, 0, height, width};
    // Only the top moves down: the window gives up that much height. A
    // window lying wholly above that line would be left with none, so it
    // moves down whole instead.
    const SInt16 lowestTop = SInt16(DescToolBarHeight() + kDescTopBelowToolBar);
    // With no tool bar the line is at 50. A window from 0 to 200 then becomes 50 to 200 and is 150
    // high; one from 10 to 40 lies wholly above the line, so it shifts by 40 to 50 to 80 and keeps
    // its height of 30.
    if (place.top < lowestTop) {
      if (place.bottom > lowestTop)
        place.top = lowestTop;
      else
        OffsetRect(&place, 0, SInt16(lowestTop - place.top));
    }
    place = EnsureWindowRectVisible(place);
    MoveWindow(window, place.left, place.top, false);
    SizeWindow(window, SInt16(place.right - place.left), SInt16(place.bottom - place.top), false);
  }

  Rect portBounds;
  GetWindowPortBounds(window, &portBounds);
  // The port bounds were read after the resize above, so the build works with the window's final
  // size.
  BeforeBuild();
  const SInt32 built = BuildViews(portBounds);
  if (built == 0) AfterBuild(portBounds);
  Layout();
  FocusNext();

  // The procedures' data is the description as a message handler, the
  // pointer VMsgHandler::IsLive knows it by.
  void* data = static_cast<shell::VMsgHandler*>(this);
  // The procedures go in last, once the views are built, laid out and focused, so a call from the
  // shell finds a finished description.
  shell::SetWindowUpdateProc(window, &AWindowDesc::UpdateProc, data, nullptr, nullptr);
  shell::SetWindowEventProc(window, &AWindowDesc::EventProc, data, nullptr, nullptr);
  return built;
}

void AWindowDesc::UpdateProc(WindowRef w, void* data) {
  // The raw pointer is tested before it is cast or read, since the description behind it may
  // already be deleted. The cast then goes back through VMsgHandler, the type the pointer had when
  // it was registered.
  if (!shell::VMsgHandler::IsLive(data)) return;
  auto* desc = static_cast<AWindowDesc*>(static_cast<shell::VMsgHandler*>(data));
  if (!desc->CanHandleEvents()) return;
  StDescWindowPort port(w);
  desc->Redraw();
}

void AWindowDesc::EventProc(EventRecord* event, void* data) {
  if (!shell::VMsgHandler::IsLive(data)) return;
  auto* desc = static_cast<AWindowDesc*>(static_cast<shell::VMsgHandler*>(data));
  if (!desc->CanHandleEvents() || !desc->window) return;
  StDescWindowPort port(desc->window);
  if (event) {
    // Nothing reads desc after Dispatch returns, and the port object holds only the saved port,
    // not the description.
    if (desc->handler) desc->handler->Dispatch(event, desc);
    return;
  }
  // No event: the window changed under the description (a resize by the
  // shell, a new look); lay it out again and draw it whole.
  Rect whole;
  GetWindowPortBounds(desc->window, &whole);
  // The whole content is added to the window's update area before Redraw opens the update, so the
  // drawing is not held to an older, smaller area.
  shell::AddWindowUpdateRect(desc->window, &whole);
  desc->Layout();
  desc->Redraw();
}

// An index of -1 appends; any other index must name an existing slot, whose view is replaced. The
// result is the slot, also stored in view->index, from which SetCurrentView later takes
// currentIndex. On -1 the view was not stored and still belongs to the caller.
SInt32 AWindowDesc::AddView(AView* view, SInt32 index) {
  if (!view) return -1;
  if (index == -1) {
    const SInt32 at = views.AddObject(view);
    if (at < 0) return -1;
    view->index = at;
    return at;
  }
  if (index < 0 || index >= views.GetCount()) return -1;
  // A view still in the slot would be lost to its owner: it goes first.
  if (AView* previous = ViewAt(index); previous && previous != view) {
    // ForgetView must run while the view is still in its slot: it finds out whether the view is
    // current by looking up currentIndex in the list. With the slot emptied first, currentIndex
    // would go on pointing there and the new view would count as current without ever being given
    // the focus.
    ForgetView(previous);
    views.SetObjectAt(index, nullptr);
    delete previous;
  }
  views.SetObjectAt(index, view);
  view->index = index;
  return index;
}

// Starts from the interface font and size, then lays the nameless 'Item' record over them. With no
// such record, or one shorter than 22 bytes, the defaults stand. A font or size word of -1 also
// keeps the default.
void AWindowDesc::ReadItemStyle(AItemStyle* style) {
  *style = AItemStyle{};
  GetInterfaceFont(&style->font, &style->size);
  Handle h = FindNamelessResource('Item');
  if (!h || !*h || GetHandleSize(h) < kItemStyleRecordSize) return;
  // The handle is not locked, so p holds only as long as nothing moves memory. Keep calls that may
  // allocate out of the reads below.
  const UInt8* p = reinterpret_cast<const UInt8*>(*h);
  if (const SInt16 font = ReadDescWord(p); font != -1) style->font = font;
  if (const SInt16 size = ReadDescWord(p + 2); size != -1) style->size = size;
  // The face is a single byte at offset 4. Byte 5 is not read, and the words go on from offset 6
  // up to the last one at 20, which ends the 22-byte record.
  style->face = p[4];
  style->wordA = ReadDescWord(p + 6);
  style->wordB = ReadDescWord(p + 8);
  style->flag = style->wordB > 0;
  style->justification = ReadDescWord(p + 10);
  style->wordC = ReadDescWord(p + 12);
  style->wordD = ReadDescWord(p + 14);
  style->styleWordA = ReadDescWord(p + 16);
  style->styleWordB = ReadDescWord(p + 18);
  style->tag = ReadDescWord(p + 20);
}

// The item number is ignored here, so each item gets the same style. BuildViews and ReplaceView
// both ask through this method.
void AWindowDesc::GetItemStyle(SInt16, AItemStyle* style) { ReadItemStyle(style); }

void AWindowDesc::Redraw() {
  if (!window) return;
  shell::BeginWindowUpdate(window);
  DrawAll();
  shell::EndWindowUpdate(window);
}

void AWindowDesc::KeyDown(const EventRecord& event) {
  // The low byte of a key event's message is the character; the key code sits above it and is
  // dropped. The current view has first refusal, so Tab, Return and Escape reach the window's
  // HandleKey only if that view does not take them.
  const auto character = static_cast<SInt16>(event.message & 0xFF);
  AView* current = GetCurrentView();
  if (current && current->HandleKey(character, event.modifiers)) return;
  HandleKey(character, event.modifiers);
}

bool AWindowDesc::MenuChoice(SInt16 menu, SInt16) { return menu == 1; }
void AWindowDesc::ReservedOperationA() {}
// Only the state is recorded; the window is not closed here. Escape in HandleKey leaves the same
// state.
void AWindowDesc::CloseRequested(const EventRecord&) { closeState = kClosedByCloseBox; }
void AWindowDesc::Resized(const EventRecord&) { Layout(); }
void AWindowDesc::Zoomed(const EventRecord&, SInt16) { Layout(); }

void AWindowDesc::ContentClick(const EventRecord& event) {
  StDescWindowPort port(window);
  Point point = event.where;
  GlobalToLocal(&point);
  AView* hit = nullptr;
  // DrawAll draws from the first view to the last, so the last lies on top. Searching backwards
  // finds the view the user sees at that point.
  for (SInt32 i = CountViews() - 1; i >= 0 && !hit; --i) {
    AView* view = ViewAt(i);
    if (view && view->HitTest(point)) hit = view;
  }
  // A disabled view on top swallows the click; it is not passed to a view underneath.
  if (!hit || !hit->IsEnabled()) return;
  Rect whole;
  GetWindowPortBounds(window, &whole);
  ClipRect(&whole);
  // The result is ignored on purpose: a view that cannot take the focus, and so leaves it where it
  // was, still gets the click.
  SetCurrentView(hit);
  // Set before Click, because Click may clear it again, and the test below relies on that. While
  // it stays set, MouseMoved sends the movement to this view as a drag.
  capturedView = hit;
  hit->Click(point, event.modifiers, false);
  // A control tracks the click itself, reports it and clears capturedView,
  // so it is answered once.
  if (!tracking && capturedView) capturedView->Clicked(point, event.modifiers);
}

// Ends what ContentClick began. The release reaches the view only while tracking is set, wherever
// the pointer is by then, since no hit test is made. Without a captured view there is nothing to
// end.
void AWindowDesc::MouseUp(const EventRecord& event) {
  if (!capturedView) return;
  StDescWindowPort port(window);
  Point point = event.where;
  GlobalToLocal(&point);
  Rect whole;
  GetWindowPortBounds(window, &whole);
  ClipRect(&whole);
  if (tracking) capturedView->Click(point, event.modifiers, true);
  tracking = false;
  capturedView = nullptr;
}

void AWindowDesc::Wheel(const EventRecord& event) {
  StDescWindowPort port(window);
  Point point = event.where;
  GlobalToLocal(&point);
  // Only the topmost view under the pointer is considered. If it is disabled the wheel does
  // nothing, rather than scrolling a view behind it.
  for (SInt32 i = CountViews() - 1; i >= 0; --i) {
    AView* view = ViewAt(i);
    if (!view || !view->HitTest(point)) continue;
    if (view->IsEnabled()) view->WheelMoved(SInt32(event.message), event.modifiers);
    return;
  }
}

void AWindowDesc::Activate(bool active) {
  if (active && window && IsWindowCollapsed(window)) CollapseWindow(window, false);
  ActivateViews(active);
}

void AWindowDesc::NullEvent() {
  shell::YieldIfSliceExpired();
  IdleCurrentView();
}

void AWindowDesc::AdjustMenus() {}

// The point must already be in the window's local coordinates: it goes on to AdjustCursor, which
// hit-tests it without the conversion that ContentClick and Wheel make.
void AWindowDesc::MouseMoved(Point point) {
  if (capturedView)
    capturedView->MouseDragged(point);
  else
    AdjustCursor(point, 0);
}

void AWindowDesc::Layout() {}

void AWindowDesc::DrawAll() {
  if (!window) return;
  StDescWindowPort port(window);
  // The caller's clip is copied into a region of our own, because ClipRect below replaces it. It
  // is put back only after the offscreen drawing has ended, and the copy is then disposed of.
  RgnHandle savedClip = NewRgn();
  GetClip(savedClip);
  Rect area;
  GetWindowVisibleBounds(window, &area);
  ClipRect(&area);
  shell::BeginOffscreenDraw(&area);
  FillLookBackground(area);
  const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
  // Set after the background is filled, so the first view starts with a white back color whatever
  // the fill left behind.
  RGBBackColor(&white);
  for (SInt32 i = 0; i < CountViews(); ++i) {
    AView* view = ViewAt(i);
    if (!view) continue;
    Rect drawRect, common;
    view->GetDrawRect(&drawRect);
    // A view whose draw rectangle lies wholly outside the visible area is skipped. The rectangle
    // comes from GetDrawRect and not from bounds, as a view may state a different area for
    // drawing.
    if (SectRect(&drawRect, &area, &common)) view->Draw();
  }
  shell::EndOffscreenDraw();
  SetClip(savedClip);
  DisposeRgn(savedClip);
}

void AWindowDesc::ActivateViews(bool active) {
  for (SInt32 i = 0; i < CountViews(); ++i)
    if (AView* view = ViewAt(i)) view->Activate(active);
  if (active) {
    // The saved view is cleared before it is used, so one deactivation restores the focus at most
    // once. ForgetView clears it too, so a view deleted while the window was inactive is not
    // focused here.
    AView* restore = savedFocus;
    savedFocus = nullptr;
    if (restore) SetCurrentView(restore);
  } else {
    savedFocus = GetCurrentView();
    SetCurrentView(nullptr);
  }
}

void AWindowDesc::IdleCurrentView() {
  if (AView* current = GetCurrentView()) current->Idle();
}

void AWindowDesc::AdjustCursor(Point point, UInt16) {
  WindowRef front = nullptr;
  shell::GetFrontVisibleAppWindow(&front);
  if (!window || front != window) return;
  for (SInt32 i = CountViews() - 1; i >= 0; --i) {
    AView* view = ViewAt(i);
    if (!view || !view->HitTest(point)) continue;
    // The topmost view under the pointer decides. If it does not track the cursor the search
    // stops, and the window's own cursor setting below applies instead of that of a covered view.
    if (view->tracksCursor) {
      view->AdjustCursor(point);
      return;
    }
    break;
  }
  shell::SetCursorOverWindow(nullptr, window);
}

namespace {
bool SendDescEditMessage(AView* view, SInt32 message) {
  return view ? view->DoMessage(message) : false;
}
}  // namespace

bool AWindowDesc::Cut() { return SendDescEditMessage(GetCurrentView(), kCutMessage); }
bool AWindowDesc::Copy() { return SendDescEditMessage(GetCurrentView(), kCopyMessage); }
bool AWindowDesc::Paste() { return SendDescEditMessage(GetCurrentView(), kPasteMessage); }
bool AWindowDesc::Clear() { return SendDescEditMessage(GetCurrentView(), kClearMessage); }
bool AWindowDesc::SelectAll() { return SendDescEditMessage(GetCurrentView(), kSelectAllMessage); }

// Tries each slot once, from the one after the current view and round the end. With 4 views, index
// 3 goes on to 0, and -1 (no focus) also starts at 0. The last step returns to the current view,
// so the focus stays put if no other view accepts it. With no views the loop never runs, so there
// is no division by zero.
void AWindowDesc::FocusNext() {
  const SInt32 count = CountViews();
  for (SInt32 step = 1; step <= count; ++step) {
    const SInt32 at = (currentIndex + step) % count;
    AView* view = ViewAt(at < 0 ? at + count : at);
    if (view && SetCurrentView(view)) return;
  }
}

void AWindowDesc::FocusPrevious() {
  const SInt32 count = CountViews();
  // Without a current view the walk starts just past the end, so the last view is tried first.
  // With 4 views, from is 4 and step 1 gives 3. From index 0, step 1 gives -1, which the added
  // count turns into 3.
  const SInt32 from = currentIndex < 0 ? count : currentIndex;
  for (SInt32 step = 1; step <= count; ++step) {
    AView* view = ViewAt(((from - step) % count + count) % count);
    if (view && SetCurrentView(view)) return;
  }
}

// True means the request holds, including when the view already was current. A disabled view or
// one that cannot be a target is refused, and the old focus stays. Null takes the focus away and
// always succeeds.
bool AWindowDesc::SetCurrentView(AView* view) {
  if (view && !view->IsEnabled()) return false;
  StDescWindowPort port(window);
  AView* current = GetCurrentView();
  if (!view) {
    if (current) current->SetFocus(false);
    currentIndex = -1;
    return true;
  }
  if (view == current) return true;
  if (!view->CanBecomeTarget()) return false;
  // The old view loses the focus while it is still the current one, and the new view gains it
  // after currentIndex has moved, so in both calls GetCurrentView names the view being told.
  if (current) current->SetFocus(false);
  currentIndex = static_cast<SInt16>(view->index);
  view->SetFocus(true);
  return true;
}

SInt32 AWindowDesc::QueryA() { return -1; }
SInt32 AWindowDesc::QueryB() { return -1; }

// At most one view has its text active. The pointer is changed before either view is told, and the
// old view is switched off before the new one is switched on.
void AWindowDesc::SetTextView(AView* view) {
  if (view == textView) return;
  AView* previous = textView;
  textView = view;
  if (previous) SetViewTextActive(previous, false);
  if (view) SetViewTextActive(view, true);
}

// The common path of the New... methods: look up the kind, create the view, initialize it into the
// window. On failure the result is null and *index is -1, so callers may test either one.
AView* AWindowDesc::PlaceNewView(OSType kind, const Rect& rect, bool enabled,
                                 ConstStr255Param title, const AItemStyle* style, SInt32* index) {
  *index = -1;
  AView* view = NewViewOfKind(kind);
  if (!view) return nullptr;
  const SInt32 at = view->Init(this, rect, enabled, title ? title : kDescEmptyTitle, style, -1);
  if (at < 0) {
    // Not placed, so nobody would delete it.
    ForgetView(view);
    delete view;
    return nullptr;
  }
  *index = at;
  return view;
}

AView* AWindowDesc::NewPushButton(const Rect& rect, bool enabled, ConstStr255Param title,
                                  const AItemStyle* style, SInt32* index) {
  return PlaceNewView('push', rect, enabled, title, style, index);
}

AView* AWindowDesc::NewCheckBox(const Rect& rect, bool enabled, ConstStr255Param title,
                                const AItemStyle* style, SInt32* index) {
  return PlaceNewView('chck', rect, enabled, title, style, index);
}

AView* AWindowDesc::NewRadioButton(const Rect& rect, bool enabled, ConstStr255Param title,
                                   const AItemStyle* style, SInt32* index) {
  return PlaceNewView('rdio', rect, enabled, title, style, index);
}

AView* AWindowDesc::NewScroller(const Rect& rect, bool enabled, SInt32 minimum, SInt32 maximum,
                                SInt32* index) {
  AView* view = PlaceNewView('vScr', rect, enabled, nullptr, nullptr, index);
  // The range can only be set once the view exists and is placed, so it follows PlaceNewView and
  // is skipped when that failed.
  if (view) SetViewRange(view, minimum, maximum);
  return view;
}

AView* AWindowDesc::NewStaticText(const Rect& rect, bool enabled, ConstStr255Param text,
                                  const AItemStyle* style, SInt32* index) {
  return PlaceNewView('sTxt', rect, enabled, text, style, index);
}

AView* AWindowDesc::NewEditText(const Rect& rect, bool enabled, const AItemStyle* style,
                                SInt32* index) {
  return PlaceNewView('Edit', rect, enabled, nullptr, style, index);
}

AView* AWindowDesc::NewPicture(const Rect& rect, bool enabled, SInt16 resourceId,
                               const AItemStyle* style, SInt32* index) {
  AView* view = PlaceNewView('PICT', rect, enabled, nullptr, style, index);
  // Init has no parameter for a resource number, so the picture gets it afterwards; NewIcon does
  // the same.
  if (view) SetViewResourceId(view, resourceId);
  return view;
}

AView* AWindowDesc::NewIcon(const Rect& rect, bool enabled, SInt16 resourceId,
                            const AItemStyle* style, SInt32* index) {
  AView* view = PlaceNewView('ICON', rect, enabled, nullptr, style, index);
  if (view) SetViewResourceId(view, resourceId);
  return view;
}

AView* AWindowDesc::NewFrame(const Rect& rect, bool enabled, const AItemStyle* style,
                             SInt32* index) {
  return PlaceNewView('Rect', rect, enabled, nullptr, style, index);
}

AView* AWindowDesc::NewLine(const Rect& rect, bool enabled, const AItemStyle* style,
                            SInt32* index) {
  return PlaceNewView('Line', rect, enabled, nullptr, style, index);
}

AView* AWindowDesc::NewUserItem(const Rect& rect, bool enabled, const AItemStyle* style,
                                SInt32* index) {
  return PlaceNewView('uItm', rect, enabled, nullptr, style, index);
}

// Drops each pointer the description keeps to the view, without deleting the view or emptying its
// slot. Call it before doing either.
void AWindowDesc::ForgetView(AView* view) {
  if (!view) return;
  if (GetCurrentView() == view) currentIndex = -1;
  if (textView == view) textView = nullptr;
  if (savedFocus == view) savedFocus = nullptr;
  if (capturedView == view) {
    capturedView = nullptr;
    // Goes together with the capture: MouseUp returns early without a captured view and would not
    // reset the flag, and a flag left set would make the next ContentClick skip Clicked.
    tracking = false;
  }
}

// Puts a new view of another kind into the same slot, so the numbers of the other items do not
// change: item 3 stays in slot 2. Only the bounds and the enabled state carry over; title, value
// and focus do not. If the new view cannot be made, the old one is already gone and GetItem
// returns null for that item.
AView* AWindowDesc::ReplaceView(SInt16 item, OSType kind) {
  AView* old = GetItem(item);
  if (!old) return nullptr;
  const Rect oldBounds = old->bounds;
  const bool wasEnabled = old->IsEnabled();
  const SInt32 slot = SInt32{item} - 1;
  ForgetView(old);
  views.SetObjectAt(slot, nullptr);
  delete old;
  AView* view = NewViewOfKind(kind);
  if (!view) return nullptr;
  AItemStyle style;
  GetItemStyle(item, &style);
  if (view->Init(this, oldBounds, wasEnabled, kDescEmptyTitle, &style, slot) < 0) {
    ForgetView(view);
    delete view;
    return nullptr;
  }
  return view;
}

void AWindowDesc::LinkScrollers(SInt16 item, SInt16 horizontalItem, SInt16 verticalItem) {
  AView* view = GetItem(item);
  if (!view) return;
  // An item number of -1 means no scroller in that direction. An item that is not a scroller
  // leaves the direction unattached.
  if (horizontalItem != -1)
    if (AScrollerView* scroller = ScrollerOf(GetItem(horizontalItem)))
      view->AttachHorizontalScroller(scroller);
  if (verticalItem != -1)
    if (AScrollerView* scroller = ScrollerOf(GetItem(verticalItem)))
      view->AttachVerticalScroller(scroller);
}

void AWindowDesc::SetItemText(SInt16 item, ConstStr255Param text) {
  if (AView* view = GetItem(item)) view->SetText(text);
}

void AWindowDesc::ReservedOperationB() {}

void AWindowDesc::SetItemValue(SInt16 item, SInt32 value) {
  if (AView* view = GetItem(item)) view->SetValue(value);
}

SInt32 AWindowDesc::GetItemValue(SInt16 item) {
  AView* view = GetItem(item);
  // -1 also stands for an item that does not exist, so a caller cannot tell that from a view whose
  // value is -1.
  return view ? view->GetValue() : -1;
}

void AWindowDesc::SetItemActive(SInt16 item, bool active) {
  if (AView* view = GetItem(item)) view->SetActive(active);
}

AView* AWindowDesc::NewViewOfKind(OSType kind) {
  ARegisterNewArray* registry = GetViewKindRegistry();
  ACreatorProc creator = registry ? registry->Lookup(kind) : nullptr;
  // The cast is not checked, so each creator in the registry must make an AView. A missing
  // registry or an unknown kind gives null.
  return creator ? static_cast<AView*>(creator()) : nullptr;
}

bool AWindowDesc::QueryC() { return true; }
SInt16 AWindowDesc::GetResourceId() { return 0; }
void AWindowDesc::BeforeBuild() {}

SInt32 AWindowDesc::BuildViews(const Rect&) {
  Handle ditl = GetResource('DITL', GetResourceId());
  if (!ditl) return kNoDialogItemList;
  std::vector<DialogItemListEntry> items;
  // The list is locked while it is parsed, since growing the vector can move memory. Its former
  // state is then restored, and it is made purgeable because the items now live in the vector.
  const SInt8 state = HGetState(ditl);
  HLock(ditl);
  const bool readable = ParseDialogItemList(ditl, &items);
  HSetState(ditl, state);
  HPurge(ditl);
  // A list that does not hold what its count says builds nothing rather
  // than part of a window.
  if (!readable) return paramErr;

  bool sawEditText = false;
  for (size_t i = 0; i < items.size(); ++i) {
    const DialogItemListEntry& item = items[i];
    AItemStyle style;
    GetItemStyle(SInt16(i + 1), &style);
    // The disable bit is stored in the type byte together with the kind: 136 is 128 plus 8, a
    // disabled static text. The switch masks the bit out so that enabled and disabled items take
    // the same case.
    const bool enabled = (item.type & kItemDisableBit) == 0;
    Str255 text;
    ItemTextToPString(item.text, text);
    SInt32 at = -1;
    switch (item.type & ~kItemDisableBit) {
      case kUserDialogItem: NewUserItem(item.box, enabled, &style, &at); break;
      case kButtonDialogItem: NewPushButton(item.box, enabled, text, &style, &at); break;
      case kCheckBoxDialogItem: NewCheckBox(item.box, enabled, text, &style, &at); break;
      case kRadioButtonDialogItem: NewRadioButton(item.box, enabled, text, &style, &at); break;
      case kStaticTextDialogItem: NewStaticText(item.box, enabled, text, &style, &at); break;
      case kEditTextDialogItem: {
        // The item's text is not used: the field starts empty.
        AView* view = NewEditText(item.box, enabled, &style, &at);
        // Only the first edit field that was really created becomes the text view; later ones
        // leave it alone.
        if (view && !sawEditText) {
          sawEditText = true;
          SetTextView(view);
        }
        break;
      }
      case kIconDialogItem: NewIcon(item.box, enabled, item.resourceId, &style, &at); break;
      case kPictureDialogItem: {
        const SInt16 id = item.resourceId;
        if (id == kEtchedLinePictures[0] || id == kEtchedLinePictures[1] ||
            id == kEtchedLinePictures[2])
          NewLine(item.box, enabled, &style, &at);
        else if (id == kEtchedFramePicture)
          NewFrame(item.box, enabled, &style, &at);
        else
          NewPicture(item.box, enabled, id, &style, &at);
        break;
      }
      default: break;  // resource controls and help items make no view
    }
  }
  return 0;
}

void AWindowDesc::AfterBuild(const Rect&) {}

// Supplies a size and leaves the rectangle empty, which Attach takes as "no position given".
// Without a resource number, or with a missing or short 'DLOG', the size is 200 by 200.
void AWindowDesc::GetInitialBounds(Rect* rect, SInt16* width, SInt16* height) {
  *rect = Rect{0, 0, 0, 0};
  *width = 200;
  *height = 200;
  const SInt16 id = GetResourceId();
  if (id == 0) return;
  Handle dlog = GetResource('DLOG', id);
  if (!dlog || !*dlog || GetHandleSize(dlog) < 8) return;
  const UInt8* p = reinterpret_cast<const UInt8*>(*dlog);
  // A 'DLOG' begins with its bounds as four words: top, left, bottom, right. With 40, 60, 240, 380
  // the width is 320 and the height 200.
  const Rect bounds{ReadDescWord(p), ReadDescWord(p + 2), ReadDescWord(p + 4), ReadDescWord(p + 6)};
  *width = SInt16(bounds.right - bounds.left);
  *height = SInt16(bounds.bottom - bounds.top);
}

// Handles the keys the current view did not want. Tab counts as handled even when no view accepts
// the focus; Return and Escape only record how the window is to be closed.
bool AWindowDesc::HandleKey(SInt16 message, UInt16 modifiers) {
  switch (message) {
    case kTabKey:
      if (modifiers & shiftKey)
        FocusPrevious();
      else
        FocusNext();
      return true;
    case kReturnKey: closeState = kClosedByReturn; return true;
    case kEscapeKey: closeState = kClosedByCloseBox; return true;
    default: return false;
  }
}

bool AWindowDesc::CanHandleEvents() { return true; }

void AWindowDesc::GetModalTexts(std::vector<std::string>* texts) {
  for (SInt32 i = 0; i < CountViews(); ++i) {
    AView* view = ViewAt(i);
    if (!view) continue;
    Str255 text = {0};
    view->GetText(text);
    // Texts are added after whatever the vector already holds, in view order, and empty ones are
    // left out. The length comes from the first byte, as a Pascal string has no terminator.
    if (text[0]) texts->emplace_back(reinterpret_cast<const char*>(text + 1), text[0]);
  }
}

SInt32 AWindowDesc::GetModalDefaultItem() { return kModalCloseBoxItem; }

std::string AWindowDesc::GetModalSource() {
  Str255 title = {0};
  if (window) GetWTitle(window, title);
  return std::string(reinterpret_cast<const char*>(title + 1), title[0]);
}

bool AWindowDesc::ModalTextsFromStructure() { return false; }

// Item numbers start at 1 and slots at 0. Item 0 becomes slot -1, for which ViewAt returns null.
AView* AWindowDesc::GetItem(SInt16 item) const { return ViewAt(SInt32{item} - 1); }

SInt32 AWindowDesc::CountViews() const { return views.GetCount(); }

AView* AWindowDesc::ViewAt(SInt32 index) const {
  // The range test is what lets currentIndex be -1 for "no current view". A slot inside the range
  // can be empty as well, so callers must test for null in either case.
  if (index < 0 || index >= views.GetCount()) return nullptr;
  return static_cast<AView*>(views.GetObjectAt(index));
}

AView* AWindowDesc::GetCurrentView() const { return ViewAt(currentIndex); }

shell::VMsgHandler* NewStandardWindowDesc() { return new AWindowDesc; }

// Since Attach is not called, no views are built, and neither the reference constant nor the
// shell's procedures are set. The destructor compares before it clears, so it leaves the dialog's
// own values in place.
ADialWindowDesc::ADialWindowDesc(const VDialQ7* dialog) {
  window = dialog ? dialog->GetWindow() : nullptr;
  // The dialog's owner hands the window's events to this handler: the
  // window is not attached, so nothing else would make it.
  handler = new AEventHandler(this);
}

}  // namespace debugger
