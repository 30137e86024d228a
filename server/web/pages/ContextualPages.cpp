/*
 * Builds as text the HTML pages of a web session that show a menu bar or close a window, and reads
 * the bar they show from the loaded structure's resources. ReadContextualMenuBar fills a
 * ContextualMenuBar, and MakeContextualHomePage turns it into a page: head, body tag, rows of
 * menus, then the picture if there is one. The writers append to one string and share a
 * ContextualPageState, which they also change. The head must come before the body and the links,
 * because it can clear the cookies flag they read, and the body clears openWindow, which the head
 * reads.
 */
#include "server/web/pages/ContextualPages.h"

#include <cctype>
#include <cstring>

#include "engine/structure/MenuBarLoading.h"
#include "engine/structure/PseudoResources.h"
#include "language/core/MethodResources.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "server/web/pages/WebTextConversions.h"

namespace server {

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr ResType kMenuBarPictureType = 'MEPI';
constexpr SInt16 kMenuBarPictureBase = 500;

// The attribute form: a space, the name, "=", and the value in quotes.
std::string Attribute(const char* name, const std::string& value) {
  return std::string(" ") + name + "=\"" + value + "\"";
}

// The escaped copy arrives in a handle that this function owns: its bytes are copied by the
// handle's size and the handle is then disposed. A null handle gives an empty text.
std::string Escaped(const std::string& text) {
  Handle h = WebEscapeHtml(text.data(), SInt32(text.size()));
  if (h == nullptr) return std::string();
  std::string out(*h, size_t(GetHandleSize(h)));
  DisposeHandle(h);
  return out;
}

// A length-prefixed text of at most `room` bytes (its length byte included)
// at `at`, string references resolved.
std::string ResolvedText(const UInt8* at, Size room) {
  // The text is copied into a Str255 because ResolveStringRef replaces it in place, so the length
  // is read again afterwards. The stored length is cut to room - 1 first: with a room of 32, a
  // length byte of 40 copies 31 bytes and the read stays inside the field.
  Str255 text;
  text[0] = UInt8(std::min<Size>(at[0], room - 1));
  std::memcpy(text + 1, at + 1, text[0]);
  if (text[0] > 0 && text[1] == ':') language::ResolveStringRef(text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The cast matters because isalnum is undefined for negative values, which a plain char above 127
// can have.
bool HostLabelChar(char c) { return std::isalnum(UInt8(c)) || c == '-' || c == '.'; }

// A tick is a sixtieth of a second, so 90 ticks give 1500 and 100 give 1666, the fraction dropped.
// The product is taken in 64 bits because 32 would overflow above 2,147,483 ticks.
std::string TicksToMilliseconds(SInt32 ticks) { return std::to_string(SInt64(ticks) * 1000 / 60); }

// The script uses single quotes because the call is also placed inside a double-quoted onload
// attribute.
std::string TimerCall(SInt32 ticks) {
  return "wtimer=window.setTimeout('fdrefresh()'," + TicksToMilliseconds(ticks) + ")";
}

// One row of the bar: menus [first, first + count).
void WriteMenuRow(std::string* out, SInt16 n, const ContextualMenuBar& bar, size_t first,
                  size_t count, ContextualPageState& state) {
  const std::string nbsp = state.doubleByte ? " " : "&nbsp;";
  const std::string three = state.doubleByte ? "   " : "&nbsp;&nbsp;&nbsp;";
  // Widths depend on the size of the whole bar and on a menu's index in it, not on the row alone,
  // so total counts all menus and the index passed to width is not relative to first.
  const SInt32 total = SInt32(bar.menus.size());
  *out += "<TABLE" + Attribute("WIDTH", "100%") + Attribute("BORDER", "0") +
          Attribute("CELLPADDING", "0") + Attribute("CELLSPACING", "1") +
          Attribute("BGCOLOR", "#CCCCCC") + ">" + kLineEnd;
  *out += std::string("<TR>") + kLineEnd;
  *out += "<TD" + Attribute("VALIGN", "TOP") + ">" + kLineEnd;
  *out += "<TABLE" + Attribute("WIDTH", "100%") + Attribute("BORDER", "0") +
          Attribute("CELLPADDING", "0") + Attribute("CELLSPACING", "1") + ">" + kLineEnd;
  *out += std::string("<TR>") + kLineEnd;
  const auto width = [&](size_t index) {
    const SInt32 w = MenuCellWidth(total, SInt32(index));
    return w > 5 ? "WIDTH=\"" + std::to_string(w) + "%\"" : std::string();
  };
  // Titles and item lists are two table rows written by two passes over the same menus, so each
  // list falls in the column under its title.
  for (size_t i = first; i < first + count; ++i) {
    *out += "<TD NOWRAP " + width(i) + Attribute("HEIGHT", "20") + Attribute("VALIGN", "MIDDLE") +
            Attribute("BGCOLOR", "#000000") + ">";
    *out += "<FONT COLOR=\"#FFFFFF\"><B>" + nbsp + Escaped(bar.menus[i].title) + three +
            "</B></FONT></TD>" + kLineEnd;
  }
  *out += std::string("</TR>") + kLineEnd + "<TR>" + kLineEnd;
  for (size_t i = first; i < first + count; ++i) {
    *out += "<TD NOWRAP " + width(i) + Attribute("VALIGN", "TOP") +
            Attribute("BGCOLOR", "#FFFFFF") + ">" + kLineEnd;
    const ContextualMenu& menu = bar.menus[i];
    for (size_t j = 0; j < menu.items.size(); ++j) {
      const ContextualMenuItem& item = menu.items[j];
      // An empty itemAllowed must be tested first, since calling an empty std::function throws.
      // Disabled items never reach the callback.
      const bool active = item.enabled && (!state.itemAllowed || state.itemAllowed(item));
      if (active) {
        std::string href;
        if (item.newProcess) {
          href = "/Q7METHOD/" + item.method;
        } else {
          // The link names bar, menu and item, all counted from 1: the third item of the second
          // menu of bar 1 is "1-2-3". With cookies the path is relative, so a BASE written by the
          // head applies to it; without them it starts at the root and the session suffix is added
          // at the end.
          href = std::string(state.cookies ? "Q7menu/" : "/Q7menu/") + std::to_string(n) + "-" +
                 std::to_string(i + 1) + "-" + std::to_string(j + 1);
          // "%23" is an encoded "#"; a bare one would start a fragment, which browsers do not send
          // to the server.
          if (!state.cookies) href += "/%23%23" + state.suffixText;
        }
        *out += "<BR><B>" + nbsp + "</B><A Href=\"" + href + "\"";
        if (item.newProcess) *out += Attribute("Target", "_blank");
        *out += '>' + Escaped(item.text) + "</A>" + kLineEnd + three;
      } else {
        *out += std::string("<BR>") + kLineEnd + "<FONT COLOR=\"#777777\"><B>" + nbsp + "</B>" +
                Escaped(item.text) + "   </FONT>";
      }
    }
    *out += "<BR>" + nbsp + "</TD>" + kLineEnd;
  }
  for (const char* tag : {"</TR>", "</TABLE>", "</TD>", "</TR>", "</TABLE>", "<BR>"})
    *out += std::string(tag) + kLineEnd;
}

}  // namespace

SInt16 CountContextualMenuBars() { return SInt16(LoadedMenuBars().size()); }

bool ReadContextualMenuBar(SInt16 n, ContextualMenuBar* bar) {
  *bar = ContextualMenuBar{};
  const auto& bars = LoadedMenuBars();
  // The range test guards the index n - 1 below. The bar has been emptied already, so a false
  // result leaves no menus from an earlier call.
  if (n < 1 || n > SInt16(bars.size())) return false;
  Handle barHandle = bars[size_t(n - 1)].loaded;
  if (barHandle == nullptr) return false;
  const Size barSize = GetHandleSize(barHandle);
  const auto* b = reinterpret_cast<const UInt8*>(*barHandle);
  const SInt16 menus = barSize >= 2 ? SInt16(platform::ReadBE16(b)) : 0;
  for (SInt16 m = 0; m < menus; ++m) {
    const Size at = kMenuBarEntriesAt + Size(m) * 6;
    // Entries are 6 bytes apart, but only the first two, the menu's resource number, are read. The
    // stored count is not relied on: the loop ends where the handle does.
    if (at + 2 > barSize) break;
    ContextualMenu menu;
    Handle menuHandle =
        GetPseudoResource(kMenuResourceType, SInt16(platform::ReadBE16(b + at)), false);
    if (menuHandle != nullptr) {
      const Size size = GetHandleSize(menuHandle);
      const auto* p = reinterpret_cast<const UInt8*>(*menuHandle);
      if (size >= kMenuItemsAt) {
        menu.title = ResolvedText(p + kMenuTitleOffset, 16);
        const SInt16 items = SInt16(platform::ReadBE16(p));
        for (SInt16 i = 0; i < items; ++i) {
          const Size item = kMenuItemsAt + Size(i) * kMenuItemRecordBytes;
          // As with the bar's entries, an item is read only if its whole record lies within the
          // handle, whatever the count says.
          if (item + kMenuItemRecordBytes > size) break;
          const UInt8* r = p + item;
          ContextualMenuItem entry;
          entry.text = ResolvedText(r, 64);
          // The method's name shares the text's 64 bytes: only a text that
          // ends before it leaves room for one.
          if (r[0] < kMenuItemMethodOffset)
            entry.method = ResolvedText(r + kMenuItemMethodOffset, 32);
          entry.enabled = (r[64] & 0x01) != 0;
          entry.newProcess = (r[kMenuItemFlags2Offset] & kMenuItemNewProcessBit) != 0;
          const SInt16 group = SInt16(platform::ReadBE16(r + kMenuItemAccessGroupOffset));
          // A negative group is treated as group 0.
          entry.accessGroup = group < 0 ? 0 : group;
          menu.items.push_back(std::move(entry));
        }
      }
    }
    // A menu whose resource is absent or too short is still added, empty, so that later menus keep
    // their positions and the numbers in the item links still match the bar.
    bar->menus.push_back(std::move(menu));
  }
  return true;
}

bool HasMenuBarPicture(SInt16 n) {
  return GetPseudoResource(kMenuBarPictureType, SInt16(n + kMenuBarPictureBase), false) != nullptr;
}

bool IsUsableHostField(std::string_view host) {
  if (host.empty() || host.size() > 255) return false;
  size_t end = host.size();
  // The port: ":" and one to five digits up to 65535.
  const size_t colon = host.rfind(':');
  const bool bracketed = host[0] == '[';
  // In a bracketed address only a colon after the "]" starts a port: "[::1]:80" has port 80,
  // "[::1]" has none. An IPv6 address without brackets fails: "::1" is split into port "1" and
  // name ":", and the name check refuses the colon.
  if (colon != host.npos && (!bracketed || colon > host.find(']'))) {
    const std::string_view port = host.substr(colon + 1);
    if (port.empty() || port.size() > 5) return false;
    for (char c : port)
      if (!std::isdigit(UInt8(c))) return false;
    // At most five digits are left here, so stol can neither throw nor overflow.
    if (std::stol(std::string(port)) > 65535) return false;
    end = colon;
  }
  const std::string_view name = host.substr(0, end);
  if (bracketed) {
    if (name.size() < 3 || name.back() != ']') return false;
    for (char c : name.substr(1, name.size() - 2))
      if (!std::isxdigit(UInt8(c)) && c != ':' && c != '.') return false;
    return true;
  }
  if (name.empty() || name.front() == '.' || name.front() == '-') return false;
  for (char c : name)
    if (!HostLabelChar(c)) return false;
  return name.find("..") == name.npos;
}

void WriteContextualHead(std::string* out, ContextualPageState& state) {
  *out += std::string("<HEAD>") + kLineEnd;
  // Without a usable host no BASE is written, and clearing cookies makes the later menu links and
  // the refresh address carry the session in their paths instead.
  if (!IsUsableHostField(state.host)) {
    state.cookies = false;
  } else if (!state.plainPage && state.cookies) {
    *out += "<BASE HREF=\"" + std::string(state.secure ? "https://" : "http://") + state.host +
            "/%23%23" + state.suffixText + "/\">" + kLineEnd;
  }
  if (state.openWindow) {
    *out += std::string("<script language=\"JavaScript\">function loadtwo() {") + kLineEnd;
    *out += "sx = \"/Q7Process/%23%23" + std::to_string(state.windowProcess) + "\"" + kLineEnd;
    *out += std::string("newwind = window.open(sx)") + kLineEnd;
    *out += std::string("newwind.location.href = sx") + kLineEnd;
    *out += std::string("}") + kLineEnd + "</script>" + kLineEnd;
  }
}

void WriteContextualBody(std::string* out, ContextualPageState& state,
                         const std::string* background, const std::string* colour) {
  std::string attributes;
  if (background != nullptr) attributes += " BACKGROUND =\"" + *background + "\"";
  if (colour != nullptr) attributes += Attribute("BGCOLOR", *colour);
  const bool refresh = state.refreshTicks > 0;
  if (state.openWindow) {
    // Cleared once used, so another page written with the same state does not open the window
    // again. The loadtwo function called here is the one the head wrote under the same flag.
    state.openWindow = false;
    *out += "<BODY onload=\"loadtwo();";
    *out += refresh ? " " + TimerCall(state.refreshTicks) + "\"" : std::string("\"");
    *out += attributes;
  } else {
    *out += "<BODY" + attributes;
    if (refresh) *out += " onload=\"" + TimerCall(state.refreshTicks) + "\"";
  }
  *out += std::string(">") + kLineEnd;
  // The onload event fires after the page is parsed, so fdrefresh may be defined after the body
  // tag that starts its timer. The function sets the timer again after asking for the new
  // location.
  if (!refresh) return;
  *out += std::string("<script language=\"JavaScript\">") + kLineEnd;
  *out += std::string("window.onerror = null;") + kLineEnd;
  *out += std::string("function fdrefresh()") + kLineEnd + "{" + kLineEnd;
  *out += "\tlocation.href=\"" +
          (state.cookies ? std::string("Q7REFRESH")
                         : "/Q7REFRESH/%23%23" + std::to_string(state.sessionKey) + ".0") +
          "\";" + kLineEnd;
  *out += "\t" + TimerCall(state.refreshTicks) + ";" + kLineEnd;
  *out += std::string("}") + kLineEnd + "</script>" + kLineEnd;
}

SInt32 MenuCellWidth(SInt32 menuCount, SInt32 position) {
  if (menuCount <= 0) return 0;
  const SInt32 row = position / 5;
  const SInt32 place = position % 5;
  const SInt32 lastRow = (menuCount - 1) / 5;
  // Rows hold five menus; only the last row of a longer bar can be shorter. Its last cell takes
  // what is left of 100: with 7 menus, positions 5 and 6 get 20 and 80.
  SInt32 rowSize = 5;
  if (menuCount > 5 && row == lastRow) {
    rowSize = menuCount - row * 5;
    if (rowSize % 5 == 0) rowSize = 5;
  }
  const SInt32 each = menuCount < 5 ? 100 / menuCount : 20;
  return place == rowSize - 1 ? 100 - each * place : each;
}

std::string MakeContextualHomePage(SInt16 n, const ContextualMenuBar& bar,
                                   ContextualPageState& state) {
  std::string page = "<!DOCTYPE HTML PUBLIC \"";
  page +=
      state.browserKind == 3 ? "-//W3C//DTD HTML 4.0 Final//EN" : "-//W3C//DTD HTML 3.2 Final//EN";
  page += std::string("\">") + kLineEnd + "<HTML>" + kLineEnd;
  WriteContextualHead(&page, state);
  page += std::string("<META NAME=\"GENERATOR\" CONTENT=\"Q7base - Q7\">") + kLineEnd;
  page += "<TITLE>Menu Bar " + std::to_string(n) + "</TITLE>" + kLineEnd;
  page += std::string("</HEAD>") + kLineEnd;
  const std::string colour = "#EEEEEE";
  WriteContextualBody(&page, state, nullptr, &colour);
  // A bar of 7 menus gives two tables, of 5 and 2 menus; an empty bar gives none.
  for (size_t first = 0; first < bar.menus.size(); first += 5)
    WriteMenuRow(&page, n, bar, first, std::min<size_t>(5, bar.menus.size() - first), state);
  if (state.menuPicture) {
    page += std::string("<BR><BR>") + kLineEnd + "<CENTER>" + kLineEnd;
    page += "<IMG SRC=\"/Q7img/Q7mbarpict/" + std::to_string(n + kMenuBarPictureBase) +
            "\" ALT=\"Image\"></CENTER>" + kLineEnd;
  }
  page += std::string("</BODY>") + kLineEnd + "</HTML>" + kLineEnd + kLineEnd;
  return page;
}

std::string MakeWindowClosePage() {
  return std::string("<HTML>") + kLineEnd + "<BODY onload=\"window.close();\">" + kLineEnd +
         "</BODY>" + kLineEnd + "</HTML>" + kLineEnd;
}

}  // namespace server
