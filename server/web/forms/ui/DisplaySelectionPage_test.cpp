/*
 * Checks the selection page against a scripted source that records the calls it receives and
 * answers each area with a short marker naming the layout, page and part. The fixture builds small
 * layouts in memory, renders into one reused buffer and hands back the text, which the tests
 * search for exact pieces of HTML. Call order, row and link counts, button forms and the document
 * type are checked separately, and a golden page covers a whole document.
 */
#include "server/web/forms/ui/DisplaySelectionPage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "forms/runtime/FormRecords.h"
#include "platform/Memory.h"
#include "server/web/forms/ui/WebFormLayout.h"
#include "server/web/forms/ui/WebFormPage.h"
#include "server/web/forms/ui/WebFormTestSupport.h"

namespace server {
namespace {

// A layout whose pages listed in `filled` hold one static text each; the
// others are empty.
WebFormLayout SelectionLayout(SInt32 pages, const std::vector<SInt32>& filled) {
  // The form record is grown to hold one page table entry per page, and the entries are zeroed so
  // that pages not in `filled` have no objects. The caller disposes of the layout.
  WebFormLayout layout;
  layout.form = forms::NewFormRecord();
  SetHandleSize(layout.form,
                Size(forms::FormRecord::kPageTableOffset + forms::kFormPageEntryBytes * pages));
  // The handle is dereferenced only after the resize, which may move the block.
  std::memset(*layout.form + forms::FormRecord::kPageTableOffset, 0,
              size_t(forms::kFormPageEntryBytes) * size_t(pages));
  // The stored count leaves out page 0: a layout of 3 pages has entries 0 to 2 and stores 2.
  forms::FormRecord::pageCount::Set(layout.form, SInt16(pages - 1));
  layout.areas.assign(size_t(pages), Rect{0, 0, 0, 0});
  for (SInt32 page : filled) {
    Handle text = forms::NewTextObjectRecord();
    // The single text is both first and last of its page, which makes a list of one object.
    forms::FormRecord::SetPageFirst(layout.form, page, text);
    forms::FormRecord::SetPageLast(layout.form, page, text);
  }
  return layout;
}

// The session's list: the selection, its settings, and what ran, in order.
class ScriptedSelection : public DisplaySelectionSource {
 public:
  // With the fixture's 20 rows per page, 45 records make two full pages and a third of 5 rows.
  SInt32 count = 45;
  DisplaySelectionSettings settings;
  bool pictureExists = true;
  // Only its address is used, to tell the detail layout from the header layout in RenderArea.
  const WebFormLayout* detail = nullptr;
  std::vector<std::string> calls;
  SInt32 nesting = 0;
  // The highest nesting seen. The counter is back at 0 after a render, so only this shows that it
  // was raised.
  SInt32 deepest = 0;

  SInt32 RecordCount() override { return count; }
  DisplaySelectionSettings Settings() override { return settings; }
  void GetFormName(Str255 out) override { test::SetPString(out, "List <A&B>"); }
  void RunFormEvent(SInt32 event) override { calls.push_back("event " + std::to_string(event)); }
  void BeginRows() override { calls.push_back("read-only"); }
  void ShowRow(SInt32 position) override {
    calls.push_back("row " + std::to_string(position) + " event 8");
  }
  void EndRows() override { calls.push_back("released"); }
  // The size is filled in even when the answer is false, so a page that ignored the answer would
  // print it and fail the missing picture case.
  bool ButtonPictureFrame(bool, SInt16, SInt32* width, SInt32* height) override {
    *width = 16;
    *height = 12;
    return pictureExists;
  }
  SInt16 RenderArea(const WebFormLayout& layout, SInt32 areaPage, SInt16 part,
                    HandleBuffer* output) override {
    // For example, the first column of a row becomes "[detail 2 part 0]" and its title "[title 2
    // part 0]".
    const std::string text = std::string(&layout == detail ? "[detail " : "[title ") +
                             std::to_string(areaPage) + " part " + std::to_string(part) + "]\r\n";
    return PutBufferCString(output, text.c_str());
  }
  void Nest(SInt32 delta) override {
    nesting += delta;
    deepest = std::max(deepest, nesting);
  }
};

// The search resumes one character after each match, so overlapping matches would count too.
size_t Occurrences(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != text.npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

class DisplaySelectionPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitHandleBuffer(&out_, 0, 0), noErr);
    page_.tableNumber = 12;
    page_.formPosition = 3;
    // The key and the page counter below it show up in the expected links as the suffix
    // "/%23%234242.7".
    page_.sessionKey = 4242;
    page_.pageCounter = 7;
    // The address stays valid when a test assigns a new layout to detail_, so the markers remain
    // right.
    source_.detail = &detail_;
    source_.settings.rowsPerPage = 20;
    source_.settings.maxPageLinks = 10;
    source_.settings.buttonPicture = 300;
  }
  void TearDown() override {
    DisposeHandleBuffer(&out_);
    DisposeWebFormLayout(&detail_);
    DisposeWebFormLayout(&header_);
  }
  std::string Render(bool fullPage) {
    // The buffer is shared by the renders of a test. Without this reset, a search for absent text
    // could hit the output of an earlier case.
    out_.length = 0;
    EXPECT_EQ(RenderDisplaySelectionPage(page_, source_, fullPage, detail_, header_, &out_), noErr);
    // Checked at each render, so every test also proves that the nesting is balanced.
    EXPECT_EQ(source_.nesting, 0);
    return test::BufferText(out_);
  }

  // A list form of one column with its title, and header and footer areas.
  WebFormLayout detail_ = SelectionLayout(3, {0, 1, 2});
  // Only page 2 is filled, the title of the single column. Having more than two pages is what
  // makes the title row appear.
  WebFormLayout header_ = SelectionLayout(3, {2});
  WebFormPage page_;
  ScriptedSelection source_;
  HandleBuffer out_{};
};

TEST_F(DisplaySelectionPageTest, RowsPerPageAndPageLinks) {
  const std::string link2 = "<A Href=\"/Q7DisplaySel/2/%23%234242.7\">2</A> ";
  struct Case {
    const char* what;
    SInt32 count, rowsPerPage, firstRow, maxLinks;
    size_t rows;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  // Most cases vary the 45 records by 20. A first row of 40 leaves 45 - 40 = 5 rows, the last at
  // position 44, while a first row of 50 is pulled back to 44 and falls on page 3.
  const std::vector<Case> cases = {
      {"45 by 20: three links, the current one without",
       45,
       20,
       0,
       10,
       20,
       {"\r\n1 " + link2 + "<A Href=\"/Q7DisplaySel/3/%23%234242.7\">3</A> \r\n\r\n"},
       {"/Q7DisplaySel/1/"}},
      {"the second page is current",
       45,
       20,
       20,
       10,
       20,
       {"<A Href=\"/Q7DisplaySel/1/%23%234242.7\">1</A> 2 <A Href"},
       {"/Q7DisplaySel/2/"}},
      {"the last page holds the rest", 45, 20, 40, 10, 5, {"/Q7disprec/44/"}, {"/Q7disprec/45/"}},
      {"a first row past the end is the last",
       45,
       20,
       50,
       10,
       1,
       {"/Q7disprec/44/", "</A> 3 \r\n"},
       {}},
      {"0 rows per page: all rows, no links",
       45,
       0,
       0,
       10,
       45,
       {"/Q7disprec/0/", "/Q7disprec/44/"},
       {"Q7DisplaySel"}},
      {"rows per page beyond the count: no links", 45, 50, 0, 10, 45, {}, {"Q7DisplaySel"}},
      {"at most two links", 45, 20, 0, 2, 20, {"\r\n1 " + link2 + "\r\n"}, {"/Q7DisplaySel/3/"}},
      {"an empty selection: the title row alone",
       0,
       20,
       0,
       10,
       0,
       {"<TH>\r\n[title 2 part 0]"},
       {"Q7disprec", "Q7DisplaySel"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    source_.count = c.count;
    source_.settings.rowsPerPage = c.rowsPerPage;
    source_.settings.firstRow = c.firstRow;
    source_.settings.maxPageLinks = c.maxLinks;
    const std::string html = Render(false);
    EXPECT_EQ(Occurrences(html, "<TR>"), c.rows + 1);  // and the title row
    // The piece has no leading slash, so it would count relative links as well as absolute ones.
    EXPECT_EQ(Occurrences(html, "Q7disprec/"), c.rows);
    for (const std::string& piece : c.present) EXPECT_NE(html.find(piece), html.npos) << piece;
    for (const std::string& piece : c.absent) EXPECT_EQ(html.find(piece), html.npos) << piece;
  }
}

TEST_F(DisplaySelectionPageTest, RowsAreDrawnReadOnlyEachWithItsRecordAndEvent8) {
  source_.count = 3;
  // The fixture's layout owns a handle, so it is disposed of before the new one replaces it.
  // TearDown then frees the replacement.
  DisposeWebFormLayout(&detail_);
  detail_ = SelectionLayout(4, {2, 3});  // two columns
  const std::string html = Render(false);
  // The whole list is compared, so an extra call or a changed order fails: the header event comes
  // before the read-only state, and the release after the last row.
  EXPECT_EQ(source_.calls,
            (std::vector<std::string>{"event 5", "read-only", "row 0 event 8", "row 1 event 8",
                                      "row 2 event 8", "released"}));
  EXPECT_EQ(source_.deepest, 1);
  // Each row: the button, then the two columns.
  const std::string row1 =
      "<TR>\r\n<TD>\r\n<A Href=\"/Q7disprec/1/%23%234242.7\"><IMG Src=\"/Q7img/q7res/300\" "
      "Width=\"16\" Height=\"12\" Border=\"0\" alt=\"Image Field\"></A>\r\n</TD>\r\n"
      "<TD>\r\n[detail 2 part 0]\r\n</TD>\r\n<TD>\r\n[detail 3 part 0]\r\n</TD>\r\n</TR>\r\n";
  EXPECT_NE(html.find(row1), html.npos) << html;
  // Three rows of one button cell and two column cells make 9. Title cells are TH and do not
  // count.
  EXPECT_EQ(Occurrences(html, "<TD>"), 9u);

  // An empty selection draws no row and touches no record.
  source_.calls.clear();
  source_.count = 0;
  (void)Render(false);
  // Only the header event remains, with neither the read-only call nor the release.
  EXPECT_EQ(source_.calls, (std::vector<std::string>{"event 5"}));
}

TEST_F(DisplaySelectionPageTest, RowButtonsByPictureAndUrlMode) {
  struct Case {
    const char* what;
    bool builtIn;
    bool exists;
    bool relative;
    std::string button;
  };
  const std::vector<Case> cases = {
      {"the structure's picture", false, true, false,
       "<A Href=\"/Q7disprec/7/%23%234242.7\"><IMG Src=\"/Q7img/q7res/300\" Width=\"16\" "
       "Height=\"12\" Border=\"0\" alt=\"Image Field\"></A>\r\n"},
      {"the built-in picture", true, true, false,
       "<A Href=\"/Q7disprec/7/%23%234242.7\"><IMG Src=\"/Q7img/Q7trueres/996\" Width=\"16\" "
       "Height=\"12\" Border=\"0\" alt=\"Image Field\"></A>\r\n"},
      {"a missing picture has no size", false, false, false,
       "<A Href=\"/Q7disprec/7/%23%234242.7\"><IMG Src=\"/Q7img/q7res/300\" Border=\"0\" "
       "alt=\"Image Field\"></A>\r\n"},
      {"relative URLs carry no suffix", false, true, true,
       "<A Href=\"Q7disprec/7\"><IMG Src=\"/Q7img/q7res/300\" Width=\"16\" Height=\"12\" "
       "Border=\"0\" alt=\"Image Field\"></A>\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Rendering starts at row 0 with 20 rows, so the row at position 7 that the cases look for is
    // on the page.
    source_.settings.builtInButton = c.builtIn;
    source_.pictureExists = c.exists;
    page_.relativeUrls = c.relative;
    const std::string html = Render(false);
    EXPECT_NE(html.find(c.button), html.npos) << html;
  }
  // Page links follow the same rule as row links: no leading slash and no suffix.
  page_.relativeUrls = true;
  const std::string html = Render(false);
  EXPECT_NE(html.find("<A Href=\"Q7DisplaySel/2\">2</A> "), html.npos);
}

TEST_F(DisplaySelectionPageTest, TheDocumentTypeFollowsTheBrowserAndTheKindIsRestored) {
  struct Case {
    SInt32 browserKind;
    std::string agent;
    bool html40;
  };
  // The agent matters only for the automatic kind. A fixed kind decides alone, as the table kind
  // with a Mozilla agent and the positioned kind with no agent show.
  const std::vector<Case> cases = {
      {kBrowserAutomatic, "Mozilla/5.0 (X11)", true},
      {kBrowserAutomatic, "Mozilla/4.0 (compatible)", true},
      {kBrowserAutomatic, "curl/8.0", false},
      {kBrowserTable32, "Mozilla/5.0", false},
      {kBrowserPositioned40, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.agent);
    page_.browserKind = c.browserKind;
    page_.userAgent = c.agent;
    const std::string html = Render(true);
    // Searching backwards from position 0 can match only at the start, so this tests that the page
    // begins with the document type.
    EXPECT_EQ(html.rfind(c.html40 ? "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Final//EN\">\r\n"
                                  : "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\r\n",
                         0),
              0u);
    // The first two cases switch the kind during the render, so they are the ones that would catch
    // a missing restore.
    EXPECT_EQ(page_.browserKind, c.browserKind);
  }
}

TEST_F(DisplaySelectionPageTest, AFullPageMatchesItsGolden) {
  // Three records by two, starting at row 2, give the second and last page: one row, a link to
  // page 1 and a plain 2.
  source_.count = 3;
  source_.settings.rowsPerPage = 2;
  source_.settings.firstRow = 2;
  // A fixed kind keeps the document type independent of the agent text.
  page_.browserKind = kBrowserTable32;
  const std::string html = Render(true);
  EXPECT_EQ(html, test::GoldenPage("selection32.html"));
}

}  // namespace
}  // namespace server
