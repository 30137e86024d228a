// The quick report commands as methods run them, over a small report model
// that the hooks stand for: area numbers of the running process only, the
// range checks in the order of the parameters, the conversions between the
// language's numbers and the document's (1-based columns, row codes,
// colours with red and blue swapped, automatic widths, alignments), sort
// lists, destinations and the document stored in a BLOB.
#include "language/commands/QuickReportCommands.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "language/commands/CommandTestSupport.h"
#include "language/commands/QuickReportHooks.h"
#include "language/core/LangArrays.h"
#include "language/core/VariableAccess.h"
#include "platform/Memory.h"
#include "shell/ErrorReporting.h"

namespace language::commands::quickreport_test {

using language::test::MakeLongint;
using language::test::MakeLongintArray;
using language::test::MakeReal;
using language::test::MakeRealArray;
using language::test::MakeText;
using language::test::TextOf;

// A report the hooks stand for.
struct FakeCell {
  // A cell holds a text and flags side by side. SET CELL with a text writes the first; with a
  // number it writes the flags and empties the text.
  std::string text;
  SInt32 flags = 0;
};
// Hooks address a column by its 0-based index, so column 2 of the language is columns[1]. The
// defaults are a visible column of automatic width that repeats its values.
struct FakeColumn {
  std::string title, source, format;
  bool hidden = false, repeat = true;
  SInt16 width = -1;  // automatic
  // One entry for each row of the report. The count depends on the report's kind and sorts, so
  // Reshape has to run after either changes or a column is added.
  std::vector<FakeCell> cells;
};
// The tests read and write these fields directly, both to prepare a state without going through
// other commands and to see what a command really stored.
struct FakeReport {
  // The document's numbering, one below the language's: kind 2 in a method is stored as 1, the
  // cross table.
  SInt32 kind = 0;
  SInt16 table = 1;
  std::vector<FakeColumn> columns;
  // Column numbers counted from 1, negative for descending: {3, -1} sorts on column 3 ascending,
  // then on column 1 descending. The number of entries is also the number of break levels.
  std::vector<SInt16> sorts;
  // The output kind as the language numbers it, 1 to 5, with no shift. Kind 3 is the spreadsheet
  // and kind 5 the HTML page.
  SInt32 output = 1;
  std::string document, htmlTemplate, reportText;
  // Keyed by 0-based column and row code. The page texts belong to no column, so their styles are
  // kept under column -1.
  std::map<std::pair<SInt32, SInt16>, QuickReportTextStyle> styles;
  // Keyed by 0-based column, row code and a single border bit; the value is the line kind and the
  // colour in the document's byte order. A mask is split into its bits before it is stored.
  std::map<std::tuple<SInt32, SInt16, SInt32>, std::pair<UInt8, SInt32>> borders;
  std::map<SInt16, bool> hiddenLines;
  std::map<SInt16, SInt16> breakSettings;
  // The first index is 0 for the header and 1 for the footer, while the language numbers the pages
  // 1 and 2; the second is the part, 0 to 2.
  std::string pageTexts[2][3];
  SInt16 heights[2] = {0, 0};
  // Settings 1 and 2 index this array directly, so slot 0 only keeps the numbers unshifted.
  SInt32 options[3] = {0, 1, 0};
  SInt32 selection[4] = {-1, -1, -1, -1};
  // Eight slots let parts 1 to 7 be used as indexes without a shift.
  SInt32 parts[8] = {};
  SInt32 clicked = 0;
  bool inForm = false;
  bool foreign = false;  // owned by another process
  std::vector<SInt32> editorCommands;
  SInt32 runs = 0;
};

// Everything the package holds outside a single report. Assigning a fresh FakePackage resets all
// areas and the numbering at once.
struct FakePackage {
  // A map keeps its entries in place when others are added, so the FakeReport references held by
  // the tests, and the area pointers made from them, stay valid until that very area is erased.
  std::map<SInt32, FakeReport> areas;
  // Numbering starts at 1 because 0 is not an area: it is the answer when no package is installed,
  // and SET REPORT TEXT takes it for the default text.
  SInt32 next = 1;
  bool spreadsheet = false;
  std::string defaultReportText;
  std::string lastDocumentRun;
  SInt16 lastTableRun = 0;
};
// The hook lambdas capture nothing and reach their state through this one object, which the
// fixture replaces around each test.
FakePackage gPackage;

// An area is an opaque pointer to the commands. It is the address that findArea took from the map,
// so the cast back is valid as long as the area has not been deleted.
FakeReport& R(QuickReportArea a) { return *static_cast<FakeReport*>(a); }
// Takes a 0-based index and answers null outside the columns. Most column hooks use the result
// unchecked and so rely on the command having refused a bad column first.
FakeColumn* Col(QuickReportArea a, SInt32 i) {
  auto& c = R(a).columns;
  return i >= 0 && i < SInt32(c.size()) ? &c[size_t(i)] : nullptr;
}
// A cross table has three rows whatever its sorts. A list has one row for each break and a last
// one for the grand total: sorts {1} give 2 rows, no sorts give 1.
size_t RowsOf(const FakeReport& r) { return r.kind == 1 ? 3 : r.sorts.size() + 1; }
// Fits each column to the present row count. Cells that remain keep their content by position, new
// ones are empty and surplus ones are dropped from the end.
void Reshape(FakeReport& r) {
  for (FakeColumn& c : r.columns) c.cells.resize(RowsOf(r));
}
// Both indexes are 0-based, and null stands for a missing column or row. The cell hooks test for
// it, so writing to a missing cell does nothing and reading one gives nothing.
FakeCell* Cell(QuickReportArea a, SInt32 i, SInt32 row) {
  FakeColumn* c = Col(a, i);
  return c != nullptr && row >= 0 && row < SInt32(c->cells.size()) ? &c->cells[size_t(row)]
                                                                   : nullptr;
}

// The document as the fake stores it: the kind, then each column's title
// and source; "damaged" in the bytes stops the reading with an error.
std::string Serialize(const FakeReport& r) {
  // A list with columns Customer and Total over c1 and c2 becomes "0;Customer=c1;Total=c2;". Only
  // kind, titles and sources are kept, and since '=' and ';' divide the entries, test texts must
  // not contain them.
  std::string s = std::to_string(r.kind) + ";";
  for (const FakeColumn& c : r.columns) s += c.title + "=" + c.source + ";";
  return s;
}

// Fills the global hook table that the commands call. It runs before each test because one of them
// empties the table to show the commands without a package.
void InstallFakePackage() {
  QuickReportHooks& h = GetQuickReportHooks();
  h.newOffscreenArea = [] {
    // Numbers only go up, so a deleted area's number is not given out again within a test and must
    // name nothing afterwards.
    const SInt32 n = gPackage.next++;
    gPackage.areas[n] = FakeReport{};
    return n;
  };
  // An area of another process gets the same null as a number never used, so a command cannot tell
  // the two apart and raises 9850 for both.
  h.findArea = [](SInt32 n) -> QuickReportArea {
    auto it = gPackage.areas.find(n);
    return it == gPackage.areas.end() || it->second.foreign ? nullptr : &it->second;
  };
  h.deleteArea = [](SInt32 n) {
    auto it = gPackage.areas.find(n);
    // The owner is checked before the form: another process's area is reported as unknown even
    // when a form shows it.
    if (it == gPackage.areas.end() || it->second.foreign) return QuickReportDeletion::kUnknown;
    if (it->second.inForm) return QuickReportDeletion::kInForm;
    // From here on, references and area pointers to this report dangle; tests must not touch them
    // after a successful delete.
    gPackage.areas.erase(it);
    return QuickReportDeletion::kDeleted;
  };
  h.redrawArea = [](QuickReportArea) {};
  h.reportKind = [](QuickReportArea a) { return R(a).kind; };
  h.setReportKind = [](QuickReportArea a, SInt32 kind) {
    FakeReport& r = R(a);
    // Setting the kind the report already has must leave its columns and sorts alone; only a real
    // change throws them away.
    if (r.kind == kind) return;
    r.kind = kind;
    r.columns.clear();
    r.sorts.clear();
    // A cross table always starts with three columns, which the source commands fill in later. A
    // list starts with none.
    if (kind == 1) r.columns.resize(3);
    // This comes last because the row count is worked out from the kind, sorts and columns set
    // above.
    Reshape(r);
  };
  h.reportTable = [](QuickReportArea a) { return R(a).table; };
  h.setReportTable = [](QuickReportArea a, SInt16 t) { R(a).table = t; };
  h.columnCount = [](QuickReportArea a) { return SInt16(R(a).columns.size()); };
  h.breakCount = [](QuickReportArea a) { return SInt16(R(a).sorts.size()); };
  // The position is 0-based and may equal the column count, which appends. Anything beyond would
  // be an invalid iterator, so the command has to bring a position such as 99 down to the end
  // before it calls.
  h.insertColumn = [](QuickReportArea a, SInt32 pos, const std::string& source) {
    FakeColumn c;
    c.source = source;
    R(a).columns.insert(R(a).columns.begin() + pos, c);
    Reshape(R(a));
  };
  // Only the column goes; the sort list stays as it was. Dropping and renumbering the sort entries
  // is therefore left to the command, which is what the delete test checks.
  h.deleteColumn = [](QuickReportArea a, SInt32 i) {
    R(a).columns.erase(R(a).columns.begin() + i);
  };
  h.sortList = [](QuickReportArea a) { return R(a).sorts; };
  // A new sort list changes the number of breaks and with it the rows, so the cells are fitted
  // again at once.
  h.setSortList = [](QuickReportArea a, const std::vector<SInt16>& l) {
    R(a).sorts = l;
    Reshape(R(a));
  };
  h.columnTitle = [](QuickReportArea a, SInt32 i, std::string& out) { out = Col(a, i)->title; };
  h.setColumnTitle = [](QuickReportArea a, SInt32 i, const std::string& t) {
    Col(a, i)->title = t;
  };
  h.columnSource = [](QuickReportArea a, SInt32 i, std::string& out) { out = Col(a, i)->source; };
  h.setColumnSource = [](QuickReportArea a, SInt32 i, const std::string& t) {
    Col(a, i)->source = t;
  };
  h.columnHidden = [](QuickReportArea a, SInt32 i) { return Col(a, i)->hidden; };
  h.setColumnHidden = [](QuickReportArea a, SInt32 i, bool f) { Col(a, i)->hidden = f; };
  // An automatic column is 80 wide in the fake and answers -80.
  h.columnWidth = [](QuickReportArea a, SInt32 i) {
    // Zero and below count as automatic. A stored -1 answers -80, the negative sign telling the
    // method that the width was not set by hand, while a stored 120 answers 120.
    return Col(a, i)->width <= 0 ? SInt16(-80) : Col(a, i)->width;
  };
  h.setColumnWidth = [](QuickReportArea a, SInt32 i, SInt16 w) { Col(a, i)->width = w; };
  h.repeatValues = [](QuickReportArea a, SInt32 i) { return Col(a, i)->repeat; };
  h.setRepeatValues = [](QuickReportArea a, SInt32 i, bool f) { Col(a, i)->repeat = f; };
  h.columnFormat = [](QuickReportArea a, SInt32 i, std::string& out) { out = Col(a, i)->format; };
  h.setColumnFormat = [](QuickReportArea a, SInt32 i, const std::string& t) {
    Col(a, i)->format = t;
  };
  h.cellText = [](QuickReportArea a, SInt32 i, SInt32 row, std::string& out) {
    // When the cell is missing, the caller's string is left as it was rather than emptied.
    if (FakeCell* c = Cell(a, i, row)) out = c->text;
  };
  h.setCellText = [](QuickReportArea a, SInt32 i, SInt32 row, const std::string& t) {
    if (FakeCell* c = Cell(a, i, row)) c->text = t;
  };
  h.cellFlags = [](QuickReportArea a, SInt32 i, SInt32 row) {
    FakeCell* c = Cell(a, i, row);
    return UInt8(c != nullptr ? c->flags : 0);
  };
  h.setCellFlags = [](QuickReportArea a, SInt32 i, SInt32 row, SInt32 f) {
    if (FakeCell* c = Cell(a, i, row)) c->flags = f;
  };
  // Reading a row code never set creates its entry as false, so such rows count as shown. Break
  // settings work the same way and begin at 0.
  h.lineHidden = [](QuickReportArea a, SInt16 code) { return R(a).hiddenLines[code]; };
  h.setLineHidden = [](QuickReportArea a, SInt16 code, bool f) { R(a).hiddenLines[code] = f; };
  h.breakSetting = [](QuickReportArea a, SInt16 level) { return R(a).breakSettings[level]; };
  h.setBreakSetting = [](QuickReportArea a, SInt16 level, SInt16 v) {
    R(a).breakSettings[level] = v;
  };
  h.cellStyle = [](QuickReportArea a, SInt32 i, SInt16 code, QuickReportTextStyle* out) {
    // Row codes below -3 are page texts. Their column is replaced by -1 so that a style set with
    // column 0 is found again under whatever column is asked for.
    auto it = R(a).styles.find({code < -3 ? -1 : i, code});
    *out = it != R(a).styles.end() ? it->second : QuickReportTextStyle{};
    return true;
  };
  h.setCellStyle = [](QuickReportArea a, SInt32 i, SInt16 code, const QuickReportTextStyle& s) {
    // The key must be formed exactly as in cellStyle, or page text styles would be written in one
    // place and looked up in another.
    R(a).styles[{code < -3 ? -1 : i, code}] = s;
  };
  h.setBorders = [](QuickReportArea a, SInt32 i, SInt16 code, SInt32 mask, UInt8 line,
                    SInt32 colour) {
    // Visits the six border bits from 1 to 32. Mask 5 stores the same line under bits 1 and 4 and
    // leaves the other four alone.
    for (SInt32 bit = 1; bit <= 32; bit <<= 1) {
      if ((mask & bit) == 0) continue;
      auto& b = R(a).borders[{i, code, bit}];
      b.first = line;
      // Colour -1 means that none was given: an existing border keeps its colour, and a new one
      // keeps the 0 it was created with.
      if (colour != -1) b.second = colour;
    }
  };
  h.border = [](QuickReportArea a, SInt32 i, SInt16 code, SInt32 bit, UInt8* line, SInt32* colour) {
    auto it = R(a).borders.find({i, code, bit});
    *line = it != R(a).borders.end() ? it->second.first : 1;
    *colour = it != R(a).borders.end() ? it->second.second : 0;
  };
  h.pageText = [](QuickReportArea a, bool header, SInt16 part, std::string& out) {
    out = R(a).pageTexts[header ? 0 : 1][part];
  };
  h.setPageText = [](QuickReportArea a, bool header, SInt16 part, const std::string& t) {
    R(a).pageTexts[header ? 0 : 1][part] = t;
  };
  h.pageTextHeight = [](QuickReportArea a, bool header) { return R(a).heights[header ? 0 : 1]; };
  h.setPageTextHeight = [](QuickReportArea a, bool header, SInt16 v) {
    R(a).heights[header ? 0 : 1] = v;
  };
  h.setOutput = [](QuickReportArea a, SInt32 kind, const std::string* document) {
    // Refused before anything is stored, so the earlier output and its document survive. The
    // command turns the false into 9852.
    if (kind == 3 && !gPackage.spreadsheet) return false;
    R(a).output = kind;
    // A null document clears the name, so a name from an earlier file output does not linger after
    // a change to a kind without one.
    R(a).document = document != nullptr ? *document : std::string();
    return true;
  };
  h.outputKind = [](QuickReportArea a) { return R(a).output; };
  h.outputDocument = [](QuickReportArea a, std::string& out) { out = R(a).document; };
  // The template exists only for output 5. Other outputs read as an empty text, and setting a
  // template for them is dropped without an error.
  h.htmlTemplate = [](QuickReportArea a, std::string& out) {
    out = R(a).output == 5 ? R(a).htmlTemplate : std::string();
  };
  h.setHtmlTemplate = [](QuickReportArea a, const std::string& t) {
    if (R(a).output == 5) R(a).htmlTemplate = t;
  };
  h.runReport = [](QuickReportArea a) { ++R(a).runs; };
  h.saveDocument = [](QuickReportArea a, Handle bytes) {
    const std::string s = Serialize(R(a));
    // The handle must have its full size before the copy, and a resize can move the block, so it
    // is dereferenced only afterwards. The comma makes the condition depend on MemError alone.
    if (SetHandleSize(bytes, Size(s.size())), MemError() != noErr) return SInt32(-108);
    std::memcpy(*bytes, s.data(), s.size());
    return SInt32(0);
  };
  // Changes the report while it reads, so an error leaves the columns read up to that point
  // instead of the earlier document.
  h.loadDocument = [](QuickReportArea a, Handle bytes) {
    const std::string s(*bytes, size_t(GetHandleSize(bytes)));
    FakeReport& r = R(a);
    r.columns.clear();
    size_t at = s.find(';');
    if (at == std::string::npos) return SInt32(-39);
    r.kind = std::stoi(s.substr(0, at));
    // Each pass takes the text up to the next ';'. In "0;Kept=k;damaged;Lost=l;" the first pass
    // takes positions 2 to 7, Kept=k, and moves to 9; the second meets damaged and stops, so Lost
    // is never read.
    for (size_t from = at + 1; from < s.size(); from = at + 1) {
      at = s.find(';', from);
      const std::string entry = s.substr(from, at - from);
      // An entry without its closing ';' has to end the loop here: npos + 1 wraps to 0, and the
      // loop would start again from the beginning of the text.
      if (entry == "damaged" || at == std::string::npos) return SInt32(-39);
      FakeColumn c;
      c.title = entry.substr(0, entry.find('='));
      c.source = entry.substr(entry.find('=') + 1);
      r.columns.push_back(c);
    }
    // Columns are read without cells and get them only here, once the whole document has been
    // taken in.
    Reshape(r);
    return SInt32(0);
  };
  h.runReportDocument = [](SInt16 table, const std::string& document) {
    gPackage.lastTableRun = table;
    gPackage.lastDocumentRun = document;
  };
  h.option = [](QuickReportArea a, SInt32 k) { return R(a).options[k]; };
  h.setOption = [](QuickReportArea a, SInt32 k, SInt32 v) { R(a).options[k] = v; };
  // A null area stands for number 0 in the method and sets the text used as default; otherwise the
  // text belongs to that report alone.
  h.setReportText = [](QuickReportArea a, const std::string& t) {
    (a != nullptr ? R(a).reportText : gPackage.defaultReportText) = t;
  };
  h.selection = [](QuickReportArea a, SInt32* l, SInt32* t, SInt32* r, SInt32* b) {
    *l = R(a).selection[0], *t = R(a).selection[1], *r = R(a).selection[2], *b = R(a).selection[3];
  };
  h.setSelection = [](QuickReportArea a, SInt32 l, SInt32 t, SInt32 r, SInt32 b) {
    R(a).selection[0] = l, R(a).selection[1] = t, R(a).selection[2] = r, R(a).selection[3] = b;
  };
  h.partShown = [](QuickReportArea a, SInt32 k) { return SInt8(R(a).parts[k]); };
  h.showPart = [](QuickReportArea a, SInt32 k, SInt32 v) { R(a).parts[k] = v; };
  h.runEditorCommand = [](QuickReportArea a, SInt32 n) {
    // Numbers above 2611 are not the editor's in this fake. The false becomes 9852 in the command;
    // the lower bound is not tested here, so 0 has to be refused before the call.
    if (n > 2611) return false;
    R(a).editorCommands.push_back(n);
    return true;
  };
  h.editorCommandState = [](QuickReportArea, SInt32 n, std::string* value) {
    // The string is null when the method gives no variable for it. Command 1002 answers a colour
    // in the document's byte order so that the swap on the way out can be seen; 3005 answers
    // "v3005".
    if (value != nullptr) *value = n == 1002 ? std::to_string(0x0000FF) : "v" + std::to_string(n);
    return UInt8(n % 2);
  };
  // Reading takes the part away, so one click is reported once and the next call answers 0.
  h.takeClickedPart = [](QuickReportArea a) {
    const SInt32 part = R(a).clicked;
    R(a).clicked = 0;
    return part;
  };
}

// Runs lines of the language through the real commands and then compares the method's variables
// and the fake reports with what is expected.
class QuickReportCommandsTest : public test::PackCommandFixture {
 protected:
  void SetUp() override {
    test::PackCommandFixture::SetUp();
    // A fresh package makes each test begin with no areas and the next number at 1.
    gPackage = FakePackage{};
    InstallFakePackage();
  }
  void TearDown() override {
    gPackage = FakePackage{};
    test::PackCommandFixture::TearDown();
  }

  // A new area of the running process in variable "a", its report.
  FakeReport& NewArea() {
    // EXPECT is used because the fatal ASSERT macros return nothing and so cannot stand in a
    // function with a result. If the command fails, the lookup below throws instead.
    EXPECT_EQ(Run("a:=QUICK REPORT NEW OFFSCREEN AREA"), 0);
    return gPackage.areas.at(Number("a"));
  }
  // A list report of `n` columns with sources "c1" ... and the sorts given.
  FakeReport& ListArea(SInt32 n, std::vector<SInt16> sorts = {}) {
    FakeReport& r = NewArea();
    // The columns are put straight into the model, so tests built on this list do not depend on
    // INSERT COLUMN working.
    for (SInt32 i = 1; i <= n; ++i) {
      FakeColumn c;
      c.source = "c" + std::to_string(i);
      r.columns.push_back(c);
    }
    r.sorts = std::move(sorts);
    // The cells can be fitted only after both columns and sorts are in place: two columns with
    // sorts {1} get two rows each.
    Reshape(r);
    return r;
  }
  SInt32 Number(const std::string& name) {
    const LangValue v = Get(name);
    // A variable that is not a Longint is read as a real and cut to a whole number, so tests need
    // not care which numeric type a command assigned.
    return v.type == kLongintType ? v.longint : SInt32(v.real);
  }
  std::vector<SInt32> Numbers(const std::string& name) {
    const LangValue v = Get(name);
    std::vector<SInt32> out;
    // Array elements of the language are counted from 1 up to and including the count.
    for (SInt32 i = 1; i <= v.array.count; ++i) out.push_back(SInt32(GetArrayElementAsReal(&v, i)));
    return out;
  }
};

// A number that names no area of the running process (never made, deleted,
// or another process's) raises 9850 and changes nothing; 736 and 739 then do
// nothing without an error; 747 answers 0.
TEST_F(QuickReportCommandsTest, AreaNumbersNameOnlyTheProcesssOwnAreas) {
  FakeReport& mine = ListArea(2);
  mine.clicked = 2;
  // Number 77 lies well above those handed out so far, so it cannot collide with the test's own
  // area.
  gPackage.areas[77] = FakeReport{};
  gPackage.areas[77].foreign = true;
  gPackage.areas[77].columns.resize(2);
  Put("n", MakeLongint(0));
  // A Text, not a BLOB, on purpose: with a valid area TO BLOB would object to it, so 9850 shows
  // that the area is checked first.
  Put("t", MakeText(""));
  const struct {
    const char* line;
    SInt16 error;
  } cases[] = {
      {"QUICK REPORT SET REPORT KIND(77;2)", 9850},
      {"QUICK REPORT SET TABLE(77;1)", 9850},
      {"n:=QUICK REPORT NUMBER OF COLUMNS(77)", 9850},
      {"QUICK REPORT INSERT COLUMN(77;1;\"x\")", 9850},
      {"QUICK REPORT DELETE COLUMN(77;1)", 9850},
      {"QUICK REPORT SET DESTINATION(77;2;\"out.txt\")", 9850},
      {"QUICK REPORT RUN(77)", 9850},
      {"QUICK REPORT DELETE AREA(77)", 9850},
      {"QUICK REPORT DELETE AREA(12345)", 9850},
      {"n:=QUICK REPORT CLICKED PART(77)", 9850},
      {"QUICK REPORT SET ATTRIBUTE(77;1;-1;2;14)", 9850},
      {"QUICK REPORT TO BLOB(77;t)", 9850},
      {"QUICK REPORT SET REPORT TEXT(77;\"m\")", 9850},
      {"QUICK REPORT SET TITLE TEXT(77;\"x\")", 0},
      {"QUICK REPORT SET COLUMN TEXT(77;\"x\")", 0},
      {"QUICK REPORT SET REPORT TEXT(0;\"everyone\")", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Run(c.line), c.error);
  }
  const FakeReport& other = gPackage.areas.at(77);
  // The other process's report is compared field by field, since an error alone would not prove
  // that nothing was changed before it was raised.
  EXPECT_EQ(other.kind, 0);
  EXPECT_EQ(other.columns.size(), 2u);
  EXPECT_EQ(other.runs, 0);
  EXPECT_EQ(Number("n"), 0) << "747 answers 0 for a number naming no area";
  EXPECT_EQ(gPackage.defaultReportText, "everyone");
  EXPECT_EQ(Run("n:=QUICK REPORT CLICKED PART(a)"), 0);
  EXPECT_EQ(Number("n"), 2);
  EXPECT_EQ(Run("n:=QUICK REPORT CLICKED PART(a)"), 0);
  EXPECT_EQ(Number("n"), 0) << "reading the part clears it";
}

// 735 numbers new areas; 754 deletes an offscreen one (its number names
// nothing afterwards) and refuses one a form shows with 9851.
TEST_F(QuickReportCommandsTest, DeleteAreaFreesOffscreenAreasOnly) {
  NewArea();
  const SInt32 first = Number("a");
  NewArea();
  const SInt32 second = Number("a");
  EXPECT_GT(first, 0);
  EXPECT_NE(first, second);
  gPackage.areas.at(second).inForm = true;
  // The number is written into the line because variable "a" was overwritten by the second area.
  EXPECT_EQ(Run("QUICK REPORT DELETE AREA(" + std::to_string(second) + ")"), 9851);
  EXPECT_EQ(gPackage.areas.count(second), 1u) << "the form's area stays";
  EXPECT_EQ(Run("QUICK REPORT DELETE AREA(" + std::to_string(first) + ")"), 0);
  EXPECT_EQ(gPackage.areas.count(first), 0u);
  EXPECT_EQ(Run("QUICK REPORT RUN(" + std::to_string(first) + ")"), 9850);
  // Without the package nothing is made.
  GetQuickReportHooks() = QuickReportHooks{};
  // Without hooks the function gives 0 and no error, so a method has to look at the number itself.
  EXPECT_EQ(Run("a:=QUICK REPORT NEW OFFSCREEN AREA"), 0);
  EXPECT_EQ(Number("a"), 0);
}

// The kind: changing it deletes every column; a cross table has its three
// columns, whose first three cannot be deleted; 737, 740 and 741 set the
// sources of document columns 0, 1 and 2.
TEST_F(QuickReportCommandsTest, ReportKindAndCrossTableColumns) {
  FakeReport& r = ListArea(2, {1});
  Put("k", MakeLongint(0));
  // Kinds are 1 and 2 in the language. The refusal comes before the change, so both columns are
  // still there.
  EXPECT_EQ(Run("QUICK REPORT SET REPORT KIND(a;3)"), 9852);
  EXPECT_EQ(r.columns.size(), 2u);
  EXPECT_EQ(Run("QUICK REPORT SET REPORT KIND(a;2)"), 0);
  ASSERT_EQ(r.columns.size(), 3u);
  EXPECT_TRUE(r.sorts.empty());
  EXPECT_EQ(Run("k:=QUICK REPORT KIND(a)"), 0);
  EXPECT_EQ(Number("k"), 2);
  ASSERT_EQ(Run("QUICK REPORT SET ROW SOURCE(a;0;\"[T]Row\")"), 0);
  ASSERT_EQ(Run("QUICK REPORT SET COLUMN SOURCE(a;0;\"[T]Col\")"), 0);
  ASSERT_EQ(Run("QUICK REPORT SET CELL SOURCE(a;0;\"[T]Cell\")"), 0);
  ASSERT_EQ(Run("QUICK REPORT SET CELL SOURCE(a;0;\"\")"), 0);
  EXPECT_EQ(r.columns[0].source, "[T]Row");
  EXPECT_EQ(r.columns[1].source, "[T]Col");
  EXPECT_EQ(r.columns[2].source, "[T]Cell") << "an empty formula changes nothing";
  ASSERT_EQ(Run("QUICK REPORT SET TITLE TEXT(a;\"title\")"), 0);
  ASSERT_EQ(Run("QUICK REPORT SET COLUMN TEXT(a;\"column\")"), 0);
  // The title text goes to document column 0, row 1, and the column text to column 1, row 0; both
  // are places inside the three by three cells of a cross table.
  EXPECT_EQ(r.columns[0].cells[1].text, "title");
  EXPECT_EQ(r.columns[1].cells[0].text, "column");
  // The flags of document column 2, rows 0 to 2.
  EXPECT_EQ(Run("QUICK REPORT SET FLAGS 1(a;5)"), 0);
  // 63 is the largest accepted value, all six flag bits set. 64 and -1 lie just outside, and their
  // row keeps its 0.
  EXPECT_EQ(Run("QUICK REPORT SET FLAGS 2(a;63)"), 0);
  EXPECT_EQ(Run("QUICK REPORT SET FLAGS 3(a;64)"), 9852);
  EXPECT_EQ(Run("QUICK REPORT SET FLAGS 3(a;-1)"), 9852);
  EXPECT_EQ(r.columns[2].cells[0].flags, 5);
  EXPECT_EQ(r.columns[2].cells[1].flags, 63);
  EXPECT_EQ(r.columns[2].cells[2].flags, 0);
  // Inserting into a cross table does nothing; its first three columns stay.
  EXPECT_EQ(Run("QUICK REPORT INSERT COLUMN(a;1;\"x\")"), 0);
  EXPECT_EQ(r.columns.size(), 3u);
  EXPECT_EQ(Run("QUICK REPORT DELETE COLUMN(a;3)"), 9852);
  // The fourth column is added in the model because INSERT COLUMN leaves a cross table alone. It
  // shows that only the first three are protected.
  r.columns.push_back(FakeColumn{});
  EXPECT_EQ(Run("QUICK REPORT DELETE COLUMN(a;4)"), 0);
  EXPECT_EQ(r.columns.size(), 3u);
}

// Inserting and deleting list columns: positions beyond the end append, an
// empty formula is 9853; deleting a column takes its sort entries away and
// moves the higher ones down, keeping their directions.
TEST_F(QuickReportCommandsTest, ColumnsInsertAndDeleteKeepTheSortOrder) {
  FakeReport& r = ListArea(3, {3, -2, 1});
  ASSERT_EQ(Run("QUICK REPORT INSERT COLUMN(a;99;\"last\")"), 0);
  ASSERT_EQ(Run("QUICK REPORT INSERT COLUMN(a;1;\"first\")"), 0);
  EXPECT_EQ(Run("QUICK REPORT INSERT COLUMN(a;1;\"\")"), 9853);
  // A pointer gives the variable's name.
  Put("vTotal", MakeLongint(0));
  // The columns are now first, vTotal, c1, c2, c3 and last, six in all.
  ASSERT_EQ(Run("QUICK REPORT INSERT COLUMN(a;2;->vTotal)"), 0);
  ASSERT_EQ(r.columns.size(), 6u);
  EXPECT_EQ(r.columns[1].source, "vTotal");
  r.columns.erase(r.columns.begin() + 1);
  ASSERT_EQ(r.columns.size(), 5u);
  EXPECT_EQ(r.columns.front().source, "first");
  EXPECT_EQ(r.columns.back().source, "last");
  // Deleting column 3 removes the entry -3, turns 4 into 3 and leaves 2 as it is, giving {3, 2}.
  r.sorts = {4, -3, 2};
  EXPECT_EQ(Run("QUICK REPORT DELETE COLUMN(a;3)"), 0);
  EXPECT_EQ(r.sorts, (std::vector<SInt16>{3, 2}));
  EXPECT_EQ(Run("QUICK REPORT DELETE COLUMN(a;0)"), 9852);
  EXPECT_EQ(Run("QUICK REPORT DELETE COLUMN(a;5)"), 9852);
  EXPECT_EQ(r.columns.size(), 4u);
}

// SET SORTS: numbers 1 to the column count, negated or made descending by
// the directions array; 31 entries, column 0 or beyond, or a non-array is
// 9852 with the sorts unchanged; arrays of different sizes change nothing;
// a cross table keeps the entries for columns 1 and 2 only. GET SORTS
// gives the columns positive and the directions as 1 or -1.
TEST_F(QuickReportCommandsTest, SortsAreCheckedAndReadBack) {
  FakeReport& r = ListArea(4, {1});
  // Each entry names a valid column, so only the length of 31 can be the reason for the refusal.
  std::vector<double> many(31, 1.0);
  LangValue thirtyOne;
  MakeArrayValue(&thirtyOne, kRealArrayType, 0);
  for (double d : many) AppendRealArrayElement(&thirtyOne, d);
  Put("many", thirtyOne);
  Put("n", MakeLongint(3));
  // The second line shows rounding and directions together: 1.4 becomes column 1, and direction -1
  // turns column 3 into -3. In the third, unequal sizes are no error but leave the sorts at {1}.
  const struct {
    const char* what;
    LangValue columns;
    bool withDirections;
    LangValue directions;
    SInt16 error;
    std::vector<SInt16> sorts;
  } cases[] = {
      {"ascending and descending", MakeLongintArray({2, -4}), false, {}, 0, {2, -4}},
      {"directions", MakeRealArray({3, 1.4}), true, MakeLongintArray({-1, 1}), 0, {-3, 1}},
      {"different sizes", MakeLongintArray({1, 2}), true, MakeLongintArray({1}), 0, {1}},
      {"column 0", MakeLongintArray({1, 0}), false, {}, 9852, {1}},
      {"beyond the count", MakeLongintArray({-5}), false, {}, 9852, {1}},
      {"directions not an array", MakeLongintArray({1}), true, MakeLongint(1), 9853, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Reset for every case, so that the sorts expected after a refusal cannot be left over from
    // the case before.
    r.sorts = {1};
    Put("cols", c.columns);
    if (c.withDirections) Put("dirs", c.directions);
    EXPECT_EQ(Run(c.withDirections ? "QUICK REPORT SET SORTS(a;cols;dirs)"
                                   : "QUICK REPORT SET SORTS(a;cols)"),
              c.error);
    EXPECT_EQ(r.sorts, c.sorts);
  }
  EXPECT_EQ(Run("QUICK REPORT SET SORTS(a;many)"), 9852);
  EXPECT_EQ(Run("QUICK REPORT SET SORTS(a;n)"), 9852);
  EXPECT_EQ(r.sorts, (std::vector<SInt16>{1}));

  r.sorts = {3, -1};
  // Both arrays start empty; the command has to give them as many elements as there are sorts.
  Put("cols", MakeRealArray({}));
  Put("dirs", MakeLongintArray({}));
  ASSERT_EQ(Run("QUICK REPORT GET SORTS(a;cols;dirs)"), 0);
  EXPECT_EQ(Numbers("cols"), (std::vector<SInt32>{3, 1}));
  EXPECT_EQ(Numbers("dirs"), (std::vector<SInt32>{1, -1}));

  ASSERT_EQ(Run("QUICK REPORT SET REPORT KIND(a;2)"), 0);
  // Column 3 of a cross table is dropped without an error, and the other two keep their order and
  // direction.
  Put("cols", MakeLongintArray({3, -2, 1}));
  ASSERT_EQ(Run("QUICK REPORT SET SORTS(a;cols)"), 0);
  EXPECT_EQ(r.sorts, (std::vector<SInt16>{-2, 1})) << "a cross table sorts on columns 1 and 2";
}

// SET COLUMN and GET COLUMN: a negative width becomes automatic and reads
// back negated, a predefined format reads back as its number, an unknown
// column is 9852.
TEST_F(QuickReportCommandsTest, ColumnPropertiesRoundTrip) {
  FakeReport& r = ListArea(2);
  for (const char* v : {"vTitle", "vFormula", "vFormat"}) Put(v, MakeText(""));
  // -99 is a value none of the properties can have, so a variable the command failed to assign
  // would show.
  for (const char* v : {"vHidden", "vWidth", "vRepeated"}) Put(v, MakeLongint(-99));
  // Width -7 is stored as -1, automatic, and so comes back as -80 rather than -7.
  ASSERT_EQ(Run("QUICK REPORT SET COLUMN(a;2;\"Total\";\"[Invoices]Total\";1;-7;0;\"3\")"), 0);
  EXPECT_EQ(r.columns[1].width, -1);
  ASSERT_EQ(Run("QUICK REPORT GET COLUMN(a;2;vTitle;vFormula;vHidden;vWidth;vRepeated;vFormat)"),
            0);
  EXPECT_EQ(TextOf(Get("vTitle")), "Total");
  EXPECT_EQ(TextOf(Get("vFormula")), "[Invoices]Total");
  EXPECT_EQ(Number("vHidden"), 1);
  EXPECT_EQ(Number("vWidth"), -80);
  EXPECT_EQ(Number("vRepeated"), 0);
  EXPECT_EQ(Number("vFormat"), 3) << "a one-character format reads back as its number";

  ASSERT_EQ(Run("QUICK REPORT SET COLUMN(a;1;\"Name\";\"\";0;120;1;\"###\")"), 0);
  ASSERT_EQ(Run("QUICK REPORT GET COLUMN(a;1;vTitle;vFormula;vHidden;vWidth;vRepeated;vFormat)"),
            0);
  EXPECT_EQ(TextOf(Get("vFormula")), "c1") << "an empty formula keeps the source";
  EXPECT_EQ(Number("vWidth"), 120);
  EXPECT_EQ(Number("vRepeated"), 1);
  EXPECT_EQ(TextOf(Get("vFormat")), "###");

  EXPECT_EQ(Run("QUICK REPORT SET COLUMN(a;3;\"x\")"), 9852);
  EXPECT_EQ(Run("QUICK REPORT GET COLUMN(a;0;vTitle;vFormula;vHidden;vWidth;vRepeated;vFormat)"),
            9852);
  Put("n", MakeLongint(0));
  ASSERT_EQ(Run("n:=QUICK REPORT NUMBER OF COLUMNS(a)"), 0);
  EXPECT_EQ(Number("n"), 2);
}

// SET CELL and GET CELL: a text is the cell's text, a number its flags
// (and empties the text); rows 1 to the break count + 1, -3 the last one;
// bad columns 9852, bad rows 9853.
TEST_F(QuickReportCommandsTest, CellsByRowCode) {
  FakeReport& r = ListArea(2, {1});  // rows 1 and 2
  Put("flags", MakeLongint(0));
  Put("text", MakeText(""));
  ASSERT_EQ(Run("QUICK REPORT SET CELL(a;2;1;\"Subtotal\")"), 0);
  ASSERT_EQ(Run("QUICK REPORT SET CELL(a;2;-3;\"Grand\")"), 0);
  EXPECT_EQ(r.columns[1].cells[0].text, "Subtotal");
  EXPECT_EQ(r.columns[1].cells[1].text, "Grand") << "-3 names the last row";
  ASSERT_EQ(Run("QUICK REPORT SET CELL(a;2;1;4)"), 0);
  EXPECT_EQ(r.columns[1].cells[0].flags, 4);
  EXPECT_EQ(r.columns[1].cells[0].text, "");
  ASSERT_EQ(Run("QUICK REPORT GET CELL(a;2;-3;flags;text)"), 0);
  EXPECT_EQ(TextOf(Get("text")), "Grand");
  // Rows 1 and 2 exist here. Codes -1 and -2 are accepted for attributes, yet a cell can be named
  // only by a positive row or by -3.
  const struct {
    const char* line;
    SInt16 error;
  } errors[] = {
      {"QUICK REPORT SET CELL(a;3;1;\"x\")", 9852},
      {"QUICK REPORT SET CELL(a;0;1;\"x\")", 9852},
      {"QUICK REPORT SET CELL(a;1;3;\"x\")", 9853},
      {"QUICK REPORT SET CELL(a;1;0;\"x\")", 9853},
      {"QUICK REPORT SET CELL(a;1;-1;\"x\")", 9853},
      {"QUICK REPORT GET CELL(a;1;3;flags;text)", 9853},
  };
  for (const auto& c : errors) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Run(c.line), c.error);
  }
}

// SET ATTRIBUTE and ATTRIBUTE: the checks in order (area, column unless a
// page text, row code, attribute, value), the alignment codes both ways,
// colours swapped on the way in and out, the third colour's floor of -1.
TEST_F(QuickReportCommandsTest, TextStyleAttributes) {
  FakeReport& r = ListArea(2, {1});
  Put("v", MakeLongint(0));
  // Each line has one wrong parameter and the error tells which check caught it. The first
  // succeeds with column 0 because row code -4 is a page text, while -3 still needs a real column.
  const struct {
    const char* line;
    SInt16 error;
  } checks[] = {
      {"QUICK REPORT SET ATTRIBUTE(a;0;-4;2;18)", 0},  // page texts need no column
      {"QUICK REPORT SET ATTRIBUTE(a;0;-3;2;18)", 9852},
      {"QUICK REPORT SET ATTRIBUTE(a;3;-1;2;18)", 9852},
      {"QUICK REPORT SET ATTRIBUTE(a;1;-6;2;18)", 9853},
      {"QUICK REPORT SET ATTRIBUTE(a;1;0;2;18)", 9853},
      {"QUICK REPORT SET ATTRIBUTE(a;1;2;2;18)", 9853},
      {"QUICK REPORT SET ATTRIBUTE(a;1;1;10;1)", 9854},
      {"QUICK REPORT SET ATTRIBUTE(a;1;1;0;1)", 9854},
      {"QUICK REPORT SET ATTRIBUTE(a;1;-1;7;4)", 9855},
      {"v:=QUICK REPORT ATTRIBUTE(a;1;1;10)", 9854},
  };
  for (const auto& c : checks) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Run(c.line), c.error);
  }
  EXPECT_EQ(Number("v"), 0) << "a failed function assigns nothing";
  EXPECT_EQ(r.styles[std::make_pair(-1, SInt16(-4))].fontSize, 18);
  // The map creates a default style on this lookup, so the 0 also holds when nothing was ever
  // written for the row.
  EXPECT_EQ(r.styles[std::make_pair(0, SInt16(-1))].justification, 0) << "9855 changes nothing";

  // Each value is written to column 2, row -2, and read back. Flags come back as 0 or 1, so 5
  // reads as 1, and attribute 9 raises anything below -1 to -1.
  const struct {
    SInt32 attribute, value, readBack;
  } values[] = {
      {1, 3, 3},
      {2, 9, 9},
      {3, 1, 1},
      {4, 5, 1},
      {5, 0, 0},
      {7, 3, 3},
      {7, 1, 1},
      {7, 2, 2},
      {7, 0, 0},
      {6, 0x0000FF, 0x0000FF},
      {8, 0x123456, 0x123456},
      {9, -5, -1},
      {9, 0xABCDEF, 0xABCDEF},
  };
  for (const auto& c : values) {
    SCOPED_TRACE(c.attribute);
    SCOPED_TRACE(c.value);
    ASSERT_EQ(Run("QUICK REPORT SET ATTRIBUTE(a;2;-2;" + std::to_string(c.attribute) + ";" +
                  std::to_string(c.value) + ")"),
              0);
    ASSERT_EQ(Run("v:=QUICK REPORT ATTRIBUTE(a;2;-2;" + std::to_string(c.attribute) + ")"), 0);
    EXPECT_EQ(Number("v"), c.readBack);
  }
  const QuickReportTextStyle& detail = r.styles[{1, -2}];
  EXPECT_EQ(detail.style, 2 | 1) << "bold and italic set, underline cleared";
  // The language's 0x0000FF is stored as 0xFF0000; swapping red and blue again on reading restores
  // it, which is why the table above sees no difference.
  EXPECT_EQ(detail.textColor, 0xFF0000) << "the document keeps red in the low byte";
  EXPECT_EQ(detail.justification, 0);
  // Set in the model because the stored code differs from the language's: 9 must be translated
  // back to 3.
  r.styles[{1, -2}].justification = 9;
  ASSERT_EQ(Run("v:=QUICK REPORT ATTRIBUTE(a;2;-2;7)"), 0);
  EXPECT_EQ(Number("v"), 3) << "right alignment (9) reads as 3";
}

// Break settings, hidden rows and the document settings: levels 1 to the
// break count, row codes -3 to the break count but 0, settings 1 and 2.
TEST_F(QuickReportCommandsTest, BreaksRowsAndSettings) {
  FakeReport& r = ListArea(2, {1, 2});
  Put("v", MakeLongint(0));
  ASSERT_EQ(Run("QUICK REPORT SET BREAK(a;2;12)"), 0);
  EXPECT_EQ(Run("QUICK REPORT SET BREAK(a;3;12)"), 9852);
  EXPECT_EQ(Run("QUICK REPORT SET BREAK(a;0;12)"), 9852);
  ASSERT_EQ(Run("QUICK REPORT GET BREAK(a;2;v)"), 0);
  EXPECT_EQ(Number("v"), 12);
  EXPECT_EQ(r.breakSettings[2], 12);

  // Rows run from -3 to the break count, here 2, without 0. A bad row raises 9852 in this command,
  // not the 9853 of the cell and attribute commands.
  EXPECT_EQ(Run("QUICK REPORT SET ROW HIDDEN(a;0;1)"), 9852);
  EXPECT_EQ(Run("QUICK REPORT SET ROW HIDDEN(a;-4;1)"), 9852);
  EXPECT_EQ(Run("QUICK REPORT SET ROW HIDDEN(a;3;1)"), 9852);
  ASSERT_EQ(Run("QUICK REPORT SET ROW HIDDEN(a;-2;1)"), 0);
  ASSERT_EQ(Run("v:=QUICK REPORT ROW HIDDEN(a;-2)"), 0);
  EXPECT_EQ(Number("v"), 1);
  ASSERT_EQ(Run("v:=QUICK REPORT ROW HIDDEN(a;2)"), 0);
  EXPECT_EQ(Number("v"), 0);

  // A value out of range is ignored without an error and setting 1 keeps its initial 1, whereas an
  // unknown setting number raises 9852.
  ASSERT_EQ(Run("QUICK REPORT SET SETTING(a;1;7)"), 0);
  ASSERT_EQ(Run("QUICK REPORT SET SETTING(a;2;2)"), 0);
  ASSERT_EQ(Run("QUICK REPORT SET SETTING(a;2;3)"), 0);
  EXPECT_EQ(r.options[1], 1);
  EXPECT_EQ(r.options[2], 2) << "values beyond 2 change nothing";
  EXPECT_EQ(Run("QUICK REPORT SET SETTING(a;3;1)"), 9852);
  EXPECT_EQ(Run("v:=QUICK REPORT SETTING(a;0)"), 9852);
  ASSERT_EQ(Run("v:=QUICK REPORT SETTING(a;2)"), 0);
  EXPECT_EQ(Number("v"), 2);
}

// Borders: column, row, mask or bit, line value in that order; the colour
// swapped; one bit at a time on reading.
TEST_F(QuickReportCommandsTest, BordersByMask) {
  FakeReport& r = ListArea(2, {1});
  Put("line", MakeLongint(-9));
  Put("colour", MakeLongint(-9));
  // Writing accepts any mask from 1 to 63, but reading answers for one border only, so 3, two bits
  // at once, is refused there.
  const struct {
    const char* line;
    SInt16 error;
  } checks[] = {
      {"QUICK REPORT SET BORDERS(a;3;1;1;1)", 9852},
      {"QUICK REPORT SET BORDERS(a;1;0;1;1)", 9853},
      {"QUICK REPORT SET BORDERS(a;1;-4;1;1)", 9853},
      {"QUICK REPORT SET BORDERS(a;1;1;64;1)", 9854},
      {"QUICK REPORT SET BORDERS(a;1;1;0;1)", 9854},
      {"QUICK REPORT SET BORDERS(a;1;1;1;5)", 9855},
      {"QUICK REPORT GET BORDERS(a;1;1;3;line)", 9854},
      {"QUICK REPORT GET BORDERS(a;1;1;64;line)", 9854},
  };
  for (const auto& c : checks) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Run(c.line), c.error);
  }
  // None of the refused lines reached the hook; a single call would have left an entry.
  EXPECT_TRUE(r.borders.empty());
  ASSERT_EQ(Run("QUICK REPORT SET BORDERS(a;2;-1;5;3;255)"), 0);  // bits 1 and 4, red
  // Without a colour parameter only the line of bit 4 changes, from 3 to 2; the red from the call
  // before stays.
  ASSERT_EQ(Run("QUICK REPORT SET BORDERS(a;2;-1;4;2)"), 0);      // bit 4 keeps its colour
  EXPECT_EQ(r.borders[std::make_tuple(1, SInt16(-1), 1)],
            std::make_pair(UInt8(3), SInt32(0xFF0000)));
  EXPECT_EQ(r.borders[std::make_tuple(1, SInt16(-1), 4)],
            std::make_pair(UInt8(2), SInt32(0xFF0000)));
  ASSERT_EQ(Run("QUICK REPORT GET BORDERS(a;2;-1;4;line;colour)"), 0);
  EXPECT_EQ(Number("line"), 2);
  EXPECT_EQ(Number("colour"), 255);
}

// Destinations: kinds 1 to 5, the spreadsheet only with its plug-in; the
// document name of files and HTML pages read back; the HTML template only
// for an HTML output.
TEST_F(QuickReportCommandsTest, DestinationsAndTemplate) {
  FakeReport& r = ListArea(1);
  Put("kind", MakeLongint(0));
  Put("doc", MakeText("unchanged"));
  Put("t", MakeText(""));
  EXPECT_EQ(Run("QUICK REPORT SET DESTINATION(a;6)"), 9852);
  EXPECT_EQ(Run("QUICK REPORT SET DESTINATION(a;0)"), 9852);
  EXPECT_EQ(Run("QUICK REPORT SET DESTINATION(a;3)"), 9852) << "no spreadsheet plug-in";
  EXPECT_EQ(r.output, 1);
  gPackage.spreadsheet = true;
  EXPECT_EQ(Run("QUICK REPORT SET DESTINATION(a;3)"), 0);
  ASSERT_EQ(Run("QUICK REPORT SET DESTINATION(a;2;\"invoices.txt\")"), 0);
  ASSERT_EQ(Run("QUICK REPORT GET DESTINATION(a;kind;doc)"), 0);
  EXPECT_EQ(Number("kind"), 2);
  EXPECT_EQ(TextOf(Get("doc")), "invoices.txt");
  // Accepted without an error although the output is a file; the empty text read back below shows
  // that nothing was kept.
  ASSERT_EQ(Run("QUICK REPORT SET HTML TEMPLATE(a;\"<table>\")"), 0);
  ASSERT_EQ(Run("t:=QUICK REPORT HTML TEMPLATE(a)"), 0);
  EXPECT_EQ(TextOf(Get("t")), "") << "a file output has no template";
  ASSERT_EQ(Run("QUICK REPORT SET DESTINATION(a;5;\"page.html\")"), 0);
  ASSERT_EQ(Run("QUICK REPORT SET HTML TEMPLATE(a;\"<table>\")"), 0);
  ASSERT_EQ(Run("t:=QUICK REPORT HTML TEMPLATE(a)"), 0);
  EXPECT_EQ(TextOf(Get("t")), "<table>");
  ASSERT_EQ(Run("QUICK REPORT SET DESTINATION(a;4)"), 0);
  // Given a known content again, so that the check can tell a variable left alone from one set to
  // an empty text.
  Put("doc", MakeText("unchanged"));
  ASSERT_EQ(Run("QUICK REPORT GET DESTINATION(a;kind;doc)"), 0);
  EXPECT_EQ(Number("kind"), 4);
  EXPECT_EQ(TextOf(Get("doc")), "unchanged") << "a graph has no document";
  ASSERT_EQ(Run("QUICK REPORT RUN(a)"), 0);
  EXPECT_EQ(r.runs, 1);
}

// Page texts: page 1 or 2, missing texts empty their part; reading back.
TEST_F(QuickReportCommandsTest, PageTexts) {
  FakeReport& r = ListArea(1);
  for (const char* v : {"t1", "t2", "t3"}) Put(v, MakeText("?"));
  Put("h", MakeLongint(0));
  EXPECT_EQ(Run("QUICK REPORT SET PAGE TEXT(a;3;\"x\")"), 9852);
  ASSERT_EQ(Run("QUICK REPORT SET PAGE TEXT(a;1;\"left\";\"#p\";\"right\";30)"), 0);
  // A single text is enough; the parts not given are emptied rather than kept.
  ASSERT_EQ(Run("QUICK REPORT SET PAGE TEXT(a;2;\"#d\")"), 0);
  EXPECT_EQ(r.pageTexts[0][1], "#p");
  EXPECT_EQ(r.heights[0], 30);
  EXPECT_EQ(r.pageTexts[1][0], "#d");
  EXPECT_EQ(r.pageTexts[1][2], "");
  ASSERT_EQ(Run("QUICK REPORT GET PAGE TEXT(a;1;t1;t2;t3;h)"), 0);
  EXPECT_EQ(TextOf(Get("t1")), "left");
  EXPECT_EQ(TextOf(Get("t3")), "right");
  EXPECT_EQ(Number("h"), 30);
}

// SOURCE COLUMN answers the highest column showing the text, -1 for none.
TEST_F(QuickReportCommandsTest, SourceColumnIsTheHighestMatch) {
  FakeReport& r = ListArea(3);
  // Columns 1 and 3 share a source and column 2 differs, so answering 3 proves that the search
  // does not stop at the first match.
  r.columns[0].source = r.columns[2].source = "[Invoices]Total";
  Put("c", MakeLongint(0));
  ASSERT_EQ(Run("c:=QUICK REPORT SOURCE COLUMN(a;\"[Invoices]Total\")"), 0);
  EXPECT_EQ(Number("c"), 3);
  ASSERT_EQ(Run("c:=QUICK REPORT SOURCE COLUMN(a;\"none\")"), 0);
  EXPECT_EQ(Number("c"), -1);
}

// The editor: commands 1 to 9,999 the editor takes, states 0 to 3,006 with
// colour values swapped, the selection one cell with three parameters,
// parts 1 to 7.
TEST_F(QuickReportCommandsTest, EditorCommandsSelectionAndParts) {
  FakeReport& r = ListArea(2);
  Put("v", MakeLongint(-9));
  Put("value", MakeText(""));
  for (const char* v : {"l", "t", "rr", "b"}) Put(v, MakeLongint(0));
  ASSERT_EQ(Run("QUICK REPORT RUN COMMAND(a;2001)"), 0);
  EXPECT_EQ(Run("QUICK REPORT RUN COMMAND(a;3000)"), 9852) << "not the editor's";
  EXPECT_EQ(Run("QUICK REPORT RUN COMMAND(a;0)"), 9852);
  // The fake itself would have recorded 0, so its absence shows that the command's own range check
  // stopped it.
  EXPECT_EQ(r.editorCommands, (std::vector<SInt32>{2001}));
  EXPECT_EQ(Run("v:=QUICK REPORT COMMAND STATE(a;3007)"), 9852);
  ASSERT_EQ(Run("v:=QUICK REPORT COMMAND STATE(a;3005;value)"), 0);
  EXPECT_EQ(Number("v"), 1);
  EXPECT_EQ(TextOf(Get("value")), "v3005");
  ASSERT_EQ(Run("v:=QUICK REPORT COMMAND STATE(a;1002;value)"), 0);
  EXPECT_EQ(TextOf(Get("value")), std::to_string(0xFF0000)) << "colours in the language's order";

  // Column 2 and row 1 alone select one cell, so the right and bottom edges read back equal to the
  // left and top: 2, 1, 2, 1.
  ASSERT_EQ(Run("QUICK REPORT SET SELECTION(a;2;1)"), 0);
  ASSERT_EQ(Run("QUICK REPORT GET SELECTION(a;l;t;rr;b)"), 0);
  EXPECT_EQ((std::vector<SInt32>{Number("l"), Number("t"), Number("rr"), Number("b")}),
            (std::vector<SInt32>{2, 1, 2, 1}));

  EXPECT_EQ(Run("QUICK REPORT SHOW PART(a;8;1)"), 9852);
  EXPECT_EQ(Run("v:=QUICK REPORT PART SHOWN(a;0)"), 9852);
  ASSERT_EQ(Run("QUICK REPORT SHOW PART(a;7;1)"), 0);
  ASSERT_EQ(Run("v:=QUICK REPORT PART SHOWN(a;7)"), 0);
  EXPECT_EQ(Number("v"), 1);
}

// TO BLOB and BLOB TO REPORT: the document round trips; a damaged BLOB is
// read as far as it goes and reported as an error; a parameter that holds
// no BLOB is 9852.
TEST_F(QuickReportCommandsTest, DocumentsInBlobs) {
  FakeReport& r = ListArea(2);
  r.columns[0].title = "Customer";
  r.columns[1].title = "Total";
  Put("blob", language::test::MakeData(kBlobType, ""));
  ASSERT_EQ(Run("QUICK REPORT TO BLOB(a;blob)"), 0);
  const LangValue stored = Get("blob");
  ASSERT_EQ(stored.type, kBlobType);
  // The text is built from the stored size, since the bytes in a BLOB carry no terminating zero.
  EXPECT_EQ(std::string(*stored.handle, size_t(stored.size)), "0;Customer=c1;Total=c2;");

  // Variable "a" now names this second, empty area, so the columns found after loading can only
  // come from the BLOB.
  FakeReport& other = NewArea();
  ASSERT_EQ(Run("QUICK REPORT BLOB TO REPORT(a;blob)"), 0);
  ASSERT_EQ(other.columns.size(), 2u);
  EXPECT_EQ(other.columns[1].title, "Total");

  Put("blob", language::test::MakeData(kBlobType, "0;Kept=k;damaged;Lost=l;"));
  // The document's own error code reaches the method unchanged instead of being replaced by one of
  // the 98xx errors.
  EXPECT_EQ(Run("QUICK REPORT BLOB TO REPORT(a;blob)"), -39);
  ASSERT_EQ(other.columns.size(), 1u) << "the document as far as read";
  EXPECT_EQ(other.columns[0].title, "Kept");
  Put("n", MakeLongint(1));
  EXPECT_EQ(Run("QUICK REPORT BLOB TO REPORT(a;n)"), 9852);
}

}  // namespace language::commands::quickreport_test
