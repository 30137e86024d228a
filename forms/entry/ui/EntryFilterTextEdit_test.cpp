// The TextEdit entry with an entry filter: keys, clicks, a text or a value
// put in through the mask and read back, a record's field shown, and a
// filtered field as drawn with the test font.
#include "forms/entry/ui/EntryFilterTextEdit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordLayout.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "forms/entry/EntryFilters.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormSlotRegistry.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/system/StructureHelpers.h"
#include "language/commands/EngineCommandTestSupport.h"
#include "language/core/LangArrays.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/Memory.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/TextWorldForTests.h"
#include "platform/ui/Windows.h"
#include "shell/ui/AppWindows.h"

namespace forms {
namespace {

using language::test::PStr;

const char* const kGoldens = "forms/entry/ui/testdata/golden";

// Make compiles a filter into filter_ and lays its mask into te_; Put, Text, Start and End then
// work on those two members. Make overwrites both without disposing what they held, so te_ and
// filter_ have to be disposed before it is called again, and te_ nulled wherever TearDown could
// meet a disposed record.
class EntryTETest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::sim::ResetWindows();
    // The windows' groups went with them: the shell must not keep one.
    shell::AppWindows().appModalGroup = nullptr;
    world_ = platform::test::NewTestFontWorld();
    ASSERT_NE(world_, nullptr);
  }
  void TearDown() override {
    if (te_ != nullptr) TEDispose(te_);
    DisposeHandleAndClear(&filter_);
    platform::sim::ResetTEScrap();
    platform::sim::ResetWindows();
    // The windows' groups went with them: the shell must not keep one.
    shell::AppWindows().appModalGroup = nullptr;
    DisposeGWorld(world_);
    platform::sim::ResetFonts();
    platform::sim::ResetPorts();
  }

  // A record over rect whose text is the filter's mask.
  void Make(std::string_view filterText, Rect rect = Rect{10, 10, 26, 190}) {
    // The mask comes back as a Pascal string, its length in the first byte. The telephone filter
    // gives the 14 characters "(___) ___-____"; a filter without a mask leaves the length 0 and
    // the new record empty.
    Str255 mask = {0};
    filter_ = CompileEntryFilterText(PStr(filterText), mask);
    te_ = NewEntryTE(&rect, kTestFontFamily, 12, 0, 0);
    ASSERT_NE(te_, nullptr);
    if (mask[0] != 0) TESetText(mask + 1, mask[0], te_);
  }
  std::string Text() const {
    // The text handle has no terminating zero, so the length comes from teLength; an empty record
    // gives an empty string without its handle being read.
    const TERec& r = **te_;
    return r.teLength > 0 ? std::string(*r.hText, size_t(r.teLength)) : std::string();
  }
  SInt32 Start() const { return (**te_).selStart; }
  SInt32 End() const { return (**te_).selEnd; }
  void Put(const std::string& s, UInt8 place = 0) {
    SetFilteredTEText(reinterpret_cast<const UInt8*>(s.data()), SInt32(s.size()), te_, filter_,
                      place);
  }

  GWorldPtr world_ = nullptr;
  TEHandle te_ = nullptr;
  Handle filter_ = nullptr;
};

TEST_F(EntryTETest, TheRecordTakesTheFontAndTheOffsetView) {
  const Rect r{10, 10, 40, 100};
  te_ = NewEntryTE(&r, kTestFontFamily, 12, bold, 3);
  ASSERT_NE(te_, nullptr);
  const TERec& t = **te_;
  EXPECT_EQ(t.txFont, kTestFontFamily);
  EXPECT_EQ(t.txSize, 12);
  EXPECT_EQ(t.txFace, bold);
  EXPECT_EQ(t.lineHeight, 13);  // ascent 9 + descent 3 + leading 1
  EXPECT_EQ(t.destRect.top, 10);
  // The offset of 3 raises the view without moving the text's own rectangle: 10 - 3 = 7 at the top
  // and 40 - 3 = 37 at the bottom.
  EXPECT_EQ(t.viewRect.top, 7);
  EXPECT_EQ(t.viewRect.bottom, 37);
  EXPECT_EQ(t.active, 0);
  EXPECT_TRUE(t.autoView);
  EXPECT_EQ(t.just, teFlushDefault);
  // The port keeps its own text state.
  EXPECT_EQ(GetPortTextFace(world_), 0);

  platform::sim::SetSysDirection(-1);
  TEHandle rightToLeft = NewEntryTE(&r, kTestFontFamily, 12, 0, 0);
  platform::sim::ResetSysDirection();
  EXPECT_EQ((**rightToLeft).just, teFlushRight);
  TEDispose(rightToLeft);
}

// Keys typed one after the other from a starting text and caret.
TEST_F(EntryTETest, KeysThroughTheFilter) {
  // caret is where typing starts, and start where the selection has to begin afterwards.
  // lastAnswer is what the last key alone returned. initial is empty in each row, so the masked
  // rows start from the mask Make laid in.
  struct Case {
    const char* what;
    std::string filter, initial;
    SInt32 caret;
    std::string keys;
    std::string text;
    SInt32 start;
    bool lastAnswer;
    int beeps;
  };
  // In the telephone mask the placeholders stand at offsets 1 to 3, 6 to 8 and 10 to 13. So "1234"
  // fills 1, 2, 3 and 6; the two backspaces then clear the 4 and bring the caret back to 3, with
  // the digit there kept. In "55a" the digits take 1 and 2, and the refused letter leaves the
  // caret at 3.
  const std::vector<Case> cases = {
      {"ten digits fill the telephone mask", "&9(###) ###-####", "", 1, "5551234567",
       "(555) 123-4567", 14, true, 0},
      {"a letter in a digit run is refused", "&9(###) ###-####", "", 1, "55a", "(55_) ___-____", 3,
       false, 0},
      {"backspace on the first placeholder keeps the caret", "&9(###) ###-####", "", 1, "\b",
       "(___) ___-____", 1, false, 0},
      {"backspace after a run goes back to it", "&9(###) ###-####", "", 1, "1234\b\b",
       "(123) ___-____", 3, false, 0},
      {"~A upper-cases and ignores digits", "~A", "", 0, "b1c", "BC", 2, false, 0},
      {"no filter takes everything", "", "", 0, "b1", "b1", 2, false, 0},
      {"a placeholder run of two digits", "!*&9##", "", 0, "1x2", "12", 2, true, 0},
      {"~## takes every character upper-cased", "~##", "", 0, "a-", "A-", 2, true, 0},
      {"a quoted list", "&\"a-c;x\"#", "", 0, "dx", "x", 1, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Make(c.filter);
    if (!c.initial.empty()) TESetText(c.initial.data(), SInt32(c.initial.size()), te_);
    const bool masked = GetEntryFilterForm(filter_) == EntryFilterForm::kMask;
    // A mask is typed over one placeholder at a time, so its selection covers one character, 1 to
    // 2 for the telephone mask; otherwise a bare caret will do.
    TESetSelect(c.caret, masked ? c.caret + 1 : c.caret, te_);
    bool answer = false;
    for (const char k : c.keys) answer = KeyFilteredTE(UInt8(k), 0, te_, filter_);
    EXPECT_EQ(Text(), c.text);
    EXPECT_EQ(Start(), c.start);
    // The position word is compared only under a mask, where it follows the caret; without a
    // filter it holds a length limit, as the next test shows.
    if (masked) {
      EXPECT_EQ(GetEntryFilterPosition(filter_), c.start);
    }
    EXPECT_EQ(answer, c.lastAnswer);
    EXPECT_EQ(platform::sim::BeepCount(), c.beeps);
    TEDispose(te_);
    te_ = nullptr;
    DisposeHandleAndClear(&filter_);
  }
}

TEST_F(EntryTETest, ALengthLimitRefusesTheNextCharacterWithABeep) {
  // A field of 20 characters without a filter: the position word holds the
  // field's length.
  Make("");
  SetEntryFilterPosition(filter_, 20);
  const std::string twenty(20, 'x');
  TESetText(twenty.data(), 20, te_);
  EXPECT_FALSE(KeyFilteredTE('y', 0, te_, filter_));
  EXPECT_EQ(Text(), twenty);
  EXPECT_EQ(platform::sim::BeepCount(), 1);
  // Moving and deleting still work; with a selection a key replaces it.
  EXPECT_FALSE(KeyFilteredTE(28, 0, te_, filter_));
  // Code 28 is the left arrow: the caret goes from 20 to 19 although the text is full.
  EXPECT_EQ(Start(), 19);
  TESetSelect(20, 20, te_);
  (void)KeyFilteredTE(8, 0, te_, filter_);
  EXPECT_EQ(Text().size(), 19u);
  (void)KeyFilteredTE('y', 0, te_, filter_);
  EXPECT_EQ(Text(), std::string(19, 'x') + "y");
  // One character is selected out of 20: the key takes its place, 20 - 1 + 1 = 20, and the limit
  // is kept.
  TESetSelect(0, 1, te_);
  (void)KeyFilteredTE('z', 0, te_, filter_);
  EXPECT_EQ(Text(), "z" + std::string(18, 'x') + "y");
  EXPECT_EQ(platform::sim::BeepCount(), 1);

  // A position word of 0 is the default limit of 32,700.
  SetEntryFilterPosition(filter_, 0);
  // The text has 20 characters, so the selection is held to its end and the key appends there.
  // With the earlier limit of 20 gone, the text grows to 21 without another beep.
  TESetSelect(30000, 30000, te_);
  (void)KeyFilteredTE('w', 0, te_, filter_);
  EXPECT_EQ(Text().size(), 21u);
  EXPECT_EQ(platform::sim::BeepCount(), 1);
}

TEST_F(EntryTETest, AClickPutsTheCaretOnAPlaceholder) {
  Make("&9(###) ###-####");
  struct Case {
    SInt16 offset;
    SInt32 caret;
  };
  // A click on a literal goes on to the next placeholder: offset 0, the opening parenthesis, gives
  // 1; 4, the closing one, gives 6 past the space; 9, the hyphen, gives 10. Offset 2 is a
  // placeholder already. Past the end, at 14, there is none to go on to, so the last one, 13, is
  // taken.
  for (const Case& c : {Case{0, 1}, Case{2, 2}, Case{4, 6}, Case{9, 10}, Case{14, 13}}) {
    SCOPED_TRACE(c.offset);
    Point pt = platform::TEPointOfOffset(c.offset, te_);
    pt.v = SInt16(pt.v + 2);
    pt.h = SInt16(pt.h + 1);
    ClickFilteredTE(pt, 0, te_, filter_);
    EXPECT_EQ(Start(), c.caret);
    // The selection spans exactly the one placeholder, so the next key replaces it rather than
    // pushing the mask along.
    EXPECT_EQ(End(), c.caret + 1);
    EXPECT_EQ(GetEntryFilterPosition(filter_), c.caret);
    (**te_).clickLoc = -1;  // the next click is no double click
  }
}

TEST_F(EntryTETest, TextPutThroughTheMaskOrPlainly) {
  Make("&9(###) ###-####");
  Put("5551234567");
  EXPECT_EQ(Text(), "(555) 123-4567");
  // Text put in as a whole selects the first placeholder, 1 to 2, where the same digits typed one
  // by one leave the caret at 14.
  EXPECT_EQ(Start(), 1);
  EXPECT_EQ(End(), 2);
  Handle entered = NewHandle(0);
  GetFilteredTEText(TEGetText(te_), entered, filter_);
  EXPECT_EQ(std::string(*entered, size_t(GetHandleSize(entered))), "5551234567");
  TEDispose(te_);
  DisposeHandleAndClear(&filter_);

  // A mask without placeholders selects past its end.
  Make("abc");
  // There is no placeholder to take the x, so the mask stays as it is and the selection starts at
  // its length, 3.
  Put("x");
  EXPECT_EQ(Text(), "abc");
  EXPECT_EQ(Start(), 3);
  TEDispose(te_);
  DisposeHandleAndClear(&filter_);

  struct Case {
    const char* what;
    Rect rect;
    std::string text;
    SInt32 start, end;
  };
  const std::string longText(200, 'a');
  // With place 1 and no mask the height of the view decides. A line is 13 high in this font at 12
  // points, so two lines need 26: a rectangle of 20 gets everything selected, one of 50 the caret
  // after the text. The 30 of the last row hold two lines, and 200 letters across 50 pixels take
  // more, so the caret goes to the start.
  const std::vector<Case> cases = {
      {"under two lines high: everything", Rect{10, 10, 30, 190}, "abc", 0, 3},
      {"a text that fits: the end", Rect{10, 10, 60, 190}, "abc", 3, 3},
      {"a text too long for the view: the start", Rect{10, 10, 40, 60}, longText, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Make("", c.rect);
    Put(c.text, 1);
    EXPECT_EQ(Text(), c.text);
    EXPECT_EQ(Start(), c.start);
    EXPECT_EQ(End(), c.end);
    // No text empties the record; the whole text reads back plainly.
    GetFilteredTEText(TEGetText(te_), entered, filter_);
    EXPECT_EQ(std::string(*entered, size_t(GetHandleSize(entered))), c.text);
    Put("");
    EXPECT_EQ(Text(), "");
    TEDispose(te_);
    te_ = nullptr;
    DisposeHandleAndClear(&filter_);
  }
  DisposeHandle(entered);
}

// An extra-properties record holding the filter text.
Handle ExtraWithFilter(std::string_view filter) {
  Handle extra = NewObjectExtraRecord();
  const PStr text(filter);
  // The filter text ends the record, so the handle is first grown to hold it: the offset, one
  // length byte and the characters, 7 of them for "&9(###)". Set writes into that room, so the
  // resize has to come before it. The caller disposes of the handle.
  SetHandleSize(extra, Size(ObjectExtraRecord::filterText::offset + 1 + text.b[0]));
  ObjectExtraRecord::filterText::Set(extra, text.b);
  return extra;
}

TEST_F(EntryTETest, ValuesShowAsTextThroughTheObjectsFilter) {
  LangValue date;
  date.type = kDateType;
  date.date = DateRecord{5, 3, 2024};
  LangValue number;
  number.type = kLongintType;
  number.longint = 42;
  LangValue wide;
  wide.type = kInt64Type;
  LangValue text;
  text.type = kTextType;
  text.handle = NewHandle(5);
  std::memcpy(*text.handle, "hello", 5);
  text.size = 5;
  LangValue list;
  NewLongintArrayValue(&list);
  ASSERT_TRUE(AppendArrayNumber(&list, 7));
  ASSERT_TRUE(AppendArrayNumber(&list, 8));
  struct Case {
    const char* what;
    const LangValue* value;
    SInt16 element;  // of an array
    std::string filter;
    std::string shown;
  };
  // The date's members 5 and 3 come out as 03/05, the second one first. The number 42 fills two of
  // three placeholders and leaves the third showing. Elements count from 1, so 2 picks the 8 out
  // of 7 and 8, and 3 lies past the end.
  const std::vector<Case> cases = {
      {"eight placeholders show the date in format 7", &date, 0, "&9##/##/####", "03/05/2024"},
      {"six show it in format 4", &date, 0, "&9##/##/##", "03/05/24"},
      {"a longint without filter", &number, 0, "", "42"},
      {"a longint through a mask", &number, 0, "&9(###)", "(42_)"},
      {"an 8-byte integer has no text", &wide, 0, "", ""},
      {"a text", &text, 0, "", "hello"},
      {"the selected element of an array", &list, 2, "", "8"},
      {"an element past the count shows nothing", &list, 3, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Make("");
    Handle extra = c.filter.empty() ? nullptr : ExtraWithFilter(c.filter);
    // The element is selected in a copy, so the value in the table stays as it was for the next
    // row. The originals are disposed once, after the loop.
    LangValue v = *c.value;
    v.array.current = c.element;
    ShowValueInEntryTE(v, extra, te_);
    EXPECT_EQ(Text(), c.shown);
    if (extra != nullptr) DisposeHandle(extra);
    TEDispose(te_);
    te_ = nullptr;
    DisposeHandleAndClear(&filter_);
  }
  DisposeValue(&text);
  DisposeValue(&list);

  // Without a mask the selection follows a change of length: a caret goes
  // to the end, a selection takes everything; an equal length keeps it.
  Make("");
  TESetText("abc", 3, te_);
  TESetSelect(1, 1, te_);
  number.longint = 12345;
  ShowValueInEntryTE(number, nullptr, te_);
  EXPECT_EQ(Start(), 5);
  EXPECT_EQ(End(), 5);
  TESetSelect(0, 2, te_);
  // Five characters become four: the selection 0 to 2 widens to the whole text, 0 to 4.
  number.longint = 6789;
  ShowValueInEntryTE(number, nullptr, te_);
  EXPECT_EQ(Start(), 0);
  EXPECT_EQ(End(), 4);
  TESetSelect(1, 2, te_);
  number.longint = 1234;
  ShowValueInEntryTE(number, nullptr, te_);
  EXPECT_EQ(Text(), "1234");
  EXPECT_EQ(Start(), 1);
  EXPECT_EQ(End(), 2);
}

TEST_F(EntryTETest, AFieldOfARecordShowsByItsType) {
  auto table = std::make_unique<TableStructure>();
  table->AddField("Name", kFieldAlpha);
  table->Field(1).SetAlphaLength(20);
  table->AddField("Phone", kFieldAlpha);
  table->Field(2).SetAlphaLength(20);
  table->AddField("Paid", kFieldBoolean);
  table->AddField("Count", kFieldLongint);
  RecordBuffer* record = NewRecordBuffer(*table, true);
  ASSERT_NE(record, nullptr);
  FieldValue v;
  v.alpha[0] = 3;
  std::memcpy(v.alpha + 1, "Ann", 3);
  ASSERT_EQ(SetRecordFieldValue(*table, *record, 1, v), noErr);
  v.alpha[0] = 10;
  std::memcpy(v.alpha + 1, "5551234567", 10);
  ASSERT_EQ(SetRecordFieldValue(*table, *record, 2, v), noErr);
  v.word = 1;
  ASSERT_EQ(SetRecordFieldValue(*table, *record, 3, v), noErr);
  v.longValue = 31;
  ASSERT_EQ(SetRecordFieldValue(*table, *record, 4, v), noErr);

  Handle object = NewFieldObjectRecord();
  ASSERT_NE(object, nullptr);
  struct Case {
    SInt16 field;
    std::string filter, shown;
  };
  for (const Case& c : {Case{1, "", "Ann"}, Case{2, "&9(###) ###-####", "(555) 123-4567"},
                        Case{3, "", "kept"}, Case{4, "", "31"}}) {
    SCOPED_TRACE(c.field);
    Make("");
    // A known text goes in first, so a field that leaves the record alone, as the boolean does,
    // can be told from one that empties it.
    TESetText("kept", 4, te_);
    FieldObjectRecord::fieldNumber::Set(object, c.field);
    Handle extra = c.filter.empty() ? nullptr : ExtraWithFilter(c.filter);
    FieldObjectRecord::extraRecord::Set(object, extra);
    ShowFieldInEntryTE(*table, record, object, te_);
    EXPECT_EQ(Text(), c.shown);
    // The object lets go of the extra record, and the registry forgets it, before the handle is
    // disposed, so neither is left with a dead handle.
    FieldObjectRecord::extraRecord::Set(object, nullptr);
    if (extra != nullptr) {
      ForgetFormSlotObject(extra);
      DisposeHandle(extra);
    }
    // Without a record the area is emptied.
    ShowFieldInEntryTE(*table, nullptr, object, te_);
    // This holds for the boolean field too: a missing record empties even the text that its type
    // left alone a moment ago.
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(Start(), 0);
    EXPECT_EQ(End(), 0);
    TEDispose(te_);
    te_ = nullptr;
  }
  DisposeHandle(object);
  DisposeRecordBuffer(record);
  ForgetRecordLayouts();
}

// A variable object's variable, read by its name in its record's scope.
class EntryTEVariableTest : public language::commands::test::EngineCommandFixture {
 protected:
  void SetUp() override {
    EngineCommandFixture::SetUp();
    // A failed assertion in the base only returns from the base's SetUp, so it is asked for here
    // before anything is built on the engine.
    if (HasFatalFailure()) return;
    world_ = platform::test::NewTestFontWorld();
    ASSERT_NE(world_, nullptr);
  }
  void TearDown() override {
    if (world_ != nullptr) DisposeGWorld(world_);
    platform::sim::ResetFonts();
    platform::sim::ResetPorts();
    ResetFormSlotRegistry();
    StopEngineAndLanguage();
  }
  GWorldPtr world_ = nullptr;
};

TEST_F(EntryTEVariableTest, AVariableShowsThroughItsObjectsFilter) {
  Put("vPhone", language::test::MakeText("5551234567"));
  Put("vCount", language::test::MakeLongint(12), kInterprocessScope);
  struct Case {
    std::string name;
    bool interprocess;
    std::string filter, shown;
  };
  const std::vector<Case> cases = {
      {"vPhone", false, "&9(###) ###-####", "(555) 123-4567"},
      {"vPhone", false, "", "5551234567"},
      {"vCount", true, "", "12"},
      // The same name in the other scope is another variable: none here.
      {"vCount", false, "", ""},
  };
  const Rect r{10, 10, 26, 190};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + (c.interprocess ? " (interprocess)" : ""));
    Handle record = NewVariableObjectRecord();
    VariableObjectRecord::variableName::Set(record, PStr(c.name));
    VariableObjectRecord::scope::Set(record, c.interprocess ? 1 : 0);
    Handle extra = c.filter.empty() ? nullptr : ExtraWithFilter(c.filter);
    VariableObjectRecord::extraRecord::Set(record, extra);
    auto object = std::make_unique<VFormObject>(nullptr, record, 0);
    TEHandle te = NewEntryTE(&r, kTestFontFamily, 12, 0, 0);
    // Without this text the last row could not tell an emptied record from an untouched one.
    TESetText("old", 3, te);
    ShowVariableInEntryTE(object.get(), te);
    const TERec& t = **te;
    EXPECT_EQ(std::string(*t.hText, size_t(t.teLength)), c.shown);
    TEDispose(te);
    // The object was built on the record, so it goes before the record and its extra are disposed.
    object.reset();
    if (extra != nullptr) {
      ForgetFormSlotObject(extra);
      DisposeHandle(extra);
    }
    DisposeHandle(record);
  }
}

// The telephone mask half typed, as the entry draws it after each key.
TEST_F(EntryTETest, AFilteredFieldAsDrawn) {
  Make("&9(###) ###-####", Rect{10, 10, 26, 190});
  // A new record is inactive, and an inactive one does not show its selection in the drawing.
  TEActivate(te_);
  TESetSelect(1, 2, te_);
  for (const char k : std::string("555123")) (void)KeyFilteredTE(UInt8(k), 0, te_, filter_);
  EXPECT_EQ(Text(), "(555) 123-____");
  platform::draw::test::ExpectPortMatchesGolden(world_, "entry-filter-telephone-typed", kGoldens);
}

}  // namespace
}  // namespace forms
