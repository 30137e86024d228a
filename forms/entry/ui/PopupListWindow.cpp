// The list window of drop-down lists and combo boxes, the native pop-up
// menu, the keys and wheel of a focused list and the combo box's entry.
//
// The window is a plain floating window under the object, drawn by this
// file alone: the looks' frames and arrows are theirs. Its loop reads the
// process's events (high-level events stay queued for the main loop, so a
// quit request is not lost while a list is open). With nothing queued it
// asks the Responder instead of waiting for a person.
#include "forms/entry/ui/PopupListWindow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "forms/entry/EntryFilters.h"
#include "forms/entry/ui/ChoiceItems.h"
#include "forms/entry/ui/VFormObject_Control.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/system/ATSUIText.h"
#include "framework/system/DateTimeText.h"
#include "framework/system/SortOrder.h"
#include "framework/ui/PopUpMenus.h"
#include "framework/ui/views/VKeySwitch.h"
#include "language/core/ArrayStorage.h"
#include "language/core/DisplayFormats.h"
#include "language/core/LangArrays.h"
#include "language/core/VariableRef.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Responder.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "platform/draw/StandardColors.h"
#include "platform/draw/TextMetrics.h"
#include "platform/ui/Menus.h"
#include "shell/ProcessEvents.h"
#include "shell/ProcessTable.h"
#include "shell/ui/AppWindows.h"
#include "shell/ui/WindowList.h"

namespace forms {

namespace {

// Character codes as they arrive in the low byte of a key event. The four arrows run from 28 to 31
// without a gap, and the range tests in ListKey and HandlePopupKey depend on that.
enum : UInt8 {
  kListEnterKey = 3,
  kListBackspaceKey = 8,
  kListReturnKey = 13,
  kListEscapeKey = 27,
  kListLeftArrowKey = 28,
  kListRightArrowKey = 29,
  kListUpArrowKey = 30,
  kListDownArrowKey = 31,
  kListDeleteKey = 127,
};
constexpr SInt32 kListBeforeKeystrokeEvent = 17;
// Type-ahead takes printable characters only.
constexpr UInt8 kFirstTypedCharacter = 32;
// The plain box of a floating window.
constexpr SInt32 kListWindowType = 2;
constexpr SInt32 kListWindowLayer = shell::kLayerFloating;
// The loop leaves high-level events queued for the main loop.
constexpr UInt16 kListLoopMask = UInt16(everyEvent & ~highLevelEventMask);
// Scroll bar parts of the list's bar.
constexpr ControlPartCode kUpPart = 20, kDownPart = 21, kPageUpPart = 22, kPageDownPart = 23,
                          kThumbPart = 129;

// One state serves the open window, the type-ahead of a focused list and the wheel steps, so only
// one list can be worked at a time. PreparePopupList fills it for an object before the other
// functions read it.
PopupListState gPopupList;

Handle RecordOf(VFormObject* object) {
  return object != nullptr ? object->GetObjectRecord() : nullptr;
}

// The record's kind is tested first because displayKind is read through the variable object's
// layout. Other objects, and objects without a record, answer 0.
UInt8 ListDisplayKindOf(VFormObject* object) {
  Handle record = RecordOf(object);
  if (record == nullptr || FormObjectRecord::kind::Get(record) != kVariableObject) return 0;
  return VariableObjectRecord::displayKind::Get(record);
}

SInt32 LookOf(VFormObject* object) {
  if (auto* control = dynamic_cast<VFormObject_Control*>(object)) return control->GetLookNumber();
  return 0;
}

// Null at any step of the chain, from object to context to owner frame, gives null. GlobalRectOf
// and FormWindowGone both handle that answer.
WindowRef WindowOfObject(VFormObject* object) {
  VFormContext* context = object != nullptr ? object->GetContext() : nullptr;
  VFormWindow* owner = context != nullptr ? context->GetOwnerFrame() : nullptr;
  return owner != nullptr ? owner->GetWindowRef() : nullptr;
}

// The object's rectangle in global coordinates (its window's, when it has
// one).
Rect GlobalRectOf(VFormObject* object) {
  Rect r = object->GetRectInWindow(-1);
  WindowRef window = WindowOfObject(object);
  if (window == nullptr) return r;
  Rect content;
  GetWindowBounds(window, kWindowContentRgn, &content);
  // Shifts from window to global coordinates by the content region's origin. With the content at
  // left 100, top 50, an object at left 10, top 20 lands at 110, 70.
  OffsetRect(&r, content.left, content.top);
  return r;
}

void SetMarkModified(VFormObject* object) {
  if (auto* control = dynamic_cast<VFormObject_Control*>(object)) control->SetModified(true);
}

// The selected element becomes n and the variable is assigned; the object
// redraws.
void SelectElement(VFormObject* object, LangValue* value, SInt32 n) {
  // The selected element is held in 16 bits, so the number is clamped before it is narrowed.
  // Without the clamp 32768 would turn negative.
  value->array.current = SInt16(std::clamp<SInt32>(n, 0, 32767));
  object->SetValue(*value, true);
  object->Invalidate(false);
}

// Element 0 takes element n, the variable is assigned and the object marked
// modified.
void ChooseIntoElementZero(VFormObject* object, LangValue* value, SInt32 n) {
  // When element 0 cannot be set, nothing is assigned and the object is not marked modified.
  if (!SetElementZeroFrom(value, n)) return;
  object->SetValue(*value, true);
  SetMarkModified(object);
  object->Invalidate(false);
}

// The item of a row's point (window coordinates of the list window); 0
// outside the items and for a separator.
SInt32 ItemAtPoint(Point local) {
  const PopupListState& s = gPopupList;
  // The height test protects the division below, since the state may not have been prepared yet.
  if (!PtInRect(local, &s.itemArea) || s.itemHeight <= 0) return 0;
  // Rows are counted from the first visible item. With rows of 16 pixels, item 5 on top and the
  // point 40 pixels below the top, 40 / 16 is 2 and the answer is item 7.
  const SInt32 n = s.firstVisible + (local.v - s.itemArea.top) / s.itemHeight;
  if (n < 1 || n > s.count) return 0;
  return IsChoiceItemSelectable(s.source, s.value, n) ? n : 0;
}

// The highest first item that still fills the window: 30 items with 10 visible give 21, so the
// last page shows 21 to 30. When all items fit, the answer is 1.
SInt32 MaxFirstVisible() {
  return std::max<SInt32>(1, gPopupList.count - gPopupList.visibleCount + 1);
}

// The drag, the wheel, the scroll bar and the keys all scroll through here, so callers may pass a
// number out of range and leave the clamping to it. An unchanged position returns early and saves
// a redraw.
void SetFirstVisible(SInt32 first) {
  PopupListState& s = gPopupList;
  first = std::clamp<SInt32>(first, 1, MaxFirstVisible());
  if (first == s.firstVisible) return;
  s.firstVisible = first;
  // The control counts from 0 and items count from 1. Its maximum is set to count less
  // visibleCount in OpenListWindow, which matches MaxFirstVisible less one.
  if (s.scrollBar != nullptr) SetControlValue(s.scrollBar, SInt16(first - 1));
  DrawPopupListItems();
}

// Scrolls by the least amount that shows the item. With items 1 to 10 visible, item 25 becomes the
// last row and the first visible item is 25 - 10 + 1 = 16. Numbers below 1 mean no item and leave
// the list where it is.
void ScrollIntoView(SInt32 n) {
  const PopupListState& s = gPopupList;
  if (n < 1) return;
  if (n < s.firstVisible)
    SetFirstVisible(n);
  else if (n >= s.firstVisible + s.visibleCount)
    SetFirstVisible(n - s.visibleCount + 1);
}

void Highlight(SInt32 n) {
  if (gPopupList.highlighted == n) return;
  // Set before scrolling, because a scroll redraws the rows at once and must already find the new
  // item. The draw after it is still needed, since ScrollIntoView draws nothing when the item was
  // visible.
  gPopupList.highlighted = n;
  ScrollIntoView(n);
  DrawPopupListItems();
}

void ScrollByPart(ControlPartCode part) {
  const PopupListState& s = gPopupList;
  // A page leaves one row of the old page in view: 10 visible rows move by 9. A list of a single
  // row still moves by one.
  const SInt32 page = std::max<SInt32>(1, s.visibleCount - 1);
  switch (part) {
    case kUpPart: SetFirstVisible(s.firstVisible - 1); break;
    case kDownPart: SetFirstVisible(s.firstVisible + 1); break;
    case kPageUpPart: SetFirstVisible(s.firstVisible - page); break;
    case kPageDownPart: SetFirstVisible(s.firstVisible + page); break;
    default: break;
  }
}

// The typed text with the character added (restarted after 45 ticks).
void AddTypedCharacter(UInt8 c) {
  PopupListState& s = gPopupList;
  const UInt32 now = TickCount();
  // The unsigned difference stays right when the tick counter wraps past its largest value. A
  // pause longer than the limit empties the Pascal string, so the next character starts a new
  // search.
  if (UInt32(now - s.lastKeyTicks) > kTypeAheadResetTicks) s.typed[0] = 0;
  s.lastKeyTicks = now;
  if (s.typed[0] >= kTypeAheadLength) {
    // When the buffer is full the oldest character, at index 1, is dropped and the others move
    // down. The length is then one short, which leaves room for the new character below.
    std::memmove(s.typed + 1, s.typed + 2, size_t(kTypeAheadLength - 1));
    s.typed[0] = kTypeAheadLength - 1;
  }
  s.typed[++s.typed[0]] = c;
}

// How the list window closed.
enum class ListClosing { kOpen, kChosen, kEscape, kOutside };

// What one run of the loop hands back to RunPopupList. It lives outside gPopupList, so each
// opening starts with fresh values.
struct ListLoop {
  ListClosing closing = ListClosing::kOpen;
  // Set once a character has been typed. A click outside the list then still takes the highlighted
  // item instead of dropping it.
  bool typedAhead = false;
  // Kept in order of arrival and posted again by RunPopupList after the window is closed. Posting
  // them inside the loop would bring them straight back to it.
  std::vector<EventRecord> waitingUpdates;
};

// Converts the global mouse position to the list window's coordinates, the ones itemArea and
// ItemAtPoint use. The window must be open.
Point LocalMouse() {
  Point p{0, 0};
  GetGlobalMouse(&p);
  Rect content;
  GetWindowBounds(gPopupList.window, kWindowContentRgn, &content);
  p.h = SInt16(p.h - content.left);
  p.v = SInt16(p.v - content.top);
  return p;
}

bool MouseOverObject(VFormObject* object) {
  Point p{0, 0};
  GetGlobalMouse(&p);
  const Rect r = GlobalRectOf(object);
  return PtInRect(p, &r);
}

// Drag mode: the item under the mouse follows it while the button is
// down; above or below the list, the list scrolls one item a step. The
// release chooses.
void DragMode(ListLoop& loop) {
  while (Button()) {
    const Point p = LocalMouse();
    if (p.v < gPopupList.itemArea.top)
      SetFirstVisible(gPopupList.firstVisible - 1);
    else if (p.v >= gPopupList.itemArea.bottom)
      SetFirstVisible(gPopupList.firstVisible + 1);
    const SInt32 n = ItemAtPoint(p);
    // Unlike the plain mouse tracking in RunListLoop, a drag also takes 0 here, so the highlight
    // goes out over a separator or outside the items.
    if (n != gPopupList.highlighted) {
      gPopupList.highlighted = n;
      DrawPopupListItems();
    }
  }
  // The mouse is read once more after the release, as it may have moved since the last pass.
  // Released outside the items or on a separator it gives 0, which RunPopupList turns into no
  // choice.
  const SInt32 n = ItemAtPoint(LocalMouse());
  gPopupList.highlighted = n;
  loop.closing = ListClosing::kChosen;
}

// A key in the list window (click mode).
void ListKey(VFormObject* object, const EventRecord& event, ListLoop& loop) {
  // The low byte of the message is the character; the key code above it is masked off.
  const auto c = UInt8(event.message & charCodeMask);
  PopupListState& s = gPopupList;
  switch (c) {
    case kListEnterKey:
    case kListReturnKey: loop.closing = ListClosing::kChosen; return;
    case kListEscapeKey: loop.closing = ListClosing::kEscape; return;
    case kListBackspaceKey:
    // Delete is 127 and would pass the test for printable characters further down, so it has to be
    // stopped here.
    case kListDeleteKey: return;
    default: break;
  }
  // Shift-Command-period closes the list as Escape does. It is tested before the type-ahead, which
  // would otherwise take the period as typed text.
  if (c == '.' && (event.modifiers & cmdKey) != 0 && (event.modifiers & shiftKey) != 0) {
    loop.closing = ListClosing::kEscape;
    return;
  }
  SInt32 n = 0;
  if (c >= kListLeftArrowKey && c <= kListDownArrowKey) {
    const bool back = c == kListLeftArrowKey || c == kListUpArrowKey;
    // The step starts at the highlighted item, not at the selected element. In a combo box these
    // differ, because its highlight begins at 0.
    n = StepChoiceItem(s.source, s.value, s.highlighted, back ? -1 : 1);
  } else if (c < kFirstTypedCharacter) {
    // Other control keys type nothing.
    return;
  } else {
    AddTypedCharacter(c);
    n = FindItemByTypedText(s.source, s.value, s.typed);
    loop.typedAhead = true;
  }
  // No match, or a match that is highlighted already, changes nothing, but the typed text stays in
  // the buffer for the next key.
  if (n < 1 || n == s.highlighted) return;
  Highlight(n);
  // A list's selection follows the keys at once; a combo box keeps its
  // selected element and takes the choice into element 0 at the close.
  if (!s.comboBox) SelectElement(object, &s.value, n);
}

// A press outside the window ends the loop, one in the scroll bar scrolls and leaves the list
// open, and any other press in the window starts a drag whose release closes it.
void ListMouseDown(const EventRecord& event, ListLoop& loop) {
  WindowRef where = nullptr;
  FindWindow(event.where, &where);
  if (where != gPopupList.window) {
    loop.closing = ListClosing::kOutside;
    return;
  }
  Point local = event.where;
  Rect content;
  GetWindowBounds(gPopupList.window, kWindowContentRgn, &content);
  local.h = SInt16(local.h - content.left);
  local.v = SInt16(local.v - content.top);
  ControlRef hit = nullptr;
  // FindControl expects the point in the window's own coordinates, hence the conversion above.
  const ControlPartCode part = FindControl(local, gPopupList.window, &hit);
  if (hit != nullptr && hit == gPopupList.scrollBar) {
    if (part == kThumbPart) {
      (void)TrackControl(hit, local, nullptr);
      // The thumb has moved the control's value already; the rows only follow it. Value 20 means
      // item 21 on top.
      SetFirstVisible(GetControlValue(hit) + 1);
    } else {
      ScrollByPart(part);
    }
    return;
  }
  DragMode(loop);
}

void ListWheel(const EventRecord& event) {
  // The cast keeps the sign of the low 16 bits: 0xFFFF is -1 and scrolls one row down, 0xFFFE is
  // -2 and scrolls a page down. Positive values scroll up in the same two sizes.
  const auto delta = static_cast<SInt16>(event.message);
  if (delta >= 2)
    ScrollByPart(kPageUpPart);
  else if (delta == 1)
    ScrollByPart(kUpPart);
  else if (delta >= -1)
    ScrollByPart(kDownPart);
  else
    ScrollByPart(kPageDownPart);
}

// Nothing queued: the Responder says what a person would do now.
void AskResponder(ListLoop& loop) {
  platform::Question question;
  question.kind = platform::QuestionKind::kTracking;
  question.source = kPopupListTitle;
  question.textsFromStructure = true;
  // Separators are sent along too, so that the place of a text in the list is its item number. The
  // test on the answer then refuses those that cannot be selected.
  for (SInt32 n = 1; n <= gPopupList.count; ++n) {
    Str255 text;
    GetChoiceItemText(gPopupList.source, gPopupList.value, n, text);
    question.texts.emplace_back(reinterpret_cast<const char*>(text + 1), text[0]);
  }
  const platform::Answer answer = platform::Ask(question);
  if (answer.item >= 1 && answer.item <= gPopupList.count &&
      IsChoiceItemSelectable(gPopupList.source, gPopupList.value, answer.item)) {
    Highlight(answer.item);
    loop.closing = ListClosing::kChosen;
  } else {
    // Either branch closes the list, so a run that asks the Responder always ends here and cannot
    // wait forever.
    loop.closing = ListClosing::kEscape;
  }
}

// An object without a window counts as gone too.
bool FormWindowGone(VFormObject* object) {
  WindowRef window = WindowOfObject(object);
  return window == nullptr || !IsWindowVisible(window);
}

// The next event for the list: the running process's queue, or on the main
// fiber (no live process) the platform's queue itself.
bool NextListEvent(EventRecord* event) {
  // The process entry is looked up for every event, so the loop notices when the process is no
  // longer alive and falls back to the platform's queue.
  const shell::ProcessEntry* running = shell::GetProcessEntry(shell::GetCurrentProcessNumber());
  if (running != nullptr && running->alive)
    return shell::GetNextProcessEvent(kListLoopMask, event, 1) != 0 && event->what != nullEvent;
  return WaitNextEvent(kListLoopMask, event, 0, nullptr) && event->what != nullEvent;
}

void RunListLoop(VFormObject* object, ListLoop& loop) {
  // The opening press: the list follows the mouse once it enters the list.
  while (Button()) {
    const Point p = LocalMouse();
    if (PtInRect(p, &gPopupList.itemArea)) {
      DragMode(loop);
      return;
    }
  }
  // Taken after the opening press, so that only a later movement changes the highlight. Otherwise
  // a resting mouse could replace the item highlighted at the start.
  Point lastMouse = LocalMouse();
  while (loop.closing == ListClosing::kOpen) {
    EventRecord event{};
    const bool received = NextListEvent(&event);
    if (received) {
      switch (event.what) {
        case mouseDown: ListMouseDown(event, loop); break;
        case keyDown:
        case autoKey: ListKey(object, event, loop); break;
        case updateEvt:
          if (MessageToWindow(UInt32(event.message)) == gPopupList.window) {
            // The drawing stands between BeginUpdate and EndUpdate because these clear the
            // window's update area. Without them the same update event would be made again and
            // again.
            BeginUpdate(gPopupList.window);
            DrawPopupListItems();
            EndUpdate(gPopupList.window);
          } else {
            // Updates of other windows wait for the list to close: nothing
            // makes them again from the windows' update areas.
            loop.waitingUpdates.push_back(event);
          }
          break;
        case activateEvt: {
          WindowRef which = MessageToWindow(UInt32(event.message));
          const bool active = (event.modifiers & activeFlag) != 0;
          // The list closes when it loses activation or when another window gains it. Its own
          // activation, and the deactivation of the window below it, are expected at opening and
          // change nothing.
          if ((which == gPopupList.window && !active) || (which != gPopupList.window && active))
            loop.closing = ListClosing::kOutside;
          break;
        }
        case kWheelEventKind: ListWheel(event); break;
        default: break;
      }
      // Events are emptied from the queue first; the mouse position and the Responder get their
      // turn only when none is waiting.
      continue;
    }
    // Tested before the Responder is asked, so no question is put for a form that is closed or
    // hidden.
    if (FormWindowGone(object)) {
      loop.closing = ListClosing::kChosen;
      continue;
    }
    const Point p = LocalMouse();
    if (p.h != lastMouse.h || p.v != lastMouse.v) {
      lastMouse = p;
      if (PtInRect(p, &gPopupList.itemArea)) {
        const SInt32 n = ItemAtPoint(p);
        // Over a separator the last highlight stays, so the keys keep a place to step from.
        if (n != 0 && n != gPopupList.highlighted) {
          gPopupList.highlighted = n;
          DrawPopupListItems();
        }
      }
      continue;
    }
    AskResponder(loop);
  }
}

// Expects a state filled by PreparePopupList, with scrollBarWidth set by PopupListWindowBounds. On
// failure s.window stays null, and that is what the caller tests.
void OpenListWindow(const Rect& bounds) {
  PopupListState& s = gPopupList;
  Str255 title;
  const size_t length = std::strlen(kPopupListTitle);
  // The title is a Pascal string: the length byte first, then the characters without a closing
  // zero.
  title[0] = UInt8(length);
  std::memcpy(title + 1, kPopupListTitle, length);
  s.window = shell::NewAppWindow(&bounds, false, title, true, kListWindowType, kListWindowLayer,
                                 nullptr, WindowRef(-1), false, 0);
  if (s.window == nullptr) return;
  const SInt16 width = SInt16(bounds.right - bounds.left);
  const SInt16 height = SInt16(bounds.bottom - bounds.top);
  // The items take the full height and leave the bar's width free at the right, in window
  // coordinates that begin at 0, 0.
  s.itemArea = Rect{0, 0, height, SInt16(width - s.scrollBarWidth)};
  if (s.scrollBarWidth > 0) {
    const Rect barRect{0, SInt16(width - s.scrollBarWidth), height, width};
    const Str255 none = {0};
    const SInt16 maximum = SInt16(std::min<SInt32>(32767, s.count - s.visibleCount));
    // Puts the highlighted item on top where possible. With 30 items, 10 visible and item 25
    // highlighted, the maximum is 20, so 24 becomes 20 and the list opens at item 21. No highlight
    // gives 0, the top.
    const SInt16 value = SInt16(std::clamp<SInt32>(s.highlighted - 1, 0, maximum));
    s.scrollBar =
        NewControl(s.window, &barRect, none, true, value, 0, maximum, kControlScrollBarProc, 0);
    s.firstVisible = value + 1;
  }
  DrawPopupListItems();
}

// May be called with nothing open. The bar goes before its window, because disposing of the window
// would take its controls along and leave scrollBar pointing at nothing.
void CloseListWindow() {
  PopupListState& s = gPopupList;
  if (s.scrollBar != nullptr) DisposeControl(s.scrollBar);
  s.scrollBar = nullptr;
  if (s.window != nullptr) shell::DisposeAppWindow(s.window);
  s.window = nullptr;
}

// The element type a combo box's entry converts to, and element 0 given
// that text; false when nothing could be stored.
bool StoreEntryIntoElementZero(LangValue* array, ConstStr255Param reduced,
                               ConstStr255Param asTyped) {
  Handle storage = array->array.storage;
  // Without storage there is no element 0 to write, and the caller must not assign the variable.
  if (storage == nullptr) return false;
  switch (array->type) {
    case kRealArrayType: {
      double number = 0;
      TextToReal(reduced, &number, false);
      // Numbers are read from the reduced text, so the characters a mask left out do not take
      // part.
      StoreArrayElement(storage, 0, number);
      return true;
    }
    case kIntegerArrayType:
    case kLongintArrayType: {
      double number = 0;
      TextToReal(reduced, &number, false);
      const double limit = array->type == kIntegerArrayType ? 32767.0 : 2147483647.0;
      // Clamped while still a double, because converting a number outside the range of SInt32 is
      // undefined. An entry of 99999 is stored as 32767 in an integer array, and the lower limit
      // is -32768. In the default rounding mode halves go to the even number, so 2.5 becomes 2.
      const double rounded = std::clamp(std::nearbyint(number), -limit - 1, limit);
      SetArrayNumberElement(array, 0, SInt32(rounded));
      return true;
    }
    case kDateArrayType: {
      DateRecord date;
      // Dates are read from the text as typed, since the mask may have taken characters out of the
      // reduced one.
      TextToDate(asTyped, &date);
      StoreArrayElement(storage, 0, date);
      return true;
    }
    case kTextArrayType:
    case kStringArrayType: SetTextArrayElement(array, 0, reduced); return true;
    default: return false;
  }
}

// Compares two element values by content. Types without a case of their own count as equal and so
// never mark the object modified.
bool SameElementZero(const LangValue& a, const LangValue& b) {
  if (a.type != b.type) return false;
  switch (a.type) {
    case kRealType: return a.real == b.real;
    case kLongintType: return a.longint == b.longint;
    case kDateType: return EqualDateRecords(a.date, b.date);
    // The length byte is part of the comparison, so strings of different length differ at the
    // first byte.
    case kFixedStringType: return std::memcmp(a.string, b.string, size_t(a.string[0]) + 1) == 0;
    case kTextType: {
      // A null handle counts as an empty text, whatever size says, and is not dereferenced.
      const SInt32 la = a.handle != nullptr ? a.size : 0;
      const SInt32 lb = b.handle != nullptr ? b.size : 0;
      return la == lb && (la == 0 || std::memcmp(*a.handle, *b.handle, size_t(la)) == 0);
    }
    default: return true;
  }
}

}  // namespace

PopupListState& PopupList() { return gPopupList; }

void ResetPopupListForTests() {
  // Closed first, because the assignment below would overwrite the window and the scroll bar
  // without disposing of them.
  CloseListWindow();
  gPopupList = PopupListState{};
}

// Fills the shared state for one object and opens nothing. No list may be open at the call, since
// window and scrollBar are simply set to null. The typed text is left alone, so characters typed
// on the focused list still count when its window opens soon after.
bool PreparePopupList(VFormObject* object) {
  LangValue value;
  if (!IsFormObjectArrayVariable(object, &value)) return false;
  Handle record = object->GetObjectRecord();
  PopupListState& s = gPopupList;
  s.object = object;
  s.source = record;
  s.value = value;
  s.count = CountChoiceItems(value);
  s.firstVisible = 1;
  s.font = VariableObjectRecord::fontNumber::Get(record);
  s.size = VariableObjectRecord::fontSize::Get(record);
  s.face = VariableObjectRecord::fontStyle::Get(record);
  FontInfo info{};
  platform::FontMetricsFor(s.font, s.size, s.face, &info);
  // A font the platform cannot measure still gives rows of one pixel.
  s.itemHeight = SInt16(std::max(1, info.ascent + info.descent + info.leading));
  s.ascent = info.ascent;
  // The floor of one pixel above keeps this division valid. An empty list, or rows higher than the
  // allowed height, gives 0, and PopupListWindowBounds then refuses to open a window.
  s.visibleCount = std::min<SInt32>(s.count, kPopupListMaxHeight / s.itemHeight);
  s.justification = VariableObjectRecord::justification::Get(record);
  VFormContext* context = object->GetContext();
  // The default justification becomes 9 in a right-to-left context, the one value for which
  // DrawPopupListItems sets the text against the right edge. An explicit justification is kept.
  if (s.justification == 0 && context != nullptr && context->UsesRightToLeft()) s.justification = 9;
  s.comboBox = ListDisplayKindOf(object) == kComboBoxKind;
  // A combo box starts without a highlight, since its entry is element 0 and not one of the items.
  // For a list, a selection beyond the last item is brought back to it.
  s.highlighted = s.comboBox ? 0 : std::clamp<SInt32>(value.array.current, 0, s.count);
  s.window = nullptr;
  s.scrollBar = nullptr;
  s.scrollBarWidth = 0;
  return true;
}

// Works out the window's place from the prepared state without opening it. False means there are
// no rows to show; the outputs are then left unset.
bool PopupListWindowBounds(const Rect& objectGlobal, Rect* out, SInt16* scrollBarWidth) {
  const PopupListState& s = gPopupList;
  if (s.visibleCount <= 0) return false;
  const SInt16 objectHeight = SInt16(objectGlobal.bottom - objectGlobal.top);
  // A bar is needed only when some items do not fit. Objects lower than 20 pixels get the narrow
  // one.
  const SInt16 bar = s.visibleCount >= s.count ? 0 : (objectHeight < 20 ? 12 : 16);
  SInt32 widest = 0;
  // All items are measured, not just the visible ones, so that the width holds while the list
  // scrolls.
  for (SInt32 n = 1; n <= s.count; ++n) {
    Str255 text;
    if (!GetChoiceItemText(s.source, s.value, n, text)) continue;
    widest = std::max(widest, platform::TextWidthFor(s.font, s.size, s.face, text + 1, text[0]));
  }
  Rect r;
  r.left = SInt16(objectGlobal.left + 1);
  r.top = objectGlobal.bottom;
  r.right = SInt16(objectGlobal.right - 2);
  // The 4 pixels are the inset of 2 on each side that DrawPopupListItems leaves around the text.
  // The window grows to the right when this is more than the object's width.
  const SInt32 least = widest + 4 + bar;
  if (r.right - r.left < least) r.right = SInt16(std::min<SInt32>(32767, r.left + least));
  r.bottom = SInt16(std::min<SInt32>(32767, r.top + SInt32(s.visibleCount) * s.itemHeight));
  RgnHandle screens = GetGrayRgn();
  // Point takes the vertical coordinate first. If this corner is off the screens the list goes
  // above the object: for an object from 700 to 720 and a list 160 high, 720 to 880 moves up by
  // 180 to 540 to 700, ending at the object's top.
  const Point bottomLeft{r.bottom, r.left};
  if (screens != nullptr && !PtInRgn(bottomLeft, screens))
    OffsetRect(&r, 0, SInt16(-(r.bottom - r.top) - objectHeight));
  *out = r;
  if (scrollBarWidth != nullptr) *scrollBarWidth = bar;
  return true;
}

void DrawPopupListItems() {
  const PopupListState& s = gPopupList;
  // Scrolling and highlighting call this freely; without a window it does nothing.
  if (s.window == nullptr) return;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPortWindowPort(s.window);
  RGBColor savedFore, savedBack;
  GetForeColor(&savedFore);
  GetBackColor(&savedBack);
  TextFont(s.font);
  TextSize(s.size);
  TextFace(s.face);
  const SInt32 foreCode = VariableObjectRecord::foreColor::Get(s.source);
  const SInt32 backCode = VariableObjectRecord::backColor::Get(s.source);
  const auto unpack = [](SInt32 packed) {
    const auto channel = [packed](int shift) {
      const auto byte = static_cast<UInt16>((packed >> shift) & 0xFF);
      // The byte is repeated to fill 16 bits, so 0xFF becomes the full 0xFFFF and 0x80 becomes
      // 0x8080. A shift alone would leave white slightly grey.
      return static_cast<UInt16>(byte << 8 | byte);
    };
    return RGBColor{channel(16), channel(8), channel(0)};
  };
  const RGBColor black{0, 0, 0};
  const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
  // A negative colour code is not a packed colour; black text on white stands in for it.
  const RGBColor fore = foreCode >= 0 ? unpack(foreCode) : black;
  const RGBColor back = backCode >= 0 ? unpack(backCode) : white;
  const bool rightToLeft = s.justification == 9;
  for (SInt32 row = 0; row < s.visibleCount; ++row) {
    const SInt32 n = s.firstVisible + row;
    Rect r{SInt16(s.itemArea.top + row * s.itemHeight), s.itemArea.left,
           SInt16(s.itemArea.top + (row + 1) * s.itemHeight), s.itemArea.right};
    Str255 text;
    const bool exists = GetChoiceItemText(s.source, s.value, n, text);
    const bool highlighted = exists && n == s.highlighted;
    RGBBackColor(highlighted ? &platform::draw::kSystemHiliteColor : &back);
    RGBForeColor(highlighted ? &black : &fore);
    // Erased before the test for an existing item, so that rows without an item are left blank.
    EraseRect(&r);
    if (!exists) continue;
    if (IsChoiceSeparator(text)) {
      const SInt16 middle = SInt16((r.top + r.bottom) / 2);
      MoveTo(r.left, middle);
      LineTo(SInt16(r.right - 1), middle);
      continue;
    }
    // Keeps a long text inside its row. The clip is opened wide again after each item, because the
    // next row's EraseRect would otherwise be cut to this one.
    ClipRect(&r);
    SInt16 h = SInt16(r.left + 2);
    // Measures with the port's font, size and style, which were set above for this reason.
    if (rightToLeft) h = SInt16(r.right - 2 - TextWidth(text, 1, text[0]));
    DrawTextATSUI(text + 1, text[0], h, SInt16(r.top + s.ascent));
    const Rect whole{-32767, -32767, 32767, 32767};
    ClipRect(&whole);
  }
  RGBForeColor(&savedFore);
  RGBBackColor(&savedBack);
  SetPort(saved);
}

// Opens the list, runs it to its close and assigns the choice. True means an item was chosen, even
// when it was the selected one already; false covers objects without a value or items as well as a
// list closed without a choice.
bool RunPopupList(VFormObject* object) {
  if (object == nullptr || object->HasNoValue()) return false;
  LangValue value;
  if (!IsFormObjectArrayVariable(object, &value)) return false;
  const bool combo = ListDisplayKindOf(object) == kComboBoxKind;
  if (combo && LookOf(object) == 4) {
    // The native menu over the arrow alone; its choice goes to element 0.
    const SInt32 selected = value.array.current;
    if (!RunNativePopupMenu(object)) return false;
    // RunNativePopupMenu has made the chosen item the selected element. The variable is read again
    // to learn its number, then the old selection is put back before element 0 takes the text, so
    // a combo box keeps its selected element.
    IsFormObjectArrayVariable(object, &value);
    const SInt32 chosen = value.array.current;
    value.array.current = SInt16(selected);
    ChooseIntoElementZero(object, &value, chosen);
    return true;
  }
  if (!PreparePopupList(object)) return false;
  Rect bounds;
  if (!PopupListWindowBounds(GlobalRectOf(object), &bounds, &gPopupList.scrollBarWidth))
    return false;
  OpenListWindow(bounds);
  if (gPopupList.window == nullptr) return false;
  ListLoop loop;
  RunListLoop(object, loop);
  SInt32 choice = 0;
  switch (loop.closing) {
    case ListClosing::kChosen: choice = gPopupList.highlighted; break;
    case ListClosing::kOutside:
      // A press outside drops the highlight, except after typing or when the mouse is over the
      // object itself, as when the arrow is clicked again to close the list.
      choice = loop.typedAhead || MouseOverObject(object) ? gPopupList.highlighted : 0;
      break;
    default: choice = 0; break;
  }
  // The window goes before the updates are posted and the variable is assigned. The rest of
  // gPopupList stays filled, and the lines below still use its source and value.
  CloseListWindow();
  for (const EventRecord& update : loop.waitingUpdates) (void)PostEventRecord(update);
  if (choice < 1 || !IsChoiceItemSelectable(gPopupList.source, gPopupList.value, choice))
    return false;
  if (combo)
    ChooseIntoElementZero(object, &gPopupList.value, choice);
  else if (choice != gPopupList.value.array.current)
    SelectElement(object, &gPopupList.value, choice);
  return true;
}

// Builds a menu from the items, shows it over the object and selects the chosen element. Only the
// first 255 items are offered. The menu is removed and disposed of before the variable is
// assigned.
bool RunNativePopupMenu(VFormObject* object) {
  if (object == nullptr || object->HasNoValue()) return false;
  LangValue value;
  if (!IsFormObjectArrayVariable(object, &value)) return false;
  Handle record = object->GetObjectRecord();
  const SInt32 count = std::min<SInt32>(CountChoiceItems(value), 255);
  const Str255 none = {0};
  MenuRef menu = NewMenu(kNativePopupMenuID, none);
  if (menu == nullptr) return false;
  Str255 format;
  VariableObjectRecord::format::Get(record, format);
  // A format beginning with "!" only asks for this menu; the items show
  // without it.
  const bool plain = format[0] > 0 && format[1] == '!';
  Handle itemsRecord = record;
  Handle plainRecord = nullptr;
  if (plain) {
    plainRecord = record;
    // HandToHand replaces the handle with one to a copy, so clearing the format leaves the
    // object's own record as it was. If the copy fails, the items are shown with the format they
    // have.
    if (HandToHand(&plainRecord) == noErr) {
      const Str255 empty = {0};
      VariableObjectRecord::format::Set(plainRecord, empty);
      itemsRecord = plainRecord;
    } else {
      plainRecord = nullptr;
    }
  }
  const UInt32 encoding = kCFStringEncodingMacRoman;
  for (SInt32 n = 1; n <= count; ++n) {
    Str255 text;
    GetChoiceItemText(itemsRecord, value, n, text);
    // An empty text is a blank item: the menu would read it as nothing.
    const Str255 blank = {1, ' '};
    (void)AppendMenuItemText(menu, text[0] == 0 ? blank : text);
    // Set again after the append with the encoding stated, so that the bytes are read as Mac
    // Roman.
    SetMenuItemTextPascal(menu, MenuItemIndex(n), text[0] == 0 ? blank : text, encoding);
    SetItemStyle(menu, MenuItemIndex(n), VariableObjectRecord::fontStyle::Get(record));
    // A text of a dash and at least one more character becomes a separator; a single dash stays an
    // ordinary item. The test after the menu closes uses the same rule.
    if (text[0] > 1 && text[1] == '-')
      (void)ChangeMenuItemAttributes(menu, MenuItemIndex(n), kMenuItemAttrSeparator, 0);
  }
  const SInt32 selected = value.array.current;
  if (selected >= 1 && selected <= std::min<SInt32>(count, 999))
    CheckMenuItem(menu, MenuItemIndex(selected), true);
  // With -1 the menu joins the list for pop-up and submenus, so it can be shown without appearing
  // in the menu bar.
  InsertMenu(menu, -1);
  const Rect bounds = object->GetRectInWindow(-1);
  const SInt32 answer = RunObjectPopUpMenu(
      object, bounds, kNativePopupMenuID, SInt16(std::max<SInt32>(selected, 1)),
      VariableObjectRecord::fontSize::Get(record), VariableObjectRecord::fontNumber::Get(record),
      ListDisplayKindOf(object), SInt16(LookOf(object)));
  // Taken out of the menu list before it is disposed of, or the list would keep a menu that no
  // longer exists.
  DeleteMenu(kNativePopupMenuID);
  DisposeMenu(menu);
  // The item number is in the low 16 bits: an answer of 0x00050003 means item 3, and 0 means
  // nothing was chosen.
  const SInt32 chosen = answer & 0xFFFF;
  Str255 chosenText = {0};
  if (chosen >= 1 && chosen <= count) GetChoiceItemText(itemsRecord, value, chosen, chosenText);
  // Released only now, because the chosen item's text is read through the copy.
  if (plainRecord != nullptr) DisposeHandle(plainRecord);
  // A separator is never chosen.
  const bool separator = chosenText[0] > 1 && chosenText[1] == '-';
  if (chosen < 1 || chosen > count || separator) {
    object->Invalidate(false);
    return false;
  }
  SelectElement(object, &value, chosen);
  return true;
}

bool HandlePopupKey(VFormObject* object, const VKeySwitch& key, bool* changed) {
  // Cleared first, so that every early return reports no change. The result says whether the key
  // was handled here, which is a separate matter: an arrow at the end of the list is handled and
  // changes nothing.
  if (changed != nullptr) *changed = false;
  if (object == nullptr || object->HasNoValue()) return false;
  LangValue value;
  if (!IsFormObjectArrayVariable(object, &value)) return false;
  const auto c = UInt8(key.event.message & charCodeMask);
  const SInt32 look = LookOf(object);
  // Up and down open the list only when the object's before-keystroke event is off. With the event
  // on they step through the items below, as left and right do in either case.
  if ((c == kListUpArrowKey || c == kListDownArrowKey) &&
      !object->IsEventEnabled(kListBeforeKeystrokeEvent, nullptr)) {
    if (look == 1 || look == 4) return false;
    const bool chose = RunPopupList(object);
    if (changed != nullptr) *changed = chose;
    return true;
  }
  if (c == kListBackspaceKey || c == kListDeleteKey) return false;
  Handle record = object->GetObjectRecord();
  const bool combo = ListDisplayKindOf(object) == kComboBoxKind;
  SInt32 n = 0;
  if (c >= kListLeftArrowKey && c <= kListDownArrowKey) {
    const bool back = c == kListLeftArrowKey || c == kListUpArrowKey;
    n = StepChoiceItem(record, value, value.array.current, back ? -1 : 1);
    if (n == value.array.current) return true;
  } else if (c < kFirstTypedCharacter) {
    return false;
  } else {
    AddTypedCharacter(c);
    // The typed text is shared with the open window, so a search begun here can go on there.
    n = FindItemByTypedText(record, value, gPopupList.typed);
  }
  SelectElement(object, &value, n);
  // A combo box takes both: the element becomes the selected one and its content goes into element
  // 0.
  if (combo && n >= 1) ChooseIntoElementZero(object, &value, n);
  if (changed != nullptr) *changed = true;
  return true;
}

// Has to come before WheelStepPrevious and WheelStepNext, which step from the highlight and the
// value it prepares. Returns the number of items, or 0 when the object has no list.
SInt32 PrepareWheelStep(VFormObject* object) {
  if (!PreparePopupList(object)) return 0;
  return gPopupList.count;
}

bool WheelStepPrevious() {
  PopupListState& s = gPopupList;
  // Nothing lies before item 1, and a combo box starts at 0, so its first step can only go
  // forward.
  if (s.object == nullptr || s.highlighted < 2) return false;
  SInt32 n = 0;
  for (SInt32 i = s.highlighted - 1; i >= 1; --i)
    if (IsChoiceItemSelectable(s.source, s.value, i)) {
      n = i;
      break;
    }
  s.highlighted = n;
  SelectElement(s.object, &s.value, n);
  return true;
}

bool WheelStepNext() {
  PopupListState& s = gPopupList;
  if (s.object == nullptr) return false;
  // Separators and other items that cannot be selected are stepped over. At the end of the list
  // the highlight and the variable stay as they are.
  for (SInt32 i = s.highlighted + 1; i <= s.count; ++i)
    if (IsChoiceItemSelectable(s.source, s.value, i)) {
      s.highlighted = i;
      SelectElement(s.object, &s.value, i);
      return true;
    }
  return false;
}

bool SetComboBoxEntry(const UInt8* text, SInt32 length, VFormObject* object, Handle entryFilter) {
  LangValue value;
  if (!IsFormObjectArrayVariable(object, &value)) return false;
  // The length must fit the one length byte of a Pascal string, so longer entries are cut and
  // negative ones count as empty.
  length = std::clamp<SInt32>(length, 0, kStringMaxLength);
  Str255 asTyped;
  asTyped[0] = UInt8(length);
  if (length > 0) std::memcpy(asTyped + 1, text, size_t(length));
  Str255 reduced;
  std::memcpy(reduced, asTyped, size_t(length) + 1);
  // Only a filter in mask form reduces the text. Otherwise both strings stay the same and each
  // element type reads what was typed.
  if (entryFilter != nullptr && GetEntryFilterForm(entryFilter) == EntryFilterForm::kMask) {
    UInt8 kept[256];
    const SInt32 n = ReadThroughMask(entryFilter, asTyped + 1, length, kept);
    reduced[0] = UInt8(std::clamp<SInt32>(n, 0, kStringMaxLength));
    std::memcpy(reduced + 1, kept, reduced[0]);
  }
  LangValue before;
  // Read before the store, because the comparison below needs the old element 0. It is disposed of
  // on both ways out.
  GetArrayElementValue(&value, 0, -1, true, &before);
  if (!StoreEntryIntoElementZero(&value, reduced, asTyped)) {
    DisposeValue(&before);
    return false;
  }
  LangValue after;
  GetArrayElementValue(&value, 0, -1, false, &after);
  auto* control = dynamic_cast<VFormObject_Control*>(object);
  // An object that is modified already stays so. Without this test, entering the same text again
  // would clear the mark left by an earlier change.
  if (control != nullptr && !control->IsModified()) {
    bool differs = !SameElementZero(before, after);
    // An empty text that gets one counts as changed.
    if (before.type == kTextType && before.size == 0 && reduced[0] != 0) differs = true;
    control->SetModified(differs);
  }
  DisposeValue(&before);
  // Element 0 was changed in the array's storage; assigning the value with it passes the entry on
  // to the object's variable.
  object->SetValue(value, true);
  return true;
}

}  // namespace forms
