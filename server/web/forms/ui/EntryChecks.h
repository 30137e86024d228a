// Entry checks in the browser: with the 'wjsc' setting on, form pages carry
// three small script functions in their head, and each text input or text
// area of a field or enterable variable with a minimum, a maximum or a
// mandatory rule calls them when it loses the focus. The browser warns with
// an alert before the form is posted; the server never relies on them (the
// data-entry validation runs on every posted accept).
//
// The alert texts are the application's 'STR#' 122 items 3 (minimum) and 2
// (maximum), each cut before its first "^" where the number would stand
// (the script appends the number), and 'STR#' 146 items 1 and 5 one after
// the other for a missing entry.
#pragma once

#include "framework/system/HandleBuffer.h"
#include "platform/MacTypes.h"
#include "server/web/forms/ui/FormObjectHtml.h"

namespace server {

// The entry control of a field or variable object, from its extra record
// (ObjectExtraRecord): the mandatory flag, and a minimum and a maximum that
// count when their kind is 1 (a real number); no record: no rule.
struct WebEntryControl {
  bool mandatory = false;
  UInt8 minimumKind = 5;
  double minimum = 0;
  UInt8 maximumKind = 5;
  double maximum = 0;
};
WebEntryControl ReadWebEntryControl(Handle object);

// Appends the script element; answers the last buffer write's result.
[[nodiscard]] OSErr WriteEntryCheckScript(HandleBuffer* buffer);
// Appends the onBlur attribute of one input (inside its tag, before ">");
// nothing for a null object, a buffer without storage, an object kind other
// than field or enterable variable, or an undefined value.
void WriteEntryCheckAttributes(HandleBuffer* buffer, Handle object, WebFormRendering& form);

}  // namespace server
