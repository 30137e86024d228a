// The layout helpers of form pages: which form objects a browser sees, the
// split of a list form into a header layout and a detail layout made of
// column areas, the default accept button "zzzdone" of a form that has no
// button, the vertical alignment of a table cell and boolean fields as
// check boxes or radio pairs.
//
// A web layout is a form record whose pages serve as areas: pages 0 and 1
// start empty (the row layout's header area and footer area), every page
// from 2 on is a column area with its rectangle. The layout owns copies of
// the objects it places (CopyFormObjectForWeb), each with a run-time object
// of its own, so the form the copies came from stays as it was.
#pragma once

#include <string>
#include <vector>

#include "framework/system/HandleBuffer.h"
#include "platform/MacTypes.h"

namespace forms {
class VFormContext;
}

namespace server {

// The name and rectangle of the default accept button, and where its title
// comes from ('STR#' 26 item 4).
inline constexpr const char* kDefaultAcceptButtonName = "zzzdone";
inline constexpr SInt16 kDefaultAcceptTitleList = 26;
inline constexpr SInt16 kDefaultAcceptTitleItem = 4;

// Whether the object appears on a page: never when hidden; fields, pictures,
// group boxes and static pictures on contextual requests, static texts on
// every request; rectangles in the HTML 4.0 style while the form is not in
// list mode; lines on contextual requests when less than 5 pixels high;
// variables of display kinds 0 to 6, 10, 11, 16, 18, 21, 25, 26 and 28 on
// contextual requests and of display kind 1 on every request.
// The request, the style and the list mode are those of the page in force
// (CurrentWebFormPage(), a default contextual HTML 3.2 page when none).
bool IsObjectShownOnWeb(Handle object);

// A picture (kinds 10 and 21) at the form's origin drawn in the page
// background mode (display mode 2).
bool IsBareButton(Handle object);

// A copy of the record with copies of the handles it owns (a field's and a
// variable's extra record, a variable's design data, a text, a picture) and,
// when `context` is given, a run-time object of its own in that context.
// Null when memory is short. DisposeWebFormObject frees what it made.
Handle CopyFormObjectForWeb(forms::VFormContext* context, Handle object);
void DisposeWebFormObject(Handle copy);

// The four list-form lines a split reads (form coordinates).
struct WebFormMarkers {
  SInt16 headerLine = 0;  // objects above belong to the header
  SInt16 detailLine = 0;  // rectangles crossing header..detail become columns
  SInt16 footerTop = 0;   // the footer band
  SInt16 footerBottom = 0;
};

// A web layout: the form record holding the areas' object chains and the
// rectangle of each page (pages 0 and 1 empty rectangles).
struct WebFormLayout {
  Handle form = nullptr;
  std::vector<Rect> areas;
  // The pages' object chains.
  Handle AreaObjects(SInt32 page) const;
  SInt32 AreaCount() const { return SInt32(areas.size()); }
};
// Frees the layout's form record, its copies and their run-time objects.
void DisposeWebFormLayout(WebFormLayout* layout);

// Splits a list form's objects into the row layout (answered: page 0 the
// header area, page 1 the footer area, pages from 2 the columns) and the
// header layout (pages from 2 the column titles), placing copies of the
// shown objects; adds "zzzdone" to the row layout's footer when it holds no
// button. The copies get run-time objects of `context` when it is given.
// False when memory ran short (both layouts then hold what was made).
bool SplitFormForWeb(Handle objects, const WebFormMarkers& markers, forms::VFormContext* context,
                     WebFormLayout* rows, WebFormLayout* header);

// " Align=" and "top", "middle" or "bottom" for an object placed in `area`
// (the page's current line rectangle): the renderable objects of the area
// are the shown objects of the page in force (its `objects`) that meet the
// area, the page background left out; nothing is written when there is
// none. Answers the buffer's error.
[[nodiscard]] OSErr WriteImageAlign(HandleBuffer* buffer, const Rect& object, const Rect& area);

// A boolean as inputs named `name`: a label holding ";" gives two radio
// buttons with the values "on" and "off" (the text before and after the
// ";"), any other label one check box; " checked" marks the one that
// matches `checked`. Answers the buffer's error.
[[nodiscard]] OSErr WriteBooleanFieldInput(HandleBuffer* buffer, ConstStr255Param name,
                                           bool checked, ConstStr255Param label);

}  // namespace server
