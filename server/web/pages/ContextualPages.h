// The pages of a contextual session that are not forms: the head with its
// base URL and the script that opens a new window, the body tag with its
// refresh timer, the generated menu bar page (the session's home when it
// has no page of its own) and the page that closes the browser's window.
//
// The writers build text only; what they read of the request and the
// session comes in ContextualPageState, so the request layer above fills it
// and sends the result. Lines end with CR LF.
//
// The "Host" field goes into the base URL only when it is a host name or an
// IPv4 or bracketed IPv6 address with an optional port: anything else (markup,
// a path, a user part) counts as no Host at all, so a request cannot make
// the page send the browser elsewhere.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/MacTypes.h"

namespace server {

// A menu bar of the structure as the home page shows it.
struct ContextualMenuItem {
  std::string text;    // resolved, not escaped
  std::string method;  // project method name ("" none)
  SInt16 accessGroup = 0;
  bool enabled = true;
  bool newProcess = false;  // the method runs in a window of its own
};
struct ContextualMenu {
  std::string title;
  std::vector<ContextualMenuItem> items;
};
struct ContextualMenuBar {
  std::vector<ContextualMenu> menus;
};

// Where a 'MENQ' item keeps what the home page reads besides its text and
// enabled bit: the method name (length-prefixed, 32 bytes), the access group
// (16-bit) and the new-process bit of the second flag byte.
inline constexpr Size kMenuItemMethodOffset = 32;
inline constexpr Size kMenuItemAccessGroupOffset = 74;
inline constexpr Size kMenuItemFlags2Offset = 65;
inline constexpr UInt8 kMenuItemNewProcessBit = 0x01;
inline constexpr Size kMenuTitleOffset = 2;

// The menu bars of the open structure (LoadedMenuBars).
SInt16 CountContextualMenuBars();
// Bar n (from 1) read from its 'BAQ7' and 'MENQ' resources, string
// references resolved; false for a bar that does not exist.
bool ReadContextualMenuBar(SInt16 n, ContextualMenuBar* bar);
// Whether the structure has the bar's picture ('MEPI' n + 500).
bool HasMenuBarPicture(SInt16 n);

// What the writers read; `cookies` is cleared by WriteContextualHead when
// the request has no usable Host.
struct ContextualPageState {
  std::string host;  // the request's "Host" field ("" none)
  bool secure = false;
  bool plainPage = false;
  bool cookies = true;
  std::string suffixText;  // "key.counter"
  SInt32 sessionKey = 0;
  bool openWindow = false;  // cleared by WriteContextualBody
  SInt16 windowProcess = 0;
  SInt32 refreshTicks = 0;   // the form's refresh period, 0 none
  SInt16 browserKind = 0;    // 3: HTML 4.0
  bool doubleByte = false;   // a double-byte script: blanks instead of &nbsp;
  bool menuPicture = false;  // the bar has its 'MEPI' picture
  // Whether the session's user may use an item (group, method and its
  // group); empty: every enabled item is active.
  std::function<bool(const ContextualMenuItem&)> itemAllowed;
};

// Whether a Host value may go into a base URL.
bool IsUsableHostField(std::string_view host);

void WriteContextualHead(std::string* out, ContextualPageState& state);
// `background` and `colour` may be null.
void WriteContextualBody(std::string* out, ContextualPageState& state,
                         const std::string* background, const std::string* colour);
// The whole home page of bar `n` (ends with an empty line).
std::string MakeContextualHomePage(SInt16 n, const ContextualMenuBar& bar,
                                   ContextualPageState& state);
// The page that closes the browser's window.
std::string MakeWindowClosePage();

// The width of the cell at `position` (0-based) of a bar of `menuCount`
// menus; 0 is never written (widths of 5 or less are left out).
SInt32 MenuCellWidth(SInt32 menuCount, SInt32 position);

}  // namespace server
