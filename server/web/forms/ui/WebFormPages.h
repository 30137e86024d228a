// Form pages: the HTML page a browser gets in place of a form window. A
// process that shows a form while it serves browsers writes the form as a
// page (the document frame, the form element and its action URL, the
// objects placed on the page, the reply head) and waits for the browser to
// post it back. Two page styles: HTML 3.2, where the objects flow line by
// line or sit in the cells of a layout table on a 5-pixel grid, and HTML
// 4.0, where each object is a block positioned by a style rule. The same
// writers give the bare fragments of a list form's areas for the
// display-selection page.
//
// Every writer reads the page in force (WebFormPage.h); RenderFormPage makes
// its argument current for the call. Lines end with CR LF.
//
// The session's pending error text is written HTML-escaped: it may hold
// what a visitor posted, and written as stored it would be markup.
#pragma once

#include <string>

#include "framework/system/HandleBuffer.h"
#include "platform/MacTypes.h"
#include "server/web/pages/ContextualPages.h"

namespace forms {
class VFormContext;
}

namespace server {

struct WebFormPage;

// Writes the page of `page.form` into `output`: a full page (document frame
// and, when page.replyHead is set, the reply head in front) or a fragment of
// the objects alone, with a form element only when an object can post
// something back. `part` tells a display-selection page's part (1 above its
// table, 0 a cell, 2 below) and is not otherwise read. `objects` null: the
// form context's current page. Chooses the style: HTML 4.0 for browser kind
// 3, or kind 0 with a User-Agent holding "Mozilla/4" or "Mozilla/5" in any
// case, unless the form is in list mode; HTML 3.2 otherwise. The browser kind
// is the same after the call as before. Answers 0, kWebFormWithoutTable (and
// writes nothing) for a context without a table, or, when no object is
// shown, writes nothing and answers the buffer's error.
SInt16 RenderFormPage(WebFormPage& page, bool fullPage, SInt16 part, Handle objects,
                      HandleBuffer* output);
// The two styles, the same arguments; they write whatever the style is.
SInt16 RenderFormPageHtml32(WebFormPage& page, bool fullPage, SInt16 part, Handle objects,
                            HandleBuffer* output);
SInt16 RenderFormPageHtml40(WebFormPage& page, bool fullPage, SInt16 part, Handle objects,
                            HandleBuffer* output);

// True when none of the shown objects can send anything back (no boolean
// field, no variable of display kind above 1, no enterable field or
// variable outside list mode), so a fragment needs no form element.
bool FormAreaNeedsNoForm(forms::VFormContext* formContext, Handle objects);

// The count of the shown objects (the page background left out) and their
// bounds: the smallest top and left, the largest bottom and right; the
// smallest width and height.
struct WebFormObjectBounds {
  SInt32 count = 0;
  SInt16 minWidth = 0;
  SInt16 minHeight = 0;
  Rect bounds = {0, 0, 0, 0};
};
WebFormObjectBounds GetFormObjectBounds(Handle objects);

// The first shown picture (kind 10 or 21) at the origin in the background
// mode: the page background, which is not placed as an object. Null when
// none.
Handle FindBackgroundPicture(Handle objects);
// The URL of the page background picture for the body tag; "" when there
// is none.
std::string GetBackgroundPictureUrl(Handle objects);

// -- shared with the display-selection page (DisplaySelectionPage.h) --
// The contextual head and body state of the page (base URL, session
// suffix, refresh timer, style).
ContextualPageState WebFormHeadState(const WebFormPage& page);
// Ends a full page held in `body` ("</BODY>", "</HTML>") and appends to
// `output` the reply head of form pages (when the page has one) and the page.
void FinishWebFormFullPage(WebFormPage& page, HandleBuffer* body, HandleBuffer* output);

}  // namespace server
