/*
 * Builds drop-down controls from resource records, drives them with simulated keys, clicks and
 * window events, and checks the list, the value and the commands sent. The value lives in the
 * command kDropCommand that the fixture registers on host_, so a test compares what the control
 * shows with what that command holds. An open list runs its own wait loop inside the call that
 * opened it: steps are therefore queued with OnWaits beforehand, and input posted by one step is
 * seen by the next. A choice reaches host_->sent, while a dismissed list leaves it empty.
 * RefusingOwner can stand between control and host to test a value that is turned down.
 */
#include "framework/ui/controls/controls/VTextDropDown.h"

#include <gtest/gtest.h>

#include "framework/core/VObjectArrays.h"
#include "framework/core/VScalarArrays.h"
#include "framework/ui/VSystemFonts.h"
#include "framework/ui/controls/controls/DropDownTestFixture.h"
#include "framework/ui/controls/controls/VNatifEditFrame.h"
#include "framework/ui/views/VViewScroller.h"
#include "platform/draw/Fonts.h"

namespace {

constexpr ResType kStringListType = 0x53545223;  // 'STR#'
constexpr ResType kPictureType = 0x50494354;     // 'PICT'
// The number that joins the parts: the host registers it, the records name it, and RefusingOwner
// compares it with the incoming message.
constexpr SInt32 kDropCommand = 600;

std::string TextOfList(VArrayValue* list, SInt32 i) {
  VStr<255> text;
  list->GetString(text, i);
  return controls::test::TextOf(text);
}

std::vector<std::string> TextsOf(VArrayValue* list) {
  std::vector<std::string> out;
  if (!list) return out;
  // Elements count from 1, so the last index is GetCount() itself. The null check above lets a
  // kind that makes no list compare equal to an empty set of rows.
  for (SInt32 i = 1; i <= list->GetCount(); ++i) out.push_back(TextOfList(list, i));
  return out;
}

// A view between the host and the drop-downs that answers 0 to the
// command's message: the owner refuses every value.
class RefusingOwner : public VView {
 public:
  explicit RefusingOwner(VView* parent) : VView(parent) {}
  SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param) override {
    if (message == kDropCommand) {
      ++refused;
      return 0;
    }
    // Other messages keep the normal route through VView; swallowing them here would change more
    // than the answer to the command.
    return VView::HandleMessage(sender, message, param);
  }
  // Counts how often the owner was asked, so a test can tell one refusal from a repeated one.
  int refused = 0;
};

class TextDropDownTest : public controls::test::DropDownTest {
 protected:
  void SetUp() override {
    DropDownTest::SetUp();
    // The command has to exist before a test body runs, because ValueText uses the result of
    // FindCommand without a null check.
    host_->Add(kDropCommand, "Choice");
  }
  void TearDown() override {
    framework_ui::ResetForTests();
    DropDownTest::TearDown();
  }
  // Reads the command's value and not the control's edit frame, so text typed but not accepted
  // does not show up here.
  std::string ValueText() {
    VStr<255> text;
    host_->FindCommand(kDropCommand)->GetValueText(text);
    return controls::test::TextOf(text);
  }
  // Four items whose element numbers are easy to trace: "a" is 1 and "d" is 4, and the value
  // starts as "a". Flag 0x80 makes the text editable, so that taking the focus creates an edit
  // frame. A null parent means the host.
  VTextDropDown* MakeLetters(UInt8 flags = 0, VView* parent = nullptr) {
    controls::test::DropRecordSpec spec;
    spec.command = kDropCommand;
    spec.items = {"a", "b", "c", "d"};
    spec.flags = flags;
    VResourceFile* file = FileWith(kTextDropDownRecordType, 128, DropRecordBytes(spec));
    // The last argument can stay 0 because the record carries the command; the test without a
    // record passes kDropCommand there instead.
    return new VTextDropDown(parent ? parent : host_, nullptr, file, 128, 0);
  }
  // The control takes the focus as a click would give it.
  static void Focus(VTextDropDown* control) { ASSERT_TRUE(control->RequestTarget()); }
  // Opens the list from the keyboard (Down) with the steps for its waits.
  void OpenWithDown(VTextDropDown* control, std::vector<std::function<void()>> steps) {
    // Queue the steps before the key: HandleKey does not return until the list has closed again,
    // so nothing after it could act on the open list. With no steps left the list ends up
    // dismissed.
    OnWaits(std::move(steps));
    control->HandleKey(KeyOf(controls::test::kVirtualKeyDown, 0x1F));
  }
};

// One record and its expected outcome: kind, items, flags and title go into the record, the
// remaining fields are what the control must make of them.
struct KindCase {
  const char* name;
  std::string kind;
  std::vector<std::string> items;
  UInt8 flags;
  std::string title;
  // Checked twice, against GetList() being non-null and against CanDrop(), since a control without
  // a list must not open.
  bool makesList;
  std::vector<std::string> rows;
  std::string value;
};

TEST_F(TextDropDownTest, ListKinds) {
  // The cases read the resources added in the loop below. For example ":200,2" takes string 2 of
  // list 200, which is "Bee", while "plain" stands for itself. With no items, the title "Colours"
  // names the string list. When no list can be made, the value falls back to plain text: the item
  // "Nothing" in one case, the title "Hello" in the other.
  const KindCase cases[] = {
      {"texts with a string reference",
       "TEXT",
       {":200,2", "plain"},
       0,
       "",
       true,
       {"Bee", "plain"},
       "Bee"},
      {"texts kept sorted", "TEXT", {"c", "a", "b"}, 0x10, "", true, {"a", "b", "c"}, "a"},
      {"longs", "LONG", {"10", "20", "30"}, 0, "", true, {"10", "20", "30"}, "10"},
      {"a string list by number", "STR#", {"200"}, 0, "", true, {"Ant", "Bee"}, "Ant"},
      {"a string list by name", "STR#", {"Colours"}, 0, "", true, {"Red", "Green"}, "Red"},
      {"a string list by the title", "STR#", {}, 0, "Colours", true, {"Red", "Green"}, "Red"},
      {"a missing string list", "STR#", {"Nothing"}, 0, "", false, {}, "Nothing"},
      {"resource names", "RES#", {"PICT"}, 0, "", true, {"Sun", "Moon"}, "Sun"},
      {"an unknown kind", "ZZZZ", {"x"}, 0, "Hello", false, {}, "Hello"},
  };
  for (const KindCase& c : cases) {
    controls::test::DropRecordSpec spec;
    spec.command = kDropCommand;
    spec.kind = c.kind;
    spec.items = c.items;
    spec.flags = c.flags;
    spec.title = c.title;
    VResourceFile* file = FileWith(kTextDropDownRecordType, 128, DropRecordBytes(spec));
    Add(file, kStringListType, 200, StringList({"Ant", "Bee"}));
    // A resource name is a length byte followed by the characters: 7, then the seven letters of
    // "Colours".
    const UInt8 colours[] = {7, 'C', 'o', 'l', 'o', 'u', 'r', 's'};
    // Held in a variable because AddResource takes a bare pointer and size; the bytes must outlive
    // the expression that built them.
    const std::vector<UInt8> red = StringList({"Red", "Green"});
    EXPECT_EQ(file->AddResource(kStringListType, 201, colours, red.data(), SInt32(red.size())),
              201);
    const UInt8 sun[] = {3, 'S', 'u', 'n'}, moon[] = {4, 'M', 'o', 'o', 'n'};
    const UInt8 picture[] = {0, 10, 0, 0, 0, 0, 0, 1, 0, 1};
    // The "RES#" case lists resources of this type by name, so the expected rows are the names
    // "Sun" and "Moon", not anything from the data.
    file->AddResource(kPictureType, 300, sun, picture, sizeof picture);
    file->AddResource(kPictureType, 301, moon, picture, sizeof picture);

    auto* control = new VTextDropDown(host_, nullptr, file, 128, 0);
    VArrayValue* list = control->GetList();
    EXPECT_EQ(list != nullptr, c.makesList) << c.name;
    EXPECT_EQ(TextsOf(list), c.rows) << c.name;
    EXPECT_EQ(ValueText(), c.value) << c.name;
    EXPECT_EQ(control->CanDrop(), c.makesList) << c.name;
    // A newly made list stands on element 1, which is why the expected value in those cases is the
    // first row.
    if (list) {
      EXPECT_EQ(list->GetCurrentElement(), 1) << c.name;
    }
    // Equal texts alone would not show how the elements are stored. The cast and GetLong(3) giving
    // 30 prove that the items became numbers.
    if (c.kind == "LONG") {
      ASSERT_NE(dynamic_cast<VArrayLong*>(list), nullptr);
      EXPECT_EQ(list->GetLong(3), 30);
    }
    delete control;
    // The cases share the host's one command, so its target is set to null before the next control
    // is built on it.
    host_->FindCommand(kDropCommand)->SetTarget(nullptr, false);
  }
}

TEST_F(TextDropDownTest, FontsAreTheSystemListNotOwnedAndRealsAreReadAsReals) {
  // Register the family first: BuildFontLists gathers what is known at the time it runs.
  platform::sim::RegisterFontFamily(300, "Gentium");
  SystemFonts().BuildFontLists();
  controls::test::DropRecordSpec spec;
  spec.command = kDropCommand;
  for (const char* kind : {"FONT", "FNTT"}) {
    spec.kind = kind;
    auto* control = MakeTextDropDown(spec);
    EXPECT_TRUE(control->IsFontList()) << kind;
    // Compares addresses, not contents: both kinds must hand out the system's own array. Deleting
    // the control or removing the command must therefore leave that array alone.
    EXPECT_EQ(control->GetList(), &SystemFonts().GetFontNameArray()) << kind;
    // The value is the first family's name, as for every list made.
    EXPECT_EQ(control->GetList()->GetCurrentElement(), 1) << kind;
    EXPECT_EQ(ValueText(), TextOfList(control->GetList(), 1)) << kind;
    EXPECT_FALSE(ValueText().empty()) << kind;
    delete control;
    // The command does not delete the system's list.
    host_->Remove(host_->FindCommand(kDropCommand));
    // The next control needs the command again, after the removal above.
    host_->Add(kDropCommand, "Choice");
  }
  // Reads the shared array after both rounds of deletion, so its size also shows that it survived
  // them. The const_cast is there because TextsOf takes a non-const pointer, though it just reads.
  EXPECT_EQ(TextsOf(const_cast<VArrayString*>(&SystemFonts().GetFontNameArray())).size(),
            SystemFonts().GetFontNames().size());

  spec.kind = "REAL";
  spec.items = {"1.5", "2.25"};
  auto* reals = MakeTextDropDown(spec);
  ASSERT_NE(dynamic_cast<VArrayReal*>(reals->GetList()), nullptr);
  // 2.25 has an exact binary form, so comparing for equality is sound here.
  EXPECT_EQ(reals->GetList()->GetReal(2), 2.25);
}

TEST_F(TextDropDownTest, AMissingOrShortRecordGivesTheDefaultSizeAndItemsPastTheEndAreNotRead) {
  // No record of the id.
  VResourceFile* empty = FileWith(kStringListType, 1, StringList({"x"}));
  // Without a record there is nothing to supply the command, so it is passed to the constructor.
  auto* missing = new VTextDropDown(host_, nullptr, empty, 128, kDropCommand);
  EXPECT_EQ(missing->GetRect().GetLeft(), 0);
  EXPECT_EQ(missing->GetWidth(), kTextDropDownDefaultWidth);
  EXPECT_EQ(missing->GetHeight(), kTextDropDownDefaultHeight);

  // A record one byte shorter than its head counts as missing.
  controls::test::DropRecordSpec spec;
  spec.command = kDropCommand;
  std::vector<UInt8> bytes = DropRecordBytes(spec);
  bytes.resize(kTextDropDownRecordHeadSize - 1);
  auto* shortOne =
      new VTextDropDown(host_, nullptr, FileWith(kTextDropDownRecordType, 128, bytes), 128, 0);
  EXPECT_EQ(shortOne->GetWidth(), kTextDropDownDefaultWidth);
  EXPECT_EQ(shortOne->GetHeight(), kTextDropDownDefaultHeight);
  // The short head is not read in part: no list is made, and the size comes from the defaults.
  EXPECT_EQ(shortOne->GetList(), nullptr);

  // A count of 5 over two whole items and part of a third: two elements.
  spec.items = {"one", "two", "three"};
  spec.count = 5;
  bytes = DropRecordBytes(spec);
  // The stated count is now too high in two ways: 5 exceeds the three items written, and the third
  // item has lost its end. Reading must stop at the last whole item.
  bytes.resize(bytes.size() - 10);
  auto* cut =
      new VTextDropDown(host_, nullptr, FileWith(kTextDropDownRecordType, 128, bytes), 128, 0);
  EXPECT_EQ(TextsOf(cut->GetList()), (std::vector<std::string>{"one", "two"}));
  // The cut touches the items, not the head, so the width still comes from the record.
  EXPECT_EQ(cut->GetWidth(), 100);
}

struct HeightCase {
  SInt32 elements;
  UInt8 rows;
  SInt32 maxHeight;
  SInt32 height;
};

// A row is 14 high, and the height is 14 times the smallest of the element count, the visible rows
// and the whole rows that fit the room. With 12 elements, 5 rows and room 40, two whole rows fit,
// giving 28 and not 40. A row count of 0 acts as 5, giving 70, and an empty list has height 0.
TEST_F(TextDropDownTest, ListHeightsByElementsVisibleRowsAndRoom) {
  const HeightCase cases[] = {
      {12, 5, 1000, 70}, {12, 5, 40, 28},   {2, 5, 1000, 28},
      {2, 9, 1000, 28},  {12, 0, 1000, 70}, {0, 5, 1000, 0},
  };
  for (const HeightCase& c : cases) {
    controls::test::DropRecordSpec spec;
    spec.command = kDropCommand;
    spec.rows = c.rows;
    for (SInt32 i = 0; i < c.elements; ++i) spec.items.push_back("item " + std::to_string(i));
    auto* control = MakeTextDropDown(spec);
    EXPECT_EQ(control->GetDropListHeight(c.maxHeight), c.height)
        << c.elements << " elements, rows " << int(c.rows) << ", room " << c.maxHeight;
    delete control;
    host_->FindCommand(kDropCommand)->SetTarget(nullptr, false);
  }
}

TEST_F(TextDropDownTest, DownOpensOnTheValueMovesWithoutTellingOthersAndEscapeRestoresTheList) {
  auto boxes = RecordBoxes();
  auto* control = MakeLetters();
  // The clone is a second control on the same command; it stands for the others that must not hear
  // of moves inside the open list.
  auto* other = static_cast<VTextDropDown*>(control->Clone(host_, 0));
  // Puts the value on element 2, so that opening on the value differs from opening on the first
  // row.
  host_->FindCommand(kDropCommand)->SetStringValue(nullptr, controls::test::Str("b"), 0);
  // Setting the value may mark the clone as changed. Clearing the mark here means that a later one
  // could come from the open list alone.
  other->ClearChanged();
  SInt32 atOpen = 0, afterDown = 0;
  std::string valueAtOpen, valueAfterDown;
  bool drawnAfterDown = false;
  // Each step reads the state before posting its key, because the key is handled after the step
  // returns. The first sees element 2 and "b"; after Down the second sees element 3 and "c", then
  // posts Escape.
  OpenWithDown(control, {[&] {
                           atOpen = control->GetList()->GetCurrentElement();
                           valueAtOpen = ValueText();
                           // Drops the boxes drawn while opening, so the search in the next step
                           // finds drawing caused by the Down key.
                           boxes->clear();
                           PostKey(controls::test::kVirtualKeyDown, 0x1F);
                         },
                         [&] {
                           afterDown = control->GetList()->GetCurrentElement();
                           valueAfterDown = ValueText();
                           for (const auto& box : *boxes)
                             drawnAfterDown |= box.type == kBoxListRow && box.title == "c" &&
                                               box.state == kBoxStateOff && box.left == 2;
                           PostKey(controls::test::kVirtualKeyEscape, 0x1B);
                         }});
  EXPECT_EQ(atOpen, 2);
  EXPECT_EQ(valueAtOpen, "b");
  EXPECT_EQ(afterDown, 3);
  EXPECT_EQ(valueAfterDown, "c");
  EXPECT_TRUE(drawnAfterDown);
  EXPECT_FALSE(other->IsChanged());
  EXPECT_TRUE(control->IsDismissed());
  // Escape puts the list back; the value keeps the element last reached.
  EXPECT_EQ(control->GetList()->GetCurrentElement(), 2);
  EXPECT_EQ(ValueText(), "c");
  EXPECT_TRUE(host_->sent.empty());
}

TEST_F(TextDropDownTest, AMouseChoiceSendsTheCommandOnceAndATabSendsItAgain) {
  auto* control = MakeLetters();
  // Row 3 is "c". The position is worked out inside the step because the list has to be open by
  // then.
  OnWaits({[&] { PostClickAt(RowOfOpenList(*control, 3)); }});
  Press(control, 90, 10, {});
  // Closing by a choice is not a dismissal; that flag is for lists left without one.
  EXPECT_FALSE(control->IsDismissed());
  EXPECT_EQ(ValueText(), "c");
  EXPECT_EQ(host_->sent, (std::vector<SInt32>{kDropCommand}));
  // The focus leaves without a key: nothing more.
  EXPECT_TRUE(control->CanResignTarget());
  EXPECT_EQ(host_->sent.size(), 1u);
  // A Tab typed first hands the value again and passes the key on.
  EXPECT_EQ(control->HandleKey(KeyOf(controls::test::kVirtualKeyTab, '\t')), 1);
  EXPECT_EQ(host_->sent, (std::vector<SInt32>{kDropCommand, kDropCommand}));
}

TEST_F(TextDropDownTest, TabCommitsClosesTheOpenListAndPassesTheKeyOn) {
  auto* control = MakeLetters();
  // The first step moves from "a" to "b", the second commits it with Tab. The list closes on that
  // Tab, so no third wait follows and WaitsSoFar() stays at 2.
  OpenWithDown(control, {[&] { PostKey(controls::test::kVirtualKeyDown, 0x1F); },
                         [&] { PostKey(controls::test::kVirtualKeyTab, '\t'); }});
  EXPECT_FALSE(control->IsListOpen());
  EXPECT_FALSE(control->IsDismissed());
  EXPECT_EQ(WaitsSoFar(), 2u);
  EXPECT_EQ(ValueText(), "b");
  // Once: by the Tab's commit, not again as a choice.
  EXPECT_EQ(host_->sent, (std::vector<SInt32>{kDropCommand}));
  // With the list closed, Tab still answers 1, meaning the key is passed on.
  EXPECT_EQ(control->HandleKey(KeyOf(controls::test::kVirtualKeyTab, '\t')), 1);
}

TEST_F(TextDropDownTest, TypingInAnEditableFontDropDownMovesTheOpenListToTheFirstFamilyBegun) {
  for (const auto& [number, name] : std::vector<std::pair<SInt16, std::string>>{
           {300, "Arial"}, {301, "Gentium"}, {302, "Georgia"}, {303, "Zapf"}})
    platform::sim::RegisterFontFamily(number, name);
  SystemFonts().BuildFontLists();
  controls::test::DropRecordSpec spec;
  spec.command = kDropCommand;
  spec.kind = "FONT";
  spec.flags = 0x80;
  // "Gentium" and "Georgia" both begin with "Ge", so the third letter is needed to tell them
  // apart; "Arial" and "Zapf" lie on either side and must not be picked.
  auto* control = MakeTextDropDown(spec);
  Focus(control);
  ASSERT_NE(control->GetEditFrame(), nullptr);
  std::string shown;
  OpenWithDown(control, {[] { PostKey(controls::test::kVirtualKeyG, 'G', shiftKey); },
                         [] { PostKey(controls::test::kVirtualKeyE, 'e'); },
                         [] { PostKey(controls::test::kVirtualKeyN, 'n'); },
                         [&] {
                           const SInt32 at = control->GetList()->GetCurrentElement();
                           // Elements count from 1, so a position of 0 is no element and must not
                           // be read.
                           shown = at > 0 ? TextOfList(control->GetList(), at) : "";
                         }});
  EXPECT_EQ(shown, "Gentium");
  VStr<255> typed;
  control->GetEditFrame()->GetText(typed);
  // The edit frame holds exactly the three letters typed: finding a family moves the list but does
  // not complete the text.
  EXPECT_EQ(controls::test::TextOf(typed), "Gen");
}

TEST_F(TextDropDownTest, AnOwnerRefusingATypedValueKeepsTheFocusAndGetsThePreviousValueBack) {
  auto* owner = new RefusingOwner(host_);
  auto* control = MakeLetters(0x80, owner);
  Focus(control);
  ASSERT_NE(control->GetEditFrame(), nullptr);
  // An answer of 0 means the key was used by the control. The key and the attempt to leave that
  // follows ask the owner once in total.
  EXPECT_EQ(control->HandleKey(KeyOf(0x06, 'z')), 0);
  EXPECT_FALSE(control->CanResignTarget());
  EXPECT_EQ(owner->refused, 1);
  // Tab commits (refused again) and passes the key on; the focus manager
  // then asks again and is refused once more: the focus cannot leave.
  EXPECT_EQ(control->HandleKey(KeyOf(controls::test::kVirtualKeyTab, '\t')), 1);
  EXPECT_FALSE(control->CanResignTarget());
  EXPECT_EQ(owner->refused, 3);
  // "z" never becomes the value: after the refusals the command still holds "a".
  EXPECT_EQ(ValueText(), "a");
  EXPECT_TRUE(control->IsTarget());
  ASSERT_NE(control->GetEditFrame(), nullptr);
  // The control and its edit frame both report being the target; the frame must keep the focus so
  // that typing can go on.
  EXPECT_TRUE(control->GetEditFrame()->IsTarget());
}

TEST_F(TextDropDownTest, AValueTypedAfterADismissedListIsStillHandedToTheOwner) {
  auto* owner = new RefusingOwner(host_);
  auto* control = MakeLetters(0x80, owner);
  Focus(control);
  // With no steps queued, the list opened by the next key is dismissed, which is the starting
  // state this test needs.
  OnWaits({});
  control->HandleKey(KeyOf(controls::test::kVirtualKeyDown, 0x1F));
  ASSERT_TRUE(control->IsDismissed());
  // Leaving at once after the dismissal asks nobody.
  EXPECT_TRUE(control->CanResignTarget());
  EXPECT_EQ(owner->refused, 0);
  // A value typed afterwards is the owner's to refuse.
  EXPECT_EQ(control->HandleKey(KeyOf(0x06, 'z')), 0);
  // The earlier dismissal must not cover this value: typing ends its effect, so leaving asks the
  // owner again, once.
  EXPECT_FALSE(control->CanResignTarget());
  EXPECT_EQ(owner->refused, 1);
  EXPECT_EQ(ValueText(), "a");
}

TEST_F(TextDropDownTest, TheWheelScrollsTheOpenListByWholeRows) {
  controls::test::DropRecordSpec spec;
  spec.command = kDropCommand;
  // Twelve rows are more than the list shows at a time, which leaves something to scroll.
  for (int i = 0; i < 12; ++i) spec.items.push_back("row " + std::to_string(i));
  auto* control = MakeTextDropDown(spec);
  // Both start at -1, a value the test does not expect, so a step that never ran cannot pass for
  // an unscrolled list.
  SInt32 before = -1, after = -1;
  OnWaits({[&] {
    before = control->GetListView()->GetScrollV();
    VClic wheel;
    wheel.wheelDelta = -1;  // one step towards the end
    control->MouseWheel(&wheel);
    after = control->GetListView()->GetScrollV();
  }});
  Press(control, 90, 10, {});
  EXPECT_EQ(before, 0);
  EXPECT_EQ(after, kDropListLineHeight);
}

TEST_F(TextDropDownTest, TheEditFrameFollowsTheTextRectangleAndTheIBeamShowsOverIt) {
  auto* control = MakeLetters(0x80);
  Focus(control);
  ASSERT_NE(control->GetEditFrame(), nullptr);
  // Resized after the frame exists, so the frame has to be moved along and not merely placed well
  // when created.
  control->ResizeTo(150, 24, false);
  VRect text;
  control->GetTextRect(text);
  const VFrame* frame = control->GetEditFrame();
  EXPECT_EQ(frame->GetLeft(), text.GetLeft());
  EXPECT_EQ(frame->GetTop(), text.GetTop());
  EXPECT_EQ(frame->GetWidth(), text.GetWidth());
  EXPECT_EQ(frame->GetHeight(), text.GetHeight());
  struct CursorCase {
    SInt32 h;
    SInt32 cursor;
  };
  // The control is now 150 wide: 20 lies over the text and gives cursor 1, while 140 lies beyond
  // the text rectangle and gives 0. A control that is not editable gives 0 even at 20.
  for (const CursorCase c : {CursorCase{20, 1}, CursorCase{140, 0}}) {
    MoveMouse(control, c.h, 10);
    EXPECT_EQ(control->GetCursorId(), c.cursor) << c.h;
  }
  auto* plain = MakeLetters();
  MoveMouse(plain, 20, 10);
  EXPECT_EQ(plain->GetCursorId(), 0);
}

TEST_F(TextDropDownTest, AFontValueIsDrawnByItsTypeSystemName) {
  platform::sim::RegisterFontFamily(300, "Gentium", "Gentium Book");
  SystemFonts().BuildFontLists();
  auto boxes = RecordBoxes();
  controls::test::DropRecordSpec spec;
  spec.command = kDropCommand;
  spec.kind = "FONT";
  auto* control = MakeTextDropDown(spec);
  // The value is set by the family name "Gentium"; the other name given at registration should
  // appear in the drawing alone.
  host_->FindCommand(kDropCommand)->SetStringValue(nullptr, controls::test::Str("Gentium"), 0);
  // Forgets drawing caused by setting the value, so the single expected title comes from the Draw
  // call below.
  boxes->clear();
  VPainter* painter = control->GetPainter();
  ASSERT_NE(painter, nullptr);
  control->Draw(painter);
  // Pairs with GetPainter above; as the next test shows, a session left open keeps a control from
  // getting a painter.
  control->ReleasePainter();
  std::vector<std::string> titles;
  for (const auto& box : *boxes)
    if (box.type == kBoxListRow) titles.push_back(box.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"Gentium Book"}));
}

TEST_F(TextDropDownTest, AListThatCannotOpenChoosesNothing) {
  auto* control = MakeLetters();
  Focus(control);
  // A drawing session already open: the control gets no painter.
  VPainter* session = window_->GetPainter();
  ASSERT_NE(session, nullptr);
  // No steps are needed: opening has to give up before its first wait, which the count of 0
  // confirms.
  OnWaits({});
  EXPECT_EQ(control->HandleKey(KeyOf(controls::test::kVirtualKeyDown, 0x1F)), 0);
  window_->ReleasePainter();
  EXPECT_TRUE(control->IsDismissed());
  EXPECT_EQ(WaitsSoFar(), 0u);
  EXPECT_TRUE(hostCalls_.empty());
  EXPECT_TRUE(host_->sent.empty());
  // A failed opening counts as dismissed, but it must leave the value as it was and send nothing.
  EXPECT_EQ(ValueText(), "a");
}

TEST_F(TextDropDownTest, AnUpdateOfThePopUpWindowRedrawsItAndOthersWaitForTheLoopsEnd) {
  auto boxes = RecordBoxes();
  auto* control = MakeLetters();
  std::vector<std::string> redrawn;
  // Three waits: the first posts an update for the pop-up, the second reads what was redrawn and
  // posts one for the owner window, the third finds the queue empty. The loop has thus taken the
  // owner's update out and holds it until the list closes.
  OnWaits({[&] {
             boxes->clear();
             platform::sim::PostInput(updateEvt,
                                      WindowToMessage(control->GetDropWindow()->GetWindowRef()), 0,
                                      Point{0, 0});
           },
           [&] {
             for (const auto& box : *boxes)
               if (box.type == kBoxListRow) redrawn.push_back(box.title);
             platform::sim::PostInput(updateEvt, WindowToMessage(window_->GetWindowRef()), 0,
                                      Point{0, 0});
           },
           [&] { EXPECT_EQ(platform::CountQueuedEvents(), 0); }});
  Press(control, 90, 10, {});
  EXPECT_EQ(redrawn, (std::vector<std::string>{"a", "b", "c", "d"}));
  // The owner window's update is queued again once the list has closed.
  EventRecord waiting;
  // EventAvail looks at the event without removing it from the queue.
  ASSERT_TRUE(EventAvail(updateMask, &waiting));
  EXPECT_EQ(MessageToWindow(waiting.message), window_->GetWindowRef());
}

TEST_F(TextDropDownTest, TheHighlightFollowsTheRestingMouseOverTheOpenList) {
  auto* control = MakeLetters();
  std::vector<SInt32> highlighted;
  // Makes a step that notes the current row before moving the mouse, so an entry shows the effect
  // of the step before it. The row is captured by value because the parameter is gone by the time
  // the step runs.
  auto rest = [&](SInt32 row) {
    return [&, row] {
      highlighted.push_back(control->GetList()->GetCurrentElement());
      platform::sim::SetMouse(RowOfOpenList(*control, row), false);
    };
  };
  // The notes read 1 at opening, 3 after the first move and 2 after the second; the click then
  // chooses row 2, "b".
  OnWaits({rest(3), rest(2), [&] {
             highlighted.push_back(control->GetList()->GetCurrentElement());
             PostClickAt(RowOfOpenList(*control, 2));
           }});
  Press(control, 90, 10, {});
  // At opening the value's row; then the rows under the mouse.
  EXPECT_EQ(highlighted, (std::vector<SInt32>{1, 3, 2}));
  EXPECT_EQ(ValueText(), "b");
  EXPECT_EQ(host_->sent, (std::vector<SInt32>{kDropCommand}));
}

TEST_F(TextDropDownTest, HidingTheOwnerWindowClosesTheListWithoutAChoice) {
  auto* control = MakeLetters();
  Focus(control);
  // Down first moves the list to element 2, so finding element 1 at the end proves that hiding the
  // window restored it.
  OpenWithDown(control, {[] { PostKey(controls::test::kVirtualKeyDown, 0x1F); },
                         [&] { window_->SetVisible(false); }});
  EXPECT_FALSE(control->IsListOpen());
  EXPECT_TRUE(control->IsDismissed());
  EXPECT_TRUE(host_->sent.empty());
  EXPECT_EQ(control->GetList()->GetCurrentElement(), 1);
}

TEST_F(TextDropDownTest, ACloneOpensTheSameList) {
  auto* control = MakeLetters();
  auto* clone = static_cast<VTextDropDown*>(control->Clone(host_, 0));
  clone->MoveTo(10, 40, false);
  clone->ResizeTo(100, 20, false);
  // The pointers are equal, so the clone shares the list and has no copy of its own.
  EXPECT_EQ(clone->GetList(), control->GetList());
  EXPECT_EQ(clone->GetVisibleRows(), kTextDropDownDefaultRows);
  EXPECT_EQ(clone->GetInputFilter(), nullptr);
  VArrayValue* shown = nullptr;
  // The items are read while the list is open, with a guard for a list view that is not there.
  OnWaits({[&] { shown = clone->GetListView() ? clone->GetListView()->GetItems() : nullptr; }});
  Press(clone, 90, 10, {});
  EXPECT_EQ(shown, control->GetList());
}

TEST_F(TextDropDownTest, TheFilterOfTheRecordGoesToEachEditFrameNotOwned) {
  controls::test::DropRecordSpec spec;
  spec.command = kDropCommand;
  spec.flags = 0x80;
  // The record selects the filter by number; -2 gives the one for positive integers.
  spec.filter = -2;
  spec.items = {"1", "2"};
  auto* control = MakeTextDropDown(spec);
  ASSERT_NE(control->GetInputFilter(), nullptr);
  Focus(control);
  ASSERT_NE(control->GetEditFrame(), nullptr);
  EXPECT_EQ(control->GetEditFrame()->GetInputFilter(), control->GetInputFilter());
  // The control hands the same filter to its edit frame and keeps ownership. A frame that deleted
  // it would leave the control with a dangling pointer.
  EXPECT_FALSE(control->GetEditFrame()->OwnsInputFilter());
  // "-" is refused by the positive integer filter.
  control->HandleKey(KeyOf(controls::test::kVirtualKeyMinus, '-'));
  VStr<255> text;
  control->GetEditFrame()->GetText(text);
  // The text is still the first item, "1", because the refused key neither added to it nor
  // replaced it.
  EXPECT_EQ(controls::test::TextOf(text), "1");
}

TEST_F(TextDropDownTest, ClosingTheListKeepsTheFocusAndTheEditFrame) {
  auto* control = MakeLetters(0x80);
  Focus(control);
  ASSERT_NE(control->GetEditFrame(), nullptr);
  // No steps, so the list is dismissed; closing its window must not take the focus or the edit
  // frame away from the control.
  OnWaits({});
  control->HandleKey(KeyOf(controls::test::kVirtualKeyDown, 0x1F));
  EXPECT_TRUE(control->IsDismissed());
  EXPECT_TRUE(control->IsTarget());
  ASSERT_NE(control->GetEditFrame(), nullptr);
  EXPECT_TRUE(control->GetEditFrame()->IsTarget());
}

}  // namespace
