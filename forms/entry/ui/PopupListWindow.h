// The pop-up lists of variable objects whose variable is an array: the list
// window "Combo Q7" that drops down under a drop-down list or a combo box,
// the native pop-up menu used instead of it, the keys and the wheel of a
// focused list, and the combo box's entered text.
//
// One list is open at a time in the whole program (PopupList()); the window
// exists only while RunPopupList runs. Its events come from the process's
// queue; when the queue is empty the Responder is asked what a person would
// do (a tracking question from "Combo Q7" whose texts are the items): an
// answer n of 1 to the count chooses item n as a click on it would, any
// other answer closes the list without a choice, as the daemon's policy
// does. The native menu asks the Responder as every pop-up menu does.
//
// The choice is the array's selected element, except for a combo box,
// which copies the chosen element into element 0 and leaves the selected
// element alone.
#pragma once

#include "language/core/LangValue.h"
#include "platform/Events.h"
#include "platform/MacTypes.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Windows.h"

class VKeySwitch;

namespace forms {

class VFormObject;

// The title of the list window and the source of its questions.
inline constexpr const char* kPopupListTitle = "Combo Q7";
// The native menu's id.
inline constexpr MenuID kNativePopupMenuID = 990;
// The list window shows at most 120 pixels of items.
inline constexpr SInt16 kPopupListMaxHeight = 120;
// Type-ahead: the typed text restarts after 45 ticks and keeps 10
// characters.
inline constexpr UInt32 kTypeAheadResetTicks = 45;
inline constexpr UInt8 kTypeAheadLength = 10;

// The program-wide state of the open list (reset when a list opens; the
// typed text survives between lists).
struct PopupListState {
  VFormObject* object = nullptr;  // the object whose list is open or stepped
  Handle source = nullptr;        // its record: font, size, style, format
  LangValue value;                // the array read when the list opened (shallow)
  SInt32 count = 0;
  SInt32 firstVisible = 1;
  SInt32 visibleCount = 0;
  SInt16 itemHeight = 0;
  SInt16 ascent = 0;
  SInt16 font = 0;
  SInt16 size = 0;
  Style face = 0;
  SInt16 justification = 0;  // the record's; 0 becomes 9 right to left
  SInt32 highlighted = 0;
  bool comboBox = false;
  WindowRef window = nullptr;
  ControlRef scrollBar = nullptr;
  SInt16 scrollBarWidth = 0;
  Rect itemArea = {0, 0, 0, 0};  // the window's item rows, local
  Str15 typed = {0};
  UInt32 lastKeyTicks = 0;
};
PopupListState& PopupList();
void ResetPopupListForTests();

// Sets up the state for the object (step 2 of the list): its array, its
// font and item height, first visible 1, the visible count (what fits in
// 120 pixels), and the highlighted item at the selected element (0 for a
// combo box). False, state untouched, when the variable is no array.
bool PreparePopupList(VFormObject* object);
// The list window's rectangle in global coordinates for the prepared list
// under `objectGlobal`, and the scroll bar width (0 when every item shows;
// 16, or 12 for an object less than 20 pixels high). The window starts 1
// pixel in from the object's left, at its bottom, is 2 pixels narrower and
// at least the widest item + 4 + the bar wide, the visible items high; when
// its bottom leaves the screens it goes above the object instead. False for
// a list that cannot show one item.
bool PopupListWindowBounds(const Rect& objectGlobal, Rect* out, SInt16* scrollBarWidth);
// Draws the visible items into the list window: separators as a line
// through the row's middle, the highlighted item black on the highlight
// colour, the others in the object's colours, 2 pixels in.
void DrawPopupListItems();

// The list window for a drop-down list or a combo box (display kinds 21,
// 25, and 26 when it behaves as 21): tracks the mouse, the keys, the wheel
// and the type-ahead until the list closes. True when an item was chosen.
// Refused (false) for a value that is no array and a disabled object. A
// combo box in look 4 pops up the native menu instead.
bool RunPopupList(VFormObject* object);
// The native pop-up menu over the object: min(count, 255) items with the
// element texts (the format ignored when it begins with "!"), where an
// item of more than one character beginning with "-" is a separator; the
// selected element marked. True when an item was chosen: it becomes the
// selected element and the object is redrawn.
bool RunNativePopupMenu(VFormObject* object);

// The keys of a focused list object: the arrows step the selected element
// (left and up back, right and down forwards, by the key rule; a combo box
// copies it into element 0), Backspace, Delete and other control keys are
// not taken, printable characters select by type-ahead. Without event 17 in the object's event
// set, up and down open the list window instead (not under looks 1 and 4).
// True when the key was taken; *changed tells whether the selection moved.
bool HandlePopupKey(VFormObject* object, const VKeySwitch& key, bool* changed);

// Wheel stepping of display kind 26: PrepareWheelStep sets up the state
// and answers the item count; WheelStepPrevious takes the first selectable
// item before the highlighted one (0 when none is), nothing below item 2;
// WheelStepNext the first selectable item after it, nothing when none.
// True when the selection changed (the variable is assigned, the object
// redrawn).
SInt32 PrepareWheelStep(VFormObject* object);
bool WheelStepPrevious();
bool WheelStepNext();

// The combo box's entered text into element 0: reduced to the entry
// filter's input characters when the filter has placeholders, at most 255;
// converted to the element type (reals, integers and longints rounded from
// a real, a date parsed as typed, a fixed-length string cut to its size
// less 1); the object marked modified when it was not and the value
// differs; element 0 takes it and the value is stored. False for a value
// that is no array.
bool SetComboBoxEntry(const UInt8* text, SInt32 length, VFormObject* object, Handle entryFilter);

}  // namespace forms
