// Subforms in a printed detail: the parent is People (the form fixtures'
// table) with a hand-built form in a printing context; the rows come from
// a second table, Items, whose stored list form "Rows" shows each item's
// name, or from People's subtable Lines. The pages are read back with
// poppler's pdftotext.
#include "reports/printing/ui/PrintSubforms.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordTestSupport.h"
#include "engine/data/records/TestTableAppend.h"
#include "engine/index/selection/Selection.h"
#include "engine/structure/PseudoResources.h"
#include "forms/entry/ui/FormWindowTestSupport.h"
#include "forms/runtime/CompactFormBytesForTests.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormResources.h"
#include "forms/runtime/ui/FormObjectFactory.h"
#include "forms/runtime/ui/FormTestSupport.h"
#include "framework/system/PrintRecords.h"
#include "language/core/TableFormRefs.h"
#include "platform/CFString.h"
#include "platform/CommandOutputForTests.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/TestTempFolder.h"
#include "reports/printing/PrintJob.h"
#include "reports/printing/PrintSettings.h"
#include "reports/printing/ui/PrintRecordDetail.h"
#include "reports/printing/ui/PrintRunState.h"
#include "reports/printing/ui/PrintSelection.h"
#include "reports/printing/ui/PrintingTestSupport.h"
#include "reports/printing/ui/VPrintingFormContext.h"
#include "shell/Scheduler.h"
#include "shell/TaskUser.h"

namespace reports {
namespace {

namespace FormObjectRecord = forms::FormObjectRecord;
namespace SubformObjectRecord = forms::SubformObjectRecord;
using forms::test::Obj;

constexpr SInt16 kRowsFormId = 7301;
constexpr SInt16 kItemName = 1;  // Items' alpha field
constexpr SInt16 kItemMemo = 6;  // Items' text field
constexpr SInt16 kRowHeight = 16;

// A field of the compact format at a rectangle: the test font, field
// `field` of the form's table; fixed: printed in place with its band.
forms::test::Bytes FieldAt(SInt16 top, SInt16 left, SInt16 bottom, SInt16 right, SInt16 field,
                           bool fixed) {
  forms::test::Bytes s;
  s.Step(1)
      .Rect4(top, left, bottom, right)
      .U8(0)
      .U8(0)
      .W(3)
      .W(12)
      .W(field)
      .U8(0)
      .U8(0)
      .U8(0)
      .U8(0)
      .U8(fixed ? 1 : 0)
      .U8(0)
      .W(2)
      .W(5)
      .W(0)
      .PStr("")
      .W(0);
  return s;
}

class SubformPrintingTest : public forms::test::EngineFormWindowFixture {
 protected:
  void SetUp() override {
    EngineFormWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    test::KeepFormsLoadedWhilePrinting();
    items_ = AppendTestTable(recordtest::SixFieldTable(0), "Items");
    // "Rows": the item's name in place, its memo growing below it; one
    // row is kRowHeight high, with no header and no closing band.
    const forms::test::Bytes rows = forms::test::FormHead(1)
                                        .Append(FieldAt(0, 0, 14, 150, kItemName, true))
                                        .Append(FieldAt(14, 0, 15, 150, kItemMemo, false))
                                        .Step(0);
    Handle h = nullptr;
    ASSERT_EQ(PtrToHand(rows.b.data(), &h, Size(rows.b.size())), noErr);
    AddPseudoResource(h, forms::kFormResourceType, kRowsFormId);
    std::vector<UInt8>& list = OpenTableStructures().Structure(items_)->formList;
    list.assign(language::kFormListHeaderSize + language::kFormListEntrySize, 0);
    platform::WriteBE16(list.data(), 1);
    UInt8* entry = list.data() + language::kFormListHeaderSize;
    entry[0] = 4;
    std::memcpy(entry + 1, "Rows", 4);
    platform::WriteBE16(entry + 32, UInt16(kRowsFormId));
    // The markers: footer, header, detail, break.
    for (int i = 0; i < 4; ++i)
      platform::WriteBE16(entry + 222 + 2 * i, UInt16(i == 1 ? 0 : kRowHeight));
    // People's subtable Lines shows its rows with the same form (its field
    // 1 is the line's item).
    Structure()->Subtable(recordtest::kLines)->formList = list;

    ResetPrintJob();
    // The idle procedure of every band asks for the process's events: on
    // the main fiber that must not wait out a time slice.
    noSliceYield_ = shell::Scheduler().noSliceYield;
    shell::Scheduler().noSliceYield = 1;
    process_.slot = 2;
    process_.processNumber = 2;
    process_.noPrintDialog = 1;
    ResetPrintMargins();  // the printer's own edges, as a new process has them
    folder_ = platform::test::MakeTempFolder("q7subforms.");
    ASSERT_FALSE(folder_.empty());
    pdf_ = folder_ + "/subforms.pdf";
    ASSERT_TRUE(test::PrintJobIntoPdf(pdf_));
  }
  void TearDown() override {
    if (PrintJob().printingProcess != 0) ClosePrintPicture();
    context_.reset();
    DisposePrintClip(&stack_.clip);
    ReplaceJobPrintRecord(nullptr);
    ResetPrintJob();
    ResetPrintingSessionForTests();
    process_.cancelRequested = 0;
    shell::Scheduler().noSliceYield = noSliceYield_;
    UnloadCurrentRecord(items_);
    EngineFormWindowFixture::TearDown();
  }

  // Items "it01" ... in the Items selection; `tallMemo` (1-based, 0 none)
  // gets a memo of twenty lines.
  void MakeItems(int count, int tallMemo = 0) {
    ASSERT_EQ(ClearSelection(items_, 0), noErr);
    TableStructure& items = *OpenTableStructures().Structure(items_);
    for (int i = 1; i <= count; ++i) {
      ASSERT_EQ(GotoRecord(kNewCurrentRecord, items_), noErr);
      FieldValue v;
      v.alpha[0] = UInt8(std::snprintf(reinterpret_cast<char*>(v.alpha + 1), 8, "it%02d", i));
      ASSERT_EQ(SetRecordFieldValue(items, *GetTableState(items_)->record, kItemName, v), noErr);
      if (i == tallMemo) {
        std::string memo;
        for (int k = 0; k < 20; ++k) memo += "memo\r";
        FieldValue m;
        ASSERT_EQ(PtrToHand(memo.data(), &m.handle, Size(memo.size())), noErr);
        ASSERT_EQ(SetRecordFieldValue(items, *GetTableState(items_)->record, kItemMemo, m), noErr);
        DisposeHandle(m.handle);
      }
      ASSERT_EQ(SaveNewRecord(items_), noErr);
      ASSERT_EQ(AddRecordToSelection(i - 1, items_, GetTableState(items_)->currentRecord), noErr);
    }
    UnloadCurrentRecord(items_);
    GetTableState(items_)->position = 0;
  }

  // Lines "it01" ... of People's current record.
  void MakeLines(int count) {
    TableStructure& lines = *Structure()->Subtable(recordtest::kLines);
    for (int i = 1; i <= count; ++i) {
      RecordBuffer* sub = AddSubrecord(*Current(), recordtest::kLines);
      ASSERT_NE(sub, nullptr);
      FieldValue v;
      v.alpha[0] = UInt8(std::snprintf(reinterpret_cast<char*>(v.alpha + 1), 8, "it%02d", i));
      ASSERT_EQ(SetRecordFieldValue(lines, *sub, recordtest::kLineName, v), noErr);
    }
  }

  // The parent's detail [0, 100): a subform in a frame of `rows` rows and
  // a little, showing `source` with the subform flags `flags`.
  void MakeParent(SInt16 source, UInt8 flags, int rows) {
    context_ = std::make_unique<VPrintingFormContext>(Structure());
    const SInt16 bottom = SInt16(10 + rows * kRowHeight + 2);
    Handle form =
        forms::test::BuildForm({{}, {Obj{"sub", 10, 20, bottom, 220, forms::kSubformObject}}});
    context_->BuildFormObjects(form);
    context_->form = form;
    context_->SetCurrentPage(1);
    context_->SetMarkerCounts(0, 0);
    context_->SetMarker(kPrintHeaderSlot, 0);
    context_->SetMarker(kPrintDetailSlot, 100);
    context_->SetMarker(kPrintFirstBreakSlot, 100);
    context_->SetMarker(kPrintFooterSlot, 100);
    Str255 name = "\x03sub";
    Handle sub = forms::FindObjectByName(form, name);
    SubformObjectRecord::source::Set(sub, source);
    SubformObjectRecord::subformFlags::Set(sub, flags);
    Str255 rowsName = "\x04Rows";
    SubformObjectRecord::listFormName::Set(sub, rowsName);
  }

  // Prints the parent's detail as the selection run does: again while it
  // asks to. The number of times it printed.
  int PrintParent() {
    EXPECT_EQ(BeginPrintJob(), noErr);
    StartPrintPage();
    stack_.pageHeight = 700;
    stack_.levelCount = 1;
    stack_.levels[1].context = context_.get();
    stack_.levels[1].table = table_;
    GetPrintablePageRectAtOrigin(JobPrintRecord(), &stack_.levels[1].area);
    stack_.page = PrintRunPage();
    stack_.continueIndex = -1;
    int passes = 0;
    bool again = false;
    do {
      ++passes;
      (void)PrintRecordDetail(context_.get(), Current(), Rect{0, 0, 30000, 30000}, false, true,
                              true, &again, table_, 0, &stack_, false);
    } while (again && !PrintRunCancelled() && passes < 20);
    return passes;
  }
  std::string EndPages() {
    FinishPrintPage();
    EndPrintDocument();
    EndPrintJob();
    return platform::test::CommandOutput("pdftotext -layout '" + pdf_ + "' -");
  }
  // The item names of the text in the order they show.
  static std::string ItemsShown(const std::string& text) {
    std::string out;
    for (size_t at = text.find("it"); at != std::string::npos; at = text.find("it", at + 1)) {
      if (at + 4 > text.size() || !std::isdigit(UInt8(text[at + 2])) ||
          !std::isdigit(UInt8(text[at + 3])))
        continue;
      out += (out.empty() ? "" : " ") + text.substr(at, 4);
    }
    return out;
  }

  SInt16 items_ = 0;
  std::unique_ptr<VPrintingFormContext> context_;
  PrintNestingStack stack_;
  std::string folder_;
  std::string pdf_;
  UInt8 noSliceYield_ = 0;
};

TEST_F(SubformPrintingTest, ASubformInAFrameShowsWhatFitsAndTheParentPrintsAgainForTheRest) {
  struct Case {
    const char* what;
    int items;
    int tall;  // the item with a memo taller than the frame; 0 none
    bool source;
    UInt8 flags;
    int passes;
    const char* shown;
  };
  const Case cases[] = {
      {"5 of 12, the related selection goes on", 12, 0, true, kSubformRelatedSelection, 3,
       "it01 it02 it03 it04 it05 it06 it07 it08 it09 it10 it11 it12"},
      {"5 of 12 without the bit: the rest is dropped", 12, 0, true, 0, 1,
       "it01 it02 it03 it04 it05"},
      {"fewer records than rows", 3, 0, true, 0, 1, "it01 it02 it03"},
      {"a record taller than the frame is passed over", 4, 2, true, kSubformRelatedSelection, 2,
       "it01 it03 it04"},
      {"no source", 3, 0, false, kSubformRelatedSelection, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeItems(c.items, c.tall);
    MakeParent(c.source ? SInt16(-items_) : SInt16(0), c.flags, 5);
    EXPECT_EQ(PrintParent(), c.passes);
    EXPECT_FALSE(PrintRunCancelled());
    EXPECT_EQ(ItemsShown(EndPages()), c.shown);
    context_.reset();
    DisposePrintClip(&stack_.clip);
  }
}

// A variable-frame subform grows with its rows, whether they are a related
// table's selection or a subtable's subrecords; the parent's objects below
// it come after the last row.
TEST_F(SubformPrintingTest, AVariableFrameSubformGrowsWithItsRows) {
  struct Case {
    const char* what;
    bool subtable;
    SInt16 rowHeight;  // an Items row's empty memo takes no room; Lines has none
  };
  for (const Case& c :
       {Case{"a related table", false, kRowHeight - 1}, Case{"a subtable", true, kRowHeight}}) {
    SCOPED_TRACE(c.what);
    if (c.subtable)
      MakeLines(6);
    else
      MakeItems(6);
    MakeParent(c.subtable ? SInt16(recordtest::kLines) : SInt16(-items_), kSubformVariableFrame, 1);
    // Below the subform, People's name in place.
    Handle after = forms::NewFieldObjectRecord();
    FormObjectRecord::SetRect(after, Rect{60, 20, 76, 220});
    forms::FieldObjectRecord::fieldNumber::Set(after, 1);
    forms::FieldObjectRecord::fontNumber::Set(after, 3);
    forms::FieldObjectRecord::fontSize::Set(after, 12);
    forms::FieldObjectRecord::fieldOption74::Set(after, 255);
    Handle last = forms::FormRecord::PageLast(context_->form, 1);
    FormObjectRecord::next::Set(last, after);
    forms::FormRecord::SetPageLast(context_->form, 1, after);
    (void)forms::MakeFormObject(context_.get(), after, 1);
    context_->SetCurrentPage(1);
    FieldValue name;
    name.alpha[0] = 10;
    std::memcpy(name.alpha + 1, "Parentname", 10);
    ASSERT_EQ(SetRecordFieldValue(*Structure(), *Current(), 1, name), noErr);
    EXPECT_EQ(PrintParent(), 1);
    EXPECT_FALSE(PrintRunCancelled());
    // The detail: 10 above the subform, six rows, then the rest of the
    // detail below the subform's frame.
    EXPECT_EQ(PrintRunPosition(), 10 + 6 * c.rowHeight + (100 - (10 + kRowHeight + 2)));
    const std::string text = EndPages();
    EXPECT_EQ(ItemsShown(text), "it01 it02 it03 it04 it05 it06");
    EXPECT_GT(text.find("Parentname"), text.find("it06")) << text;
    context_.reset();
    DisposePrintClip(&stack_.clip);
  }
}

// The list form a subform names becomes its related table's output form;
// a name the table has no form of changes nothing.
TEST_F(SubformPrintingTest, TheSubformsFormsBecomeTheirTablesCurrentForms) {
  TableState& items = *GetTableState(items_);
  language::TableFormRef* output = language::TableOutputForm(items);
  ASSERT_NE(output, nullptr);
  struct Case {
    const char* name;
    SInt16 formId;
  };
  for (const Case& c : {Case{"Nothing", 0}, Case{"Rows", kRowsFormId}}) {
    SCOPED_TRACE(c.name);
    MakeParent(SInt16(-items_), 0, 1);
    Str255 name = "\x03sub";
    Handle sub = forms::FindObjectByName(context_->form, name);
    Str255 formName;
    formName[0] = UInt8(std::strlen(c.name));
    std::memcpy(formName + 1, c.name, formName[0]);
    SubformObjectRecord::listFormName::Set(sub, formName);
    language::SelectTableFormByIndex(output, 0, nullptr);
    ApplySubformForms(table_, context_->pageObjects);
    EXPECT_EQ(output->formId, c.formId);
  }
}

// While the database reloads forms as they print (its default), each detail
// takes the stored form afresh: a shift remembered before survives it.
TEST_F(SubformPrintingTest, AReloadedDetailKeepsItsRememberedShifts) {
  constexpr SInt16 kParentFormId = 7302;
  const forms::test::Bytes parent =
      forms::test::FormHead(1).Append(FieldAt(20, 20, 36, 220, kItemName, true)).Step(0);
  Handle h = nullptr;
  ASSERT_EQ(PtrToHand(parent.b.data(), &h, Size(parent.b.size())), noErr);
  AddPseudoResource(h, forms::kFormResourceType, kParentFormId);
  std::vector<UInt8>& list = Structure()->formList;
  list.assign(language::kFormListHeaderSize + language::kFormListEntrySize, 0);
  platform::WriteBE16(list.data(), 1);
  UInt8* entry = list.data() + language::kFormListHeaderSize;
  entry[0] = 6;
  std::memcpy(entry + 1, "Parent", 6);
  platform::WriteBE16(entry + 32, UInt16(kParentFormId));
  for (int i = 0; i < 4; ++i) platform::WriteBE16(entry + 222 + 2 * i, UInt16(i == 1 ? 0 : 60));
  // The property on: the bit that keeps forms loaded is clear.
  Handle properties = GetLoadedPseudoResource('PRQ7', 0);
  ASSERT_NE(properties, nullptr);
  (*properties)[3] = 0;

  language::TableFormRef ref;
  language::InitTableFormRef(&ref, language::TableFormDescriptorOf(table_));
  language::SelectTableFormByIndex(&ref, 1, reinterpret_cast<const UInt8*>("\x06Parent"));
  context_ = std::make_unique<VPrintingFormContext>(Structure());
  ASSERT_TRUE(context_->LoadPrintForm(&ref));
  context_->ShiftObjectsBelow(10, 25, true);
  auto fieldTop = [&] {
    for (Handle r = context_->pageObjects; r != nullptr; r = FormObjectRecord::next::GetHandle(r))
      if (FormObjectRecord::kind::Get(r) == forms::kFieldObject)
        return FormObjectRecord::GetRect(r).top;
    return SInt16(-1);
  };
  ASSERT_EQ(fieldTop(), 45);
  // A mark the stored form does not have.
  forms::test::SetName(context_->pageObjects, "marked");
  EXPECT_EQ(PrintParent(), 1);
  EXPECT_EQ(forms::test::NameOf(context_->pageObjects), "") << "the form was loaded again";
  EXPECT_EQ(fieldTop(), 45) << "and the shift applied again";
  EXPECT_FALSE(PrintRunCancelled());
  (void)EndPages();
}

}  // namespace
}  // namespace reports
