/*
 * Renders form pages from hand-built form objects and checks the HTML, either whole against stored
 * golden pages or by the few strings that a rule decides. A case places its objects with the base
 * fixture's builders, takes a page from MakePage, adjusts its fields and calls Render, which
 * writes into the fixture's shared output buffer. Objects and buffer both outlive a render, so a
 * loop empties the buffer before it renders again and clears the records before it builds a
 * different set of objects. The objects must be in place before the render, because a null object
 * list means the form context's current page.
 */
#include "server/web/forms/ui/WebFormPages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "forms/runtime/FormRecords.h"
#include "server/web/forms/ui/SessionFormPages.h"
#include "server/web/forms/ui/WebFormPage.h"
#include "server/web/forms/ui/WebFormTestSupport.h"
#include "server/web/protocol/VHTTPHeader.h"

namespace server {
namespace {

using test::BufferText;
using test::GoldenPage;
using test::WebFormTest;

class WebFormPagesTest : public WebFormTest {
 protected:
  // Returns the whole text of the shared buffer, not just what this call added. A second render in
  // the same test needs out.length set to 0 first, or the earlier page would still stand in front.
  std::string Render(WebFormPage& page, bool fullPage = true, Handle objects = nullptr) {
    const SInt16 result = RenderFormPage(page, fullPage, 0, objects, &out);
    EXPECT_EQ(result, noErr);
    return BufferText(out);
  }
  // A mismatch does not end the test, so control goes on to save the produced page as name.actual
  // in TMPDIR, or in /tmp when that is unset, for comparison with the golden page. Binary mode
  // keeps the CR LF line ends as they were rendered. If the file cannot be opened the save is
  // skipped; the failure is already recorded.
  void ExpectGolden(const std::string& page, const std::string& name) {
    const std::string golden = GoldenPage(name);
    EXPECT_EQ(page, golden) << name;
    if (page != golden) {
      const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                               "/" + name + ".actual";
      if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(page.data(), 1, page.size(), f);
        std::fclose(f);
      }
    }
  }
};

// Takes the page up to its first CR LF. A page without one comes back whole, so an empty page
// gives "" and matches neither document type.
std::string DocType(const std::string& page) { return page.substr(0, page.find("\r\n")); }
constexpr const char* k32 = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">";
constexpr const char* k40 = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Final//EN\">";

TEST_F(WebFormPagesTest, TheStyleFollowsTheBrowserKindTheUserAgentAndListMode) {
  Text(Rect{10, 10, 25, 60}, "Name");
  struct Case {
    SInt32 browserKind;
    const char* userAgent;
    bool listMode;
    const char* docType;
  };
  // The user agent counts just for kind 0, where the match ignores case and may sit in the middle
  // of the text. Kinds 1 and 2 stay with HTML 3.2 even for Mozilla/5.0, and list mode overrides
  // both a matching agent and kind 3.
  const Case cases[] = {
      {0, "mozilla/4.0 (compatible)", false, k40},
      {0, "Something Mozilla/5.0 Gecko", false, k40},
      {0, "Lynx/2.8", false, k32},
      {0, "", false, k32},
      {0, "Mozilla/4.0", true, k32},
      {3, "", false, k40},
      {3, "", true, k32},
      {1, "Mozilla/5.0", false, k32},
      {2, "Mozilla/5.0", false, k32},
  };
  for (const Case& c : cases) {
    WebFormPage page = MakePage(c.browserKind, c.listMode);
    page.userAgent = c.userAgent;
    out.length = 0;
    EXPECT_EQ(DocType(Render(page)), c.docType) << c.browserKind << " " << c.userAgent;
    // The style choice must not leave its result in the page: a kind 0 page has to be judged by
    // its user agent again at the next render.
    EXPECT_EQ(page.browserKind, c.browserKind) << "the browser kind is back";
  }
}

TEST_F(WebFormPagesTest, Html32PageWithALayoutTable) {
  Text(Rect{10, 10, 25, 60}, "Name");
  Text(Rect{30, 10, 45, 60}, "City");
  Line(Rect{100, 200, 150, 200});  // vertical: not part of the page
  WebFormPage page = MakePage(2);
  ExpectGolden(Render(page), "table32.html");
}

TEST_F(WebFormPagesTest, Html40PageWithPositionedBlocks) {
  Text(Rect{10, 10, 25, 60}, "Name");
  Handle rule = Rectangle(Rect{40, 10, 41, 200});
  forms::ShapeObjectRecord::penWidth::Set(rule, 1);
  forms::ShapeObjectRecord::penHeight::Set(rule, 2);
  Handle box = Rectangle(Rect{50, 10, 90, 200});
  forms::ShapeObjectRecord::penWidth::Set(box, 2);
  // Pen width and height differ, and the colour below has three different bytes, so that exchanged
  // sizes or a wrong byte order can show up in the golden page.
  forms::ShapeObjectRecord::penHeight::Set(box, 4);
  forms::ShapeObjectRecord::filled::Set(box, 1);
  forms::ShapeObjectRecord::foreColor::Set(box, 0x123456);
  Line(Rect{100, 10, 100, 200});  // no height: no block
  Line(Rect{110, 10, 111, 200});  // one pixel high: "<HR>" in its block
  Picture(Rect{0, 0, 300, 300}, forms::kPictureObject, 2, 77);  // the page background
  WebFormPage page = MakePage(3);
  // The pending error text holds what a visitor posted: written escaped.
  const std::string posted = "<b>bad</b> & co";
  // The handle holds exactly the text's bytes with no terminating zero, so its length has to come
  // from the handle's size. The page gets the address of the local variable, not the handle
  // itself, which lets the render set the variable to null once the text is written.
  Handle error = NewHandle(Size(posted.size()));
  std::memcpy(*error, posted.data(), posted.size());
  page.pendingError = &error;
  ExpectGolden(Render(page), "blocks40.html");
  EXPECT_EQ(error, nullptr) << "the text is written once";
}

TEST_F(WebFormPagesTest, Html32PageWithInputsInItsTable) {
  Text(Rect{10, 10, 25, 60}, "Name");
  Handle ok = Variable(Rect{10, 100, 30, 160}, "bOK", 2);
  Str255 title;
  test::SetPString(title, "OK");
  // A button's title is read from the variable's format field, a Pascal string.
  forms::VariableObjectRecord::format::Set(ok, title);
  Line(Rect{40, 10, 41, 160});  // a rule in its own row
  WebFormPage page = MakePage(2);
  page.relativeUrls = true;
  page.host = "example.org";
  ExpectGolden(Render(page), "inputs32.html");
}

// The style rule of the page's only block of interest, by its identity.
std::string RuleOf(const std::string& page, const std::string& identity) {
  // The " {" after the identity keeps "2" from matching the rule of x20. The result stops before
  // the CR LF, and a missing rule gives "", which is also how the cases below state that no block
  // is expected.
  const size_t at = page.find("DIV.x" + identity + " {");
  if (at == std::string::npos) return "";
  return page.substr(at, page.find("\r\n", at) - at);
}

TEST_F(WebFormPagesTest, Html40RulesByKindAndDisplayKind) {
  struct Case {
    const char* what;
    UInt8 displayKind;  // 255: a field; 254: a group box
    bool scrollBar;
    const char* rule;  // "" no block
  };
  const Case cases[] = {
      {"enterable variable", 0, false,
       "DIV.x2 { position: absolute; top: 30px; left: 10px; height: 40px; width: 100px; "
       "font-size: 9pt; overflow: visible; }"},
      {"non-enterable variable with a scroll bar", 1, true,
       "DIV.x2 { position: absolute; top: 30px; left: 10px; height: 40px; width: 100px; "
       "font-size: 9pt; overflow: scroll; }"},
      {"non-enterable variable", 1, false,
       "DIV.x2 { position: absolute; top: 30px; left: 10px; height: 40px; width: 100px; "
       "font-size: 9pt; overflow: hidden; }"},
      {"button", 2, false,
       "DIV.x2 { position: absolute; top: 30px; left: 10px; height: 40px; width: 100px; "
       "font-size: 9pt; overflow: visible; }"},
      {"plug-in area", 11, false,
       "DIV.x2 { position: absolute; top: 30px; left: 10px; height: 40px; width: 100px; "
       "font-size: 9pt; overflow: hidden; }"},
      {"tab control: 20 high", 16, false,
       "DIV.x2 { position: absolute; top: 30px; left: 10px; height: 20px; width: 100px; "
       "font-size: 9pt; overflow: hidden; }"},
      {"bevel button: no block", 18, false, ""},
      {"list", 21, false,
       "DIV.x2 { position: absolute; top: 30px; left: 10px; height: 40px; width: 100px; "
       "font-size: 9pt; overflow: visible; }"},
      {"field", 255, false,
       "DIV.x2 { position: absolute; top: 30px; left: 10px; height: 40px; width: 100px; "
       "font-size: 9pt; overflow: visible; }"},
      {"group box: 20 high", 254, false,
       "DIV.x2 { position: absolute; top: 30px; left: 10px; height: 20px; width: 100px; "
       "overflow: hidden; }"},
  };
  for (const Case& c : cases) {
    // Takes the first place, so that the object under test is the second one and its rule is named
    // x2.
    Text(Rect{0, 0, 10, 40}, "a");
    // Rect order is top, left, bottom, right: height 70 - 30 = 40 and width 110 - 10 = 100, the
    // sizes in the expected rules. Tab controls and group boxes keep the width but are cut to a
    // height of 20.
    const Rect box = {30, 10, 70, 110};
    if (c.displayKind == 255) {
      Handle f = Field(box, 1);
      forms::FieldObjectRecord::fontSize::Set(f, 9);
    } else if (c.displayKind == 254) {
      Handle g = Text(box, "Group");
      // A group box is built as a text object with its kind changed. Its font size is set to 9 all
      // the same, to show that its rule carries no font-size.
      forms::FormObjectRecord::kind::Set(g, forms::kGroupBoxObject);
      forms::TextObjectRecord::fontSize::Set(g, 9);
    } else {
      Handle v = Variable(box, "v", c.displayKind);
      forms::VariableObjectRecord::fontSize::Set(v, 9);
      if (c.scrollBar) {
        // The cleared block makes the other fields of the extra record read as zero, so the
        // vertical scroll bar alone turns overflow from hidden to scroll.
        Handle extra = NewHandleClear(400);
        forms::ObjectExtraRecord::verticalScrollBar::Set(extra, 1);
        forms::VariableObjectRecord::extraRecord::Set(v, extra);
      }
    }
    WebFormPage page = MakePage(3);
    out.length = 0;
    const std::string html = Render(page);
    EXPECT_EQ(RuleOf(html, "2"), c.rule) << c.what;
    // A block is written only for HTML; a variable read outside a session
    // may have none, so only the rule-less kinds are checked for no block.
    if (*c.rule == 0) {
      EXPECT_EQ(html.find("<DIV CLASS=x2>"), std::string::npos) << c.what;
    }
    // Without this the next case's object would no longer be the second one, and the lookup of x2
    // would find an older object's rule.
    ClearRecords();
  }
}

TEST_F(WebFormPagesTest, TheEntryCheckScriptFollowsTheBodyOutsideListMode) {
  struct Case {
    bool setting;
    SInt32 browserKind;
    bool listMode;
    bool script;
  };
  // Kinds 2 and 3 cover both page styles; the last two cases show that list mode or the setting
  // being off each suppress the script.
  for (const Case c : {Case{true, 2, false, true}, Case{true, 3, false, true},
                       Case{true, 2, true, false}, Case{false, 2, false, false}}) {
    Text(Rect{0, 0, 10, 40}, "a");
    WebFormPage page = MakePage(c.browserKind, c.listMode);
    page.entryChecks = c.setting;
    out.length = 0;
    const std::string html = Render(page);
    const size_t script = html.find("<SCRIPT LANGUAGE=\"JAVASCRIPT\">");
    EXPECT_EQ(script != std::string::npos, c.script) << c.setting << c.browserKind << c.listMode;
    if (c.script) {
      // The bare body tag can be searched for because these pages have no background picture,
      // which would add an attribute to it. Were the tag absent, find would give npos, the largest
      // value, and the comparison would fail.
      EXPECT_LT(html.find("<BODY>"), script);
      EXPECT_LT(script, html.find("<FORM"));
    }
    ClearRecords();
  }
}

TEST_F(WebFormPagesTest, OneShownObjectHasNoTableEvenWithAGrid) {
  Text(Rect{30, 10, 45, 60}, "Alone");
  Line(Rect{100, 200, 150, 200});  // not shown
  WebFormPage page = MakePage(2);
  const std::string html = Render(page);
  EXPECT_EQ(html.find("<TABLE"), std::string::npos);
  // Flowing: (30 + 6) / 12 + 1 line breaks down to the object's top.
  EXPECT_NE(html.find("\">\r\n<BR>\r\n<BR>\r\n<BR>\r\n<BR>\r\nAlone</FORM>"), std::string::npos)
      << html;
}

// Edges snap to the nearest multiple of 5. B's right edge 61 becomes 60 and its bottom 32 becomes
// 30, so the shared cell runs from 10,10 to 30,60 and spans (60 - 10) / 5 = 10 columns and (30 -
// 10) / 5 = 4 rows.
TEST_F(WebFormPagesTest, ObjectsOfOneCellShareItInTheirOrder) {
  Text(Rect{11, 11, 20, 30}, "A");  // snaps to 10,10
  Text(Rect{12, 9, 32, 61}, "B");   // snaps to 10,10 too: the cell grows to 30, 60
  Text(Rect{50, 0, 55, 5}, "C");
  WebFormPage page = MakePage(2);
  const std::string html = Render(page);
  EXPECT_NE(html.find("<TD VALIGN=\"TOP\" COLSPAN=\"10\" ROWSPAN=\"4\">AB</TD>"), std::string::npos)
      << html;
}

// Kind 1 lets the objects flow even though two are shown, where kind 2 would lay them out in a
// table. The line counts as shown because its rectangle is 2 high.
TEST_F(WebFormPagesTest, HorizontalLinesAreRules) {
  Text(Rect{0, 0, 10, 40}, "Top");
  Line(Rect{20, 0, 22, 40});
  WebFormPage page = MakePage(1);
  const std::string html = Render(page);
  EXPECT_NE(html.find("Top<BR>\r\n<BR>\r\n<HR>\r\n</FORM>"), std::string::npos) << html;
}

// Object b is 20 wide and 10 high, hence 4 columns and 2 rows. Object a gets no COLSPAN attribute,
// which in HTML means one column.
TEST_F(WebFormPagesTest, ANarrowObjectStillMovesTheRowOn) {
  // Rounded to whole cells its width is 0: the cell must still span itself.
  Text(Rect{0, 0, 10, 1}, "a");
  Text(Rect{0, 20, 10, 40}, "b");
  WebFormPage page = MakePage(2);
  const std::string html = Render(page);
  EXPECT_NE(html.find("<TD VALIGN=\"TOP\" ROWSPAN=\"2\">a</TD>"), std::string::npos) << html;
  EXPECT_NE(html.find("<TD VALIGN=\"TOP\" COLSPAN=\"4\" ROWSPAN=\"2\">b</TD>"), std::string::npos);
}

// The far corner at 32010, 32040 would need about 6400 rows by 6400 columns of 5 pixels. The page
// falls back to flowing lines, and the distant object must still be written. The coordinates stay
// below 32767, the limit of a 16-bit Rect field.
TEST_F(WebFormPagesTest, AFormTooLargeForAGridFlows) {
  Text(Rect{0, 0, 10, 40}, "a");
  Text(Rect{32000, 32000, 32010, 32040}, "b");
  WebFormPage page = MakePage(2);
  const std::string html = Render(page);
  EXPECT_EQ(html.find("<TABLE"), std::string::npos);
  EXPECT_NE(html.find("b</FORM>"), std::string::npos);
}

TEST_F(WebFormPagesTest, TheFormActionAndTheTitle) {
  Text(Rect{0, 0, 10, 40}, "a");
  struct Case {
    bool relative;
    bool dialog;
    const char* action;
    const char* title;
  };
  // A relative action has neither leading slash nor session suffix, since the base URL supplies
  // the suffix. In the rooted form each # of the suffix is written %23; a bare # would start a URL
  // fragment, which browsers do not send to the server. Dialog mode changes the title and leaves
  // the action alone.
  const Case cases[] = {
      {true, false, "<FORM Method=\"POST\" Action=\"Q7dataentry/12/3/\">\r\n",
       "<TITLE>Data Entry: Customers</TITLE>\r\n"},
      {false, false, "<FORM Method=\"POST\" Action=\"/Q7dataentry/12/3/%23%234242.7\">\r\n",
       "<TITLE>Data Entry: Customers</TITLE>\r\n"},
      {false, true, "<FORM Method=\"POST\" Action=\"/Q7dataentry/12/3/%23%234242.7\">\r\n",
       "<TITLE>Q7 Dialog</TITLE>\r\n"},
  };
  for (const Case& c : cases) {
    WebFormPage page = MakePage(2);
    page.relativeUrls = c.relative;
    page.host = "example.org";  // a usable Host: the head's base URL carries the suffix
    page.dialogMode = c.dialog;
    out.length = 0;
    const std::string html = Render(page);
    EXPECT_NE(html.find(c.action), std::string::npos) << html;
    EXPECT_NE(html.find(c.title), std::string::npos) << html;
  }
}

// The host cannot be used in a base URL, so no base tag is written. Relative links would then lose
// the session suffix, and the action falls back to the rooted form although relativeUrls is set.
TEST_F(WebFormPagesTest, RelativeUrlsWithoutAUsableHostCarryTheSuffix) {
  Text(Rect{0, 0, 10, 40}, "a");
  WebFormPage page = MakePage(2);
  page.relativeUrls = true;
  page.host = "<script>";
  const std::string html = Render(page);
  EXPECT_EQ(html.find("<BASE"), std::string::npos);
  EXPECT_NE(html.find("Action=\"/Q7dataentry/12/3/%23%234242.7\""), std::string::npos) << html;
}

// Special characters become numeric references by character code: 38, 60 and 62. The exact match
// also catches double escaping, which would change the ampersands of the references themselves.
TEST_F(WebFormPagesTest, TheNameIsEscapedInTheTitle) {
  Text(Rect{0, 0, 10, 40}, "a");
  WebFormPage page = MakePage(2);
  page.formName = "A&B<C>";
  EXPECT_NE(Render(page).find("<TITLE>Data Entry: A&#38;B&#60;C&#62;</TITLE>"), std::string::npos);
}

TEST_F(WebFormPagesTest, NoTableNoObjectsNoOutput) {
  {
    // A context whose table is gone.
    Text(Rect{0, 0, 10, 40}, "a");
    WebFormPage page = MakePage(2);
    TableStructure* table = page.form->table;
    page.form->table = nullptr;
    EXPECT_EQ(RenderFormPage(page, true, 0, nullptr, &out), kWebFormWithoutTable);
    EXPECT_EQ(out.length, 0);
    // The context outlives this page, so its table is put back before further pages are made.
    page.form->table = table;
  }
  ClearRecords();
  for (SInt32 kind : {2, 3}) {
    Line(Rect{0, 0, 50, 0});  // a vertical line only: nothing shown
    // Both empty outcomes leave the buffer untouched, and the answer tells them apart: a missing
    // table is an error code, while a form with nothing to show is noErr. Kinds 2 and 3 check this
    // in both styles.
    WebFormPage page = MakePage(kind);
    EXPECT_EQ(RenderFormPage(page, true, 0, nullptr, &out), noErr);
    EXPECT_EQ(out.length, 0) << kind;
    ClearRecords();
  }
}

TEST_F(WebFormPagesTest, TheSessionHookWritesNothingOutsideASession) {
  Text(Rect{0, 0, 10, 40}, "a");
  WebFormPage page;
  // The context has an object to show, so the empty output comes from the absent session and not
  // from an empty form.
  EXPECT_FALSE(FillSessionFormPage(Context(), &page));
  RenderSessionFormPage(Context(), &out);
  EXPECT_EQ(out.length, 0);
}

TEST_F(WebFormPagesTest, AFullPageHasItsReplyHead) {
  Text(Rect{0, 0, 10, 40}, "a");
  WebFormPage page = MakePage(2);
  VHTTPHeader head;
  // The page keeps a plain pointer to the head, which must stay alive through the render. The
  // render fills it, so its fields can be read afterwards.
  page.replyHead = &head;
  const std::string reply = Render(page);
  const size_t bodyAt = reply.find("\r\n\r\n");
  ASSERT_NE(bodyAt, std::string::npos);
  // The first blank line ends the reply head; the 4 skips its two CR LF pairs. Content-Length must
  // equal the bytes after it, so the page has to be complete before the head can be written.
  const std::string body = reply.substr(bodyAt + 4);
  EXPECT_EQ(DocType(body), k32);
  EXPECT_EQ(head.GetContentLength(), SInt32(body.size()));
  std::string value;
  EXPECT_TRUE(head.GetField("Pragma", &value));
  EXPECT_EQ(value, "no-cache");
  EXPECT_TRUE(head.HasField("Last-Modified"));
  EXPECT_TRUE(head.HasField("Expires"));
  EXPECT_TRUE(head.GetField("Content-Type", &value));
  // Tests the start of the value alone, which leaves room for parameters after the media type.
  EXPECT_EQ(value.rfind("text/html", 0), 0u) << value;
}

TEST_F(WebFormPagesTest, AFragmentOpensAFormOnlyForObjectsThatPost) {
  // With its top at 10 a full page would put (10 + 6) / 12 + 1 = 2 line breaks before the label;
  // the fragment writes 1.
  Text(Rect{10, 0, 20, 40}, "label");
  WebFormPage page = MakePage(2, true);
  std::string html = Render(page, false);
  EXPECT_EQ(html.find("<FORM"), std::string::npos) << html;
  EXPECT_EQ(html.find("<HTML>"), std::string::npos);
  // In a fragment the first object's line breaks are one fewer.
  EXPECT_EQ(html, "<BR>\r\nlabel");
  // Added after the first render, yet the same page can be used again, because the objects are
  // looked up anew at each call. A button can post even in list mode, so the form element now
  // appears.
  Variable(Rect{30, 0, 40, 40}, "bOK", 2);
  out.length = 0;
  html = Render(page, false);
  EXPECT_NE(html.find("<FORM"), std::string::npos);
}

TEST_F(WebFormPagesTest, WhatMakesAnAreaPostSomething) {
  struct Case {
    const char* what;
    UInt8 displayKind;
    bool listMode;
    bool runtimeObject;
    bool needsNoForm;
  };
  const Case cases[] = {
      {"a button", 2, true, false, false},
      {"an enterable variable outside list mode", 0, false, true, false},
      {"an enterable variable in list mode", 0, true, true, true},
      {"a variable without run-time object", 1, false, false, true},
  };
  for (const Case& c : cases) {
    Text(Rect{0, 0, 10, 40}, "a");
    Variable(Rect{20, 0, 30, 40}, "v", c.displayKind);
    // An enterable variable counts as posting only with its run-time object, which is made after
    // the variable exists. The button case goes without, since its display kind is enough.
    if (c.runtimeObject) MakeRuntimeObjects();
    WebFormPage page = MakePage(2, c.listMode);
    // FormAreaNeedsNoForm reads list mode from the page in force. RenderFormPage sets that page
    // itself, but a direct call needs it set here.
    ScopedWebFormPage current(&page);
    EXPECT_EQ(FormAreaNeedsNoForm(page.form, Objects()), c.needsNoForm) << c.what;
    ClearRecords();
  }
}

TEST_F(WebFormPagesTest, TheBackgroundPictureUrl) {
  struct Case {
    UInt8 kind;
    bool relative;
    const char* url;
  };
  const Case cases[] = {
      {forms::kPictureObject, false, "/Q7img/Q7layout/77/%23%234242.77"},
      {forms::kPictureObject, true, "Q7img/Q7layout/77"},
      {forms::kLibraryPictureObject, false, "/Q7img/Q7static/300.77"},
  };
  for (const Case& c : cases) {
    // The picture lies at the origin in mode 2, which makes it the background. It does not count
    // as a shown object, so the two texts below are what gives the page something to render.
    Picture(Rect{0, 0, 300, 300}, c.kind, 2, 77);
    Text(Rect{0, 0, 10, 40}, "a");
    Text(Rect{20, 0, 30, 40}, "b");
    WebFormPage page = MakePage(2);
    page.relativeUrls = c.relative;
    page.host = "example.org";
    out.length = 0;
    const std::string html = Render(page);
    EXPECT_NE(html.find(std::string("<BODY BACKGROUND =\"") + c.url + "\">"), std::string::npos)
        << html;
    EXPECT_EQ(html.find("<IMG"), std::string::npos) << "not placed as an object";
    ClearRecords();
  }
}

}  // namespace
}  // namespace server
