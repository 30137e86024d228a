/*
 * Tests how a posted form body, or a refresh request, changes a form and in which order it makes
 * the form run its code. The fixture puts a scripted source behind PostedFormValues: a body goes
 * through Post into Apply, which calls back into the source, and the source keeps variables,
 * fields and query texts in maps and writes each thing run into one ordered list. A test then
 * compares those maps, that list and the Answer with what it expects. The source and the Answer
 * keep their contents from one post to the next, so loops over cases clear what they compare. The
 * last tests call the field conversion and the grid arithmetic directly.
 */
#include "server/web/forms/ui/PostedFormValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "forms/runtime/FormRecords.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Script.h"
#include "server/web/forms/WebFormWaits.h"
#include "shell/LanguageSymbols.h"

namespace server {
namespace {

namespace FieldObjectRecord = forms::FieldObjectRecord;
namespace FormObjectRecord = forms::FormObjectRecord;
namespace PictureObjectRecord = forms::PictureObjectRecord;
namespace VariableObjectRecord = forms::VariableObjectRecord;

// Writes a length-prefixed string: the count goes into byte 0 and the characters follow from byte
// 1, without a terminator. The text must be at most 255 bytes, as the count is a single byte and
// the copy runs to the full size.
void SetPostedText(Str255 out, const std::string& text) {
  out[0] = UInt8(text.size());
  std::memcpy(out + 1, text.data(), text.size());
}

// The process behind a form page, written down: variables as numbers or
// texts, the record's stored fields, and every call that runs something.
class ScriptedPostSource : public PostedFormSource {
 public:
  // The object records of the page, owned here and freed by the destructor. They stay in the order
  // in which they were added.
  std::vector<Handle> objects;
  // Table 3 is why stored values and field infos of the form are found under keys such as 3003 and
  // 3005.
  SInt16 formTable = 3;
  bool queryMode = false;
  bool listMode = false;
  // These defaults let stores, accepts and confirmations through, so a test switches off just the
  // condition it is about.
  bool modifies = true;
  bool maySave = true;
  bool validates = true;
  bool sure = true;
  bool dialogMode = false;
  bool pendingCall = false;
  // Starting on page 2 of 4 leaves room to move both ways, so first, previous, next and last page
  // each cause a visible move.
  SInt32 pageCount = 4;
  SInt32 currentPage = 2;
  std::map<std::string, SInt32> numbers;
  std::map<std::string, std::string> texts;
  std::map<std::string, SInt32> selections;
  std::map<SInt32, WebFieldInfo> fieldInfo;  // table * 1000 + field
  // Keyed like fieldInfo. The values are owned here, so each one needs DisposeValue before its
  // entry is dropped.
  std::map<SInt32, LangValue> stored;
  // Keyed by the field number alone, which is enough while a query takes only the texts of the
  // form's own table.
  std::map<SInt16, std::string> queryTexts;
  // One list for all kinds of calls, so that a test checks their order across kinds, such as a
  // validation before a button's method.
  std::vector<std::string> calls;

  ~ScriptedPostSource() override {
    for (Handle object : objects) forms::DisposeObjectRecord(object);
    for (auto& [key, value] : stored) DisposeValue(&value);
  }

  // The prefix keeps an interprocess variable apart from a process variable of the same name, as
  // both share the same maps.
  static std::string Key(const std::string& name, bool interprocess) {
    return interprocess ? "<>" + name : name;
  }

  std::vector<Handle> PageObjects() override { return objects; }
  SInt16 FormTable() override { return formTable; }
  bool QueryMode() override { return queryMode; }
  bool ListMode() override { return listMode; }
  bool FormModifies() override { return modifies; }
  bool UserMaySave(SInt16) override { return maySave; }
  void AssignVariableText(const std::string& name, bool interprocess,
                          const std::string& text) override {
    texts[Key(name, interprocess)] = text;
  }
  void SetVariableNumber(const std::string& name, bool interprocess, SInt32 value) override {
    numbers[Key(name, interprocess)] = value;
  }
  bool SetArraySelection(const std::string& name, bool interprocess, SInt32 element) override {
    selections[Key(name, interprocess)] = element;
    return true;
  }
  SInt32 VariableNumber(const std::string& name, bool interprocess) override {
    return numbers[Key(name, interprocess)];
  }
  // Returns false for a field that no test has described, and then leaves *out as it was.
  bool GetFieldInfo(SInt16 table, SInt16 field, WebFieldInfo* out) override {
    auto it = fieldInfo.find(table * 1000 + field);
    if (it == fieldInfo.end()) return false;
    *out = it->second;
    return true;
  }
  // The slot takes its own copy, so the caller keeps ownership of the value passed in. An earlier
  // value in the slot is disposed of first, as the copy would otherwise overwrite what it holds.
  bool StoreFieldValue(SInt16 table, SInt16 field, const LangValue& value) override {
    LangValue& slot = stored[table * 1000 + field];
    DisposeValue(&slot);
    CopyValue(&value, &slot);
    return true;
  }
  void KeepQueryText(SInt16 field, const std::string& text) override { queryTexts[field] = text; }
  // The question is recorded whatever the answer is, so a test can tell a refused validation from
  // one that was not asked for.
  bool ValidateEntry() override {
    calls.push_back("validate");
    return validates;
  }
  bool AskAreYouSure() override {
    calls.push_back("are you sure");
    return sure;
  }
  SInt32 PageCount() override { return pageCount; }
  SInt32 CurrentPage() override { return currentPage; }
  // Moves currentPage as well, so a later relative move starts from the new page. Cases that
  // expect fixed page numbers must set it back first.
  void ShowPage(SInt32 page) override {
    calls.push_back("page " + std::to_string(page));
    currentPage = page;
  }
  // Reads the name back from the record, so the recorded line proves which object was run, for
  // example "method 7 of vHot".
  void RunObjectMethod(Handle object, SInt16 methodId) override {
    Str255 name;
    VariableObjectRecord::variableName::Get(object, name);
    calls.push_back("method " + std::to_string(methodId) + " of " +
                    std::string(reinterpret_cast<char*>(name + 1), name[0]));
  }
  void RunFormClickHandling(Handle) override { calls.push_back("click handling"); }
  void RunFormMethod(SInt32 event) override {
    calls.push_back("form method " + std::to_string(event));
  }
  bool DialogMode() override { return dialogMode; }
  bool HasPendingOutsideCall() override { return pendingCall; }
  void RunPendingOutsideCall() override { calls.push_back("outside call"); }
  void RunObjectAndFormEvent(SInt32 event) override {
    calls.push_back("event " + std::to_string(event));
  }

  // The returned handle still belongs to this source and must not be disposed of by the test. A
  // method of 0 means that the object has none, and the rectangle is in page coordinates, in the
  // order top, left, bottom, right.
  Handle AddVariable(const std::string& name, UInt8 displayKind, Rect rect = {0, 0, 10, 10},
                     UInt8 action = 0, SInt16 method = 0) {
    Handle object = forms::NewVariableObjectRecord();
    Str255 p;
    SetPostedText(p, name);
    VariableObjectRecord::variableName::Set(object, p);
    VariableObjectRecord::displayKind::Set(object, displayKind);
    VariableObjectRecord::standardAction::Set(object, action);
    VariableObjectRecord::methodId::Set(object, method);
    FormObjectRecord::SetRect(object, rect);
    objects.push_back(object);
    return object;
  }
  // Table 0 stands for the form's own table. The record keeps the 0 as given, so tests can check
  // that a post naming the field by 0 or by the real table number finds the same object.
  Handle AddField(SInt16 table, SInt16 field, UInt8 type) {
    Handle object = forms::NewFieldObjectRecord();
    FieldObjectRecord::tableNumber::Set(object, UInt8(table));
    FieldObjectRecord::fieldNumber::Set(object, field);
    objects.push_back(object);
    // The info goes under the real table number: with formTable at 3, AddField(0, 5, ...) fills
    // key 3005. A test that changes formTable has to do so before adding fields.
    fieldInfo[(table == 0 ? formTable : table) * 1000 + field].type = type;
    return object;
  }
  Handle AddPicture(SInt32 number, Rect rect) {
    Handle object = forms::NewPictureObjectRecord();
    PictureObjectRecord::uniqueNumber::Set(object, number);
    FormObjectRecord::SetRect(object, rect);
    objects.push_back(object);
    return object;
  }
};

// The page every body below is posted from: a name, two fields of the
// form's table, an accept and a cancel button, a check box, two radio
// buttons, an array-fed list, a picture with a highlight button over part
// of it and a picture covered by a grid of 3 by 2 buttons.
void BuildPage(ScriptedPostSource& s) {
  // The second argument is the display kind the posting code chooses by: here 2 is a button, 3 a
  // radio button, 4 a check box, 5 a list, 7 a highlight button and 22 a button grid.
  s.AddVariable("vName", 0);
  s.AddField(0, 3, kLongintType);
  s.AddField(0, 5, kBooleanType);
  // This button has both an action and a method, so a click on it shows their order: validation
  // first, then method 11.
  s.AddVariable("bOK", 2, {0, 0, 10, 10}, kPostedActionAccept, 11);
  s.AddVariable("bQuit", 2, {0, 0, 10, 10}, kPostedActionCancel);
  s.AddVariable("vCheck", 4);
  s.AddVariable("r1", 3);
  s.AddVariable("r2", 3);
  s.AddVariable("aList", 5);
  // Picture 12 at (100, 100); the highlight button covers its points 25..34
  // across and 35..44 down.
  s.AddPicture(12, {100, 100, 200, 250});
  // A posted point counts from the picture's corner, so (30, 40) in picture 12 is (130, 140) on
  // the page. That lies within 125..134 across and 135..144 down, while (5, 5) becomes (105, 105)
  // and misses.
  s.AddVariable("vHot", 7, {135, 125, 145, 135}, 0, 7);
  // Picture 13: 300 wide and 100 high, the grid over all of it.
  s.AddPicture(13, {300, 0, 400, 300});
  // The grid has the same rectangle as picture 13, so a point posted for the picture is also the
  // point within the grid.
  Handle grid = s.AddVariable("vGrid", 22, {300, 0, 400, 300});
  Str255 format;
  // Columns come before rows, parted by the separator that SetUp installs.
  SetPostedText(format, "3;2");
  VariableObjectRecord::format::Set(grid, format);
}

// Builds a fresh page for each test. The separator, the log sink and the hooks are global, so
// whatever SetUp changes there TearDown has to put back.
class PostedFormValuesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The grid's format is written with a semicolon, so the separator is fixed to that one
    // character and does not depend on the language symbols in force.
    auto& separator = shell::LanguageSymbols().texts[shell::kSymbolParameterSeparator];
    separator[0] = 1;
    separator[1] = ';';
    // The sink captures this fixture, so it must be replaced in TearDown before logged_ is gone.
    platform::SetLogSink(
        [this](platform::LogLevel, std::string_view message) { logged_.emplace_back(message); });
    // Names that are no object of the form are process variables.
    CurrentWebFormHooks().assignVariable = [](const std::string&, const std::string&) {};
    BuildPage(source_);
  }
  void TearDown() override {
    CurrentWebFormHooks() = WebFormHooks{};
    platform::SetLogSink({});
    shell::ResetLanguageSymbols();
  }
  // Sends the body through a buffer of its exact length, with no terminator added. It does not
  // reset the Answer, so a test that posts repeatedly clears that itself. A failed assertion here
  // ends Post only, not the calling test.
  void Post(const std::string& body) {
    HandleBuffer buffer{};
    ASSERT_EQ(InitHandleBuffer(&buffer, 0, 0), noErr);
    ASSERT_EQ(PutBufferBytes(&buffer, body.data(), SInt32(body.size())), noErr);
    values_.Apply(&buffer);
    DisposeHandleBuffer(&buffer);
  }
  // Gives -1 when nothing is stored, which keeps a missing value apart from a stored 0. Looking up
  // with find also avoids creating an empty entry.
  SInt32 StoredLongint(SInt16 table, SInt16 field) {
    auto it = source_.stored.find(table * 1000 + field);
    return it == source_.stored.end() ? -1 : it->second.longint;
  }

  // Must stay declared before values_, which is built on a reference to it and is destroyed first.
  ScriptedPostSource source_;
  PostedFormValues values_{source_};
  std::vector<std::string> logged_;
};

TEST_F(PostedFormValuesTest, BodiesAndTheirEffectsOnTheForm) {
  // The calls must match in full and in order, while the numbers are only those of interest and
  // others may be set too.
  struct Case {
    std::string body;
    bool done;
    bool cancelled;
    UInt8 action;
    std::map<std::string, SInt32> numbers;  // expected among the numbers set
    std::vector<std::string> calls;
  };
  // Taking "13.x=250&13.y=60": the column is 250 * 3 / 300 = 2 and the row 60 * 2 / 100 = 1, both
  // counted from 0, so the cell is 1 * 3 + 2 + 1 = 6. Part names and the done variable are also
  // posted in the other letter case, since both spellings must work.
  const std::vector<Case> cases = {
      // Nothing ended; every button and the unticked check box reset to 0.
      {"Q7Var.vName=Smith&Q7Field-0-3=12",
       false,
       false,
       0,
       {{"bOK", 0}, {"vCheck", 0}, {"r1", 0}, {"r2", 0}},
       {}},
      {"bCancel=Cancel", true, true, kPostedActionCancel, {}, {}},
      // Both words: accept wins, after the entry validation.
      {"b=cancel&a=accept", true, false, kPostedActionAccept, {}, {"validate"}},
      {"q7radio.r=r2",
       false,
       false,
       0,
       {{"r1", 0}, {"r2", 1}},
       {"click handling", "form method 4"}},
      {"Q7Var.vCheck=on", false, false, 0, {{"vCheck", 1}}, {"click handling", "form method 4"}},
      // The highlight button under (30, 40) of picture 12: set, then its
      // method and the form's click.
      {"12.x=30&12.y=40",
       false,
       false,
       0,
       {{"vHot", 1}},
       {"method 7 of vHot", "click handling", "form method 4"}},
      // Outside the highlight button: nothing runs.
      {"12.x=5&12.y=5", false, false, 0, {}, {}},
      // (250, 60) in a grid of 3 columns and 2 rows over 300 by 100: cell 6.
      {"13.x=250&13.y=60", false, false, 0, {{"vGrid", 6}}, {"click handling", "form method 4"}},
      {"13.X=10&13.Y=10", false, false, 0, {{"vGrid", 1}}, {"click handling", "form method 4"}},
      {"Q7Var.zzzdone=1", true, false, kPostedActionAccept, {}, {"validate"}},
      {"Q7Var.ZZZDONE=1\r\n", true, false, kPostedActionAccept, {}, {"validate"}},
      // "zzzdone" and a cancel word: the cancel holds, as the words come last.
      {"Q7Var.zzzdone=1&b=cancel", true, true, kPostedActionCancel, {}, {"validate"}},
      // The accept button's title holds "OK": its action accepts and its
      // method runs.
      {"Q7Var.bOK=OK",
       true,
       false,
       kPostedActionAccept,
       {{"bOK", 1}},
       {"validate", "method 11 of bOK", "click handling", "form method 4"}},
      {"Q7Var.bQuit=Quit",
       true,
       true,
       kPostedActionCancel,
       {{"bQuit", 1}},
       {"click handling", "form method 4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    source_.calls.clear();
    source_.numbers.clear();
    // Without a new Answer, a done or cancelled from the case before would count for this one.
    values_.Answer() = WebFormAnswer{};
    Post(c.body);
    const WebFormAnswer& a = values_.Answer();
    EXPECT_EQ(a.done, c.done);
    EXPECT_EQ(a.cancelled, c.cancelled);
    // Compared as int because an 8-bit value would be printed as a character when the check fails.
    EXPECT_EQ(int(a.action), int(c.action));
    EXPECT_EQ(a.clicked, nullptr);  // cleared before its action ran
    for (const auto& [name, value] : c.numbers) EXPECT_EQ(source_.numbers[name], value) << name;
    EXPECT_EQ(source_.calls, c.calls);
  }
}

TEST_F(PostedFormValuesTest, VariablesFieldsAndListsTakeTheirValues) {
  Post("Q7Var.vName=Smith&Q7Field-0-3=12&Q7Field-3-5=on&Q7Var.aList=4&Q7Var.nobody=1");
  EXPECT_EQ(source_.texts["vName"], "Smith");
  // Posted as table 0 and stored under table 3, so the form's own table has been filled in by
  // then.
  EXPECT_EQ(StoredLongint(3, 3), 12);
  EXPECT_EQ(source_.stored[3005].boolean, 1);
  EXPECT_EQ(source_.selections["aList"], 4);
  EXPECT_EQ(source_.texts.count("nobody"), 0u);  // no object: nothing
  // Unticked, the boolean field is not posted at all and is not touched.
  source_.stored.erase(3005);
  Post("Q7Var.vName=Smith");
  EXPECT_EQ(source_.stored.count(3005), 0u);
}

TEST_F(PostedFormValuesTest, AFieldIsStoredOnlyWhenThePageShowsItAndTheUserMaySave) {
  // Both fields have a known type, so a refusal must come from their absence on the page and not
  // from an unknown field.
  source_.fieldInfo[4001].type = kLongintType;  // a table the form does not show
  source_.fieldInfo[3009].type = kLongintType;  // the form's table, not on the page
  struct Case {
    const char* what;
    std::string body;
    bool modifies;
    bool maySave;
    bool stored;
    size_t logLines;
  };
  // The log count is part of the rule. The same refused field posted twice gives one line, two
  // different bad fields give two, and a name without a field number is not treated as a field, so
  // it gives none.
  const std::vector<Case> cases = {
      {"shown", "Q7Field-0-3=7", true, true, true, 0},
      {"shown by its table number", "Q7Field-3-3=7", true, true, true, 0},
      {"another table, twice", "Q7Field-4-1=7&Q7Field-4-1=8", true, true, false, 1},
      {"not on the page", "Q7Field-3-9=7", true, true, false, 1},
      {"a form that does not modify", "Q7Field-0-3=7", false, true, false, 1},
      {"a user outside the save group", "Q7Field-0-3=7", true, false, false, 1},
      {"field numbers out of range", "Q7Field-99999-3=7&Q7Field-0-0=7", true, true, false, 2},
      {"no field number", "Q7Field-3=7", true, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clearing the map drops only the entries, and the destructor would no longer find their
    // values, so they are disposed of first.
    for (auto& [key, value] : source_.stored) DisposeValue(&value);
    source_.stored.clear();
    logged_.clear();
    source_.modifies = c.modifies;
    source_.maySave = c.maySave;
    Post(c.body);
    EXPECT_EQ(!source_.stored.empty(), c.stored);
    EXPECT_EQ(logged_.size(), c.logLines);
  }
}

TEST_F(PostedFormValuesTest, QueryModeKeepsTheFormTablesTextsAndStoresNothing) {
  source_.queryMode = true;
  // The four fields cover decoding (%3E becomes >), a boolean kept as its text, a field of table 4
  // that is dropped, and field 9, which is kept although the page does not show it.
  Post("Q7Field-0-3=%3E10&Q7Field-3-5=on&Q7Field-4-1=x&Q7Field-3-9=y");
  EXPECT_TRUE(source_.stored.empty());
  EXPECT_EQ(source_.queryTexts, (std::map<SInt16, std::string>{{3, ">10"}, {5, "on"}, {9, "y"}}));
  // A later post replaces the text kept for the same field.
  Post("Q7Field-0-3=<5");
  EXPECT_EQ(source_.queryTexts[3], "<5");
}

TEST_F(PostedFormValuesTest, AnAcceptRefusedByTheEntryValidationLeavesTheFormOpen) {
  // Out-of-range values posted without the browser's script.
  source_.validates = false;
  // The three ways to accept: a button with the accept action, an accept word in a value, and the
  // done variable. Each has to pass the same validation.
  for (const std::string body : {"Q7Var.bOK=OK&Q7Field-0-3=99999", "x=accept", "Q7Var.zzzdone=1"}) {
    SCOPED_TRACE(body);
    values_.Answer() = WebFormAnswer{};
    source_.calls.clear();
    Post(body);
    EXPECT_FALSE(values_.Answer().done);
    EXPECT_TRUE(values_.Answer().refused);
    // Asked once although the words and the button both accept.
    EXPECT_EQ(std::count(source_.calls.begin(), source_.calls.end(), "validate"), 1);
  }
  // A cancel is not validated.
  values_.Answer() = WebFormAnswer{};
  // validates is still false here, so the cancel ending the form shows that the validation was not
  // asked, as the empty call list confirms.
  source_.calls.clear();
  Post("bCancel=Cancel");
  EXPECT_TRUE(values_.Answer().done);
  EXPECT_TRUE(values_.Answer().cancelled);
  EXPECT_TRUE(source_.calls.empty());
}

TEST_F(PostedFormValuesTest, StandardActionsOfTheClickedButton) {
  // Each row gives only the calls of the action itself. The click handling and the form method
  // follow in every row, even after a refused validation or a declined question, so the loop adds
  // them.
  struct Case {
    UInt8 action;
    bool validates;
    bool sure;
    SInt32 value;  // the button's value for action 15
    bool done;
    bool cancelled;
    std::vector<std::string> calls;
  };
  // Actions 3, 4 and 6 ask for the validation, and action 7 asks for confirmation and ends the
  // form as cancelled only on a yes. The page actions start from page 2 of 4. Going to a page
  // works for 1, while 0 and 5 lie outside 1..4 and show nothing.
  const std::vector<Case> cases = {
      {3, true, true, 0, true, false, {"validate"}},
      {6, true, true, 0, true, false, {"validate"}},
      {4, false, true, 0, false, false, {"validate"}},
      {7, true, true, 0, true, true, {"are you sure"}},
      {7, true, false, 0, false, false, {"are you sure"}},
      {kPostedActionNextPage, true, true, 0, false, false, {"page 3"}},
      {kPostedActionPreviousPage, true, true, 0, false, false, {"page 1"}},
      {kPostedActionFirstPage, true, true, 0, false, false, {"page 1"}},
      {kPostedActionLastPage, true, true, 0, false, false, {"page 4"}},
      {kPostedActionGotoPage, true, true, 1, false, false, {"page 1"}},
      {kPostedActionGotoPage, true, true, 5, false, false, {}},  // past the last page
      {kPostedActionGotoPage, true, true, 0, false, false, {}},
      {12, true, true, 0, false, false, {}},
  };
  // One button serves all rows, its action rewritten in the record each time. It has no method, so
  // no method line is expected.
  Handle button = source_.AddVariable("bAct", 28);
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.action));
    VariableObjectRecord::standardAction::Set(button, c.action);
    source_.validates = c.validates;
    source_.sure = c.sure;
    // Page actions of earlier rows have moved the page, so it goes back to 2 for the expected
    // numbers to hold.
    source_.currentPage = 2;
    source_.calls.clear();
    values_.Answer() = WebFormAnswer{};
    // Action 15 reads the page from the button's value.
    source_.numbers["bAct"] = c.value;
    // Called directly, without a body, so no posted words or other variables add to the result.
    values_.RunClickedObject(button);
    std::vector<std::string> expected = c.calls;
    expected.push_back("click handling");
    expected.push_back("form method 4");
    EXPECT_EQ(source_.calls, expected);
    EXPECT_EQ(values_.Answer().done, c.done);
    EXPECT_EQ(values_.Answer().cancelled, c.cancelled);
    // The action is compared only when the form has ended, where it is the button's own number,
    // for example 6 and not the general accept action.
    if (c.done) {
      EXPECT_EQ(int(values_.Answer().action), int(c.action));
    }
    EXPECT_EQ(values_.Answer().clickedVariable, "bAct");
  }
  // In list mode the form's own click handling does not run.
  source_.listMode = true;
  VariableObjectRecord::standardAction::Set(button, 0);
  source_.calls.clear();
  values_.RunClickedObject(button);
  EXPECT_EQ(source_.calls, (std::vector<std::string>{"form method 4"}));
}

TEST_F(PostedFormValuesTest, RefreshRequests) {
  struct Case {
    std::string request;
    bool dialogMode;
    bool pendingCall;
    std::vector<std::string> calls;
  };
  // The request word matches in either letter case. A pending outside call runs before the event,
  // and in dialog mode neither of them runs.
  const std::vector<Case> cases = {
      {"Q7REFRESH", false, false, {"event 27"}},
      {"Q7Refresh", false, true, {"outside call", "event 27"}},
      {"Q7REFRESH", true, true, {}},
      {"nothing", false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    source_.dialogMode = c.dialogMode;
    source_.pendingCall = c.pendingCall;
    source_.calls.clear();
    values_.HandleFormRefreshRequest(c.request);
    EXPECT_EQ(source_.calls, c.calls);
  }
  // Variables first, then the refresh the same request asks for.
  source_.calls.clear();
  // The last row left dialogMode and pendingCall false, so from here on only the request text
  // decides whether event 27 runs.
  values_.HandleFormRefreshRequest("Q7Var.vName=Jones");
  EXPECT_EQ(source_.texts["vName"], "Jones");
  EXPECT_TRUE(source_.calls.empty());
  values_.HandleFormRefreshRequest("Q7Var.vName=Brown&Q7REFRESH=1");
  EXPECT_EQ(source_.texts["vName"], "Brown");
  EXPECT_EQ(source_.calls, (std::vector<std::string>{"event 27"}));
}

TEST(PostedFieldValue, EachTypeReadsThePostedText) {
  struct Case {
    UInt8 type;
    SInt16 length;
    std::string text;
    bool converts;
    std::string alpha;
    double real;
    SInt32 number;  // integer, longint, time, boolean
  };
  // An alpha value is cut to the field's length, so "Smithers" at length 3 gives "Smi". A time
  // becomes seconds: 01:02:03 is 1 * 3600 + 2 * 60 + 3 = 3723.
  const std::vector<Case> cases = {
      {kAlphaType, 3, "Smithers", true, "Smi", 0, 0},
      {kAlphaType, 20, "Smith", true, "Smith", 0, 0},
      {kRealType, 0, "1.5", true, "", 1.5, 0},
      {kLongintType, 0, "-12", true, "", 0, -12},
      // An integer field takes a posted number pinned to its range.
      {kIntegerType, 0, "99999", true, "", 0, 32767},
      {kIntegerType, 0, "-99999", true, "", 0, -32768},
      {kBooleanType, 0, "on", true, "", 0, 1},
      {kBooleanType, 0, "off", true, "", 0, 0},
      {kTimeType, 0, "01:02:03", true, "", 0, 3723},
      {kPictureFieldType, 0, "x", false, "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WebFieldInfo info;
    info.type = c.type;
    info.length = c.length;
    LangValue v;
    ASSERT_EQ(PostedFieldValue(info, c.text, &v), c.converts);
    // After a refused conversion there is no value to compare or to dispose of.
    if (!c.converts) continue;
    EXPECT_EQ(v.type, c.type);
    // Each type keeps its result in a different member of the value, so only the member that
    // belongs to the type is read.
    switch (c.type) {
      case kAlphaType:
        EXPECT_EQ(std::string(reinterpret_cast<char*>(v.string + 1), v.string[0]), c.alpha);
        break;
      case kRealType: EXPECT_DOUBLE_EQ(v.real, c.real); break;
      case kLongintType:
      case kTimeType: EXPECT_EQ(v.longint, c.number); break;
      case kIntegerType: EXPECT_EQ(v.integer, c.number); break;
      case kBooleanType: EXPECT_EQ(v.boolean, c.number); break;
      default: break;
    }
    DisposeValue(&v);
  }
  // A text field takes the whole text, beyond the 80 characters of the others.
  WebFieldInfo text;
  text.type = kTextType;
  const std::string longText(500, 'x');
  LangValue v;
  ASSERT_TRUE(PostedFieldValue(text, longText, &v));
  EXPECT_EQ(v.size, 500);
  DisposeValue(&v);
}

TEST(PostedFieldValue, AnAlphaCutKeepsADoubleByteCharacterWhole) {
  // Which bytes form one character depends on the script, so it is switched before the conversion
  // runs.
  platform::sim::SetDoubleByteScript(true);
  WebFieldInfo info;
  info.type = kAlphaType;
  info.length = 3;
  LangValue v;
  // "ab" then a two-byte character: the cut at 3 would split it.
  ASSERT_TRUE(PostedFieldValue(info, "ab\x82\xa0", &v));
  // The setting outlives this test, so it is switched back for the tests that follow.
  platform::sim::SetDoubleByteScript(false);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(v.string + 1), v.string[0]), "ab");
}

// The cell is row * columns + column + 1, with row and column counted from 0. A result of 0 means
// no cell.
TEST(ButtonGridCell, CellsCountRowByRowAndNothingOutsideOrWithoutCells) {
  const Rect grid = {0, 0, 100, 300};  // 300 wide, 100 high
  struct Case {
    SInt32 columns, rows;
    Point point;
    SInt32 cell;
  };
  // Points are written down first, then across: {99, 0} is row 99 * 2 / 100 = 1 and column 0, so
  // cell 1 * 3 + 0 + 1 = 4. The right and bottom edges are outside, so 299 across still hits and
  // 300 does not. In the last row the cell number would exceed 32 bits, and the answer is 0.
  const std::vector<Case> cases = {
      {3, 2, {0, 0}, 1},
      {3, 2, {0, 299}, 3},
      {3, 2, {99, 0}, 4},
      {3, 2, {99, 299}, 6},
      {3, 2, {100, 10}, 0},
      {3, 2, {10, 300}, 0},
      {3, 2, {-1, 10}, 0},
      {0, 2, {10, 10}, 0},
      {3, -1, {10, 10}, 0},
      // More cells than pixels: 64-bit arithmetic, a cell inside the range.
      {INT32_MAX, 2, {10, 299}, SInt32(299LL * INT32_MAX / 300 + 1)},
      {INT32_MAX, INT32_MAX, {99, 299}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows) + " at " +
                 std::to_string(c.point.h) + "," + std::to_string(c.point.v));
    EXPECT_EQ(ButtonGridCell(grid, c.columns, c.rows, c.point), c.cell);
  }
}

}  // namespace
}  // namespace server
