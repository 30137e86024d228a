#include "reports/quickreport/ui/QRHTMLOutput.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VReal.h"
#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/HostCallback.h"
#include "framework/system/VHandleStream.h"
#include "framework/system/VIntlMgr.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/CommandOutputForTests.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/ResponderTestSupport.h"
#include "reports/quickreport/QRDocument.h"
#include "reports/quickreport/ui/QROutput.h"
#include "shell/ApplicationTestFiles.h"

// A named namespace: the unity build joins this file with the outputs' others.
namespace quickreport::htmltest {

std::string ReadFile(const std::string& posixPath) {
  std::ifstream in(posixPath, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

VText Txt(const std::string& text) {
  VText out;
  out.FromCString(text.c_str(), kCharSetMacRoman);
  return out;
}

std::string TextOf(const VString& text) {
  std::vector<char> bytes(size_t(text.GetLength()) * 2 + 1, '\0');
  text.ToCString(bytes.data(), SInt32(bytes.size()), kCharSetMacRoman);
  return bytes.data();
}

// The template's UTF-8 bytes (ASCII in these tests) as a CUniString.
CUniString Uni(const std::string& ascii) { return CUniString(ascii.c_str()); }

class NoEditorOwner : public QRDocumentOwner {
 public:
  void DocumentChanged(const CQR_Document&) override {}
  void ShowEditorForKind(SInt32) override {}
};

// One body line: its kind and the cells' values ("#n" a real n, "#nil" a
// missing element; an empty list no array at all).
struct Line {
  SInt32 kind;
  std::vector<std::vector<std::string>> cells;
};

// Three columns in the document (each with a break level and the grand
// total), the application's resources open (the default template), the
// database's folder a scratch folder the host answers.
class QRHTMLOutputTest : public language::test::ProcessLanguageFixture {
 protected:
  void SetUp() override {
    ProcessLanguageFixture::SetUp();
    FakeHost::Instance().Reset();
    ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
    databaseFolder_ = platform::ColonPathFromPosix(folder_.path()) + ":";
    FakeHost::Instance().handlers[kHostSelStructurePath] = [this](HostParamBlock* b) {
      b->text[0] = UInt8(databaseFolder_.size());
      std::memcpy(b->text + 1, databaseFolder_.data(), databaseFolder_.size());
    };
    const char* resources = std::getenv("Q7_RESOURCE_FILE");
    ASSERT_NE(resources, nullptr);
    appResFile_ = platform::OpenResFileAtPath(resources, fsRdPerm);
    ASSERT_GT(appResFile_, 0);
    ProcessOKValue() = 1;
    document_ = std::make_unique<CQR_Document>(&owner_, 1);
    for (int i = 0; i < 3; ++i) {
      auto column = std::make_unique<CQR_Column>(document_.get());
      column->InsertBreakLine(0, -1);
      column->InsertBreakLine(1, -1);
      document_->Append(std::move(column));
    }
  }
  void TearDown() override {
    document_.reset();
    platform::CloseAllResFiles();
    FakeHost::Instance().Reset();
    ProcessLanguageFixture::TearDown();
  }

  std::string Colon(const std::string& name) const { return databaseFolder_ + name; }
  std::string Posix(const std::string& name) const { return folder_.Path(name); }

  // Runs titles and lines through the output in the computation's order
  // (column i of a line is the document's column i).
  void Run(CQR_Output& output, const std::vector<std::string>& titles,
           const std::vector<Line>& lines) {
    if (!output.BeginDocument()) {
      output.EndDocument();
      return;
    }
    ASSERT_TRUE(output.BeginPage());
    output.BeginTitleLine();
    for (size_t i = 0; i < titles.size(); ++i) {
      VText title = Txt(titles[i]);
      output.PutColumnTitle(&title, document_->Column(SInt32(i)), kQRTitleKindList, true, true);
    }
    output.EndTitleLine();
    for (const Line& line : lines) {
      output.BeginLine(line.kind);
      for (size_t i = 0; i < line.cells.size(); ++i) {
        CGenValueArray* values = nullptr;
        if (!line.cells[i].empty()) {
          values = new CGenValueArray;
          for (const std::string& v : line.cells[i]) {
            if (v == "#nil")
              values->Append(nullptr);
            else if (v.size() > 1 && v[0] == '#')
              values->Append(std::make_unique<VReal>(std::stod(v.substr(1))));
            else
              values->Append(std::unique_ptr<VValue>(Txt(v).Clone()));
          }
        }
        output.PutCell(values, document_->Column(SInt32(i)), line.kind, false);
      }
      output.EndLine();
    }
    output.EndPage();
    output.EndDocument();
  }

  // The page's table rows as both parsers read them (see testdata/html_cells.py).
  static std::string ParsedRows(const std::string& posixPath) {
    const char* source = std::getenv("Q7_SOURCE_DIR");
    EXPECT_NE(source, nullptr);
    return platform::test::CommandOutput(std::string("python3 '") + source +
                                         "/reports/quickreport/ui/testdata/html_cells.py' '" +
                                         posixPath + "' 2>&1");
  }

  shell::test::ScratchFolder folder_;
  std::string databaseFolder_;
  SInt16 appResFile_ = 0;
  NoEditorOwner owner_;
  std::unique_ptr<CQR_Document> document_;
};

// A bare template: one row section around one cell section.
const char* const kBareTemplate =
    "<html><body><table>"
    "<!--#Q7QRHeader--><tr><!--#Q7QRCol--><th><!--#Q7QRData--></th><!--/#Q7QRCol--></tr>"
    "<!--/#Q7QRHeader-->"
    "<!--#Q7QRRow--><tr><!--#Q7QRCol--><td><!--#Q7QRData--></td><!--/#Q7QRCol--></tr>"
    "<!--/#Q7QRRow--></table></body></html>";

// How the cell sections of the row template take the cells: an unnumbered
// section repeats once per column in column order, a numbered one takes its
// column in place and the others go in front of the unnumbered one; a row
// without cell sections has no cells, and a section without its data
// marker drops the value. The markers never reach the page.
TEST_F(QRHTMLOutputTest, CellSectionsTakeTheCellsOfTheirColumns) {
  const struct {
    const char* what;
    const char* row;
    std::string want;
  } cases[] = {
      {"one unnumbered section",
       "<tr><!--#Q7QRCol--><td><!--#Q7QRData--></td><!--/#Q7QRCol--></tr>",
       "<tr><td>a</td><td>b</td><td>c</td></tr>"},
      {"column 2 numbered, the others before the unnumbered one",
       "<tr><!--#Q7QRCol;2--><td id=\"two\"><!--#Q7QRData--></td><!--/#Q7QRCol-->"
       "<!--#Q7QRCol--><td><!--#Q7QRData--></td><!--/#Q7QRCol--></tr>",
       "<tr><td id=\"two\">b</td><td>a</td><td>c</td></tr>"},
      {"a numbered section alone: the other columns are dropped",
       "<tr><!--#Q7QRCol;3--><td><!--#Q7QRData--></td><!--/#Q7QRCol--></tr>",
       "<tr><td>c</td></tr>"},
      {"no cell section", "<tr><td>fixed</td></tr>", "<tr><td>fixed</td></tr>"},
      {"a section without its data marker", "<tr><!--#Q7QRCol--><td>x</td><!--/#Q7QRCol--></tr>",
       "<tr><td>x</td><td>x</td><td>x</td></tr>"},
      {"a marker with two numbers is no marker",
       "<tr><!--#Q7QRCol;1;2--><!--#Q7QRCol--><i><!--#Q7QRData--></i><!--/#Q7QRCol--></tr>",
       "<tr><!--#Q7QRCol;1;2--><i>a</i><i>b</i><i>c</i></tr>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CQR_HTML_Output output(document_.get(), Uni("cells.html"));
    output.SetTemplate(Uni(std::string("[<!--#Q7QRRow-->") + c.row + "<!--/#Q7QRRow-->]"));
    Run(output, {}, {{1, {{"a"}, {"b"}, {"c"}}}});
    EXPECT_EQ(ReadFile(Posix("cells.html")), "[" + c.want + "]");
    EXPECT_EQ(output.rowCount, 1);
  }
}

// The texts of values: an empty one is "&nbsp;", line ends and the values
// of one record are joined by "<br>", the characters of markup become
// numeric references; a line with no cell adds no row.
TEST_F(QRHTMLOutputTest, ValuesAreEscapedAndJoined) {
  const struct {
    const char* what;
    std::vector<std::string> values;
    std::string want;
  } cases[] = {
      {"an empty text", {""}, "&nbsp;"},
      {"no values at all", {}, "&nbsp;"},
      {"only missing values", {"#nil"}, "&nbsp;"},
      {"a line feed and a carriage return",
       {"one\ntwo\rthree\r\nfour"},
       "one<br>two<br>three<br>four"},
      {"two values of one record", {"Ada", "#nil", "Bea"}, "Ada<br>Bea"},
      {"markup", {"a<b & \"c\" > 'd'"}, "a&#60;b &#38; &#34;c&#34; &#62; &#39;d&#39;"},
      {"a marker in the data", {"<!--#Q7QRCol-->"}, "&#60;!--#Q7QRCol--&#62;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CQR_HTML_Output output(document_.get(), Uni("values.html"));
    output.SetTemplate(
        Uni("<!--#Q7QRRow-->(<!--#Q7QRCol;1--><!--#Q7QRData--><!--/#Q7QRCol-->)"
            "<!--/#Q7QRRow-->"));
    Run(output, {}, {{1, {c.values}}, {1, {}}});
    EXPECT_EQ(ReadFile(Posix("values.html")), "(" + c.want + ")");
  }
}

// A column that hides repeated values shows a value on the first body line
// and hides it on the lines after, where the computation says it repeats.
TEST_F(QRHTMLOutputTest, RepeatedValuesShowOnTheFirstBodyLineOnly) {
  CQR_HTML_Output output(document_.get(), Uni("repeated.html"));
  output.SetTemplate(
      Uni("<!--#Q7QRRow-->[<!--#Q7QRCol--><!--#Q7QRData-->;<!--/#Q7QRCol-->]"
          "<!--/#Q7QRRow-->"));
  ASSERT_TRUE(output.BeginDocument());
  for (int line = 0; line < 3; ++line) {
    output.BeginLine(kQRLineKindDetail);
    auto* values = new CGenValueArray;
    values->Append(std::unique_ptr<VValue>(Txt("Ada").Clone()));
    output.PutCell(values, document_->Column(0), kQRCellKindDetail, true);
    output.EndLine();
  }
  output.EndDocument();
  EXPECT_EQ(ReadFile(Posix("repeated.html")), "[Ada;][&nbsp;;][&nbsp;;]");
}

// The default template from the application's resources, read back by two
// HTML parsers: a title row and one row per line, the first body row in the
// alternate colour and the second in the background colour, the styles'
// tags and font, the character set UTF-8; the page header keeps its page
// number code.
TEST_F(QRHTMLOutputTest, DefaultTemplateParsesToTheReportsCells) {
  CQR_FontInfo detail;
  ASSERT_TRUE(document_->GetFontInfo(0, kQRStyleDetail, detail));
  detail.backColor = 0x00FFFFFF;
  detail.altBackColor = 0x00FFE0C0;  // 0x00BBGGRR
  detail.style = 1 | 4;
  document_->SetFontInfo(0, kQRStyleDetail, detail);
  document_->Column(1)->titleStyle.style = 2;
  document_->Column(1)->titleStyle.textColor = 0x000000FF;
  document_->SetHeaderFooterText(true, 2, Txt("Page #p"));
  document_->SetHeaderFooterText(false, 0, Txt("Caf\x8E & co"));
  CQR_HTML_Output output(document_.get(), Uni("page.html"));
  ASSERT_FALSE(output.GetTemplate().IsEmpty());
  Run(output, {"Name", "Amount", "Note"},
      {{1, {{"Ada"}, {"#12.5"}, {"x"}}},
       {1, {{"Bob"}, {"#3"}, {""}}},
       {2, {{"All"}, {"#15.5"}, {}}}});
  const std::string page = ReadFile(Posix("page.html"));
  EXPECT_NE(page.find("charset=UTF-8\""), std::string::npos);
  EXPECT_NE(page.find("Page #p"), std::string::npos);
  EXPECT_NE(page.find("Caf\xC3\xA9 &#38; co"), std::string::npos) << "UTF-8 text";
  EXPECT_EQ(page.find("<!--#Q7QR"), std::string::npos);
  EXPECT_EQ(page.find("<!--/#Q7QR"), std::string::npos);
  const std::string font = "font=" + TextOf(detail.fontName);
  const std::string plain = font + ";color=#000000;face=;";
  EXPECT_EQ(ParsedRows(Posix("page.html")),
            "bg=;font=;color=;face=;text= | bg=;font=;color=;face=;text= | "
            "bg=;font=;color=;face=;text=Page #p\n"
            "bg=#ffffff;" +
                plain + "text=Name | bg=#ffffff;" + font +
                ";color=#ff0000;face=I;text=Amount | bg=#ffffff;" + plain +
                "text=Note\n"
                "bg=#c0e0ff;" +
                font + ";color=#000000;face=B,U;text=Ada | bg=#ffffff;" + plain +
                "text=12.5 | bg=#ffffff;" + plain +
                "text=x\n"
                "bg=#ffffff;" +
                font + ";color=#000000;face=B,U;text=Bob | bg=#ffffff;" + plain +
                "text=3 | bg=#ffffff;" + plain +
                "text=\n"
                "bg=#ffffff;" +
                plain + "text=All | bg=#ffffff;" + plain + "text=15.5 | bg=#ffffff;" + plain +
                "text=\n"
                "bg=;font=;color=;face=;text=Caf\xC3\xA9 & co | bg=;font=;color=;face=;text= | "
                "bg=;font=;color=;face=;text=\n"
                "TAGS b,body,font,head,html,i,meta,table,td,th,title,tr,u\n");
}

// Data that holds markup (a value with a script element, a font name with
// a quotation mark, a title with an attribute's end) reads back as the same
// cells with no element of its own.
TEST_F(QRHTMLOutputTest, MarkupInDataAddsNoElement) {
  CQR_FontInfo detail;
  ASSERT_TRUE(document_->GetFontInfo(0, kQRStyleDetail, detail));
  detail.fontName.FromCString("Q7\" onmouseover=\"x", kCharSetMacRoman);
  document_->SetFontInfo(0, kQRStyleDetail, detail);
  document_->Column(0)->titleStyle.fontName.FromCString("T'\"><script>", kCharSetMacRoman);
  CQR_HTML_Output output(document_.get(), Uni("markup.html"));
  Run(output, {"<b>bold</b>"}, {{1, {{"<script>alert(1)</script>"}}}});
  const std::string rows = ParsedRows(Posix("markup.html"));
  EXPECT_EQ(rows.find("MISMATCH"), std::string::npos) << rows;
  EXPECT_NE(rows.find("font=T'\"><script>;color=#000000;face=;text=<b>bold</b>\n"),
            std::string::npos)
      << rows;
  EXPECT_NE(
      rows.find("font=Q7\" onmouseover=\"x;color=#000000;face=;text=<script>alert(1)</script>"),
      std::string::npos)
      << rows;
  EXPECT_NE(rows.find("TAGS body,font,head,html,meta,table,td,th,title,tr\n"), std::string::npos)
      << rows;
}

// Templates that give no page or part of one: an empty template (none set
// and no resource) answers false and writes nothing; missing Row or Header
// pairs leave that part of the template as it stands.
TEST_F(QRHTMLOutputTest, TemplatesWithoutTheirMarkers) {
  {
    SCOPED_TRACE("no template at all");
    platform::CloseAllResFiles();
    CQR_HTML_Output output(document_.get(), Uni("none.html"));
    EXPECT_TRUE(output.GetTemplate().IsEmpty());
    EXPECT_FALSE(output.BeginDocument());
    output.EndDocument();
    EXPECT_FALSE(std::filesystem::exists(Posix("none.html")));
    appResFile_ = platform::OpenResFileAtPath(std::getenv("Q7_RESOURCE_FILE"), fsRdPerm);
  }
  const struct {
    const char* what;
    const char* page;
    std::string want;
  } cases[] = {
      {"no markers", "<p>static</p>", "<p>static</p>"},
      {"a Row pair without its end", "<!--#Q7QRRow--><i><!--#Q7QRData--></i>",
       "<!--#Q7QRRow--><i><!--#Q7QRData--></i>"},
      {"a Header pair only, the title row filled",
       "<!--#Q7QRHeader--><tr><!--#Q7QRCol--><th><!--#Q7QRData--></th><!--/#Q7QRCol--></tr>"
       "<!--/#Q7QRHeader-->",
       "<tr><th>T</th></tr>"},
      {"the whole bare template", kBareTemplate,
       "<html><body><table><tr><th>T</th></tr><tr><td>v</td></tr></table></body></html>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CQR_HTML_Output output(document_.get(), Uni("markers.html"));
    output.SetTemplate(Uni(c.page));
    Run(output, {"T"}, {{1, {{"v"}}}});
    EXPECT_EQ(ReadFile(Posix("markers.html")), c.want);
  }
  // An empty template set by the language takes the default again.
  CQR_HTML_Output output(document_.get(), Uni("default.html"));
  output.SetTemplate(CUniString());
  EXPECT_TRUE(output.BeginDocument());
  EXPECT_FALSE(output.GetTemplate().IsEmpty());
  output.EndDocument();
  EXPECT_TRUE(std::filesystem::exists(Posix("default.html")));
}

// Where the page goes: a bare name into the database's folder, a colon path
// as it stands; no path asks the save dialog (cancelled: OK 0, nothing
// written; chosen: ".html" added once); a missing folder and a folder in
// the file's place leave OK 0 and write nothing.
TEST_F(QRHTMLOutputTest, PagePathsAndTheSaveDialog) {
  const struct {
    const char* given;
    std::string want;
  } paths[] = {
      {"report.html", Colon("report.html")},
      {"Other:place:report.html", "Other:place:report.html"},
      {"", ""},
  };
  for (const auto& c : paths) {
    SCOPED_TRACE(c.given);
    CQR_HTML_Output output(document_.get(), Uni(c.given));
    VText path = Txt("stale");
    output.GetDocumentPath(path);
    EXPECT_EQ(TextOf(path), c.want);
    EXPECT_EQ(DestinationOfOutput(&output, &path), kQRDestinationHTML);
    EXPECT_EQ(TextOf(path), c.want);
  }
  // The language's destination code 5 with its path argument.
  VText argument = Txt("dest.html");
  std::unique_ptr<CQR_Output> made =
      NewOutputForDestination(document_.get(), kQRDestinationHTML, &argument);
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(made->GetKind(), kQROutputHTML);
  VText path;
  made->GetDocumentPath(path);
  EXPECT_EQ(TextOf(path), Colon("dest.html"));
  made = MakeQuickReportOutput(document_.get(), kQROutputHTML);
  ASSERT_NE(made, nullptr);
  made->GetDocumentPath(path);
  EXPECT_EQ(path.GetLength(), 0);
  EXPECT_FALSE(made->GetTemplate().IsEmpty()) << "the default template";
  {
    SCOPED_TRACE("cancelled");
    platform::test::ScriptedResponder script;
    script.Expect(platform::QuestionKind::kFileDialog, "", platform::CancelAnswer());
    CQR_HTML_Output output(document_.get(), CUniString());
    Run(output, {"A"}, {{1, {{"1"}}}});
    EXPECT_EQ(ProcessOKValue(), 0);
    EXPECT_EQ(platform::sim::PendingQuestions(), 0u);
  }
  for (const char* chosen : {"chosen", "kept.HTML"}) {
    SCOPED_TRACE(chosen);
    ProcessOKValue() = 1;
    platform::test::ScriptedResponder script;
    script.Expect(platform::QuestionKind::kFileDialog, "",
                  platform::Answer{noErr, 0, Colon(chosen)});
    CQR_HTML_Output output(document_.get(), CUniString());
    output.SetTemplate(
        Uni("<!--#Q7QRRow--><!--#Q7QRCol--><!--#Q7QRData--><!--/#Q7QRCol-->"
            "<!--/#Q7QRRow-->"));
    Run(output, {"A"}, {{1, {{"1"}}}});
    const std::string name = std::strcmp(chosen, "chosen") == 0 ? "chosen.html" : chosen;
    EXPECT_EQ(ReadFile(Posix(name)), "1");
    VText path;
    output.GetDocumentPath(path);
    EXPECT_EQ(TextOf(path), Colon(name));
    EXPECT_EQ(ProcessOKValue(), 1);
  }
  std::filesystem::create_directory(Posix("taken.html"));
  for (const char* bad : {"missing:folder:page.html", "taken.html"}) {
    SCOPED_TRACE(bad);
    ProcessOKValue() = 1;
    CQR_HTML_Output output(document_.get(), Uni(bad));
    Run(output, {"A"}, {{1, {{"1"}}}});
    EXPECT_EQ(ProcessOKValue(), 0);
  }
}

// A page replaces the previous file in one step: a run abandoned or one
// whose file cannot be written leaves the old page whole, and nothing is
// left beside it.
TEST_F(QRHTMLOutputTest, AFailedRunLeavesThePreviousPage) {
  std::ofstream(Posix("kept.html")) << "old page";
  CQR_HTML_Output abandoned(document_.get(), Uni("kept.html"));
  ASSERT_TRUE(abandoned.BeginDocument());
  abandoned.BeginLine(1);
  abandoned.EndLine();
  abandoned.AbandonDocument();
  abandoned.EndDocument();
  EXPECT_EQ(ReadFile(Posix("kept.html")), "old page");
  CQR_HTML_Output whole(document_.get(), Uni("kept.html"));
  whole.SetTemplate(Uni("new page"));
  Run(whole, {}, {});
  EXPECT_EQ(ReadFile(Posix("kept.html")), "new page");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"kept.html"});
}

// Line separators are written as carriage returns, other characters beyond
// ASCII as UTF-8, whatever piece of 256 units they fall in.
TEST_F(QRHTMLOutputTest, PageBytesAreUtf8) {
  VIntlMgr* intl = new VIntlMgr(kDefaultDialect);
  intl->Load();
  VIntlMgr* saved = Framework().intlMgr;
  Framework().intlMgr = intl;
  std::u16string units = u"a\u2028b\u00e9\u20ac";
  units += std::u16string(253, u'x');
  units += u"\U0001F600z";  // a surrogate pair across the first piece's end
  CUniString page;
  page.FromUniChars(SInt32(units.size()), units.data());
  const std::string bytes = CQR_HTML_Output::PageBytes(page);
  Framework().intlMgr = saved;
  intl->Release();
  EXPECT_EQ(bytes, "a\rb\xC3\xA9\xE2\x82\xAC" + std::string(253, 'x') + "\xF0\x9F\x98\x80z");
}

// The document keeps its own template with the output: saved and loaded,
// the HTML output comes back with the template the language set.
TEST_F(QRHTMLOutputTest, TheTemplateTravelsWithTheDocument) {
  CurrentQROutputHooks().makeOutput = MakeQuickReportOutput;
  auto table = std::make_unique<TableStructure>();
  table->AddField("Name", kFieldAlpha);
  ASSERT_EQ(OpenTableStructures().Append(std::move(table), "Customers"), 1);
  const CUniString mine = Uni("<p>mine: <!--#Q7QRRow--><!--/#Q7QRRow--></p>\n\xA5");
  auto output = std::make_unique<CQR_HTML_Output>(document_.get(), CUniString());
  output->SetTemplate(mine);
  document_->SetOutput(std::move(output));
  Handle h = NewHandle(0);
  {
    VHandleStream stream(&h);
    ASSERT_EQ(document_->Save(stream), 0);
  }
  CQR_Document loaded(&owner_, 1);
  {
    VHandleStream stream(&h);
    ASSERT_EQ(loaded.Load(stream), 0);
  }
  DisposeHandle(h);
  CurrentQROutputHooks() = QROutputHooks{};
  OpenTableStructures().Clear();
  ASSERT_NE(loaded.output, nullptr);
  ASSERT_EQ(loaded.output->GetKind(), kQROutputHTML);
  const CUniString back = loaded.output->GetTemplate();
  ASSERT_EQ(back.GetLength(), mine.GetLength());
  EXPECT_EQ(std::memcmp(back.GetChars(), mine.GetChars(), size_t(mine.GetLength()) * 2), 0);
}

}  // namespace quickreport::htmltest
