/*
 * Turns a typed character into a new boolean value: toggling keys first, then the title's labels,
 * then the labels of the string list. A change also queues the object's rectangle for redrawing,
 * so the caller need not do it.
 */
#include "forms/runtime/ui/BooleanObjectKeys.h"

#include <cstring>

#include "framework/system/StringLists.h"
#include "platform/TextUtils.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Windows.h"
#include "shell/ui/WindowUpdates.h"

namespace forms {

namespace {

constexpr SInt16 kBooleanLabelList = 145;

// Both sides of a comparison pass through here, so "é" typed matches a label starting with "E".
UInt8 StrippedUpper(UInt8 c) {
  char b = char(c);
  UppercaseStripDiacritics(&b, 1, 0);
  return UInt8(b);
}

}  // namespace

SInt16 HandleBooleanObjectKey(const EventRecord& event, const Rect& rect, SInt16 value,
                              ConstStr255Param title, bool* handled) {
  if (event.what != keyDown && event.what != autoKey) return value;
  *handled = true;
  const UInt8 c = UInt8(event.message & 0xFF);
  SInt16 result = value;
  // 28 to 31 are the character codes of the four arrow keys.
  if (c == ' ' || (c >= 28 && c <= 31)) {
    result = value == -1 || value == 0 ? 1 : 0;
  } else {
    const UInt8 key = StrippedUpper(c);
    Str255 yes, no;
    GetIndStringText(yes, kBooleanLabelList, 1);
    GetIndStringText(no, kBooleanLabelList, 2);
    bool matched = false;
    // The title's labels first: "true;false".
    const UInt8* semi =
        title[0] > 0 ? static_cast<const UInt8*>(std::memchr(title + 1, ';', title[0])) : nullptr;
    if (semi != nullptr) {
      const UInt8* end = title + 1 + title[0];
      // Both labels are checked for being empty: in ";No" the first character is the semicolon
      // itself and must not count as a true label. When both labels start alike, true wins here,
      // while the list below tries false first.
      if (semi > title + 1 && StrippedUpper(title[1]) == key) {
        result = 1;
        matched = true;
      } else if (semi + 1 < end && StrippedUpper(semi[1]) == key) {
        result = 0;
        matched = true;
      }
    }
    if (!matched) {
      if (no[0] > 0 && StrippedUpper(no[1]) == key)
        result = 0;
      else if (yes[0] > 0 && StrippedUpper(yes[1]) == key)
        result = 1;
    }
  }
  // A key that leaves the value as it was, such as M on true, queues no redraw.
  if (result != value) {
    GrafPtr port = nullptr;
    GetPort(&port);
    if (WindowRef window = port != nullptr ? GetWindowFromPort(CGrafPtr(port)) : nullptr)
      shell::AddWindowUpdateRect(window, &rect);
  }
  return result;
}

}  // namespace forms
