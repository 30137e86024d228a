// The quick report's model in a running server: a document built in a
// method's process over the sample's [Products] evaluates its columns as the
// method's own code does, and the report work leaves the method's current
// record and selection as they were.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "app/InProcessServerForTests.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/TableState.h"
#include "engine/index/selection/Selection.h"
#include "framework/core/VUniString.h"
#include "framework/core/VValue.h"
#include "platform/TestTempFolder.h"
#include "reports/quickreport/QRDataRefs.h"
#include "reports/quickreport/QRDocument.h"
#include "reports/quickreport/ui/CEnvironmentRestorer.h"
#include "reports/quickreport/ui/QRReportText.h"

namespace quick_report_server_test {

constexpr SInt16 kProducts = 3;

std::string& ResultsPath() {
  static std::string path;
  return path;
}

std::string Utf8(const VString& s) {
  std::string out;
  for (SInt32 i = 1; i <= s.GetLength(); ++i) out += char(s.GetUniChar(i));
  return out;
}

VStr<255> V(const char* text) {
  VStr<255> s;
  s.FromCString(text, kCharSetMacRoman);
  return s;
}

// The value of a reference as text ("null" for none).
std::string ValueText(quickreport::CQR_Data_Ref* ref) {
  if (ref == nullptr) return "no reference";
  std::unique_ptr<VValue> value(ref->Evaluate());
  if (value == nullptr) return "null";
  if (value->IsNumeric()) {
    std::ostringstream out;
    out << value->GetReal();
    return out.str();
  }
  VText text;
  value->GetString(text);
  return Utf8(text);
}

std::string SelectionText() {
  std::ostringstream out;
  const TableState* state = GetTableState(kProducts);
  out << "record " << state->currentRecord << " position " << state->position << " of "
      << SelectionCount(kProducts) << ":";
  for (SInt32 i = 0; i < SelectionCount(kProducts); ++i)
    out << " " << GetSelectedRecordNumber(i, kProducts);
  return out.str();
}

class QuickReportModelServerTest : public apptest::InProcessServerFixture {
 protected:
  static void BuildAndEvaluate();
};

// In the method's process: the method makes its selection and its own
// values, then a document over [Products] is built and its columns
// evaluated on the selection's first record inside the report guard.
void QuickReportModelServerTest::BuildAndEvaluate() {
  using namespace quickreport;
  std::ostringstream out;
  if (!RunProjectMethod("ProductsForReport")) {
    std::ofstream(ResultsPath()) << "no method\n";
    return;
  }
  out << "before " << SelectionText() << "\n";
  CQR_Data_Var_Ref ownCode(V("vOwnCode")), ownDouble(V("vOwnDouble"));
  out << "method " << ValueText(&ownCode) << " " << ValueText(&ownDouble) << "\n";

  CQR_Document document(nullptr, kProducts);
  document.InsertColumn(0, V("[Products]Code"));
  document.InsertColumn(1, V("[Products]Price * 2"));
  document.InsertColumn(2, V("[Products]Stock"));
  document.Column(2)->dataRef = std::make_unique<CQR_Data_Var_Ref>(V("vDiscount"));
  document.Column(2)->ResetValues(document.measure);
  document.SetSortOrder({1});
  document.SetBreakText(0, 1, V("Code #"));
  document.SetBreakFunctions(1, 1, kQRAggregateSum | kQRAggregateAverage);
  document.SetBreakFunctions(1, kQRLineGrandTotal, kQRAggregateSum);
  CQR_FontInfo bold;
  bold.style = 1;
  document.SetFontInfo(0, kQRStyleTitle, bold);
  QRBorderSet borders;
  borders.borders[kQRBorderBottom].kind = kQRBorderTwo;
  document.SetBorders(1, kQRLineDetail, borders);
  VStr<255> source;
  document.GetColumnSourceText(1, source, true);
  out << "columns " << document.Count() << " sort " << document.GetSortEntry(0) << " levels "
      << document.Column(0)->GetBreakLineCount() << " formula " << Utf8(source) << "\n";
  {
    CEnvironmentRestorer guard(kProducts);
    const OSErr err = GotoRecord(GetSelectedRecordNumber(0, kProducts), kProducts);
    GetTableState(kProducts)->position = 0;
    out << "goto " << err << "\n";
    for (SInt32 c = 0; c < document.Count(); ++c)
      out << "column " << c << " " << ValueText(document.GetColumnDataRef(c)) << "\n";
  }
  out << "after " << SelectionText() << "\n";
  // The server's documents measure with the screen models' painter.
  out << "measured " << (document.measure == ReportPainterMeasure()) << " "
      << (document.GetTitleTextHeight(0) > 0) << "\n";
  std::ofstream(ResultsPath()) << out.str();
}

TEST_F(QuickReportModelServerTest, ColumnsEvaluateAsTheMethodAndLeaveItsRecordAndSelection) {
  ResultsPath() = platform::test::TempRoot() + "/q7-quick-report-model-" + std::to_string(getpid());
  std::remove(ResultsPath().c_str());
  Body() = BuildAndEvaluate;
  ASSERT_EQ(RunMethodInProcess("quick-report-methods", "ProductsForReport"), 0) << log_;
  std::string results;
  if (std::ifstream in(ResultsPath()); in)
    results.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::remove(ResultsPath().c_str());
  std::istringstream lines(results);
  std::string before, method, columns, go, code, twice, discount, after;
  std::getline(lines, before);
  std::getline(lines, method);
  std::getline(lines, columns);
  std::getline(lines, go);
  std::getline(lines, code);
  std::getline(lines, twice);
  std::getline(lines, discount);
  std::getline(lines, after);
  std::string measured;
  std::getline(lines, measured);
  // Products 2 to 4 (prices 21, 31.5, 42) in descending price, the second
  // current: the method's first record is P4.
  EXPECT_EQ(method, "method P4 84") << results;
  EXPECT_EQ(columns, "columns 3 sort 1 levels 2 formula C1") << results;
  EXPECT_EQ(go, "goto 0") << results;
  EXPECT_EQ(code, "column 0 P4") << results;
  EXPECT_EQ(twice, "column 1 84") << results;
  EXPECT_EQ(discount, "column 2 7.5") << results;
  // Record numbers from 0 in creation order: the selection 3, 2, 1 with the
  // second (2) current at position 1, before and after.
  EXPECT_EQ(before, "before record 2 position 1 of 3: 3 2 1") << results;
  EXPECT_EQ(after, "after record 2 position 1 of 3: 3 2 1") << results;
  EXPECT_EQ(measured, "measured 1 1") << results;
}

}  // namespace quick_report_server_test
