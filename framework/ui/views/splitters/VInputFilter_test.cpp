// The numeric input filters, typed into a small editor frame over a
// TextEdit record as an edit box would route its keys: what each filter
// lets through at the first and later positions, the separators of the
// international settings (also swapped), selections that start at 0, the
// keys that are never filtered, a refused key reported as not handled, and
// the text hooks and clicks passing through to the editor.
#include "framework/ui/views/splitters/VInputFilter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/VString.h"
#include "framework/core/VUniString.h"
#include "framework/system/KeyCodes.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VFrame.h"
#include "framework/ui/views/VKeySwitch.h"
#include "framework/ui/views/ViewsTestFixture.h"
#include "framework/ui/views/splitters/VNumericInputFilters.h"
#include "platform/DateTimeUtils.h"
#include "platform/Memory.h"
#include "platform/draw/TextEdit.h"

namespace input_filter_test {

// An editor frame over a TextEdit record: its own key handling lets Tab,
// Return, Enter, Up and Down go on and gives every other key to the record;
// with a filter attached, keys and clicks go through the filter, and text
// set on the frame through the filter's hook.
class TextEditBox : public VFrame, public VFilteredEditFrame {
 public:
  // TENew ties the record to the current port, so a box must be made after the fixture's SetUp has
  // set one. The Rect lists top, left, bottom, right: 20 high and 200 wide.
  TextEditBox() : VFrame(nullptr, nullptr) {
    const Rect r{0, 0, 20, 200};
    te_ = TENew(&r, &r);
  }
  ~TextEditBox() override { TEDispose(te_); }

  void AttachFilter(VInputFilter* filter) { filter_ = filter; }
  // With a filter the key makes a round trip: FilterKey gets this frame and hands a key it lets
  // through back to HandleKeyUnfiltered, a separate entry so that the way back does not meet the
  // filter again.
  SInt32 HandleKey(const VKeySwitch& key) override {
    return filter_ ? filter_->FilterKey(key, this) : HandleKeyUnfiltered(key);
  }
  bool Click(VClic* clic) override {
    return filter_ ? filter_->FilterClick(clic, this) : ClickUnfiltered(clic);
  }
  void SetText(const VString& text) {
    if (filter_)
      filter_->SetNativeEditorText(text, this);
    else
      SetEngineText(text);
  }

  SInt32 GetSelectionStart() override { return (**te_).selStart; }
  SInt32 HandleKeyUnfiltered(const VKeySwitch& key) override {
    // Counted before the switch, so a key the editor declines with 1 counts as having reached it
    // too.
    ++editorKeys;
    switch (key.key) {
      case 9:
      case 13:
      case kKeyCharUpArrow:
      case kKeyCharDownArrow:
      case kKeyCharEnter: return 1;
      // TEKey takes editing keys as character codes: 28 and 29 move the caret, 8 deletes backwards
      // and 127 forwards.
      case kKeyCharLeftArrow: TEKey(28, te_); return 0;
      case kKeyCharRightArrow: TEKey(29, te_); return 0;
      case kKeyCharBackspace: TEKey(8, te_); return 0;
      case kKeyCharForwardDelete: TEKey(127, te_); return 0;
      default: TEKey(key.GetMacChar(), te_); return 0;
    }
  }
  bool ClickUnfiltered(VClic* clic) override {
    // A Point has its vertical part first, hence Y before X.
    TEClick(Point{SInt16(clic->GetY()), SInt16(clic->GetX())}, false, te_);
    return true;
  }
  void SetEngineText(const VString& text) override {
    char bytes[256];
    text.ToCString(bytes, sizeof bytes, kCharSetMacRoman);
    TESetText(bytes, SInt32(std::strlen(bytes)), te_);
  }
  void GetEngineText(VString& out) override { out.FromCString(Text().c_str(), kCharSetMacRoman); }

  std::string Text() const {
    // TEGetText hands out the record's own handle and not a copy, so it must not be disposed here.
    // The bytes carry no terminator; the length comes from teLength.
    Handle text = TEGetText(te_);
    return std::string(*text, size_t((**te_).teLength));
  }
  void Select(SInt32 start, SInt32 end) { TESetSelect(start, end, te_); }
  SInt32 SelectionEnd() const { return (**te_).selEnd; }

  int editorKeys = 0;

 private:
  TEHandle te_ = nullptr;
  VInputFilter* filter_ = nullptr;
};

// A TextEdit-based editor reduced to its whole text.
class WholeTextEditor : public VFilteredTextEditor {
 public:
  void SetWholeText(const VString& text) override {
    char bytes[256];
    text.ToCString(bytes, sizeof bytes, kCharSetMacRoman);
    held = bytes;
  }
  void GetWholeText(VString& out) override { out.FromCString(held.c_str(), kCharSetMacRoman); }
  std::string held;
};

enum class FilterKind { kInteger, kPositiveInteger, kReal, kPositiveReal };

std::unique_ptr<VInputFilter> MakeNumericFilter(FilterKind kind) {
  switch (kind) {
    case FilterKind::kInteger: return std::make_unique<VIntegerInputFilter>();
    case FilterKind::kPositiveInteger: return std::make_unique<VPositiveIntegerInputFilter>();
    case FilterKind::kReal: return std::make_unique<VRealInputFilter>();
    case FilterKind::kPositiveReal: return std::make_unique<VPositiveRealInputFilter>();
  }
  return nullptr;
}

class InputFilterTest : public views::test::ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    SetGWorld(MakeWorld(200, 20), nullptr);
  }
  // A printable key as the key switch of a key event carries it.
  static VKeySwitch CharKey(char c) {
    // Going through UInt8 keeps a char above 127 from being sign-extended where char is signed:
    // 0xA5 becomes 0x00A5, not 0xFFA5.
    return VKeySwitch(UniChar(UInt8(c)), UInt8(c), false, false, false);
  }
  static VKeySwitch CodeKey(SInt16 code) {
    // Codes from 128 up carry 0 as their character; lower ones, such as 9 for Tab, serve as both
    // character and code.
    return VKeySwitch(UniChar(code < 128 ? code : 0), code, false, false, false);
  }
  // Types each character; answers the key results, one digit each.
  static std::string Type(TextEditBox& box, const std::string& text) {
    std::string results;
    // A result has to be 0 or 1 to fit one digit. A refused character leaves the caret where it
    // was, so the next one is judged at the same position.
    for (char c : text) results += char('0' + box.HandleKey(CharKey(c)));
    return results;
  }
  static void SetSeparators(char decimal, char thousands) {
    // GetIntlResource gives the handle of the loaded resource, so the writes change the settings
    // in place and hold for filters made afterwards, until the next call.
    Intl0Rec& itl0 = **reinterpret_cast<Intl0Hndl>(GetIntlResource(0));
    itl0.decimalPt = decimal;
    itl0.thousSep = thousands;
  }
};

// Traced for "1-2": 1 goes in at position 0, the minus is refused at position 1, and 2 goes in
// there instead, which gives results "010" and text "12". In ",1" the refused comma leaves the box
// empty, so the 1 still falls under the first-position rule.
TEST_F(InputFilterTest, NumbersTypeKeyByKeyIntoAnEmptyBox) {
  struct Case {
    const char* name;
    FilterKind kind;
    std::string typed, results, text;
  };
  // Result 1: refused, not handled, nothing typed.
  const Case cases[] = {
      {"-12,345 into an integer box", FilterKind::kInteger, "-12,345", "0000000", "-12,345"},
      {"a minus after the first character", FilterKind::kInteger, "1-2", "010", "12"},
      {"a comma first", FilterKind::kInteger, ",1", "10", "1"},
      {"no decimal separator in an integer box", FilterKind::kInteger, "1.5", "010", "15"},
      {"letters and spaces", FilterKind::kInteger, "1a 2", "0110", "12"},
      {"a positive integer box refuses the minus first", FilterKind::kPositiveInteger, "-5", "10",
       "5"},
      {"and later", FilterKind::kPositiveInteger, "5-", "01", "5"},
      {"1.5 in a real box", FilterKind::kReal, "1.5", "000", "1.5"},
      {"1.2.3: separators are not counted", FilterKind::kReal, "1.2.3", "00000", "1.2.3"},
      {"a leading decimal separator", FilterKind::kReal, ".5", "10", "5"},
      {"a negative real", FilterKind::kReal, "-1,000.25", "000000000", "-1,000.25"},
      {"a positive real box refuses the minus", FilterKind::kPositiveReal, "-1.5", "1000", "1.5"},
      {"and a leading separator", FilterKind::kPositiveReal, ",5", "10", "5"},
  };
  for (const Case& c : cases) {
    // The filter is declared before the box and so destroyed after it, since the box keeps only a
    // plain pointer.
    std::unique_ptr<VInputFilter> filter = MakeNumericFilter(c.kind);
    TextEditBox box;
    box.AttachFilter(filter.get());
    EXPECT_EQ(Type(box, c.typed), c.results) << c.name;
    EXPECT_EQ(box.Text(), c.text) << c.name;
  }
}

// Only the start of the selection counts. With "123" selected from 1 to 3, the decimal separator
// is judged at position 1 and replaces "23", giving "1."; selected from 0 to 2 it is judged at 0
// and refused, and the text stays whole.
TEST_F(InputFilterTest, ASelectionFromZeroFollowsTheFirstPositionRule) {
  struct Case {
    const char* name;
    FilterKind kind;
    SInt32 start, end;
    char typed;
    SInt32 result;
    std::string text;
  };
  // The box holds "123" before each case.
  const Case cases[] = {
      {"minus over the whole text", FilterKind::kInteger, 0, 3, '-', 0, "-"},
      {"minus before the text", FilterKind::kInteger, 0, 0, '-', 0, "-123"},
      {"comma over the whole text", FilterKind::kInteger, 0, 3, ',', 1, "123"},
      {"decimal separator over the first digits", FilterKind::kReal, 0, 2, '.', 1, "123"},
      {"decimal separator over a later part", FilterKind::kReal, 1, 3, '.', 0, "1."},
      {"minus over a later part", FilterKind::kReal, 1, 2, '-', 1, "123"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<VInputFilter> filter = MakeNumericFilter(c.kind);
    TextEditBox box;
    box.AttachFilter(filter.get());
    VStr<16> text;
    text.FromCString("123", kCharSetMacRoman);
    box.SetText(text);
    // Has to follow SetText, because TESetText leaves the insertion point at the end of the new
    // text.
    box.Select(c.start, c.end);
    EXPECT_EQ(box.HandleKey(CharKey(c.typed)), c.result) << c.name;
    EXPECT_EQ(box.Text(), c.text) << c.name;
  }
}

TEST_F(InputFilterTest, TheSeparatorsComeFromTheInternationalSettingsWhenTheFilterIsMade) {
  struct Case {
    const char* name;
    char decimal, thousands;
    std::string typed, results, text;
  };
  const Case cases[] = {
      {"comma decimal, full stop thousands: both later", ',', '.', "1.234,5", "0000000", "1.234,5"},
      {"neither first", ',', '.', ",", "1", ""},
      {"neither first (full stop)", ',', '.', ".", "1", ""},
      {"an apostrophe for thousands", '.', '\'', "1'000.5", "0000000", "1'000.5"},
      {"the comma is no separator then", '.', '\'', "1,5", "010", "15"},
  };
  for (const Case& c : cases) {
    // Must come before the filter is constructed, which is when it reads its separators.
    SetSeparators(c.decimal, c.thousands);
    VRealInputFilter filter;
    EXPECT_EQ(filter.GetDecimalSeparator(), UniChar(UInt8(c.decimal))) << c.name;
    EXPECT_EQ(filter.GetThousandsSeparator(), UniChar(UInt8(c.thousands))) << c.name;
    TextEditBox box;
    box.AttachFilter(&filter);
    EXPECT_EQ(Type(box, c.typed), c.results) << c.name;
    EXPECT_EQ(box.Text(), c.text) << c.name;
  }
  // A filter keeps what it read when it was made.
  SetSeparators('.', ',');
  VIntegerInputFilter integer;
  // Swaps the separators after the filter exists. The comma is the decimal separator now, which an
  // integer filter made at this point would refuse, yet this one still takes it between thousands.
  SetSeparators(',', '.');
  UniChar comma = u',';
  EXPECT_TRUE(integer.IsCharAccepted(&comma, 1));
  EXPECT_EQ(comma, u',') << "the character is never changed";
}

TEST_F(InputFilterTest, EachFilterAcceptsByPosition) {
  struct Case {
    FilterKind kind;
    char ch;
    bool atZero, later;
  };
  const Case cases[] = {
      {FilterKind::kInteger, '0', true, true},
      {FilterKind::kInteger, '9', true, true},
      {FilterKind::kInteger, '-', true, false},
      {FilterKind::kInteger, ',', false, true},
      {FilterKind::kInteger, '.', false, false},
      {FilterKind::kPositiveInteger, '-', false, false},
      {FilterKind::kPositiveInteger, ',', false, true},
      {FilterKind::kPositiveInteger, '7', true, true},
      {FilterKind::kReal, '-', true, false},
      {FilterKind::kReal, '.', false, true},
      {FilterKind::kReal, ',', false, true},
      {FilterKind::kPositiveReal, '-', false, false},
      {FilterKind::kPositiveReal, '.', false, true},
      {FilterKind::kPositiveReal, '+', false, false},
      {FilterKind::kReal, 'e', false, false},
      {FilterKind::kReal, ' ', false, false},
  };
  for (const Case& c : cases) {
    std::unique_ptr<VInputFilter> filter = MakeNumericFilter(c.kind);
    for (SInt32 position : {-1, 0, 1, 5}) {
      UniChar ch = UInt8(c.ch);
      // -1 is expected to act like 0, and 1 and 5 to act alike: the rule knows only the first
      // position and the rest.
      const bool expected = position <= 0 ? c.atZero : c.later;
      EXPECT_EQ(filter->IsCharAccepted(&ch, position), expected)
          << "filter " << int(c.kind) << " '" << c.ch << "' at " << position;
    }
  }
  // Characters beyond Mac Roman compare by their 16-bit code.
  UniChar fullwidthOne = 0xFF11;
  // U+FF11 is a digit in Unicode but lies outside '0' to '9', so it is refused. The temporary
  // filter lives to the end of the whole expression, long enough for the call.
  EXPECT_FALSE(MakeNumericFilter(FilterKind::kInteger)->IsCharAccepted(&fullwidthOne, 1));
}

TEST_F(InputFilterTest, MovingAndDeletingKeysAreNeverFiltered) {
  struct Case {
    const char* name;
    SInt16 code;
    SInt32 result;  // the editor's own answer
    std::string text;
    SInt32 caret;
  };
  // The box holds "12" with the caret at its end.
  const Case cases[] = {
      {"left arrow", kKeyCharLeftArrow, 0, "12", 1},
      {"right arrow", kKeyCharRightArrow, 0, "12", 2},
      {"delete", kKeyCharBackspace, 0, "1", 1},
      {"up arrow goes on", kKeyCharUpArrow, 1, "12", 2},
      {"down arrow goes on", kKeyCharDownArrow, 1, "12", 2},
      {"tab goes on", 9, 1, "12", 2},
      {"return goes on", 13, 1, "12", 2},
      {"enter goes on", kKeyCharEnter, 1, "12", 2},
  };
  for (const Case& c : cases) {
    VPositiveIntegerInputFilter filter;
    TextEditBox box;
    box.AttachFilter(&filter);
    // Typing leaves the caret at 2, from where the expected carets follow: left gives 1, right
    // stays at 2, and delete removes the second digit and ends at 1.
    ASSERT_EQ(Type(box, "12"), "00");
    box.editorKeys = 0;
    EXPECT_EQ(box.HandleKey(CodeKey(c.code)), c.result) << c.name;
    // This also holds for the keys answered with 1, and it sets them apart from a refused key,
    // whose answer is 1 as well but which never raises the counter.
    EXPECT_EQ(box.editorKeys, 1) << c.name << " reached the editor";
    EXPECT_EQ(box.Text(), c.text) << c.name;
    EXPECT_EQ(box.GetSelectionStart(), c.caret) << c.name;
  }
  // Forward delete at the start: the editor removes the first digit,
  // which the first-position rule would not have let through as a typed key.
  VPositiveIntegerInputFilter filter;
  TextEditBox box;
  box.AttachFilter(&filter);
  ASSERT_EQ(Type(box, "12"), "00");
  box.Select(0, 0);
  EXPECT_EQ(box.HandleKey(CodeKey(kKeyCharForwardDelete)), 0);
  EXPECT_EQ(box.Text(), "2");
  // A refused key never reaches the editor: it goes on along the key chain.
  box.editorKeys = 0;
  // For 'x' and Escape the 1 comes from the filter itself: the editor would have given both to the
  // record and answered 0, and the counter checked below stays at 0.
  EXPECT_EQ(box.HandleKey(CharKey('x')), 1);
  EXPECT_EQ(box.HandleKey(CodeKey(kKeyCharEscape)), 1);
  EXPECT_EQ(box.editorKeys, 0);
}

TEST_F(InputFilterTest, TextHooksAndClicksPassThroughUnchanged) {
  VRealInputFilter filter;
  TextEditBox box;
  box.AttachFilter(&filter);
  VStr<32> text;
  // Typed key by key, the letters of this text would be refused; set as a whole it has to arrive
  // intact.
  text.FromCString("abc-1", kCharSetMacRoman);
  box.SetText(text);
  EXPECT_EQ(box.Text(), "abc-1") << "set text is not filtered";
  VStr<32> read;
  filter.GetNativeEditorText(read, &box);
  char bytes[32];
  read.ToCString(bytes, sizeof bytes, kCharSetMacRoman);
  EXPECT_STREQ(bytes, "abc-1");

  WholeTextEditor editor;
  filter.SetEditorText(text, &editor);
  EXPECT_EQ(editor.held, "abc-1");
  editor.held = "2,5";
  filter.GetEditorText(&editor, read);
  read.ToCString(bytes, sizeof bytes, kCharSetMacRoman);
  EXPECT_STREQ(bytes, "2,5");

  EXPECT_EQ(filter.GetMask(), nullptr);
  SInt32 position = 3;
  filter.NextEditablePosition(&position);
  filter.PreviousEditablePosition(&position);
  EXPECT_EQ(position, 3);

  // A click goes to the editor: at the far left it puts the caret first.
  VClic clic;
  // SetText left the caret behind the five characters, so finding it at 0 shows that the click
  // arrived. The end is checked along with the start, because a start of 0 alone could also belong
  // to a selection.
  clic.Set(0, 5);
  clic.released = false;
  EXPECT_TRUE(box.Click(&clic));
  EXPECT_EQ(box.GetSelectionStart(), 0);
  EXPECT_EQ(box.SelectionEnd(), 0);
}

TEST_F(InputFilterTest, EditBoxCodesNameTheFilters) {
  struct Case {
    SInt32 code;
    const char* made;
  };
  const Case cases[] = {
      {-1, "integer"}, {-2, "positive integer"},
      {-3, "real"},    {-4, "positive real"},
      {0, nullptr},    {1, nullptr},
      {-5, nullptr},
  };
  for (const Case& c : cases) {
    std::unique_ptr<VInputFilter> filter(NewInputFilterForCode(c.code));
    const char* made = nullptr;
    // The checks run one after another without else, so the last class that fits names the filter;
    // the order matters if one of the classes derives from another. With a null filter each cast
    // gives null and made stays null, which EXPECT_STREQ accepts as equal to an expected null.
    if (dynamic_cast<VIntegerInputFilter*>(filter.get())) made = "integer";
    if (dynamic_cast<VPositiveIntegerInputFilter*>(filter.get())) made = "positive integer";
    if (dynamic_cast<VRealInputFilter*>(filter.get())) made = "real";
    if (dynamic_cast<VPositiveRealInputFilter*>(filter.get())) made = "positive real";
    EXPECT_STREQ(made, c.made) << "code " << c.code;
  }
}

}  // namespace input_filter_test
