// The form loops of a web process over the real engine and real data-entry
// contexts: the [People] input form is loaded from its resource through the
// table's form list, records are saved and deleted in the table, and the
// browser is a script of posted bodies that also notes what each wait
// showed (the record, list or form).
#include "server/web/forms/ui/WebFormLoops.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordHooks.h"
#include "engine/data/records/TableState.h"
#include "engine/data/txn/Transactions.h"
#include "engine/index/selection/Selection.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/TableStructure.h"
#include "forms/entry/ui/FormWindowTestSupport.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormResources.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Responder.h"
#include "server/web/forms/WebFormWaits.h"
#include "server/web/forms/ui/PostedFormValues.h"

namespace server::web_form_loops_test {
namespace {

using forms::test::Obj;

// The form's buttons and their standard actions.
const std::map<std::string, UInt8> kButtons = {
    {"bAccept", kPostedActionAccept},
    {"bCancel", kPostedActionCancel},
    {"bNext", 3},
    {"bPrevious", 4},
    {"bDelete", kPostedActionDelete},
};

// The name carries the field number, such as "f3" for field 3, because ReadPeopleForm reads the
// number back out of it after the form is built.
Obj Field(SInt16 field, SInt16 top) {
  Obj o;
  o.name = "f" + std::to_string(field);
  o.kind = forms::kFieldObject;
  o.top = top;
  o.bottom = SInt16(top + 20);
  o.right = 120;
  return o;
}
// The name has to be a key of kButtons, since ReadPeopleForm looks up the standard action by it. A
// button is 50 wide, so the caller's step of 60 keeps neighbours 10 apart.
Obj Button(const std::string& name, SInt16 left) {
  Obj o;
  o.name = name;
  o.kind = forms::kVariableObject;
  o.displayKind = 2;
  o.top = 100;
  o.bottom = 120;
  o.left = left;
  o.right = SInt16(left + 50);
  return o;
}

// The [People] form: its name and count fields and the buttons, on page 1;
// its layout stream names nothing but its id.
Handle ReadPeopleForm(const UInt8*, Size length, OSErr* err) {
  *err = noErr;
  // Six bytes is the length of the resource SetUp adds: four letters and a two-byte id.
  if (length < 6) return nullptr;
  std::vector<Obj> page = {Field(recordtest::kAlpha, 0), Field(recordtest::kLongint, 30)};
  SInt16 left = 0;
  // The map is walked in name order, so bAccept stands at 0, bCancel at 60, bDelete at 120, bNext
  // at 180 and bPrevious at 240.
  for (const auto& button : kButtons) {
    page.push_back(Button(button.first, left));
    left = SInt16(left + 60);
  }
  // The empty list in front is page 0, which puts the objects on page 1.
  Handle form = forms::test::BuildForm({{}, page});
  // A second pass over the built records sets what the Obj values were not given: the field
  // numbers, the variable names and the standard actions.
  for (forms::VFormObjectIterator it(form); it.Current() != nullptr; it.Next()) {
    Handle r = it.Current();
    Str255 name;
    forms::FormObjectRecord::name::Get(r, name);
    const std::string text(reinterpret_cast<char*>(name + 1), name[0]);
    if (forms::FormObjectRecord::kind::Get(r) == forms::kFieldObject) {
      // The leading letter is cut off before the number is parsed.
      forms::FieldObjectRecord::fieldNumber::Set(r, SInt16(std::stoi(text.substr(1))));
      continue;
    }
    forms::VariableObjectRecord::variableName::Set(r, name);
    // A button whose name is missing from kButtons makes at() throw, so it cannot go into the form
    // without an action.
    forms::VariableObjectRecord::standardAction::Set(r, kButtons.at(text));
  }
  return form;
}

// What one wait of a loop showed.
struct Shown {
  bool list = false;
  SInt32 record = -1;  // the table's current record (-3 new)
  bool operator==(const Shown&) const = default;
};
// Lets a failed comparison print the waits as "list" or "record 3" instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Shown& s) {
  return out << (s.list ? "list" : "record " + std::to_string(s.record));
}
// The record stays -1 for a list, so that two list waits compare equal whatever record is current
// at the time.
Shown List() { return Shown{true, -1}; }
Shown Record(SInt32 n) { return Shown{false, n}; }

// The browser: each wait notes what it showed and answers the next step; no
// step left, the session ends.
class ScriptedBrowser : public WebFormWaiter {
 public:
  struct Step {
    SInt16 command = kLoopPostedForm;
    std::string body;
    SInt32 row = 0;
    std::function<void()> meanwhile;  // what a method handed in runs first
  };
  explicit ScriptedBrowser(SInt16 table, std::vector<Step> steps)
      : table_(table), steps_(std::move(steps)) {}

  // The wait is noted before the script is looked at, so a session that runs out of steps still
  // leaves one entry more than it had answers: two picks that open nothing show three lists.
  bool Next(forms::saisierec* context, WebLoopAnswer* answer) override {
    const TableState* state = GetTableState(table_);
    shown.push_back(context->listMode != 0 ? List()
                                           : Record(state != nullptr ? state->currentRecord : -1));
    if (next_ >= steps_.size()) return false;
    const Step& step = steps_[next_++];
    // Runs after the page was noted as shown and before its answer reaches the loop, which is
    // where a test can change the engine's state between two passes.
    if (step.meanwhile) step.meanwhile();
    // The body of the last answer is freed only here, because the loop may read it until its next
    // wait.
    DisposeHandleBuffer(&body_);
    if (InitHandleBuffer(&body_, 0, 0) != noErr ||
        PutBufferBytes(&body_, step.body.data(), SInt32(step.body.size())) != noErr)
      return false;
    *answer = WebLoopAnswer{};
    answer->command = step.command;
    answer->body = &body_;
    answer->row = step.row;
    return true;
  }
  void SetPendingError(const std::string& text) override { errors.push_back(text); }
  // The last body handed out has no later wait to free it.
  ~ScriptedBrowser() override { DisposeHandleBuffer(&body_); }

  // One entry for each wait, in order; the tests compare the whole sequence.
  std::vector<Shown> shown;
  std::vector<std::string> errors;

 private:
  SInt16 table_;
  std::vector<Step> steps_;
  size_t next_ = 0;
  // Value-initialised because the first wait, or the destructor when there was no wait, disposes
  // of it before InitHandleBuffer has run.
  HandleBuffer body_{};
};

using Step = ScriptedBrowser::Step;
Step Post(const std::string& body) { return Step{kLoopPostedForm, body, 0, nullptr}; }
// The row is a position in the selection, not a record number: with records 0, 2 and 4 selected,
// Pick(2) asks for record 4.
Step Pick(SInt32 row) { return Step{kLoopPickedRow, "", row, nullptr}; }

// A global, so that a step's function can lift the refusal between two waits; noErr lets
// RefuseSave pass the save.
OSErr gSaveRefusal = noErr;
OSErr RefuseSave(SInt16, void*) { return gSaveRefusal; }

// Every test starts with five saved records, numbered 0 to 4 and holding the counts 100 to 104,
// all of them selected, and with "Input" as the table's one form.
class WebFormLoopsTest : public forms::test::EngineFormWindowFixture {
 protected:
  void SetUp() override {
    EngineFormWindowFixture::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so the failure has to
    // be looked for before its table is used.
    if (HasFatalFailure()) return;
    // A function that does nothing, so that assigning a posted value to a variable has no effect
    // in these tests.
    CurrentWebFormHooks().assignVariable = [](const std::string&, const std::string&) {};
    forms::GetFormLoadingHooks().readLayoutStream = ReadPeopleForm;
    const SInt16 id = UniquePseudoResID(forms::kFormResourceType);
    Handle bytes = NewHandleClear(6);
    std::memcpy(*bytes, "FORM", 4);
    platform::WriteBE16(*bytes + 4, UInt16(id));
    AddPseudoResource(bytes, forms::kFormResourceType, id);
    // [People]'s form list: the one form "Input", the default of both kinds.
    std::vector<UInt8>& list = Structure()->formList;
    // Room for the head and one entry, zeroed so that the bytes not set below are 0.
    list.assign(size_t(kFormListHeadSize + kFormListEntrySize), 0);
    platform::WriteBE16(list.data(), 1);
    platform::WriteBE16(list.data() + 2, 1);
    platform::WriteBE16(list.data() + 4, 1);
    // The name is a Pascal string: the length byte 5, then the five letters.
    list[kFormListHeadSize] = 5;
    std::memcpy(list.data() + kFormListHeadSize + 1, "Input", 5);
    platform::WriteBE16(list.data() + kFormListHeadSize + kFormListEntryId, UInt16(id));
    // Records are numbered from 0 in the order they are saved, which makes each count 100 plus the
    // record's number. ResetCounts and the expected values of the tests rely on this.
    for (SInt32 i = 0; i < 5; ++i) {
      ASSERT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
      FieldValue v;
      v.longValue = 100 + i;
      ASSERT_EQ(SetRecordFieldValue(*Structure(), *Current(), recordtest::kLongint, v), noErr);
      ASSERT_EQ(SaveCurrentRecord(table_), noErr);
    }
    UnloadCurrentRecord(table_);
    Select({0, 1, 2, 3, 4});
    (void)platform::sim::TakeAskedQuestions();
  }
  // The hooks are global and would reach the next test, and a failed assertion may have left a
  // transaction open. Both are put right before the base fixture takes the table down.
  void TearDown() override {
    if (InTransaction()) (void)CancelTransaction();
    RecordLayerHooks().formSave = nullptr;
    gSaveRefusal = noErr;
    forms::GetFormLoadingHooks().readLayoutStream = nullptr;
    CurrentWebFormHooks() = WebFormHooks{};
    (void)platform::sim::TakeAskedQuestions();
    EngineFormWindowFixture::TearDown();
  }

  void Select(const std::vector<SInt32>& records) {
    ASSERT_EQ(SelectionFromList(table_, records.data(), SInt32(records.size())), noErr);
  }
  // Uses EXPECT because a fatal assertion cannot stand in a function that returns a value.
  std::vector<SInt32> Selection() {
    std::vector<SInt32> records;
    EXPECT_EQ(GetSelectionRecords(table_, &records), noErr);
    return records;
  }
  // Every record's count back to 100 + its number.
  void ResetCounts() {
    // Covers the five records of SetUp only; a record added by a test is not touched.
    for (SInt32 record = 0; record < 5; ++record) {
      UnloadCurrentRecord(table_);
      ASSERT_EQ(GotoRecord(record, table_), noErr);
      FieldValue v;
      v.longValue = 100 + record;
      ASSERT_EQ(SetRecordFieldValue(*Structure(), *Current(), recordtest::kLongint, v), noErr);
      ASSERT_EQ(SaveCurrentRecord(table_), noErr);
    }
    UnloadCurrentRecord(table_);
  }
  // The stored count of a record, read afresh.
  SInt32 StoredCount(SInt32 record) {
    // Dropping the current record first makes GotoRecord load it again, so that a value merely
    // entered in the form is not taken for a saved one.
    UnloadCurrentRecord(table_);
    EXPECT_EQ(GotoRecord(record, table_), noErr);
    FieldValue v;
    EXPECT_EQ(GetRecordFieldValue(*Structure(), *Current(), recordtest::kLongint, &v), noErr);
    UnloadCurrentRecord(table_);
    return v.longValue;
  }
  // Record input over the record at `position` of the selection.
  bool Modify(SInt32 position, ScriptedBrowser& browser) {
    // The selection's position and the loaded record are set to agree before the loop starts: next
    // and previous move from the position, while the input names the record by its number.
    GetTableState(table_)->position = position;
    WebRecordInput input;
    input.table = table_;
    input.recordNumber = GetSelectedRecordNumber(position, table_);
    input.modify = true;
    (void)GotoRecord(input.recordNumber, table_);
    return RunRecordInputLoop(input, browser);
  }
  // Count(7) gives "Q7Field-0-", the number of the count field and "=7", to be joined to a
  // button's pair with "&".
  static std::string Count(SInt32 value) {
    return "Q7Field-0-" + std::to_string(recordtest::kLongint) + "=" + std::to_string(value);
  }
};

// Posted record moves: each saves the record shown, then shows the next
// one, or ends the entry when there is none.
TEST_F(WebFormLoopsTest, PostedRecordMovesSaveAndShowTheNextRecord) {
  struct Case {
    const char* what;
    std::vector<SInt32> selection;
    SInt32 position;
    std::vector<Step> steps;
    bool accepted;
    std::vector<Shown> shown;
    std::map<SInt32, SInt32> stored;  // record -> count
  };
  // In the first case, bNext saves 7 into record 0 and shows record 1, bAccept saves 8 there, and
  // record 2 keeps its 102. In the second there is no record after position 2, so a single wait
  // both saves and ends as accepted.
  const Case cases[] = {
      {"next record saves and shows the next",
       {0, 1, 2},
       0,
       {Post(Count(7) + "&Q7Var.bNext=Next"), Post(Count(8) + "&Q7Var.bAccept=OK")},
       true,
       {Record(0), Record(1)},
       {{0, 7}, {1, 8}, {2, 102}}},
      {"next record on the last saves and ends",
       {0, 1, 2},
       2,
       {Post(Count(9) + "&Q7Var.bNext=Next")},
       true,
       {Record(2)},
       {{1, 101}, {2, 9}}},
      {"previous record from the second",
       {3, 4},
       1,
       {Post(Count(5) + "&Q7Var.bPrevious=Back"), Post("Q7Var.bAccept=OK")},
       true,
       {Record(4), Record(3)},
       {{3, 103}, {4, 5}}},
      {"cancel stores nothing",
       {0, 1},
       0,
       {Post(Count(55) + "&Q7Var.bCancel=Cancel")},
       false,
       {Record(0)},
       {{0, 100}}},
      {"the session ending cancels the entry", {0, 1}, 1, {}, false, {Record(1)}, {{1, 101}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share the table and store new counts, so each must start from the known values.
    ResetCounts();
    Select(c.selection);
    ScriptedBrowser browser(table_, c.steps);
    EXPECT_EQ(Modify(c.position, browser), c.accepted);
    EXPECT_EQ(browser.shown, c.shown);
    for (const auto& [record, count] : c.stored) EXPECT_EQ(StoredCount(record), count) << record;
  }
}

TEST_F(WebFormLoopsTest, DeletingTheThirdOfFiveLeavesFourInOrder) {
  platform::sim::BeginResponderScript();
  // The alert is scripted to be answered with item 1; the deletion goes through only after it.
  platform::sim::ExpectQuestion(platform::QuestionKind::kAlert, "areyousur",
                                platform::ItemAnswer(1));
  ScriptedBrowser browser(table_, {Post("Q7Var.bDelete=Delete")});
  // Position 2 of the full selection is record 2. An entry that ends by deleting its record does
  // not count as accepted.
  EXPECT_FALSE(Modify(2, browser));
  // Nothing left pending proves that the alert was really asked.
  EXPECT_EQ(platform::sim::PendingQuestions(), 0u);
  platform::sim::EndResponderScript();
  EXPECT_EQ(Selection(), (std::vector<SInt32>{0, 1, 3, 4}));
  UnloadCurrentRecord(table_);
  EXPECT_NE(GotoRecord(2, table_), noErr) << "record 2 is gone";
  (void)platform::sim::TakeAskedQuestions();
}

TEST_F(WebFormLoopsTest, ASaveErrorKeepsTheFormOpenAndSaysWhy) {
  RecordLayerHooks().formSave = RefuseSave;
  // The number is arbitrary, but it must turn up in the error text checked below.
  gSaveRefusal = -9999;
  Select({0, 1});
  // The first accept meets the refusal; the second step lifts it before its own answer is handled.
  // The same record is therefore shown twice and one error text is noted.
  ScriptedBrowser browser(table_, {Post(Count(1) + "&Q7Var.bAccept=OK"),
                                   Step{kLoopPostedForm, Count(2) + "&Q7Var.bAccept=OK", 0,
                                        [] { gSaveRefusal = noErr; }}});
  EXPECT_TRUE(Modify(0, browser));
  EXPECT_EQ(browser.shown, (std::vector<Shown>{Record(0), Record(0)}));
  ASSERT_EQ(browser.errors.size(), 1u);
  EXPECT_NE(browser.errors[0].find("-9999"), std::string::npos) << browser.errors[0];
  // The refused 1 never reached the table; the 2 of the second post did.
  EXPECT_EQ(StoredCount(0), 2);
}

// A cancelled entry takes back the transaction it began, and only that one.
TEST_F(WebFormLoopsTest, ACancelledEntryCancelsTheTransactionItBegan) {
  // Without a transaction before the entry, the step begins one while the form is shown and the
  // cancel must end it. With one already open, the step begins none and the cancel must leave it
  // alone.
  for (const bool before : {false, true}) {
    SCOPED_TRACE(before ? "a transaction open before the entry" : "begun during the entry");
    if (before) {
      ASSERT_EQ(StartTransaction(), noErr);
    }
    ScriptedBrowser browser(table_, {Step{kLoopPostedForm, "Q7Var.bCancel=Cancel", 0, [] {
                                            if (!InTransaction()) {
                                              EXPECT_EQ(StartTransaction(), noErr);
                                            }
                                          }}});
    EXPECT_FALSE(Modify(0, browser));
    // The state after the entry has to equal the state before it, in both rounds.
    EXPECT_EQ(InTransaction(), before);
    if (InTransaction()) {
      ASSERT_EQ(CancelTransaction(), noErr);
    }
  }
}

// The default record number of WebRecordInput, -3, asks for a new record, so only the table is
// set.
TEST_F(WebFormLoopsTest, ANewRecordIsSavedAndBecomesTheSelection) {
  ScriptedBrowser browser(table_, {Post(Count(42) + "&Q7Var.bAccept=OK")});
  WebRecordInput input;
  input.table = table_;
  EXPECT_TRUE(RunRecordInputLoop(input, browser));
  EXPECT_EQ(browser.shown, (std::vector<Shown>{Record(kNewCurrentRecord)}));
  const std::vector<SInt32> selection = Selection();
  ASSERT_EQ(selection.size(), 1u);
  // Records 0 to 4 exist already, so the new one gets 5 and replaces the five selected records.
  EXPECT_EQ(selection[0], 5);
  EXPECT_EQ(StoredCount(5), 42);
}

// Modify selection: one record opens directly unless the list is forced;
// a row picked in the list opens its record, and the list shows again.
TEST_F(WebFormLoopsTest, ModifySelectionOpensOneRecordDirectlyOrTheList) {
  struct Case {
    const char* what;
    std::vector<SInt32> selection;
    bool forceList;
    std::vector<Step> steps;
    SInt16 ok;
    std::vector<Shown> shown;
  };
  // In the third case row 2 opens record 4, its accept leads back to the list, and cancelling the
  // list gives OK 0. In the last case rows 2 and -1 lie outside a selection of two, so the list is
  // shown again each time until the script runs out.
  const Case cases[] = {
      {"one record", {3}, false, {Post("Q7Var.bAccept=OK")}, 1, {Record(3)}},
      {"one record, list forced",
       {3},
       true,
       {Pick(0), Post("Q7Var.bAccept=OK"), Post("Q7Var.bAccept=OK")},
       1,
       {List(), Record(3), List()}},
      {"three records",
       {0, 2, 4},
       false,
       {Pick(2), Post(Count(1) + "&Q7Var.bAccept=OK"), Post("bCancel=Cancel")},
       0,
       {List(), Record(4), List()}},
      {"a row outside the selection opens nothing",
       {0, 2},
       false,
       {Pick(2), Pick(-1)},
       0,
       {List(), List(), List()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Select(c.selection);
    ScriptedBrowser browser(table_, c.steps);
    EXPECT_EQ(RunListLoop(table_, true, c.forceList, browser), c.ok);
    EXPECT_EQ(browser.shown, c.shown);
  }
  // Only the three-record case posts a count, 1 into record 4.
  EXPECT_EQ(StoredCount(4), 1) << "the record opened from the list was saved";
}

TEST_F(WebFormLoopsTest, ADialogWithAFormNameTheTableLacksAnswersFalseWithoutAPage) {
  // One step is enough for both calls: the first must not wait, which leaves the step for the
  // second.
  ScriptedBrowser browser(table_, {Post("Q7Var.bAccept=OK")});
  // The octal escape is the length byte of a Pascal string, here 7 letters.
  static const unsigned char kMissing[] = "\7Missing";
  EXPECT_FALSE(RunWebTableFormDialogLoop(Structure(), kMissing, browser));
  EXPECT_TRUE(browser.shown.empty());
  static const unsigned char kInput[] = "\5Input";
  EXPECT_TRUE(RunWebTableFormDialogLoop(Structure(), kInput, browser));
  EXPECT_EQ(browser.shown.size(), 1u);
}

}  // namespace
}  // namespace server::web_form_loops_test
