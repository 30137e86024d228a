// Choices over arrays in a data-entry window: the item texts of arrays and
// lists, the companion array, the drop arrow, the key rule and type-ahead,
// the list window "Combo Q7" (its geometry, drawing, keys, clicks and
// closings, answered by a scripted Responder where a person would act),
// the native menu of "!", the wheel of display kind 26, and combo boxes.
// Object methods append each form event to the interprocess vLog.
#include "forms/entry/ui/ChoiceItems.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/structure/DatabaseParameters.h"
#include "forms/entry/FormWindowEvents.h"
#include "forms/entry/HListModel.h"
#include "forms/entry/ui/FormWindowTestSupport.h"
#include "forms/entry/ui/PopupListWindow.h"
#include "forms/entry/ui/TabControlLayout.h"
#include "forms/entry/ui/VFilteredTextEdit.h"
#include "forms/entry/ui/VFormObject_ComboBox.h"
#include "forms/entry/ui/VFormObject_Control.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/FormObjectFactory.h"
#include "forms/runtime/ui/FormTestSupport.h"
#include "framework/core/VString.h"
#include "framework/core/VUniString.h"
#include "framework/ui/controls/text/MLTEText.h"
#include "framework/ui/controls/text/TypedKeysForTests.h"
#include "language/core/LangArrays.h"
#include "language/core/LanguagePackTestSupport.h"
#include "language/core/VariableAccess.h"
#include "platform/Events.h"
#include "platform/ResponderTestSupport.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/TextMetrics.h"
#include "shell/ApplicationGlobals.h"

// Its own namespace: the test programs are built in batches of files.
namespace forms::choice_items_test {
namespace {

using platform::QuestionKind;
using test::Obj;

// Directory passed to the image comparison together with each case's golden name.
constexpr const char* kGoldens = "forms/entry/ui/testdata/golden";
// Event numbers run past 31 over two mask words, and the remainder drops which word is meant.
// Bit(45) and Bit(13) are both 1 << 13, so the caller must put the result in the right mask.
constexpr UInt32 Bit(int n) { return UInt32(1) << (n % 32); }
// Click, double click, before keystroke, data change; after edit.
constexpr UInt32 kMask1 = Bit(4) | Bit(13) | Bit(17) | Bit(20);
// Event 45 belongs to the second mask word: 45 - 32 = 13, so this is 0x2000. In kMask1 the same
// bit means event 13.
constexpr UInt32 kMask2 = Bit(45);

// Writes a length byte and the characters, with no terminator. Bytes of `out` past the length keep
// what they held.
void ToPascal(const std::string& text, Str255 out) {
  // The length has to fit the one byte at out[0], so a longer text is cut to its first 255
  // characters.
  const size_t n = text.size() < 255 ? text.size() : 255;
  out[0] = UInt8(n);
  std::memcpy(out + 1, text.data(), n);
}

// Adds an item at the end of the list's top level by handing over the list's own first and last
// item links. Returns null, with nothing stored, when the append fails.
HListItemHandle AppendTop(HListRecord* list, const std::string& text, SInt32 reference) {
  Str255 p;
  ToPascal(text, p);
  HListItemHandle item = AppendHListItem(list, p, SInt16(reference), 0, 0, nullptr, false, false, 0,
                                         &list->firstItem, &list->lastItem);
  // The append was given the number narrowed to 16 bits. The item's reference field takes the full
  // 32-bit number here, since 70000, for one, narrows to 4464.
  if (item != nullptr) (**item).reference = reference;
  return item;
}

// Appending numbers the elements from 1, so items[0] becomes item 1 and element 0 is not written.
// An empty vector gives a valid array with no items. Tests that keep the array to themselves
// dispose of it; those that pass it to Open leave it to the variable.
LangValue TextArray(const std::vector<std::string>& items) {
  LangValue v;
  NewTextArrayValue(&v);
  for (const std::string& s : items) {
    Str255 p;
    ToPascal(s, p);
    EXPECT_TRUE(AppendArrayElement(&v, p));
  }
  return v;
}

// Goes by the length byte, so a text may hold zero bytes, and an empty one gives an empty string.
std::string TextOf(ConstStr255Param p) {
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// The font size of the test font whose rows are `lowest` to `highest`
// pixels, and in *height the rows'; 0 when none is.
SInt16 SizeForItemHeight(SInt16 lowest, SInt16 highest, SInt16* height) {
  // Sizes are tried from small to large, so the smallest one that fits is taken. When none fits,
  // *height is left with the rows of size 40, and callers must look at the returned 0 first.
  for (SInt16 size = 4; size <= 40; ++size) {
    FontInfo info{};
    platform::FontMetricsFor(kTestFontFamily, size, 0, &info);
    *height = SInt16(info.ascent + info.descent + info.leading);
    if (*height >= lowest && *height <= highest) return size;
  }
  return 0;
}

// Gives each test a real form window around one variable object and the means to act on it. Open
// builds the form; ClickAt and Send deliver events straight to the window; PostKey and
// PostForProcess fill the platform queue that an open list reads; Type passes keys through the
// dispatcher for text editing. Results are read back from the variable with Selected and Element,
// and from vLog with Log. What SetUp installs is program-wide, so TearDown takes it out again.
class ChoiceTest : public test::FormWindowFixture {
 protected:
  // The base fixture comes first because the rest builds on its window and variable tables.
  void SetUp() override {
    FormWindowFixture::SetUp();
    // BuildFormObjects creates objects through these makers. Without the two entries the form's
    // controls and combo boxes could not be made as the classes that the tests cast to.
    FormObjectFactory().makers[size_t(FormObjectClass::kControl)] = MakeControlObject;
    FormObjectFactory().makers[size_t(FormObjectClass::kComboBox)] = MakeComboBoxObject;
    // The objects read their variables through the form's context.
    VariableAccessHooks().providerTable = [](VariableProvider* provider, UInt8 scope) {
      // The provider handed to the hook must be the form's context itself, since it is cast back
      // without a check.
      return reinterpret_cast<VFormContext*>(provider)->GetVariableTable(scope);
    };
    // The text engine is reset before the key queue is installed; TearDown releases the queue
    // before it resets the engine again.
    MLTEResetProgramState();
    queue_.Install();
    platform::sim::ResetInputState();
    // The items measure and draw in the test font whichever cases ran before.
    platform::sim::RegisterTestFont();
    // The state behind PopupList() is global, so a list used by an earlier test must not carry
    // over into this one.
    ResetPopupListForTests();
  }
  void TearDown() override {
    ResetPopupListForTests();
    platform::sim::ResetFonts();
    queue_.Release();
    MLTEResetProgramState();
    // The hook is global as well, and leaving it set would route later tests' variable lookups
    // through form contexts.
    VariableAccessHooks().providerTable = nullptr;
    // Tests register their lists here instead of freeing them, so a list is released even when an
    // assertion ends the test early. The validity check passes over one that is already gone.
    for (HListRecord* list : lists_)
      if (IsHListValid(list)) FreeHList(list);
    FormWindowFixture::TearDown();
  }

  // Stores a method that appends the current form event's number and a semicolon to vLog, and
  // returns its number for use as an object method. A click followed by an after-edit event thus
  // reads "4;45;".
  SInt16 Logger() {
    return language::test::StorePackMethod({"<>vLog:=<>vLog+VALUE AS TEXT(FORM EVENT)+\";\""});
  }

  // One variable object "vChoice" of the display kind at (10, 10)-(30,
  // 110) over `value`, in a shown window opened through event 16.
  saisierec* Open(UInt8 kind, LangValue value, SInt32 look = 2, const std::string& format = "",
                  SInt16 fontSize = 9) {
    // The coordinates are top, left, bottom, right: 20 pixels high and 100 wide. The drop arrow
    // and tab tests compute with the right edge 110 and the width 100.
    Obj o{"vChoice", 10, 10, 30, 110, kVariableObject, kind, Logger(), kMask1, kMask2};
    auto* context = new saisierec(&table);
    // The context joins the fixture's list, and the tests use the returned pointer without
    // deleting it.
    contexts.push_back(context);
    Handle form = test::BuildForm({{}, {o}});
    // The form's own event masks are cleared, so what lands in vLog comes from the object's
    // method.
    FormRecord::eventMask1::Set(form, 0);
    FormRecord::eventMask2::Set(form, 0);
    Handle r = FormRecord::PageFirst(form, 1);
    VariableObjectRecord::variableName::Set(r, NameP("vChoice"));
    VariableObjectRecord::takesFocus::Set(r, 1);
    // The look changes behaviour as well as drawing: it sets the width of a combo box's arrow and
    // decides whether kind 26 is a pop-up menu or a drop-down list.
    VariableObjectRecord::lookNumber::Set(r, look);
    VariableObjectRecord::fontNumber::Set(r, kTestFontFamily);
    VariableObjectRecord::fontSize::Set(r, fontSize);
    VariableObjectRecord::foreColor::Set(r, 0x000000);
    VariableObjectRecord::backColor::Set(r, 0xFFFFFF);
    Str255 f;
    ToPascal(format, f);
    VariableObjectRecord::format::Set(r, f);
    // The variable is filled before the objects are built and shown, so their first layout already
    // finds the items and the current element.
    Put("vChoice", value);
    context->BuildFormObjects(form);
    context->form = form;
    context->SetCurrentPage(1);
    ShowFormWindow(context, false, false, 200, 100);
    Send(context, kFormEventOpenForm);
    // Opening the form may log events of its own. Clearing here lets each test compare the whole
    // log with what its own actions raised.
    ClearLogVariable();
    return context;
  }
  // The text lives in one static buffer, so the pointer is good until the next call. Two results
  // cannot be used in the same expression.
  static const UInt8* NameP(const std::string& name) {
    static Str255 p;
    ToPascal(name, p);
    return p;
  }
  // The object's record is looked up in the form each time, as the first object of page 1, which
  // is the one Open put there.
  static Handle Record(saisierec* context) { return FormRecord::PageFirst(context->form, 1); }
  static VFormObject* Object(saisierec* context) { return VFormObject::OfRecord(Record(context)); }
  // Setting `current` on the returned value changes a local copy of that field; the tests write it
  // back with Put to make it count.
  LangValue Array() { return Get("vChoice"); }
  // The array's current element, 0 when none is selected.
  SInt32 Selected() { return Array().array.current; }
  // Reads with the text array accessor, so it suits text arrays only. Element 0 may be asked for
  // and gives a combo box's entered text.
  std::string Element(SInt32 n) {
    const LangValue array = Array();
    Str255 text;
    GetTextArrayElement(&array, n, text, 255);
    return TextOf(text);
  }
  // A click at a window point of the object's window, released at once
  // (where `release` says when given).
  void ClickAt(saisierec* context, SInt16 h, SInt16 v, UInt32 ticks = 100,
               Point release = {-1, -1}) {
    // Time passes before the click. The default of 100 ticks is longer than the 45 after which
    // typed text starts anew, so the type-ahead test passes 0 or 10 instead.
    clock.AdvanceTicks(ticks);
    const Rect content = Content(context);
    // A Point is vertical first, while the parameters are horizontal first: ClickAt(context, 50,
    // 20) lands 20 below the content's top and 50 right of its left edge.
    const Point global{SInt16(content.top + v), SInt16(content.left + h)};
    // A negative horizontal release stands for "where it was pressed". Other release points are
    // window coordinates and are moved to global ones like the press.
    const Point up = release.h < 0
                         ? global
                         : Point{SInt16(content.top + release.v), SInt16(content.left + release.h)};
    // The press and release are queued before the event is sent, because the handler follows the
    // mouse while Send is still running.
    platform::sim::QueueMousePath({{global, true, 1}, {up, false, 1}});
    Send(context, mouseDown, 0, 0, global);
  }
  // An event for the list's loop, which reads the platform's queue on the
  // main fiber.
  static void PostForProcess(const EventRecord& e) { ASSERT_EQ(PostEventRecord(e), noErr); }
  // Puts a key in the platform queue for a list that is not open yet. Keys must be posted before
  // the click that opens the list, since that click returns after the list has closed.
  static void PostKey(UInt8 c, UInt16 modifiers = 0) {
    EventRecord e{};
    e.what = keyDown;
    e.message = c;
    e.modifiers = modifiers;
    e.when = TickCount();
    PostForProcess(e);
  }
  static platform::Answer Item(SInt32 n) { return platform::ItemAnswer(n); }

  // Keys as the event loop hands them to the form window: each is the
  // event node the framework handles while the window's handler runs.
  void Type(saisierec* context, const std::string& keys) {
    // Keys are handled one at a time, each completely before the next is sent.
    for (const char k : keys) {
      EventRecord e{};
      e.what = keyDown;
      e.message = UInt8(k);
      e.when = TickCount();
      // The queue's size is noted so that the node this key adds can be told from those of earlier
      // keys.
      const size_t before = queue_.posted.size();
      EXPECT_TRUE(platform::SendEventToDispatcher(e));
      // The new node is marked as the one being handled while the window's handler runs, and
      // unmarked afterwards so that a later event cannot pick it up. When the dispatcher posted
      // nothing, or more than one node, none is marked.
      if (queue_.posted.size() == before + 1) queue_.handled = queue_.posted.back();
      FormWindowEventHandler(context, &e);
      queue_.handled = nullptr;
    }
  }

  // Lists that a test made and TearDown frees.
  std::vector<HListRecord*> lists_;
  text::test::TypedKeyQueue queue_;
};

// ---- Item texts.

TEST_F(ChoiceTest, ItemTextsFollowTheElementTypeAndTheDisplayFormat) {
  // No window is needed here: item texts depend on the record's format and on the source value
  // alone.
  Handle record = NewVariableObjectRecord();
  FormObjectRecord::kind::Set(record, kVariableObject);
  LangValue reals;
  NewRealArrayValue(&reals);
  ASSERT_TRUE(AppendRealArrayElement(&reals, 2.5));
  LangValue longints;
  NewLongintArrayValue(&longints);
  ASSERT_TRUE(AppendArrayNumber(&longints, 1234));
  LangValue integers;
  NewIntegerArrayValue(&integers);
  ASSERT_TRUE(AppendIntegerArrayElement(&integers, -7));
  LangValue texts = TextArray({"Pear", ""});
  LangValue strings;
  // The size counts one more than the characters kept: an array of size 21 holds strings of up to
  // 20.
  NewStringArrayValue(&strings, 21);
  Str255 s;
  ToPascal("Plum", s);
  ASSERT_TRUE(AppendArrayElement(&strings, s));
  LangValue booleans;
  NewBooleanArrayValue(&booleans);
  ASSERT_TRUE(AppendBooleanArrayElement(&booleans, true));
  // The number formats' placeholders, as the application's resources give
  // them.
  const auto savedFormats = shell::AppGlobals().displayFormats;
  const char placeholders[10] = {'#', '^', '*', '0', '.', ';', ' ', '&', 0, '-'};
  for (int i = 0; i < 10; ++i)
    shell::AppGlobals().displayFormats[size_t(i)] = SInt16(UInt8(placeholders[i]));
  struct Case {
    const char* what;
    const LangValue* source;
    SInt32 n;
    const char* format;
    bool exists;
    const char* text;
  };
  // The answer tells whether the item exists, not whether it has text. An empty text element and a
  // boolean both give true with an empty text, while item 0 and item 3 of two give false.
  const Case cases[] = {
      {"real", &reals, 1, "", true, "2.5"},
      {"real through a format", &reals, 1, "##0.00", true, "2.50"},
      {"longint", &longints, 1, "", true, "1234"},
      {"integer", &integers, 1, "", true, "-7"},
      {"text", &texts, 1, "", true, "Pear"},
      {"empty text", &texts, 2, "", true, ""},
      {"string", &strings, 1, "", true, "Plum"},
      {"\"!\" is no format", &longints, 1, "!", true, "1234"},
      {"boolean: empty", &booleans, 1, "", true, ""},
      {"item 0", &texts, 0, "", false, ""},
      {"past the count", &texts, 3, "", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Str255 f;
    ToPascal(c.format, f);
    VariableObjectRecord::format::Set(record, f);
    // The buffer starts as "xyz" so that the cases expecting an empty text show that it was really
    // emptied, also when the answer is false.
    Str255 text = {3, 'x', 'y', 'z'};
    EXPECT_EQ(GetChoiceItemText(record, *c.source, c.n, text), c.exists);
    EXPECT_EQ(TextOf(text), c.text);
  }
  // A value that is no array, and a two-dimensional one, have no items.
  Str255 text;
  // A text value has characters but no elements, so it has no item 1.
  EXPECT_FALSE(GetChoiceItemText(record, language::test::MakeText("a"), 1, text));
  // The formats belong to the whole program and are put back for the tests that follow.
  shell::AppGlobals().displayFormats = savedFormats;
  for (LangValue* v : {&reals, &longints, &integers, &texts, &strings, &booleans}) DisposeValue(v);
  DisposeHandle(record);
}

TEST_F(ChoiceTest, AListReferenceGivesItsTopLevelItemsAndTheirReferences) {
  HListRecord* list = NewHList(255);
  // Registered before the first assertion, so that TearDown frees the list however the test ends.
  lists_.push_back(list);
  AppendTop(list, "Fruit", 11);
  AppendTop(list, "Nuts", 12);
  Handle record = NewVariableObjectRecord();
  FormObjectRecord::kind::Set(record, kVariableObject);
  // The variable holds a number that names the list, not a pointer. The item routines turn it back
  // into the live list each time.
  const LangValue source = language::test::MakeLongint(HListReference(list));
  EXPECT_EQ(CountChoiceItems(source), 2);
  Str255 text;
  SInt32 reference = 0;
  ASSERT_TRUE(GetChoiceItemText(record, source, 2, text, &reference));
  EXPECT_EQ(TextOf(text), "Nuts");
  EXPECT_EQ(reference, 12);
  EXPECT_FALSE(GetChoiceItemText(record, source, 3, text, &reference));
  // A number that names no live list has nothing.
  EXPECT_FALSE(GetChoiceItemText(record, language::test::MakeLongint(987654), 1, text));
  // A number without a live list counts as an empty source, not as an error.
  EXPECT_EQ(CountChoiceItems(language::test::MakeLongint(987654)), 0);
  DisposeHandle(record);
}

// ---- The companion array and the drop arrow.

TEST_F(ChoiceTest, ACompanionBooleanArrayDisablesItsFalseElements) {
  saisierec* context = Open(kDropDownListKind, TextArray({"a", "b", "c", "d"}));
  VFormObject* object = Object(context);
  // Without a companion every item is enabled.
  EXPECT_TRUE(IsItemEnabledByCompanion(object, 2));
  // The companion is shorter than the choice on purpose: three flags for four items. Item 2 is
  // disabled by its false element, and item 4 is enabled because the companion has no element for
  // it.
  LangValue flags;
  NewBooleanArrayValue(&flags);
  for (bool b : {true, false, true}) ASSERT_TRUE(AppendBooleanArrayElement(&flags, b));
  // The companion is found by name alone: the object's variable name with "_" appended.
  Put("vChoice_", flags);
  const bool expected[] = {true, false, true, true};
  for (SInt32 n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(IsItemEnabledByCompanion(object, n), expected[n - 1]);
  }
  // A companion that is no boolean array disables nothing.
  Put("vChoice_", language::test::MakeLongint(0));
  // Item 2 was disabled a moment ago. The longint 0 must not be read as a false flag, so the item
  // is enabled again.
  EXPECT_TRUE(IsItemEnabledByCompanion(object, 2));
}

TEST_F(ChoiceTest, TheDropArrowIs25PixelsForComboBoxesInLooks4And5And16Otherwise) {
  // The object spans h 10 to 110.
  struct Case {
    UInt8 kind;
    SInt32 look;
    SInt16 h;
    bool onArrow;
  };
  // With the right edge at 110, the wide arrow covers 110 - 25 = 85 up to 109 and the narrow one
  // 110 - 16 = 94 up to 109. The cases take the first pixel inside and the last outside. A
  // drop-down list keeps the narrow arrow even under look 5.
  const Case cases[] = {
      {kComboBoxKind, 5, 85, true},     {kComboBoxKind, 5, 84, false},
      {kComboBoxKind, 5, 109, true},    {kComboBoxKind, 5, 110, false},
      {kComboBoxKind, 4, 85, true},     {kComboBoxKind, 1, 85, false},
      {kComboBoxKind, 1, 94, true},     {kDropDownListKind, 5, 93, false},
      {kDropDownListKind, 5, 94, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "kind " << int(c.kind) << " look " << c.look << " h " << c.h);
    saisierec* context = Open(c.kind, TextArray({"a"}), c.look);
    EXPECT_EQ(IsPointInDropArrow(Object(context), Point{20, c.h}), c.onArrow);
  }
  saisierec* context = Open(kComboBoxKind, TextArray({"a"}), 5);
  // Pixel 100 lies on the arrow of this combo box while it shows, so a false answer can come from
  // the hiding alone.
  Object(context)->SetHidden(true, true, nullptr);
  EXPECT_FALSE(IsPointInDropArrow(Object(context), Point{20, 100}));
  // A form that runs right to left has the 16 pixels at its left end.
  const SInt32 savedDirection = DatabaseParameters().textDirection;
  // The direction is changed before the form is opened, so that the new form is built as a
  // right-to-left one.
  DatabaseParameters().textDirection = 2;
  saisierec* mirrored = Open(kComboBoxKind, TextArray({"a"}), 1);
  // The object's left edge is 10, so the arrow covers 10 < h <= 26: the edge pixel itself is
  // outside and 26 is the last one inside. The right end no longer counts.
  for (const auto& [h, onArrow] : std::vector<std::pair<SInt16, bool>>{
           {10, false}, {11, true}, {26, true}, {27, false}, {100, false}}) {
    SCOPED_TRACE(h);
    EXPECT_EQ(IsPointInDropArrow(Object(mirrored), Point{20, h}), onArrow);
  }
  // The text direction is a setting of the whole database and would mirror the forms of later
  // tests.
  DatabaseParameters().textDirection = savedDirection;
}

// ---- The key rule and type-ahead.

TEST_F(ChoiceTest, TheKeyRulePassesSeparatorsAndStopsOnTheLastOneAtTheEnd) {
  Handle record = NewVariableObjectRecord();
  FormObjectRecord::kind::Set(record, kVariableObject);
  LangValue items = TextArray({"a", "-", "b", "-", "-"});
  struct Case {
    // The item reached can be a separator, as when stepping from 3 to 5 here. A caller that is
    // about to choose it must still ask IsChoiceItemSelectable.
    SInt32 from, direction, to;
  };
  const Case cases[] = {
      {1, 1, 3},   // over the separator
      {3, -1, 1},  // and back
      {3, 1, 5},   // only separators follow: the last of them
      {5, 1, 5},   // nothing after the last item
      {1, -1, 1},  // nothing before the first
      {0, 1, 1},   // from no item
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << " by " << c.direction);
    EXPECT_EQ(StepChoiceItem(record, items, c.from, c.direction), c.to);
  }
  DisposeValue(&items);
  DisposeHandle(record);
}

TEST_F(ChoiceTest, TypeAheadTakesTheItemThatSortsFirstAtOrAfterTheTypedText) {
  Handle record = NewVariableObjectRecord();
  FormObjectRecord::kind::Set(record, kVariableObject);
  // Sorted, these read apple, Banana and banana as equals, blueberry, Cherry. "b" finds Banana,
  // item 3 before the equal item 5; "bl" passes both and finds blueberry, item 2. The empty text
  // sorts before everything and finds apple, item 4, while nothing sorts at or after "z".
  LangValue items = TextArray({"Cherry", "blueberry", "Banana", "apple", "banana"});
  struct Case {
    const char* typed;
    SInt32 item;
  };
  // The database's order ignores case; of equal texts the first wins.
  const Case cases[] = {{"b", 3}, {"bl", 2}, {"ch", 1}, {"banana", 3}, {"z", 0}, {"", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Str255 typed;
    ToPascal(c.typed, typed);
    EXPECT_EQ(FindItemByTypedText(record, items, typed), c.item);
  }
  DisposeValue(&items);
  DisposeHandle(record);
}

TEST_F(ChoiceTest, ElementZeroTakesItsOwnCopyOfAnElement) {
  LangValue items = TextArray({"one", "two"});
  ASSERT_TRUE(SetElementZeroFrom(&items, 2));
  // Element 2 is changed after the copy. If element 0 shared its text, it would now read
  // "changed".
  SetTextArrayElement(&items, 2, NameP("changed"));
  Str255 text;
  GetTextArrayElement(&items, 0, text, 255);
  EXPECT_EQ(TextOf(text), "two");
  // Item 3 is past the count of 2. Element 0 is refused as a source too, although it exists.
  EXPECT_FALSE(SetElementZeroFrom(&items, 3));
  EXPECT_FALSE(SetElementZeroFrom(&items, 0));
  DisposeValue(&items);
}

// ---- The list window.

TEST_F(ChoiceTest, TheListWindowShowsWhatFitsIn120PixelsAndABarWhenItemsAreLeftOut) {
  struct Case {
    SInt16 lowest, highest;  // the rows' height
    SInt32 count;
    SInt32 visible;
    bool bar;
  };
  // Rows of 12 show 10; rows of 16 or 17 show 7.
  const Case cases[] = {{12, 12, 40, 10, true}, {16, 17, 8, 7, true}, {16, 17, 7, 7, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.count << " items of " << c.lowest);
    SInt16 height = 0;
    const SInt16 size = SizeForItemHeight(c.lowest, c.highest, &height);
    ASSERT_NE(size, 0) << "no size of the test font has such rows";
    std::vector<std::string> items;
    for (SInt32 i = 1; i <= c.count; ++i) items.push_back("Item " + std::to_string(i));
    // The row height follows from the object's font, so the size found above is what sets it.
    saisierec* context = Open(kDropDownListKind, TextArray(items), 2, "", size);
    // Measures the rows and counts the items without opening a window, which lets the geometry be
    // checked alone.
    ASSERT_TRUE(PreparePopupList(Object(context)));
    EXPECT_EQ(PopupList().itemHeight, height);
    // Only whole rows are shown: 120 / 12 = 10, and both 120 / 16 and 120 / 17 give 7 with a rest.
    // Seven items fill those seven rows exactly and need no bar.
    EXPECT_EQ(PopupList().visibleCount, c.visible);
    Rect bounds;
    // Starts at -1 so that an expected width of 0 shows that the call wrote it.
    SInt16 bar = -1;
    const Rect objectGlobal{100, 60, 120, 160};
    ASSERT_TRUE(PopupListWindowBounds(objectGlobal, &bounds, &bar));
    // An object 20 pixels high gets the 16-pixel bar. The width is 0 when every item fits.
    EXPECT_EQ(bar, c.bar ? 16 : 0);
    // The window hangs directly from the object's bottom edge and starts one pixel right of its
    // left edge, 60 + 1 = 61.
    EXPECT_EQ(bounds.top, 120);
    EXPECT_EQ(bounds.left, 61);
    EXPECT_EQ(bounds.bottom - bounds.top, c.visible * height);
    // A low object gets the narrow bar.
    const Rect low{100, 60, 115, 160};
    ASSERT_TRUE(PopupListWindowBounds(low, &bounds, &bar));
    EXPECT_EQ(bar, c.bar ? 12 : 0);
  }
}

TEST_F(ChoiceTest, AListWithNoItemOpensNoWindow) {
  saisierec* context = Open(kDropDownListKind, TextArray({}));
  // Nothing is expected of this responder, so a list that opened and asked for a choice would fail
  // the test.
  platform::test::ScriptedResponder responder;
  ClickAt(context, 50, 20);
  EXPECT_EQ(PopupList().window, nullptr);
  EXPECT_EQ(Log(), "");
}

// A drop-down list: the click opens the list; what the Responder answers
// for the person is the choice, then the click event.
TEST_F(ChoiceTest, AChoiceInTheListWindowSelectsTheElementAndRaisesTheClick) {
  saisierec* context = Open(kDropDownListKind, TextArray({"Apple", "-", "Cherry", "Damson"}));
  std::vector<std::string> texts;
  bool titled = false;
  {
    platform::test::ScriptedResponder responder;
    // The callback runs while the list is open, which is when PopupList().window can be read. It
    // stores what it sees in locals that are checked after the click returns.
    platform::sim::ExpectQuestionCall(QuestionKind::kTracking, kPopupListTitle,
                                      [&](const platform::Question& q) {
                                        texts = q.texts;
                                        Str255 title;
                                        GetWTitle(PopupList().window, title);
                                        titled = TextOf(title) == kPopupListTitle;
                                        return Item(3);
                                      });
    ClickAt(context, 50, 20);
  }
  EXPECT_TRUE(titled);
  // Separators are among the offered texts, so the number answered equals the element number: 3 is
  // Cherry, not Damson.
  EXPECT_EQ(texts, (std::vector<std::string>{"Apple", "-", "Cherry", "Damson"}));
  EXPECT_EQ(Selected(), 3);
  EXPECT_EQ(Log(), "4;");
  // The window went with the list.
  EXPECT_EQ(PopupList().window, nullptr);
}

// In the list window "-" alone separates: it is never chosen, "--" is.
TEST_F(ChoiceTest, InTheListWindowOnlyASingleDashIsASeparator) {
  struct Case {
    SInt32 answered;
    SInt32 selected;
  };
  // A new array has no current element. Answering the separator leaves it at 0, and answering "--"
  // selects element 3.
  for (const Case& c : {Case{2, 0}, Case{3, 3}}) {
    SCOPED_TRACE(c.answered);
    saisierec* context = Open(kDropDownListKind, TextArray({"a", "-", "--"}));
    platform::test::ScriptedResponder responder;
    responder.Expect(QuestionKind::kTracking, kPopupListTitle, Item(c.answered));
    ClickAt(context, 50, 20);
    EXPECT_EQ(Selected(), c.selected);
  }
}

// How the list closes decides whether the highlighted item is the choice.
TEST_F(ChoiceTest, TheListClosesWithoutAChoiceOnEscapeAClickOutsideOrTheResponderLeaving) {
  struct Case {
    const char* what;
    // Character codes: 31 is the down arrow, 13 Return, 3 Enter and 27 Escape. Starting from
    // element 1, {31, 13} moves to 2 and chooses it, and {31, 31, 3} chooses 3.
    std::vector<UInt8> keys;
    bool clickOutside;
    bool releasedOverObject;
    SInt32 selected;
    const char* log;
  };
  // The list starts on element 1; the arrows move the selection at once,
  // which the closing keeps or not.
  const Case cases[] = {
      {"Return chooses the highlighted item", {31, 13}, false, true, 2, "4;"},
      {"Enter too", {31, 31, 3}, false, true, 3, "4;"},
      {"Escape: no choice", {27}, false, true, 1, ""},
      {"a click outside, the mouse away: no choice", {}, true, false, 1, ""},
      {"a click outside, the mouse over the object: the item", {31}, true, true, 2, "4;"},
      {"another window activated, the mouse away: no choice", {}, false, false, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    saisierec* context = Open(kDropDownListKind, TextArray({"a", "b", "c"}));
    LangValue v = Array();
    v.array.current = 1;
    Put("vChoice", v);
    // Keys go into the queue before the closing event, so the list has already moved its highlight
    // when the click outside arrives.
    for (UInt8 key : c.keys) PostKey(key);
    if (c.clickOutside) {
      EventRecord e{};
      e.what = mouseDown;
      // 190 across and 90 down is inside the window but to the right of and below the object,
      // which ends at 110 and 30.
      e.where = Point{SInt16(Content(context).top + 90), SInt16(Content(context).left + 190)};
      e.when = TickCount();
      PostForProcess(e);
    }
    // The one case left is closing by activation: the list sees the owner window being activated
    // and gives up.
    if (!c.clickOutside && !c.releasedOverObject) {
      EventRecord e{};
      e.what = activateEvt;
      e.message = WindowToMessage(context->windowRef);
      // The flag marks the event as an activation; without it the same event would mean that the
      // window is being deactivated.
      e.modifiers = activeFlag;
      e.when = TickCount();
      PostForProcess(e);
    }
    // Where the mouse is released decides the outcome after a click outside. {-1, -1} releases
    // over the object, so the highlighted item is taken; {90, 190}, vertical first, releases away
    // from it and the selection returns to element 1.
    ClickAt(context, 50, 20, 100, c.releasedOverObject ? Point{-1, -1} : Point{90, 190});
    EXPECT_EQ(PopupList().window, nullptr);
    EXPECT_EQ(Log(), c.log);
    EXPECT_EQ(Selected(), c.selected);
  }
  // With nothing queued the daemon's policy chooses nothing.
  saisierec* context = Open(kDropDownListKind, TextArray({"a", "b", "c"}));
  // No responder is in place here, so the list closes by itself, with no element selected and no
  // event raised.
  ClickAt(context, 50, 20);
  EXPECT_EQ(Selected(), 0);
  EXPECT_EQ(Log(), "");
}

TEST_F(ChoiceTest, TypeAheadRestartsAfter45Ticks) {
  saisierec* context = Open(kDropDownListKind, TextArray({"ab", "b", "ba"}));
  // "a" then "b" 46 ticks later searches "b" alone; 10 ticks later, "ba".
  {
    platform::test::ScriptedResponder responder;
    // The answer 0 picks no item, so the element found selected afterwards is the one the typed
    // key reached.
    responder.Expect(QuestionKind::kTracking, kPopupListTitle, Item(0));
    PostKey('a');
    ClickAt(context, 50, 20);
  }
  EXPECT_EQ(Selected(), 1);
  ClearLogVariable();
  {
    platform::test::ScriptedResponder responder;
    responder.Expect(QuestionKind::kTracking, kPopupListTitle, Item(0));
    // The pause comes before the key, and the click adds none. Had "b" been joined to the earlier
    // "a", the search for "ab" would give item 1 instead of 2.
    clock.AdvanceTicks(46);
    PostKey('b');
    ClickAt(context, 50, 20, 0);
  }
  EXPECT_EQ(Selected(), 2);
  {
    platform::test::ScriptedResponder responder;
    responder.Expect(QuestionKind::kTracking, kPopupListTitle, Item(0));
    PostKey('a');
    // Ten ticks keep the typed text going, so "b" and "a" search for "ba", item 3. A fresh "a"
    // would find "ab", item 1.
    ClickAt(context, 50, 20, 10);
  }
  EXPECT_EQ(Selected(), 3);
}

// One golden per list: a short one with a separator and the selected
// element highlighted; a long one opened scrolled to its selected element,
// its rows ending at the scroll bar.
TEST_F(ChoiceTest, TheListWindowDrawsItsItemsSeparatorsAndTheHighlightedItem) {
  std::vector<std::string> many;
  for (int i = 1; i <= 40; ++i) many.push_back("Row " + std::to_string(i));
  struct Case {
    std::vector<std::string> items;
    SInt16 selected;
    SInt32 firstVisible;
    const char* golden;
  };
  // The second list has more rows than fit, so it opens scrolled, with its selected element 25 as
  // the first visible row.
  const Case cases[] = {
      {{"Apple", "-", "Cherry", "Damson plum"}, 3, 1, "combo-list-window"},
      {many, 25, 25, "combo-list-window-scrolled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    saisierec* context = Open(kDropDownListKind, TextArray(c.items), 2, "", 9);
    LangValue v = Array();
    v.array.current = c.selected;
    Put("vChoice", v);
    SInt32 firstVisible = 0;
    platform::test::ScriptedResponder responder;
    platform::sim::ExpectQuestionCall(QuestionKind::kTracking, kPopupListTitle,
                                      [&](const platform::Question&) {
                                        // The scroll position and the drawing are taken inside the
                                        // callback, since the window is gone once the click
                                        // returns.
                                        firstVisible = PopupList().firstVisible;
                                        platform::draw::test::ExpectPortMatchesGolden(
                                            GetWindowPort(PopupList().window), c.golden, kGoldens);
                                        return platform::ItemAnswer(0);
                                      });
    ClickAt(context, 50, 20);
    EXPECT_EQ(firstVisible, c.firstVisible);
  }
}

// ---- The native menu and the wheel.

TEST_F(ChoiceTest, AnExclamationMarkFormatUsesTheNativeMenuWhereOnlyTwoDashesSeparate) {
  struct Case {
    SInt32 answered;
    SInt32 selected;
    const char* log;
  };
  // Items: "a", "-" (an item here), "--" (a separator), "d".
  const Case cases[] = {{2, 2, "4;"}, {3, 1, ""}, {4, 4, "4;"}, {0, 1, ""}};
  // Each round opens a new form with element 1 current. Answers that choose nothing, the separator
  // 3 and the 0 of a dismissed menu, must leave 1 in place and raise no click.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answered);
    saisierec* context = Open(kDropDownListKind, TextArray({"a", "-", "--", "d"}), 2, "!");
    LangValue v = Array();
    v.array.current = 1;
    Put("vChoice", v);
    std::vector<std::string> texts;
    {
      platform::test::ScriptedResponder responder;
      platform::sim::ExpectQuestionCall(QuestionKind::kMenu, "", [&](const platform::Question& q) {
        texts = q.texts;
        // A menu's answer holds the menu's number in the upper 16 bits and the item in the lower
        // 16; a plain 0 means that nothing was chosen.
        return platform::ItemAnswer(c.answered == 0 ? 0 : (kNativePopupMenuID << 16) | c.answered);
      });
      ClickAt(context, 50, 20);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "-", "--", "d"}));
    EXPECT_EQ(Selected(), c.selected);
    EXPECT_EQ(Log(), c.log);
  }
}

TEST_F(ChoiceTest, WheelSteppingSkipsSeparatorsAndStopsAtTheEnds) {
  struct Case {
    std::vector<std::string> items;
    SInt16 selected;
    SInt16 delta;
    SInt32 after;
    const char* log;
  };
  // A positive delta goes towards item 1. Unlike StepChoiceItem, the wheel never ends on a
  // separator: going back from 2 over a leading one leaves nothing selected (0) and raises the
  // click, while going forward into a trailing one stays on 2 without an event.
  const Case cases[] = {
      {{"-", "b", "c"}, 2, 1, 0, "4;"},   // back from 2 over a separator: none
      {{"a", "-", "c"}, 3, 1, 1, "4;"},   // back over the separator
      {{"a", "b", "-"}, 2, -1, 2, ""},    // forward past the last selectable one
      {{"a", "-", "c"}, 1, -1, 3, "4;"},  // forward over the separator
      {{"a", "b"}, 1, 3, 1, ""},          // nothing before item 2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "from " << c.selected << " by " << c.delta);
    // Kind 26 under look 2 behaves as a drop-down list.
    saisierec* context = Open(kPopupOrDropDownKind, TextArray(c.items), 2);
    LangValue v = Array();
    v.array.current = c.selected;
    Put("vChoice", v);
    EventRecord wheel{};
    wheel.what = kWheelEventKind;
    // The delta sits in the lower 16 bits of the message. Going through UInt16 turns -1 into
    // 0x0000FFFF; widening it directly would fill the upper half as well.
    wheel.message = UInt32(UInt16(c.delta));
    Object(context)->DispatchWheel(wheel);
    EXPECT_EQ(Selected(), c.after);
    EXPECT_EQ(Log(), c.log);
  }
}

// The keys of a focused drop-down list step it and raise the click; without
// the before-keystroke event in its set the arrows open the list instead.
TEST_F(ChoiceTest, TheArrowsOfAFocusedDropDownListStepItOrOpenIt) {
  saisierec* context = Open(kDropDownListKind, TextArray({"a", "-", "c", "d"}));
  LangValue v = Array();
  v.array.current = 1;
  Put("vChoice", v);
  // The object must take the tab focus before the focus can be moved to it by the call below.
  VariableObjectRecord::takesTabFocus::Set(Record(context), 1);
  ASSERT_TRUE(context->MoveFocusToObject(Object(context), 2));
  ASSERT_EQ(context->focusObject, Record(context));
  // Drops whatever taking the focus logged, so that the log holds the events of the keys alone.
  ClearLogVariable();
  // No list is open, so the key goes straight to the focused object through the window and not
  // through the platform queue.
  Send(context, keyDown, 31);
  EXPECT_EQ(Selected(), 3) << "over the separator";
  Send(context, keyDown, 'd');
  EXPECT_EQ(Selected(), 4) << "by type-ahead";
  EXPECT_EQ(Log(), "4;4;");
  // Leaves click as the one event in this mask word. With before keystroke, event 17, gone, the
  // next arrow opens the list.
  VariableObjectRecord::eventMask1::Set(Record(context), Bit(4));
  ClearLogVariable();
  {
    platform::test::ScriptedResponder responder;
    responder.Expect(QuestionKind::kTracking, kPopupListTitle, Item(1));
    // 30 is the up arrow. From item 4 a step would have gone to 3, so ending on 1 shows that the
    // answer given in the list was used.
    Send(context, keyDown, 30);
  }
  EXPECT_EQ(Selected(), 1);
  EXPECT_EQ(Log(), "4;");
}

TEST_F(ChoiceTest, KindTwentySixIsAPopUpMenuUnderLooks1And4And5) {
  for (SInt32 look : {1, 2, 3, 4, 5}) {
    SCOPED_TRACE(look);
    saisierec* context = Open(kPopupOrDropDownKind, TextArray({"a"}), look);
    auto* control = dynamic_cast<VFormObject_Control*>(Object(context));
    ASSERT_NE(control, nullptr);
    // The wheel test relies on this: it opens kind 26 under look 2 to get a drop-down list.
    EXPECT_EQ(control->BehavesAsDropDown(), look == 2 || look == 3);
  }
}

// ---- Combo boxes.

TEST_F(ChoiceTest, AComboChoiceGoesToElementZeroAndRaisesTheClickThenAfterEdit) {
  saisierec* context = Open(kComboBoxKind, TextArray({"Red", "Green", "Blue"}), 5);
  LangValue v = Array();
  v.array.current = 1;
  Put("vChoice", v);
  bool startsUnhighlighted = false;
  {
    platform::test::ScriptedResponder responder;
    platform::sim::ExpectQuestionCall(QuestionKind::kTracking, kPopupListTitle,
                                      [&](const platform::Question&) {
                                        // Element 1 is current, yet the list of a combo box starts
                                        // with nothing highlighted.
                                        startsUnhighlighted = PopupList().highlighted == 0;
                                        return Item(2);
                                      });
    // 25 pixels of the right edge (110) open the list.
    ClickAt(context, 90, 20);
  }
  EXPECT_TRUE(startsUnhighlighted);
  // The choice is copied into element 0 and the array's current element stays at 1. In a drop-down
  // list the same choice would have moved the current element.
  EXPECT_EQ(Element(0), "Green");
  EXPECT_EQ(Selected(), 1);
  EXPECT_EQ(Log(), "4;45;");
  auto* combo = dynamic_cast<VFormObject_ComboBox*>(Object(context));
  ASSERT_NE(combo, nullptr);
  ASSERT_NE(combo->GetTextFrame(), nullptr);
  VText shown;
  // The end -1 stands for the end of the text, so the five characters of "Green" are the whole
  // contents.
  combo->GetTextFrame()->GetTextRange(shown, 0, -1);
  EXPECT_EQ(shown.GetLength(), 5);
}

TEST_F(ChoiceTest, AComboClickOffTheArrowPlacesTheCaretAndOpensNoList) {
  saisierec* context = Open(kComboBoxKind, TextArray({"Red", "Green"}), 5);
  platform::test::ScriptedResponder responder;  // no question may come
  // The arrow starts at 110 - 25 = 85, so pixel 80 belongs to the text part.
  ClickAt(context, 80, 20);
  EXPECT_EQ(PopupList().window, nullptr);
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(context->focusObject, Record(context));
}

TEST_F(ChoiceTest, TheDownArrowOfAFocusedComboStepsIntoElementZeroWithoutOpening) {
  saisierec* context = Open(kComboBoxKind, TextArray({"Red", "Green", "Blue"}), 5);
  LangValue v = Array();
  v.array.current = 1;
  Put("vChoice", v);
  // A click in the text part gives the combo box the focus; the events it logs are cleared before
  // the key is sent.
  ClickAt(context, 20, 20);
  ClearLogVariable();
  platform::test::ScriptedResponder responder;  // the list does not open
  Send(context, keyDown, 31);
  // Stepping by key moves the current element and also copies it into element 0, whereas a choice
  // in the list changes element 0 alone.
  EXPECT_EQ(Selected(), 2);
  EXPECT_EQ(Element(0), "Green");
  // Before keystroke, then after edit. No click event 4 appears, because nothing was chosen from a
  // list.
  EXPECT_EQ(Log(), "17;45;");
  auto* combo = dynamic_cast<VFormObject_ComboBox*>(Object(context));
  ASSERT_NE(combo, nullptr);
  Str255 shown;
  combo->GetComboItemText(shown);
  EXPECT_EQ(TextOf(shown), "Green");
}

TEST_F(ChoiceTest, ReturnAlwaysGoesToTheFormAndTheTypedTextIsStoredIntoElementZero) {
  saisierec* context = Open(kComboBoxKind, TextArray({"Red", "Green"}), 5);
  VFormObject* object = Object(context);
  std::set<SInt16> keys;
  object->GetFormKeys(keys);
  // The keys the object leaves to the form: Enter (3), Tab (9) and Return (13).
  EXPECT_EQ(keys, (std::set<SInt16>{3, 9, 13}));
  ClickAt(context, 20, 20);
  // Text editing reads the event nodes that Type marks as handled, which a plain Send would not
  // provide.
  Type(context, "Teal");
  auto* combo = dynamic_cast<VFormObject_ComboBox*>(object);
  ASSERT_NE(combo, nullptr);
  ASSERT_NE(combo->GetTextFrame(), nullptr);
  VText typed;
  combo->GetTextFrame()->GetTextRange(typed, 0, -1);
  EXPECT_EQ(typed.GetLength(), 4);
  EXPECT_TRUE(combo->IsModified());
  // Validation is the step that carries the text from the editor into the variable.
  ASSERT_TRUE(object->ValidateEntry(true));
  EXPECT_EQ(Element(0), "Teal");
  // Entering a text selects no element, so the array still has no current one.
  EXPECT_EQ(Selected(), 0);
}

// The entered text converted to the array's element type into element 0;
// the object is modified only when the value changed.
TEST_F(ChoiceTest, TheEnteredTextIsConvertedForElementZero) {
  LangValue integers;
  NewIntegerArrayValue(&integers);
  ASSERT_TRUE(AppendIntegerArrayElement(&integers, 1));
  LangValue strings;
  // Size 4 leaves room for three characters, which is why "abcdef" ends up as "abc" below.
  NewStringArrayValue(&strings, 4);
  Str255 s;
  ToPascal("ab", s);
  ASSERT_TRUE(AppendArrayElement(&strings, s));
  LangValue reals;
  NewRealArrayValue(&reals);
  ASSERT_TRUE(AppendRealArrayElement(&reals, 1));
  struct Case {
    const char* what;
    LangValue value;
    const char* typed;
    const char* elementZero;  // as its item text
    bool modified;
  };
  // Each value goes through the element type and is read back as an item text: "12.6" becomes the
  // integer 13. The empty text equals what element 0 already holds, so the object stays
  // unmodified.
  const Case cases[] = {
      {"an integer rounded from a real", integers, "12.6", "13", true},
      {"a real", reals, "2.5", "2.5", true},
      {"a string cut to its size less 1", strings, "abcdef", "abc", true},
      {"a text", TextArray({"x"}), "new", "new", true},
      {"an empty text stays empty", TextArray({"x"}), "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    saisierec* context = Open(kComboBoxKind, c.value, 5);
    auto* combo = dynamic_cast<VFormObject_ComboBox*>(Object(context));
    ASSERT_NE(combo, nullptr);
    // Cleared first, so that a set flag can come from the entry alone.
    combo->SetModified(false);
    const std::string typed = c.typed;
    // The text is passed with its length and needs neither a length byte nor a terminator.
    ASSERT_TRUE(SetComboBoxEntry(reinterpret_cast<const UInt8*>(typed.data()), SInt32(typed.size()),
                                 combo, nullptr));
    Str255 shown;
    combo->GetComboItemText(shown);
    EXPECT_EQ(TextOf(shown), c.elementZero);
    EXPECT_EQ(combo->IsModified(), c.modified);
  }
  saisierec* context = Open(kComboBoxKind, language::test::MakeLongint(3), 5);
  // A longint variable has no element 0 to store into, so the entry is refused.
  EXPECT_FALSE(SetComboBoxEntry(reinterpret_cast<const UInt8*>("1"), 1, Object(context), nullptr));
}

TEST_F(ChoiceTest, AComboOverNoArrayRefusesTheFocusAndOffersNothing) {
  saisierec* context = Open(kComboBoxKind, language::test::MakeText("plain"), 5);
  auto* combo = dynamic_cast<VFormObject_ComboBox*>(Object(context));
  ASSERT_NE(combo, nullptr);
  EXPECT_FALSE(combo->AcceptsFocus(1));
  Str255 shown;
  combo->GetComboItemText(shown);
  EXPECT_EQ(shown[0], 0);
  platform::test::ScriptedResponder responder;  // nothing to choose from
  // Pixel 100 is on the arrow, yet no list opens, because the variable offers no items.
  ClickAt(context, 100, 20);
  EXPECT_EQ(Log(), "");
}

TEST_F(ChoiceTest, TheComboAlignsByItsRecordElseLeft) {
  saisierec* context = Open(kComboBoxKind, TextArray({"a"}), 5);
  auto* combo = dynamic_cast<VFormObject_ComboBox*>(Object(context));
  ASSERT_NE(combo, nullptr);
  // With no justification set in the record, the combo box reports 8.
  EXPECT_EQ(combo->GetComboAlignment(), 8);
  // The record is read at each call, so the new value shows without the object being rebuilt.
  VariableObjectRecord::justification::Set(Record(context), 11);
  EXPECT_EQ(combo->GetComboAlignment(), 11);
}

// ---- Tab controls.

// The tab widths the test font gives each label: its text + 10.
std::vector<SInt32> TabWidths(const std::vector<std::string>& labels, SInt16 size) {
  // Works out the expected widths from the platform's own text measurement, so the tests do not
  // depend on fixed numbers for the test font. Entry 0 belongs to tab 1.
  std::vector<SInt32> widths;
  for (const std::string& label : labels)
    widths.push_back(platform::TextWidthFor(kTestFontFamily, size, 0,
                                            reinterpret_cast<const UInt8*>(label.data()),
                                            SInt32(label.size())) +
                     10);
  return widths;
}

TEST_F(ChoiceTest, TabLabelsAreTheChoiceItemsOfTextsNumbersAndLists) {
  const auto savedFormats = shell::AppGlobals().displayFormats;
  const char placeholders[10] = {'#', '^', '*', '0', '.', ';', ' ', '&', 0, '-'};
  for (int i = 0; i < 10; ++i)
    shell::AppGlobals().displayFormats[size_t(i)] = SInt16(UInt8(placeholders[i]));
  LangValue numbers;
  NewLongintArrayValue(&numbers);
  for (SInt32 n : {5, 12}) ASSERT_TRUE(AppendArrayNumber(&numbers, n));
  HListRecord* list = NewHList(255);
  lists_.push_back(list);
  AppendTop(list, "North", 1);
  AppendTop(list, "South", 2);
  struct Case {
    const char* what;
    LangValue value;
    const char* format;
    std::vector<std::string> labels;
  };
  // The labels come from the same item texts as pop-up menus, so 5 and 12 appear as "5.00" and
  // "12.00", and the widths must be those of the formatted texts.
  const Case cases[] = {
      {"texts", TextArray({"One", "Two", "Three"}), "", {"One", "Two", "Three"}},
      {"numbers through the format", numbers, "##0.00", {"5.00", "12.00"}},
      {"a list's items", language::test::MakeLongint(HListReference(list)), "", {"North", "South"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    saisierec* context = Open(kTabControlKind, c.value, 2, c.format);
    auto* control = dynamic_cast<VFormObject_Control*>(Object(context));
    ASSERT_NE(control, nullptr);
    const TabControlLayout& layout = control->GetTabLayout();
    EXPECT_EQ(layout.widths, TabWidths(c.labels, 9));
    // These labels fit the object's 100 pixels, so the overflow flag must be absent and the first
    // tab is shown first.
    EXPECT_EQ(layout.flags, kTabsLaidOut);
    EXPECT_EQ(layout.firstVisible, 1);
    FontInfo info{};
    platform::FontMetricsFor(kTestFontFamily, 9, 0, &info);
    // A tab is one text row of the font plus 5 pixels.
    EXPECT_EQ(layout.tabHeight, info.ascent + info.descent + info.leading + 5);
  }
  shell::AppGlobals().displayFormats = savedFormats;
}

TEST_F(ChoiceTest, TabsThatDoNotFitScrollTheCurrentTabIntoView) {
  std::vector<std::string> labels;
  for (int i = 1; i <= 30; ++i) labels.push_back(std::to_string(i % 10));
  LangValue tabs = TextArray(labels);
  // The last tab is made current before the form opens, so the first layout already has to scroll.
  tabs.array.current = 30;
  saisierec* context = Open(kTabControlKind, tabs, 2);
  auto* control = dynamic_cast<VFormObject_Control*>(Object(context));
  ASSERT_NE(control, nullptr);
  const TabControlLayout& layout = control->GetTabLayout();
  EXPECT_EQ(layout.flags, kTabsLaidOut | kTabsOverflow);
  EXPECT_EQ(layout.currentTab, 30);
  // The tabs shown before the current one leave it 40 pixels of the
  // object's 100; one tab more would not.
  const std::vector<SInt32> widths = TabWidths(labels, 9);
  SInt64 before = 0;
  // Adds up the tabs from the first visible one to tab 29. Tab i has its width at index i - 1.
  for (SInt32 i = layout.firstVisible; i < 30; ++i) before += widths[size_t(i - 1)];
  const SInt64 limit = 100 - widths[29] - 40;
  // Also needed by the check below: with firstVisible at 1, the index firstVisible - 2 would be
  // negative.
  ASSERT_GT(layout.firstVisible, 1);
  ASSERT_LT(layout.firstVisible, 30);
  EXPECT_LT(before, limit);
  // widths[firstVisible - 2] is the tab just before the first one shown. Adding it would reach the
  // limit, so the layout scrolled no further than it had to.
  EXPECT_GE(before + widths[size_t(layout.firstVisible - 2)], limit);
  // A current tab before the first shown one comes first.
  LangValue back = Array();
  back.array.current = 3;
  Put("vChoice", back);
  // The control rereads the variable here. `layout` refers to the control's own layout, so it
  // shows the new first tab without being fetched again.
  ASSERT_TRUE(control->RefreshContent(false));
  EXPECT_EQ(layout.firstVisible, 3);
  // Under the theme look the tabs scroll themselves.
  saisierec* theme = Open(kTabControlKind, TextArray(labels), 5);
  auto* themed = dynamic_cast<VFormObject_Control*>(Object(theme));
  ASSERT_NE(themed, nullptr);
  // Even though the same 30 tabs do not fit, look 5 reports no overflow and measures no widths.
  EXPECT_EQ(themed->GetTabLayout().flags, kTabsLaidOut);
  EXPECT_EQ(themed->GetTabLayout().firstVisible, 1);
  EXPECT_TRUE(themed->GetTabLayout().widths.empty());
}

}  // namespace
}  // namespace forms::choice_items_test
