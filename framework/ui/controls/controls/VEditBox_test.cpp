/*
 * Drives edit boxes bound to an owner's commands through a window, and checks how box, edit frame,
 * focus manager and owner pass a value along. The fixture sets up two boxes, for commands 100 and
 * 101. A test gives one the focus, which creates its edit frame holding the command's text, types
 * into that frame, then moves the focus so that the text reaches the command and the owner is
 * asked. The owner logs the messages and the text it found, which shows whether validation ran,
 * how often and with which value. Record tests build 'XEDT' bytes in memory; drawing tests compare
 * recorded boxes or a golden image.
 */
#include "framework/ui/controls/controls/VEditBox.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "framework/core/VLong.h"
#include "framework/ui/controls/controls/EditFrameTestFixture.h"
#include "framework/ui/controls/controls/VNatifEditFrame.h"
#include "framework/ui/controls/text/VFrameTextEdit.h"
#include "framework/ui/views/VFocusMgr.h"
#include "framework/ui/views/splitters/VNumericInputFilters.h"
#include "platform/Endian.h"
#include "platform/draw/GoldenImages.h"

// Edit boxes in a window with its focus manager: typing, Tab and Return,
// validation by an owner that accepts, refuses or reformats, the 'XEDT'
// record and its filter codes, geometry, hiding, drawing and the edit
// commands.
namespace edit_box_test {

using controls::test::CharKey;
using controls::test::CommandHost;
using controls::test::DrawnBox;
using controls::test::EditFrameTest;
using controls::test::Str;
using controls::test::TextOf;

// A command host whose answer to a command message the test decides; it
// records the value's text each message found.
class OwnerHost : public CommandHost {
 public:
  explicit OwnerHost(VView* parent) : CommandHost(parent) {}
  SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param) override {
    // Only positive messages, such as command numbers, are logged and answered by the test; zero
    // and negative ones take the base host's path and leave both lists alone.
    if (message <= 0) return CommandHost::HandleMessage(sender, message, param);
    sent.push_back(message);
    VStr<255> text;
    // A message that names no command still adds an entry below, so sent and seen stay matched
    // index for index.
    if (VCommand* command = FindCommand(message)) command->GetValueText(text);
    seen.push_back(TextOf(text));
    // The answer runs after the text was logged, so a value it reformats does not show in seen. It
    // is handed whatever FindCommand gives, so an answer that uses its argument counts on the
    // message naming one of the host's commands.
    return answer ? answer(FindCommand(message)) : 1;
  }
  // 0 refuses the entry and 1 accepts it; left empty, every command message is accepted.
  std::function<SInt32(VCommand*)> answer;
  std::vector<std::string> seen;
};

class EditBoxTest : public EditFrameTest {
 protected:
  void SetUp() override {
    EditFrameTest::SetUp();
    // The order matters: the commands hang on the owner, and each box binds to its command by
    // number while it is being constructed.
    owner_ = new OwnerHost(window_.get());
    first_ = owner_->Add(100, "First");
    first_->SetValue(nullptr, new VStr<255>(Str("one")), true, 0);
    second_ = owner_->Add(101, "Second");
    second_->SetValue(nullptr, new VStr<255>(Str("two")), true, 0);
    // With a height of 22 the boxes cover 10 to 32 and 40 to 62, so they do not overlap, and tests
    // can add more from 70 down.
    a_ = Box(100, 10);
    b_ = Box(101, 40);
  }
  // Makes a box without an 'XEDT' record, so its place and size have to be set by hand.
  VEditBox* Box(SInt32 command, SInt32 top) {
    auto* box = new VEditBox(owner_, nullptr, nullptr, 0, command);
    box->MoveTo(10, top, false);
    box->ResizeTo(120, 22, false);
    return box;
  }
  static std::vector<SInt32> RectOf(const VFrame* frame) {
    return {frame->GetLeft(), frame->GetTop(), frame->GetWidth(), frame->GetHeight()};
  }
  // Reads the command, not the box: it differs from EditText while typed text waits to be
  // validated.
  static std::string ValueOf(VCommand* command) {
    VStr<255> text;
    command->GetValueText(text);
    return TextOf(text);
  }
  static std::string EditText(VEditBox* box) {
    // A box without the focus has no edit frame; the marker makes a comparison fail readably
    // instead of going through a null pointer.
    if (!box->GetEditFrame()) return "(no edit frame)";
    VText text;
    box->GetEditFrame()->GetText(text);
    return TextOf(text);
  }
  // Asks box A for the focused frame; the answer is an integer that holds the pointer. A must be
  // alive for this, so a test that deletes A has to ask B instead.
  VFrame* Focus() const {
    return reinterpret_cast<VFrame*>(window_->GetFocusManager() ? a_->QueryMessage1991() : 0);
  }
  // An 'XEDT' record: the head, the reserved word and the filter code.
  static std::vector<UInt8> Record(SInt32 command, SInt16 filter, const std::string& title = "") {
    std::vector<UInt8> bytes = RecordHead(command, 20, 30, 140, 24, title);
    // The added bytes are zeroed, which leaves the filter code as the only field set after the
    // head.
    bytes.resize(kEditBoxRecordSize, 0);
    // The unsigned cast keeps the bits of a negative code: -2 is stored as the bytes FF FE.
    platform::WriteBE16(bytes.data() + kEditBoxFilterOffset, UInt16(filter));
    return bytes;
  }

  OwnerHost* owner_ = nullptr;
  VCommand* first_ = nullptr;
  VCommand* second_ = nullptr;
  VEditBox* a_ = nullptr;
  VEditBox* b_ = nullptr;
};

// ---- focus, keys and validation ----

TEST_F(EditBoxTest, TypingThenTabValidatesAndMovesTheFocus) {
  ASSERT_TRUE(a_->RequestTarget());
  ASSERT_NE(a_->GetEditFrame(), nullptr);
  EXPECT_EQ(EditText(a_), "one");
  // Loading the value does not count as a change; only typing, or a key that marks the entry, sets
  // this flag.
  EXPECT_FALSE(a_->GetEditFrame()->IsModified());
  TypeText(nullptr, "ab");  // over the whole text, selected on focus
  EXPECT_EQ(EditText(a_), "ab");
  EXPECT_EQ(ValueOf(first_), "one") << "nothing is validated while typing";

  // With a null frame the key takes the window's route, where the focus manager can act on it;
  // naming a box tries that box's own handling. The answer 0 means the key was used up, 1 that
  // nobody used it.
  EXPECT_EQ(Type(nullptr, controls::test::kTab), 0) << "the focus manager moved the focus";
  EXPECT_EQ(owner_->sent, (std::vector<SInt32>{100}));
  EXPECT_EQ(owner_->seen, (std::vector<std::string>{"ab"})) << "the owner reads the new text";
  EXPECT_EQ(ValueOf(first_), "ab");
  EXPECT_EQ(Focus(), b_);
  EXPECT_EQ(a_->GetEditFrame(), nullptr) << "the edit frame goes with the focus";
  EXPECT_TRUE(a_->IsChanged()) << "the box redraws its value";
  EXPECT_EQ(EditText(b_), "two");
}

TEST_F(EditBoxTest, TabWithoutTypingStillValidatesOnce) {
  ASSERT_TRUE(a_->RequestTarget());
  EXPECT_EQ(Type(a_, controls::test::kTab), 1) << "the box passes Tab on";
  EXPECT_TRUE(a_->GetEditFrame()->IsModified()) << "marked so the focus change validates";
  // Two Tabs, one message: the key only marks the entry, and it is the focus change that
  // validates.
  EXPECT_EQ(Type(nullptr, controls::test::kTab), 0);
  EXPECT_EQ(owner_->sent, (std::vector<SInt32>{100}));
  EXPECT_EQ(ValueOf(first_), "one");
  EXPECT_EQ(Focus(), b_);
  // Leaving B unmodified validates nothing.
  ASSERT_TRUE(a_->RequestTarget());
  // Still the single message from before, so no 101 was added when the focus left B.
  EXPECT_EQ(owner_->sent, (std::vector<SInt32>{100}));
}

TEST_F(EditBoxTest, ReturnGoesUpMarkedModifiedAndValidatesOnlyWhenTheFocusLeaves) {
  ASSERT_TRUE(a_->RequestTarget());
  TypeText(nullptr, "x");
  EXPECT_EQ(Type(a_, controls::test::kReturn), 1);
  EXPECT_TRUE(owner_->sent.empty());
  EXPECT_TRUE(a_->GetEditFrame()->IsModified());
  EXPECT_EQ(Focus(), a_);
  // Asking for the focus from code takes the same course as Tab: A has to validate before B can
  // have it.
  ASSERT_TRUE(b_->RequestTarget());
  EXPECT_EQ(owner_->sent, (std::vector<SInt32>{100}));
  EXPECT_EQ(ValueOf(first_), "x");
}

TEST_F(EditBoxTest, AnOwnerAnsweringZeroKeepsTheFocusTheTextAndTheOldValue) {
  owner_->answer = [](VCommand*) { return 0; };
  ASSERT_TRUE(a_->RequestTarget());
  TypeText(nullptr, "ab");
  EXPECT_EQ(Type(nullptr, controls::test::kTab), 1) << "the focus could not move";
  // The owner can only judge the new text if it is already in the command, so a refusal has to put
  // the old value back: the owner saw "ab", the command holds "one" again, and the edit frame
  // keeps "ab" for the user to correct.
  EXPECT_EQ(owner_->seen, (std::vector<std::string>{"ab"}));
  EXPECT_EQ(ValueOf(first_), "one");
  EXPECT_EQ(Focus(), a_);
  EXPECT_TRUE(a_->IsTarget());
  ASSERT_NE(a_->GetEditFrame(), nullptr);
  // Box and edit frame each carry a target flag, and the refused move must leave both set.
  EXPECT_TRUE(a_->GetEditFrame()->IsTarget());
  EXPECT_EQ(EditText(a_), "ab");
  EXPECT_FALSE(b_->RequestTarget()) << "a click elsewhere is refused too";
  EXPECT_EQ(Focus(), a_);
}

TEST_F(EditBoxTest, AnOwnerReformattingTheValueIsShownAndNotModified) {
  // The owner rewrites the value in place while it is being asked. The box therefore has to read
  // the command again after the answer: "42" is typed and "0042" is shown.
  owner_->answer = [](VCommand* command) {
    command->GetValue()->FromString(Str("0042"));
    return 1;
  };
  ASSERT_TRUE(a_->RequestTarget());
  TypeText(nullptr, "42");
  EXPECT_TRUE(a_->ValidateEntry());
  EXPECT_EQ(EditText(a_), "0042");
  // A flag left on here would make the next focus change ask the owner a second time.
  EXPECT_FALSE(a_->GetEditFrame()->IsModified());
  EXPECT_EQ(ValueOf(first_), "0042");
  EXPECT_EQ(Focus(), a_) << "validating alone moves no focus";
}

TEST_F(EditBoxTest, WithoutACommandOrAnEditFrameNothingIsValidated) {
  // True means that nothing stands in the way of moving the focus, so a box with nothing to
  // validate answers true.
  EXPECT_TRUE(a_->ValidateEntry()) << "no edit frame";
  // Command number 0 and no record leave this box without a command, besides having no edit frame.
  auto* unbound = new VEditBox(owner_, nullptr, nullptr, 0, 0);
  EXPECT_TRUE(unbound->ValidateEntry());
  EXPECT_TRUE(owner_->sent.empty());
}

TEST_F(EditBoxTest, HidingAFocusedBoxDropsItsTargetFlagAndTellsTheFocusManager) {
  ASSERT_TRUE(a_->RequestTarget());
  ASSERT_EQ(Focus(), a_);
  a_->SetVisible(false);
  // Both sides have to forget the focus: the box its own flag, the focus manager its pointer to
  // the box.
  EXPECT_FALSE(a_->IsTarget());
  EXPECT_EQ(Focus(), nullptr) << "-1989 reached the focus manager";
  EXPECT_TRUE(a_->IsChanged());
}

TEST_F(EditBoxTest, AFocusedBoxResizedPlacesItsEditFrameInside) {
  ASSERT_TRUE(a_->RequestTarget());
  a_->ResizeTo(100, 22, false);
  VNatifEditFrame* frame = a_->GetEditFrame();
  ASSERT_NE(frame, nullptr);
  // The edit frame sits 2 inside each edge: 100 x 22 leaves 100 - 4 = 96 by 22 - 4 = 18, at (2, 2)
  // in the box.
  EXPECT_EQ(RectOf(frame), (std::vector<SInt32>{2, 2, 96, 18}));
  EXPECT_EQ(frame->GetEditor()->GetWidth(), 96);
  SInt32 h = 0, v = 0;
  // The editor inside the frame has a width and an origin of its own, which must follow the resize
  // too. Comparing with the box's origin keeps the check independent of where the box lies in the
  // window.
  frame->GetEditor()->GetOrigin(&h, &v);
  SInt32 boxH = 0, boxV = 0;
  a_->GetOrigin(&boxH, &boxV);
  EXPECT_EQ(h, boxH + 2);
  EXPECT_EQ(v, boxV + 2);
}

TEST_F(EditBoxTest, ClicksAskForTheFocusUnlessInactiveOrDisabled) {
  VClic clic;
  clic.Set(5, 5);
  a_->SetActive(false);
  EXPECT_EQ(a_->GetCursorId(), 0);
  // The box answers true to refused and accepted clicks alike, so only the edit frame tells
  // whether it took the focus.
  EXPECT_TRUE(a_->Click(&clic));
  EXPECT_EQ(a_->GetEditFrame(), nullptr);
  a_->SetActive(true);
  EXPECT_EQ(a_->GetCursorId(), 1) << "the I-beam";
  // The box itself is active again here; a disabled command is enough to refuse the focus.
  first_->SetEnabled(false, 0);
  EXPECT_TRUE(a_->Click(&clic));
  EXPECT_EQ(a_->GetEditFrame(), nullptr);
  first_->SetEnabled(true, 0);
  EXPECT_TRUE(a_->Click(&clic));
  EXPECT_EQ(Focus(), a_);
  ASSERT_NE(a_->GetEditFrame(), nullptr);
}

TEST_F(EditBoxTest, AClickFromTheWindowFocusesTheBoxAndPlacesTheCaret) {
  a_->SetTitle(Str(""));
  first_->SetValue(nullptr, new VStr<255>(Str("abcdef")), true, 0);
  // A mouse-down at the box's inside, left of its first character, as the
  // platform delivers it: the point global, the click found by the window.
  auto clickAt = [&](SInt32 h, SInt32 v) {
    EventRecord event{};
    event.what = mouseDown;
    // The test names points in the box's own coordinates, while a mouse event carries a global
    // one.
    event.where = GlobalAt(a_, h, v);
    platform::sim::SetMouse(event.where, false);
    VClic clic(event, window_->GetWindowRef());
    // Counts each click as a single one however soon it follows the last, so that it places a
    // caret.
    clic.clickCount = 1;
    return window_->DispatchClick(&clic);
  };
  // An h of 3 is just inside the edit frame, which begins 2 in from the box's edge; 11 is half the
  // box's height.
  EXPECT_TRUE(clickAt(3, 11));
  EXPECT_EQ(Focus(), a_);
  ASSERT_NE(a_->GetEditFrame(), nullptr);
  // Neither -1 is a text offset, so a selection that was never written cannot pass for a caret at
  // 0.
  SInt32 start = -1, end = -1;
  a_->GetEditFrame()->GetSelection(&start, &end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 0);
  // A second click far right of the text puts the caret at its end.
  EXPECT_TRUE(clickAt(110, 11));
  a_->GetEditFrame()->GetSelection(&start, &end);
  // The text "abcdef" has six characters, so offset 6 is its end; equal start and end mean a caret
  // and no selection.
  EXPECT_EQ(start, 6);
  EXPECT_EQ(end, 6);
}

// ---- the record and the filters ----

TEST_F(EditBoxTest, FilterCodesAsATable) {
  // The codes -1 to -4 name a filter; 0, 1 and -5 check that the values next to that range give
  // none.
  struct Case {
    SInt16 code;
    const std::type_info* filter;  // null: none
  } cases[] = {
      {-1, &typeid(VIntegerInputFilter)},
      {-2, &typeid(VPositiveIntegerInputFilter)},
      {-3, &typeid(VRealInputFilter)},
      {-4, &typeid(VPositiveRealInputFilter)},
      {0, nullptr},
      {-5, nullptr},
      {1, nullptr},
  };
  SInt16 id = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    VResourceFile* file = FileWith('XEDT', id, Record(100, c.code));
    // The id is raised only after use, so the box opens the record just stored, and each case has
    // an id of its own. Command 0 lets the record's 100 bind.
    auto* box = new VEditBox(owner_, nullptr, file, id++, 0);
    if (c.filter) {
      const VInputFilter* filter = box->GetInputFilter();
      ASSERT_NE(filter, nullptr);
      // Compares the exact class, so a filter derived from the expected one would not pass.
      EXPECT_EQ(typeid(*filter), *c.filter);
    } else {
      EXPECT_EQ(box->GetInputFilter(), nullptr);
    }
    // Each edit frame gets the box's filter, which the box keeps.
    for (int focus = 0; focus < 2; ++focus) {
      ASSERT_TRUE(box->RequestTarget());
      ASSERT_NE(box->GetEditFrame(), nullptr);
      EXPECT_EQ(box->GetEditFrame()->GetInputFilter(), box->GetInputFilter());
      // An edit frame that owned the filter would delete it on losing the focus, and the second
      // round would then work with a dangling pointer.
      EXPECT_FALSE(box->GetEditFrame()->OwnsInputFilter());
      // Sends the focus away, which ends this edit frame; the next round gets a new one with the
      // same filter.
      ASSERT_TRUE(a_->RequestTarget());
    }
    auto* clone = static_cast<VEditBox*>(box->Clone(owner_, 0));
    EXPECT_EQ(clone->GetInputFilter(), nullptr) << "a clone has no filter";
    EXPECT_EQ(clone->GetCommand(), box->GetCommand());
    delete clone;
    delete box;
  }
}

TEST_F(EditBoxTest, TheRecordPlacesTheBoxAndAShortOneCountsAsMissing) {
  struct Case {
    const char* name;
    size_t size;     // bytes of the record kept
    SInt32 command;  // given to the constructor
    bool placed;     // at the record's place and size
    SInt32 boundTo;  // the command bound
    bool filtered;
  } cases[] = {
      {"whole, no command given", kEditBoxRecordSize, 0, true, 100, true},
      {"whole, a command given", kEditBoxRecordSize, 101, true, 101, true},
      {"the head only", kControlRecordHeadSize, 0, false, 0, false},
      {"one byte short", kEditBoxRecordSize - 1, 101, false, 101, false},
  };
  SInt16 id = 300;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<UInt8> bytes = Record(100, -2, "Name");
    bytes.resize(c.size);
    VResourceFile* file = FileWith('XEDT', id, bytes);
    auto* box = new VEditBox(owner_, nullptr, file, id++, c.command);
    box->ResizeTo(box->GetWidth(), box->GetHeight(), false);
    // A short record is ignored as a whole, not just its missing end: place, title, command and
    // filter are all left out.
    if (c.placed) {
      EXPECT_EQ(RectOf(box), (std::vector<SInt32>{20, 30, 140, 24}));
      ASSERT_NE(box->GetTitle(), nullptr);
      EXPECT_EQ(TextOf(*box->GetTitle()), "Name");
    } else {
      EXPECT_EQ(RectOf(box), (std::vector<SInt32>{0, 0, owner_->GetWidth(), owner_->GetHeight()}))
          << "the view's geometry";
    }
    // The constructor's number goes before the record's: 101 binds 101 although the record says
    // 100. With a short record, 101 still binds, and 0 leaves the box unbound.
    EXPECT_EQ(box->GetCommandNumber(), c.boundTo);
    EXPECT_EQ(box->GetInputFilter() != nullptr, c.filtered);
    delete box;
  }
  // No record of the id at all.
  VResourceFile* file = FileWith('XEDT', 1, Record(100, -1));
  // The file holds id 1 and the box asks for 2, which ends the same way as a short record.
  auto* box = new VEditBox(owner_, nullptr, file, 2, 0);
  EXPECT_EQ(RectOf(box), (std::vector<SInt32>{0, 0, owner_->GetWidth(), owner_->GetHeight()}));
  EXPECT_EQ(box->GetCommand(), nullptr);
  delete box;
}

TEST_F(EditBoxTest, APositiveIntegerBoxRefusesTheMinusSign) {
  VResourceFile* file = FileWith('XEDT', 400, Record(100, -2));
  auto* box = new VEditBox(owner_, nullptr, file, 400, 0);
  ASSERT_TRUE(box->RequestTarget());
  // The filter drops each minus sign and keeps the digits around it, so "-1-2" leaves "12".
  TypeText(nullptr, "-1-2");
  EXPECT_EQ(EditText(box), "12");
  ASSERT_TRUE(a_->RequestTarget());
  // The record names command 100, the one A is bound to as well, so the text shows up in first_
  // once the focus leaves the new box.
  EXPECT_EQ(ValueOf(first_), "12");
}

// ---- drawing, values and edit commands ----

TEST_F(EditBoxTest, DrawingAsATable) {
  auto boxes = RecordBoxes();
  VPainter painter(MakeWorld(200, 100), true);
  auto* unbound = new VEditBox(owner_, nullptr, nullptr, 0, 0);
  unbound->ResizeTo(80, 20, false);
  // The recorded list keeps growing, so it is cleared before each drawing that is compared.
  boxes->clear();
  unbound->Draw(&painter);
  EXPECT_EQ(*boxes,
            (std::vector<DrawnBox>{{kBoxEditFrame, kBoxStateDisabled, 0, 0, 80, 20, false, ""}}));

  boxes->clear();
  a_->Draw(&painter);
  // The recorded fields run kind, state, left, top, width, height, whether a title was given, and
  // the title. At rest the command's text is drawn as the box's title.
  EXPECT_EQ(*boxes,
            (std::vector<DrawnBox>{{kBoxEditFrame, kBoxStateOff, 0, 0, 120, 22, true, "one"}}));
  // Drawing settles the change, so the flag is off until the value changes again.
  EXPECT_FALSE(a_->IsChanged());

  first_->SetEnabled(false, 0);
  boxes->clear();
  a_->Draw(&painter);
  EXPECT_EQ(*boxes,
            (std::vector<DrawnBox>{{kBoxEditFrame, kBoxStateDisabled, 0, 0, 120, 22, false, ""}}));
  first_->SetEnabled(true, 0);

  // Focused: untitled, the edit frame draws the text; a changed value is
  // loaded into it first.
  ASSERT_TRUE(a_->RequestTarget());
  first_->SetValue(nullptr, new VStr<255>(Str("new")), true, 0);
  EXPECT_TRUE(a_->IsChanged());
  boxes->clear();
  a_->Draw(&painter);
  EXPECT_EQ(*boxes,
            (std::vector<DrawnBox>{{kBoxEditFrame, kBoxStateOff, 0, 0, 120, 22, false, ""}}));
  EXPECT_EQ(EditText(a_), "new");
}

TEST_F(EditBoxTest, AValueThatIsNoStringBecomesOne) {
  VCommand* number = owner_->Add(102, "Number");
  number->SetValue(nullptr, new VLong(42), true, 0);
  auto* box = Box(102, 70);
  // Called for its side effect: the number in the command itself is replaced by a string with the
  // same text, 42 becoming "42".
  box->GetValueObject();
  ASSERT_NE(number->GetValue(), nullptr);
  EXPECT_EQ(number->GetValue()->GetValueKind(), kValueKindString);
  EXPECT_EQ(ValueOf(number), "42");
  VCommand* empty = owner_->Add(103, "Empty");
  auto* other = Box(103, 100);
  // A command without a value is given an empty string, so that the box has a string to edit.
  other->GetValueObject();
  ASSERT_NE(empty->GetValue(), nullptr);
  EXPECT_EQ(empty->GetValue()->GetValueKind(), kValueKindString);
  EXPECT_EQ(ValueOf(empty), "");
}

TEST_F(EditBoxTest, EditCommandsGoToTheEditFrame) {
  EXPECT_EQ(a_->GetEditCommandBits(), 0u);
  EXPECT_FALSE(a_->AcceptsScrapType('TEXT'));
  EXPECT_FALSE(a_->HandlesEditCommands());
  EXPECT_EQ(a_->HandleMessage(nullptr, 6, 0), 0) << "no edit frame";

  ASSERT_TRUE(a_->RequestTarget());
  EXPECT_EQ(a_->GetEditCommandBits(), 0x3Cu) << "the whole text selected on focus";
  EXPECT_TRUE(a_->AcceptsScrapType('TEXT'));
  // Follows whether there is an edit to take back: false after taking the focus, true once message
  // 6 has cleared the text, false again after the undo.
  EXPECT_FALSE(a_->HandlesEditCommands());
  EXPECT_EQ(a_->HandleMessage(nullptr, 6, 0), 1);
  EXPECT_EQ(EditText(a_), "");
  EXPECT_TRUE(a_->HandlesEditCommands());
  EXPECT_EQ(a_->HandleMessage(nullptr, 1, 0), 1) << "undo puts the value back";
  EXPECT_EQ(EditText(a_), "one");
  EXPECT_FALSE(a_->HandlesEditCommands());
  // Committed input marks the entry.
  a_->MarkModified(0);
  EXPECT_TRUE(a_->GetEditFrame()->IsModified());
  // Any other message climbs to the owner.
  EXPECT_EQ(a_->HandleMessage(a_, 555, 0), 1);
  // The list holds 555 alone, so the edit messages 6 and 1 were kept from the owner, both with and
  // without an edit frame.
  EXPECT_EQ(owner_->sent, (std::vector<SInt32>{555}));
}

TEST_F(EditBoxTest, DestroyingAFocusedBoxLeavesNoFocusBehind) {
  ASSERT_TRUE(a_->RequestTarget());
  TypeText(nullptr, "z");
  delete a_;
  // Focus() goes through a_, so the next line asks B directly.
  a_ = nullptr;
  EXPECT_EQ(reinterpret_cast<VFrame*>(b_->QueryMessage1991()), nullptr);
  EXPECT_TRUE(owner_->sent.empty()) << "going validates nothing";
  // A focus change normally asks the old box to validate; this one succeeds only if the focus
  // manager has let go of the deleted box.
  ASSERT_TRUE(b_->RequestTarget());
}

// ---- goldens ----

class EditBoxGoldenTest : public EditFrameTest {
 protected:
  // A fatal assertion inside a helper returns from that helper only; the wrapper makes it end this
  // function as well.
  void BeforeWindow() override { ASSERT_NO_FATAL_FAILURE(StartWithLooks()); }
};

// An edit box at rest above a focused one whose text is partly selected,
// and a disabled one, with the theme look and the test font.
TEST_F(EditBoxGoldenTest, AtRestFocusedAndDisabled) {
  // Replaces the fixture's window by one of the golden's size. host_ belongs to the old window and
  // must not be used until it is set again below.
  window_.reset();
  window_ = MakeShownWindow(kContentH, kContentV, 180, 90);
  host_ = new CommandHost(window_.get());
  host_->SetLookIndex(6);
  const char* texts[3] = {"At rest", "Focused text", "Disabled"};
  VEditBox* boxes[3] = {};
  for (SInt32 i = 0; i < 3; ++i) {
    VCommand* command = host_->Add(100 + i, texts[i], i != 2);
    command->SetValue(nullptr, new VStr<255>(Str(texts[i])), true, 0);
    boxes[i] = new VEditBox(host_, nullptr, nullptr, 0, 100 + i);
    // The tops are 6, 34 and 62, so the last box ends at 84, inside the window's height of 90.
    boxes[i]->MoveTo(8, 6 + i * 28, false);
    boxes[i]->ResizeTo(160, 22, false);
  }
  ASSERT_TRUE(boxes[1]->RequestTarget());
  // Has to come after the focus, which selects the whole text; 0 to 7 leaves just "Focused"
  // selected.
  boxes[1]->GetEditFrame()->SetSelection(0, 7);
  // Draws at once, so the window holds the finished pixels when they are compared.
  host_->Invalidate(kInvalNow);
  platform::draw::test::ExpectPortMatchesGolden(GetWindowPort(window_->GetWindowRef()),
                                                "edit-box-theme",
                                                "framework/ui/controls/controls/testdata/golden");
}

}  // namespace edit_box_test
