// How the controls of variable objects and boolean fields react to the
// mouse once the control object decided a click is theirs: each tracking
// answers whether the control was activated and stores the control's new
// value; the control object then runs its standard action.
//
// The looks' tracking (FormLookServices().trackControl) decides where it is
// installed. Without it a control follows the mouse itself, which the
// scripted mouse paths of platform::sim drive: pressed while the button is
// down inside its rectangle, activated when released inside. The daemon
// has no mouse path: a press there is released at once, where it began.
#pragma once

#include "platform/MacTypes.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Windows.h"

namespace forms {

class VFormObject;
class VFormObject_Control;
class saisierec;

// The button click of the standard actions: variable objects of display
// kinds 2, 7, 8, 18, 28 and 29, and 27 when its picture button's push
// option (0x20) is set.
bool IsActionButtonKind(Handle record);

// Whether two variable records' names begin with the same letter, compared
// upper-cased (the radio groups by letter); false for an empty name.
bool VariableNamesShareFirstLetter(Handle a, Handle b);

// The window the object's form is shown in; null without one.
WindowRef FormObjectWindow(VFormObject* object);
// The mouse now, local to that window (global without one).
Point MouseInFormObjectWindow(VFormObject* object);

// A vertical scroll bar moved along an object's area: it keeps its width
// against the area's right edge and takes the area's height.
void MoveBarAlongRightEdge(ControlRef bar, const Rect& area);

// Follows the mouse from a press in `r` (window coordinates of the
// object's window) until the button is released; true when released
// inside. `pressed` (when given) is told each change of the pressed state.
bool TrackMouseInRect(VFormObject* object, const Rect& r, void (*pressed)(VFormObject*, bool));

// The click event of a button (4, or 13 for a double click) raised for the
// object; afterwards a push-button-like object (IsActionButtonKind) whose
// window is not closing gets its value back to 0. (The record checks that
// come with the standard actions join it there.)
void RunButtonClick(saisierec* context, Handle objectRecord, SInt32 event);

// Display kinds 2 and 28: a default button under the theme look tracks its
// native control (a release on the button part); the others track their
// rectangle. True and the value 1 when released on the button.
bool TrackPushButton(VFormObject_Control* object, Point click);
// Kind 3: a release inside selects the button (value 1) and sets the other
// members of its group on the page to 0. Answers true.
bool TrackRadioButton(VFormObject_Control* object);
// The group reset alone: every other member of the object's group on its
// page that holds a true value gets 0.
void ResetRadioGroup(VFormObject* object);
// Kind 4: a release inside toggles the value; true then.
bool TrackCheckBox(VFormObject_Control* object);
// Kind 8 (and 9 for the radio form): the rectangle highlighted while the
// mouse is inside; timed, a flash of 3 ticks. True and the value 1 (the
// radio form: toggled, the group reset) when pressed.
bool TrackHighlightButton(VFormObject_Control* object, bool timed);
bool TrackHighlightRadioButton(VFormObject_Control* object, bool timed);
// The radio button of `record`'s group on the page to move to: the one
// before it (backwards, the last from the first) or after it (the first
// from the last), by the first letter of the variable names. `record`
// itself when it is alone.
Handle FindRadioGroupNeighbour(Handle record, Handle firstOfPage, bool backwards);
// Kinds 12 to 14 (rulers, bars and dials) while the button is down: the
// display format gives minimum, maximum, a third number, step and option
// word. A ruler or bar reads the mouse along its longer side (from the left,
// or upwards from the bottom; never below 0), a dial the angle about its
// bottom middle, counterclockwise from the top plus 90 degrees, the lower
// left counting as 180 and the lower right as 0. The value is rounded to
// the step (when above 0), kept at most the maximum and stored at each
// step: a longint variable rounded, an 8-byte integer variable as the
// rounded whole number, any other as a real. Option words above 31 raise
// event 20 at each step.
void TrackIndicator(VFormObject_Control* object);
// The value a position gives (the arithmetic of TrackIndicator): `along`
// pixels of `length`, or for a dial (length 0) the angle in degrees.
double IndicatorValue(ConstStr255Param format, SInt32 along, SInt32 length);

// A field object of boolean type: the record's field toggled, the table's
// record marked modified, event 4 (13 for a double click) raised for the
// object.
void TrackBooleanField(VFormObject_Control* object, SInt32 event);

}  // namespace forms
