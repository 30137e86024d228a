// The break spacing dialog run over its form's objects by a scripted
// toolkit: the objects a value opens with, the value each choice hands
// back (numbers kept within what a spacing can mean), and, over a real
// document, the level's spacing and a column's borders stored only when
// their dialog is accepted.
#include "reports/quickreport/ui/CQRBreakSpacingDialog.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/ScriptedHostForTests.h"
#include "framework/ui/ScriptedFormToolkitForTests.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/VariableAccess.h"
#include "platform/ui/Windows.h"
#include "reports/quickreport/QRDocument.h"
#include "reports/quickreport/ui/CQRCellBorderDialog.h"

namespace quickreport::break_spacing_test {

using hosttest::ScriptedFormToolkit;
using hosttest::ScriptedHost;
using Longs = std::map<std::string, SInt32>;

// The toolkit's model of the form, and the steps a person takes.
class DialogScript {
 public:
  explicit DialogScript(const char* form) {
    host_ = std::make_unique<ScriptedHost>();
    host_->On(kHostSelDefaultLook);
    toolkit_ = std::make_unique<ScriptedFormToolkit>(*host_);
    toolkit_->AddForm(form);
  }
  ~DialogScript() {
    EXPECT_EQ(toolkit_->PendingSteps(), 0u);
    toolkit_.reset();
    host_.reset();
    platform::sim::ResetWindows();
  }
  // The objects as a person leaves them, then the accept or cancel button
  // (an object event before the dialog closes, as the toolkit sends it).
  void SetThenClose(Longs longs, bool accept, const std::string& press = "") {
    if (!press.empty()) {
      ScriptedFormToolkit::Step step;
      step.object = press;
      toolkit_->AddStep(std::move(step));
    }
    ScriptedFormToolkit::Step step;
    step.object = accept ? "bOK" : "bCancel";
    step.closing = true;
    step.cancelled = !accept;
    step.during = [this, longs](ScriptedFormToolkit::Record& r) {
      opened = r.longs;
      for (const auto& [name, value] : longs) r.longs[name] = value;
    };
    toolkit_->AddStep(std::move(step));
  }
  // The objects as the dialog had set them when the person came.
  Longs opened;

 private:
  std::unique_ptr<ScriptedHost> host_;
  std::unique_ptr<ScriptedFormToolkit> toolkit_;
};

class BreakSpacingDialogTest : public FrameworkTest {};

// What a value opens with, and that accepting it unchanged gives it back.
TEST_F(BreakSpacingDialogTest, AValueOpensWithItsChoiceAndComesBackUnchanged) {
  struct Case {
    const char* what;
    QRBreakSpacing value;
    Longs opened;
  };
  const Case cases[] = {
      {"a page break: the points preset with 0",
       32000,
       {{"rAddSpace", 0},
        {"rPageBreak", 1},
        {"rDoNothing", 0},
        {"qExtraPoints", 1},
        {"vExtraPoints", 0},
        {"qPercent", 0},
        {"vPercent", 0}}},
      {"25 percent",
       -25,
       {{"rAddSpace", 1},
        {"rPageBreak", 0},
        {"rDoNothing", 0},
        {"qExtraPoints", 0},
        {"vExtraPoints", 0},
        {"qPercent", 1},
        {"vPercent", 25}}},
      {"12 points",
       12,
       {{"rAddSpace", 1},
        {"rPageBreak", 0},
        {"rDoNothing", 0},
        {"qExtraPoints", 1},
        {"vExtraPoints", 12},
        {"qPercent", 0},
        {"vPercent", 0}}},
      {"nothing",
       0,
       {{"rAddSpace", 0},
        {"rPageBreak", 0},
        {"rDoNothing", 1},
        {"qExtraPoints", 1},
        {"vExtraPoints", 0},
        {"qPercent", 0},
        {"vPercent", 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DialogScript script(kQRBreakSpacingForm);
    script.SetThenClose({}, true);
    CQRBreakSpacingDialog dialog(c.value);
    EXPECT_EQ(dialog.result, c.value);
    ASSERT_TRUE(dialog.Run());
    EXPECT_EQ(script.opened, c.opened);
    EXPECT_EQ(dialog.result, c.value);
    EXPECT_EQ(dialog.initialValue, c.value);
  }
}

// What each choice hands back. Space of 0 points is nothing; numbers a
// spacing cannot mean are kept within 1 to 29999 (above, the value would
// read as a page break; below 0, points would read as a percentage).
TEST_F(BreakSpacingDialogTest, EachChoiceHandsBackItsValue) {
  struct Case {
    const char* what;
    QRBreakSpacing initial;
    Longs set;
    QRBreakSpacing result;
  };
  const Case cases[] = {
      {"space of 0 points", 12, {{"rAddSpace", 1}, {"qExtraPoints", 1}, {"vExtraPoints", 0}}, 0},
      {"nothing", 12, {{"rAddSpace", 0}, {"rDoNothing", 1}}, 0},
      {"a page break", 0, {{"rDoNothing", 0}, {"rPageBreak", 1}}, 32000},
      {"40 percent", 12, {{"qExtraPoints", 0}, {"qPercent", 1}, {"vPercent", 40}}, -40},
      {"20 points", -25, {{"qPercent", 0}, {"qExtraPoints", 1}, {"vExtraPoints", 20}}, 20},
      {"too many points", 0, {{"rDoNothing", 0}, {"rAddSpace", 1}, {"vExtraPoints", 40000}}, 29999},
      {"negative points", 0, {{"rDoNothing", 0}, {"rAddSpace", 1}, {"vExtraPoints", -5}}, 0},
      {"too large a percentage",
       12,
       {{"qExtraPoints", 0}, {"qPercent", 1}, {"vPercent", 70000}},
       -29999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DialogScript script(kQRBreakSpacingForm);
    script.SetThenClose(c.set, true);
    CQRBreakSpacingDialog dialog(c.initial);
    ASSERT_TRUE(dialog.Run());
    EXPECT_EQ(dialog.result, c.result);
  }
}

// A cancel keeps the value the dialog was made with, whatever was chosen.
TEST_F(BreakSpacingDialogTest, ACancelKeepsTheInitialValue) {
  DialogScript script(kQRBreakSpacingForm);
  script.SetThenClose({{"rDoNothing", 0}, {"rPageBreak", 1}}, false);
  CQRBreakSpacingDialog dialog(-25);
  EXPECT_FALSE(dialog.Run());
  EXPECT_EQ(dialog.result, -25);
}

// Over a document of two columns and two break levels: the editor's
// entries store the dialogs' results only when they are accepted.
class DialogsOverDocumentTest : public language::test::ProcessLanguageFixture {
 protected:
  void SetUp() override {
    ProcessLanguageFixture::SetUp();
    FakeHost::Instance().Reset();
    ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
    auto table = std::make_unique<TableStructure>();
    table->AddField("Name", kFieldAlpha);
    table->AddField("City", kFieldAlpha);
    ASSERT_EQ(OpenTableStructures().Append(std::move(table), "Customers"), 1);
    doc_ = std::make_unique<CQR_Document>(nullptr, 1);
    for (const char* r : {"[Customers]Name", "[Customers]City"}) {
      VText text;
      text.FromCString(r, kCharSetMacRoman);
      doc_->InsertColumn(doc_->Count(), text);
    }
    ASSERT_EQ(doc_->Count(), 2);
    doc_->SetSortOrder({2, 1});
    ASSERT_EQ(doc_->breakLevelCount, 3);
  }
  void TearDown() override {
    doc_.reset();
    OpenTableStructures().Clear();
    ProcessLanguageFixture::TearDown();
  }
  std::unique_ptr<CQR_Document> doc_;
};

TEST_F(DialogsOverDocumentTest, TheSpacingOfTheLevelIsStoredOnlyWhenAccepted) {
  doc_->SetBreakSpacing(1, 12);
  doc_->SetBreakSpacing(2, -50);
  {
    DialogScript script(kQRBreakSpacingForm);
    script.SetThenClose({{"rAddSpace", 0}, {"rPageBreak", 1}}, false);
    ProcessOKValue() = 1;
    EXPECT_FALSE(EditBreakSpacing(*doc_, 1));
    EXPECT_EQ(ProcessOKValue(), 0);
    EXPECT_EQ(script.opened["vExtraPoints"], 12);
  }
  EXPECT_EQ(doc_->GetBreakSpacing(1), 12);
  {
    DialogScript script(kQRBreakSpacingForm);
    script.SetThenClose({{"rAddSpace", 0}, {"rPageBreak", 1}}, true);
    EXPECT_TRUE(EditBreakSpacing(*doc_, 1));
    EXPECT_EQ(ProcessOKValue(), 1);
  }
  EXPECT_EQ(doc_->GetBreakSpacing(1), kQRSpacingPageBreak);
  for (SInt32 c = 0; c < 2; ++c) EXPECT_EQ(doc_->Column(c)->GetBreakSpacing(1), 32000) << c;
  EXPECT_EQ(doc_->GetBreakSpacing(2), -50);
}

TEST_F(DialogsOverDocumentTest, TheBordersOfTheCellAreStoredOnlyWhenAccepted) {
  QRBorderSet before;
  ASSERT_TRUE(doc_->GetBorders(1, kQRLineDetail, before));
  QRBorderSet other;
  ASSERT_TRUE(doc_->GetBorders(0, kQRLineDetail, other));
  {
    // Everything none, then cancelled: the cells keep their borders.
    DialogScript script(kQRBordersForm);
    script.SetThenClose({}, false, "bNone");
    ProcessOKValue() = 1;
    EXPECT_FALSE(EditCellBorders(*doc_, 1, kQRLineDetail));
    EXPECT_EQ(ProcessOKValue(), 0);
  }
  QRBorderSet now;
  ASSERT_TRUE(doc_->GetBorders(1, kQRLineDetail, now));
  EXPECT_TRUE(SameBorderSets(now, before));
  {
    DialogScript script(kQRBordersForm);
    script.SetThenClose({}, true, "bNone");
    EXPECT_TRUE(EditCellBorders(*doc_, 1, kQRLineDetail));
    EXPECT_EQ(ProcessOKValue(), 1);
  }
  ASSERT_TRUE(doc_->GetBorders(1, kQRLineDetail, now));
  for (const QRBorder& b : now.borders) EXPECT_EQ(b.kind, kQRBorderNone);
  // Only that cell: the other column's detail keeps its set.
  QRBorderSet untouched;
  ASSERT_TRUE(doc_->GetBorders(0, kQRLineDetail, untouched));
  EXPECT_TRUE(SameBorderSets(untouched, other));
  // A cell the document lacks opens no dialog.
  EXPECT_FALSE(EditCellBorders(*doc_, 5, kQRLineDetail));
}

}  // namespace quickreport::break_spacing_test
