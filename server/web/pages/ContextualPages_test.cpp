// The generated pages of contextual sessions, against pages written out by
// hand.
#include "server/web/pages/ContextualPages.h"

#include <gtest/gtest.h>

#include <string>

namespace server {
namespace {

// The first menu's three items reach three outcomes in the page: a link, grey text, and a link
// with a target of its own. The second menu's title holds "<", so the page must show it escaped as
// "&#60;". With two menus each cell is 50% wide.
ContextualMenuBar TwoMenus() {
  ContextualMenuBar bar;
  ContextualMenu file;
  file.title = "File";
  file.items.push_back({"Open", "OpenIt", 0, true, false});
  file.items.push_back({"Off", "OpenIt", 0, false, false});   // disabled
  file.items.push_back({"Report", "Report", 0, true, true});  // a window of its own
  ContextualMenu edit;
  edit.title = "A<B";
  edit.items.push_back({"Staff only", "Staff", 9, true, false});  // refused by the test's rule
  bar.menus = {file, edit};
  return bar;
}

// The host has a name and a port that pass the host check, so pages made from this state get a
// BASE line unless a case replaces the host. The suffix text and the session key are separate
// values: links carry "1234.5", while the refresh URL is built with 1234.
ContextualPageState StateWithHost() {
  ContextualPageState state;
  state.host = "shop.example:8080";
  state.suffixText = "1234.5";
  state.sessionKey = 1234;
  // Group 9 is refused here, so "Staff only" comes out as grey text although its enabled flag is
  // true, just like the disabled "Off".
  state.itemAllowed = [](const ContextualMenuItem& item) { return item.accessGroup != 9; };
  return state;
}

TEST(ContextualHomePage, TheMenuBarPageIsWrittenByteForByte) {
  ContextualPageState state = StateWithHost();
  // The numbers in "Q7menu/2-1-1" are the bar passed here, then menu and item counted from 1. That
  // link is relative, so the browser resolves it under the BASE path and the suffix comes along.
  // "/Q7METHOD/Report" starts at the root and so drops it.
  const std::string page = MakeContextualHomePage(2, TwoMenus(), state);
  const std::string expected =
      "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\r\n"
      "<HTML>\r\n"
      "<HEAD>\r\n"
      "<BASE HREF=\"http://shop.example:8080/%23%231234.5/\">\r\n"
      "<META NAME=\"GENERATOR\" CONTENT=\"Q7base - Q7\">\r\n"
      "<TITLE>Menu Bar 2</TITLE>\r\n"
      "</HEAD>\r\n"
      "<BODY BGCOLOR=\"#EEEEEE\">\r\n"
      "<TABLE WIDTH=\"100%\" BORDER=\"0\" CELLPADDING=\"0\" CELLSPACING=\"1\" "
      "BGCOLOR=\"#CCCCCC\">\r\n"
      "<TR>\r\n"
      "<TD VALIGN=\"TOP\">\r\n"
      "<TABLE WIDTH=\"100%\" BORDER=\"0\" CELLPADDING=\"0\" CELLSPACING=\"1\">\r\n"
      "<TR>\r\n"
      "<TD NOWRAP WIDTH=\"50%\" HEIGHT=\"20\" VALIGN=\"MIDDLE\" BGCOLOR=\"#000000\">"
      "<FONT COLOR=\"#FFFFFF\"><B>&nbsp;File&nbsp;&nbsp;&nbsp;</B></FONT></TD>\r\n"
      "<TD NOWRAP WIDTH=\"50%\" HEIGHT=\"20\" VALIGN=\"MIDDLE\" BGCOLOR=\"#000000\">"
      "<FONT COLOR=\"#FFFFFF\"><B>&nbsp;A&#60;B&nbsp;&nbsp;&nbsp;</B></FONT></TD>\r\n"
      "</TR>\r\n"
      "<TR>\r\n"
      "<TD NOWRAP WIDTH=\"50%\" VALIGN=\"TOP\" BGCOLOR=\"#FFFFFF\">\r\n"
      "<BR><B>&nbsp;</B><A Href=\"Q7menu/2-1-1\">Open</A>\r\n&nbsp;&nbsp;&nbsp;"
      "<BR>\r\n<FONT COLOR=\"#777777\"><B>&nbsp;</B>Off   </FONT>"
      "<BR><B>&nbsp;</B><A Href=\"/Q7METHOD/Report\" Target=\"_blank\">Report</A>\r\n"
      "&nbsp;&nbsp;&nbsp;"
      "<BR>&nbsp;</TD>\r\n"
      "<TD NOWRAP WIDTH=\"50%\" VALIGN=\"TOP\" BGCOLOR=\"#FFFFFF\">\r\n"
      "<BR>\r\n<FONT COLOR=\"#777777\"><B>&nbsp;</B>Staff only   </FONT>"
      "<BR>&nbsp;</TD>\r\n"
      "</TR>\r\n</TABLE>\r\n</TD>\r\n</TR>\r\n</TABLE>\r\n<BR>\r\n"
      "</BODY>\r\n"
      "</HTML>\r\n"
      "\r\n";
  EXPECT_EQ(page, expected);
}

TEST(ContextualHomePage, WithoutAUsableHostNoBaseAndEveryLinkCarriesTheSuffix) {
  // Each host breaks a different rule: empty, markup characters, a slash, a user part, an unclosed
  // bracket, and a port above 65535. None of them may reach the BASE line.
  for (const char* host : {"", "evil.example\"><script>", "a/b", "user@host", "[::1", "x:99999"}) {
    SCOPED_TRACE(host);
    ContextualPageState state = StateWithHost();
    state.host = host;
    const std::string page = MakeContextualHomePage(1, TwoMenus(), state);
    EXPECT_EQ(page.find("<BASE"), std::string::npos);
    // Without BASE a relative link would lose the session, so the link starts at the root and ends
    // with the suffix.
    EXPECT_NE(page.find("<A Href=\"/Q7menu/1-1-1/%23%231234.5\">"), std::string::npos) << page;
    // The new-process item opens a session of its own: no suffix.
    EXPECT_NE(page.find("<A Href=\"/Q7METHOD/Report\" Target=\"_blank\">"), std::string::npos);
    EXPECT_FALSE(state.cookies);
  }
  // The accepted forms are a bare name, an IPv4 address with a port, a bracketed IPv6 address with
  // a port, and a name with hyphens, digits and dots.
  for (const char* host : {"localhost", "127.0.0.1:8080", "[::1]:80", "www.shop-1.example"}) {
    SCOPED_TRACE(host);
    EXPECT_TRUE(IsUsableHostField(host));
  }
}

// A full row is five cells of 20%. In a bar of more than five menus, a last cell that leaves its
// row short is widened to fill it: seven menus leave two in the second row, 20 + 80. Ten fill both
// rows, so nothing is widened. Up to five menus share the width evenly in whole percents, so three
// get 33 each.
TEST(ContextualHomePage, CellWidthsFollowTheRowsOfFive) {
  struct Case {
    SInt32 menus;
    std::vector<SInt32> widths;
  } cases[] = {
      {1, {100}},
      {3, {33, 33, 33}},
      {5, {20, 20, 20, 20, 20}},
      {7, {20, 20, 20, 20, 20, 20, 80}},
      {10, {20, 20, 20, 20, 20, 20, 20, 20, 20, 20}},
      {12, {20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 80}},
  };
  for (const Case& c : cases) {
    std::vector<SInt32> widths;
    for (SInt32 i = 0; i < c.menus; ++i) widths.push_back(MenuCellWidth(c.menus, i));
    EXPECT_EQ(widths, c.widths) << c.menus;
  }
  // Seven menus make two rows in the page.
  ContextualMenuBar bar;
  bar.menus.resize(7, ContextualMenu{"M", {}});
  ContextualPageState state = StateWithHost();
  const std::string page = MakeContextualHomePage(1, bar, state);
  size_t rows = 0;
  // The grey colour belongs to the outer table, which is written once for each row of menus, so
  // counting it counts rows. Searching on from at + 1 keeps the loop from finding the same match
  // again.
  for (size_t at = page.find("BGCOLOR=\"#CCCCCC\""); at != std::string::npos;
       at = page.find("BGCOLOR=\"#CCCCCC\"", at + 1))
    ++rows;
  EXPECT_EQ(rows, 2u);
  EXPECT_NE(page.find("WIDTH=\"80%\""), std::string::npos);
}

TEST(ContextualHomePage, TheRefreshTimerTheNewWindowAndThePicture) {
  ContextualPageState state = StateWithHost();
  // A tick is a sixtieth of a second, so 150 * 1000 / 60 gives 2500, and the 60 ticks further down
  // give 1000.
  state.refreshTicks = 150;  // 2,500 ms
  state.openWindow = true;
  state.windowProcess = 12;
  state.menuPicture = true;
  // With cookies off the refresh URL must name the session itself, hence "/Q7REFRESH/%23%231234.0"
  // below. The plain state leaves cookies as they come and expects the bare "Q7REFRESH".
  state.cookies = false;
  const std::string page = MakeContextualHomePage(3, TwoMenus(), state);
  EXPECT_NE(page.find("<script language=\"JavaScript\">function loadtwo() {\r\n"
                      "sx = \"/Q7Process/%23%2312\"\r\n"
                      "newwind = window.open(sx)\r\n"
                      "newwind.location.href = sx\r\n}\r\n</script>\r\n"),
            std::string::npos)
      << page;
  // A body has one onload, so opening the window and starting the timer share it. setTimeout fires
  // once, which is why fdrefresh arms it again.
  EXPECT_NE(page.find("<BODY onload=\"loadtwo(); wtimer=window.setTimeout('fdrefresh()',2500)\" "
                      "BGCOLOR=\"#EEEEEE\">\r\n"
                      "<script language=\"JavaScript\">\r\nwindow.onerror = null;\r\n"
                      "function fdrefresh()\r\n{\r\n"
                      "\tlocation.href=\"/Q7REFRESH/%23%231234.0\";\r\n"
                      "\twtimer=window.setTimeout('fdrefresh()',2500);\r\n}\r\n</script>\r\n"),
            std::string::npos)
      << page;
  EXPECT_FALSE(state.openWindow);  // shown once
  EXPECT_NE(page.find("<BR><BR>\r\n<CENTER>\r\n<IMG SRC=\"/Q7img/Q7mbarpict/503\" "
                      "ALT=\"Image\"></CENTER>\r\n</BODY>"),
            std::string::npos);

  // Without the new window the timer goes into the body's own onload.
  std::string body;
  ContextualPageState plain = StateWithHost();
  plain.refreshTicks = 60;
  // The body is written directly, without a menu bar page around it, and the first line alone is
  // compared up to its line end.
  WriteContextualBody(&body, plain, nullptr, nullptr);
  EXPECT_EQ(body.substr(0, body.find("\r\n")),
            "<BODY onload=\"wtimer=window.setTimeout('fdrefresh()',1000)\">");
  EXPECT_NE(body.find("\tlocation.href=\"Q7REFRESH\";"), std::string::npos);
}

TEST(ContextualHomePage, TheWindowClosePage) {
  EXPECT_EQ(MakeWindowClosePage(),
            "<HTML>\r\n<BODY onload=\"window.close();\">\r\n</BODY>\r\n</HTML>\r\n");
}

}  // namespace
}  // namespace server
