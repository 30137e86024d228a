// The drawing of field and variable values (records of kinds 1 and 9) into
// the current port: a window, an offscreen world or a printing session's
// page. A value shows as text (formatted with the object's display format),
// as a picture in one of the picture formats, as a check box, as the current
// element of an array or list in a pop-up box, or as a highlight or
// invisible button; the presentations the looks own (buttons, graduated
// objects, tab controls, combo boxes) go to the object's appearance handler
// through a drawing description, and those the data-entry windows own (the
// picture menus, bevel buttons, combo boxes, hierarchical lists) to their
// drawers there.
//
// Every drawer reads its object from the record; the run-time object that
// the record names (`FormObjectRecord::runtimeObject`) gives the value, the
// focus and the data source. Without one (a record drawn alone, a list cell)
// a drawer shows what the record alone allows: an empty text, no focus.
//
// Colours, pen, text font and clip are the port's on entry and are the
// port's again on return (the pen normal, as every form drawer leaves it).
#pragma once

#include <span>

#include "platform/MacTypes.h"

class VFrameTextEdit;
struct LangValue;

namespace forms {

// The display kinds of variable objects that the drawers tell apart, named
// as the looks draw them (forms/looks/ui/VIObj.h): 2 a push button, 28 the
// default button, 4 a check box.
enum ValueDisplayKind : UInt8 {
  kDisplayEnterableText = 0,
  kDisplayText = 1,
  kDisplayPushButton = 2,
  kDisplayRadioButton = 3,
  kDisplayCheckBox = 4,
  kDisplayClassicPopup = 5,
  kDisplayInvisibleButton = 8,
  kDisplayHighlightButton = 9,
  kDisplayThermometer = 12,
  kDisplayRuler = 13,
  kDisplayDial = 14,
  kDisplayKind16 = 16,
  kDisplayPictureMenu = 17,
  kDisplayBevelFirst = 18,
  kDisplayBevelLast = 20,
  kDisplayComboBox = 21,
  kDisplayKind22 = 22,
  kDisplayHierarchicalList = 23,
  kDisplayHierarchicalPopup = 24,
  kDisplayComboBox25 = 25,
  kDisplayDropDownList = 26,
  kDisplayPictureButton = 27,
  kDisplayDefaultButton = 28,
  kDisplayKind29 = 29,
};

// Draws the value of `first` in its rectangle (port coordinates through its
// form context), by display kind. `last` tells a button whether it ends its
// run of buttons: the object itself (first == last) when it does, the record
// that follows it otherwise, null when nothing follows; the default button
// (28) that ends its run shows the looks' default ring. A hidden control
// draws nothing; a plug-in area draws itself unless hidden.
void DrawFormObjectValue(Handle first, Handle last);

// The run time's entry (FormLayoutServicesTable::drawObjectValue): the value
// of `record`, with the record after it in its page's list as the second
// record while that continues the run (a variable of the same display kind,
// push and default buttons counting as one), else the record itself. The
// run-time controls draw their frames themselves: this entry leaves it to
// them.
void DrawRunTimeObjectValue(Handle record);

// A field object (kind 1): its background and frame, and with `drawValue`
// its value (a picture through DrawPictureValue, a boolean as a check box,
// anything else as text). Hidden objects draw nothing.
void DrawFormObjectText(Handle record, bool drawValue);

// One record held as two arrays, one field type (the engine's field type
// codes: 6 is boolean) and one value handle per field, first field at index
// 0. `table` is the table the arrays hold a record of.
struct ListCellFields {
  SInt16 table = 0;
  std::span<const SInt16> types;
  std::span<const Handle> values;
};

// Draws the field that `record` (a field object) names, out of `fields`:
// the record's field number selects the type and the value when its table
// is `fields.table` (or it names no table) and the number is within both
// arrays; otherwise the cell shows an empty text. A boolean (a 16-bit value,
// or one byte) is a check box, checked for 1, above 2 and negative values,
// unchecked for 0 and 2; anything else is the handle's characters (Mac
// Roman) in a white rectangle. A frame look adds the frame.
void DrawListCellValue(Handle record, const ListCellFields& fields);

// The value as text in `r`: the rectangle filled white unless the object is
// transparent, the record's font, size and face, the value formatted with
// the display format, justified by the record's code (the format's when 0),
// moved up by the vertical text offset (the record's scroll position),
// clipped to `r`. A field or a text variable (display kinds 0 and 1) with
// its run-time object draws the text as UTF-16, so characters that Mac
// Roman lacks show; any other record draws its Mac Roman bytes.
void DrawValueAsText(Handle record, const Rect& r, const LangValue& value);

// The picture `picture` (a PICT handle, possibly with the six-byte trailer of
// a picture on background) in `r` in the picture format of the record's
// display format (0 scaled, 1 centred, 3 on background, 4 top-left, 5 and 6
// fitted keeping proportions, 7 replicated). 9 bytes or fewer are no
// picture: the rectangle is filled white (not for format 3). Inverted in the
// highlight colour while the object holds the focus.
void DrawPictureValue(Handle record, const Rect& r, Handle picture);

// The picture format that a display format names: 0 when empty, the low
// four bits of its first character below 32, else the format's length.
SInt16 PictureFormatOfDisplayFormat(ConstStr255Param format);

// The classic pop-up box (display kind 5, and 26 under look 1): a framed
// box with a one-pixel shadow showing the current element; nothing when the
// display format is "!". A disabled box is embossed.
void DrawClassicPopupBox(Handle record, const Rect& r);

// The drop-down list drawn by the look (display kinds 24 and 26 under
// looks 3 to 5): the current item as the description's title; nothing when
// the display format is "!".
void DrawChoiceValue(Handle record, const Rect& r);

// The object's display text drawn by `editor` as styled text into `r`
// (flagged as printing on the print port); nothing for an empty text.
void DrawStyledValue(VFrameTextEdit* editor, Handle record, const Rect& r);

// Whether more than 5 pixels of `r` (current port) show the port's
// background colour or the highlight colour; false when no offscreen world
// can be made for the copy.
bool RectShowsBackOrHiliteColor(const Rect& r);

// Inverts `r` in the highlight colour (the hilite-mode bit cleared first).
void HiliteInvertRect(const Rect& r);

// True for a variable of display kind 21, or of 26 whose look is not 1, 4
// or 5; false for every other record.
bool IsDropDownComboObject(Handle record);

}  // namespace forms
