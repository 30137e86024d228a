// Menu choosers: the geometry read from 'XCCH' records (missing and short
// ones too), the swatch of each kind and value as a table, the clicks that
// pop up a small colour or pattern menu (and a disabled chooser that pops
// up nothing), the boxes drawn, copies, and a sheet of swatches as a golden.
#include "framework/ui/controls/controls/VMenuChooser.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "framework/core/VLong.h"
#include "framework/core/VObjectArrays.h"
#include "framework/system/VIcon.h"
#include "framework/ui/controls/menus/GridMenusTestFixture.h"
#include "framework/ui/controls/menus/TextMenusTestFixture.h"
#include "framework/ui/controls/menus/VColorMenu.h"
#include "framework/ui/controls/menus/VPatternMenu.h"
#include "framework/ui/controls/menus/VTextMenu.h"
#include "platform/ResponderTestSupport.h"
#include "platform/draw/Fonts.h"
#include "platform/ui/ScreenSnapshots.h"

namespace menu_chooser_test {

using controls::test::DrawnBox;

// A rectangle as (left, top, width, height), for comparisons.
std::vector<SInt32> Box(const VRect& r) {
  return {r.GetLeft(), r.GetTop(), r.GetWidth(), r.GetHeight()};
}
using controls::test::Str;

constexpr SInt32 kColorCommand = 520;
constexpr SInt32 kPatternCommand = 521;
constexpr SInt16 kRecordId = 300;

// An 'XCCH' record, cut to `size` bytes.
std::vector<UInt8> Record(SInt32 command, SInt32 left, SInt32 top, SInt32 width, SInt32 height,
                          SInt16 icon, SInt16 menu, size_t size = kMenuChooserRecordSize) {
  std::vector<UInt8> bytes;
  for (SInt32 n : {command, left, top, width, height})
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(UInt8(UInt32(n) >> shift));
  for (SInt32 n : {0, SInt32(icon), SInt32(menu)}) {
    bytes.push_back(UInt8(UInt32(n) >> 8));
    bytes.push_back(UInt8(n));
  }
  bytes.resize(size);
  return bytes;
}

// A list of n texts, as a command's target.
VArrayString* Texts(SInt32 n) {
  auto* texts = new VArrayString(0);
  for (SInt32 i = 1; i <= n; ++i) texts->AppendStringObject(new VStr<255>(Str("Entry")), false);
  return texts;
}

class MenuChooserTest : public grid_menus::test::GridMenuTest {
 protected:
  void SetUp() override {
    GridMenuTest::SetUp();
    colors_ = host_->Add(kColorCommand, "Colour");
    patterns_ = host_->Add(kPatternCommand, "Pattern");
  }
  // The chooser's pixels drawn into a new white world of its size.
  GWorldPtr DrawnChooser(VMenuChooser& chooser) {
    GWorldPtr world = MakeWorld(SInt16(chooser.GetWidth()), SInt16(chooser.GetHeight()));
    VPainter painter(world, true);
    chooser.Draw(&painter);
    return world;
  }
  // The distinct colours of the rectangle.
  std::set<UInt32> ColorsIn(GWorldPtr world, const VRect& r) {
    std::set<UInt32> colors;
    for (SInt32 v = r.GetTop(); v < r.GetBottom(); ++v)
      for (SInt32 h = r.GetLeft(); h < r.GetRight(); ++h)
        colors.insert(PixelRGB(world, SInt16(h), SInt16(v)));
    return colors;
  }
  bool SameAsChecker(GWorldPtr world, const VRect& r) {
    GWorldPtr reference = MakeWorld(SInt16(r.GetRight()), SInt16(r.GetBottom()));
    {
      VPainter painter(reference, true);
      painter.FillRectChecker(r);
    }
    for (SInt32 v = r.GetTop(); v < r.GetBottom(); ++v)
      for (SInt32 h = r.GetLeft(); h < r.GetRight(); ++h)
        if (PixelRGB(world, SInt16(h), SInt16(v)) != PixelRGB(reference, SInt16(h), SInt16(v)))
          return false;
    return true;
  }
  // Makes the next pop-up's answer the menu's cell, checking that the
  // menu is small; answers the expected width of the menu's bounds.
  void AnswerCell(platform::test::ScriptedResponder& responder, SInt16 cell, SInt16 smallWidth) {
    const MenuID id = NextMenuId();
    platform::sim::ExpectQuestionCall(
        platform::QuestionKind::kMenu, "PopUpMenuSelect",
        [id, cell, smallWidth](const platform::Question&) {
          Rect bounds{};
          EXPECT_NE(platform::sim::PoppedUpMenuWorld(&bounds), nullptr);
          EXPECT_EQ(bounds.right - bounds.left, smallWidth) << "a small menu";
          return platform::Answer{noErr, SInt32(id) << 16 | cell, {}};
        });
    (void)responder;
  }

  VCommand* colors_ = nullptr;
  VCommand* patterns_ = nullptr;
};

// The record places and sizes the chooser; an icon sets the height and,
// without a width, the width; a missing or short record gives 20 x 20.
TEST_F(MenuChooserTest, TheRecordGivesThePlaceTheSizeTheCommandAndTheIcon) {
  struct Case {
    const char* name;
    std::vector<UInt8> record;  // empty: none
    SInt32 override;
    SInt32 left, top, width, height, command;
    bool icon;
  };
  // The application's no-pattern icon is 20 x 12.
  const std::vector<Case> cases = {
      {"missing", {}, 0, 0, 0, 20, 20, 0, false},
      {"short", Record(kColorCommand, 5, 6, 40, 18, 0, 0, 25), 0, 0, 0, 20, 20, 0, false},
      {"plain", Record(kColorCommand, 5, 6, 40, 18, 0, 7), 0, 5, 6, 40, 18, kColorCommand, false},
      {"override", Record(kColorCommand, 5, 6, 40, 18, 0, 0), kPatternCommand, 5, 6, 40, 18,
       kPatternCommand, false},
      {"icon, no width", Record(kColorCommand, 1, 2, 0, 30, 9016, 0), 0, 1, 2, 46, 16,
       kColorCommand, true},
      {"icon and width", Record(kColorCommand, 1, 2, 50, 30, 9016, 0), 0, 1, 2, 50, 16,
       kColorCommand, true},
  };
  for (const Case& c : cases) {
    VResourceFile* file = c.record.empty() ? FileWith('STR ', 1, {0})
                                           : FileWith(kMenuChooserRecordType, kRecordId, c.record);
    VColorChooser chooser(host_, nullptr, file, kRecordId, c.override);
    EXPECT_EQ(Box(chooser.GetRect()), (std::vector<SInt32>{c.left, c.top, c.width, c.height}))
        << c.name;
    EXPECT_EQ(chooser.GetCommandNumber(), c.command) << c.name;
    EXPECT_EQ(chooser.GetIcon() != nullptr, c.icon) << c.name;
    EXPECT_FALSE(chooser.CanBecomeTarget());
  }
}

// The swatch by kind and value.
TEST_F(MenuChooserTest, TheSwatchShowsTheValue) {
  enum Shows { kChecker, kColor, kText, kNothing };
  struct Case {
    const char* name;
    bool pattern;
    std::function<void(VCommand*)> set;
    SInt32 targetCount;
    Shows shows;
    UInt32 rgb;
  };
  const auto value = [](SInt32 n) { return [n](VCommand* c) { c->SetLongValue(nullptr, n, 0); }; };
  const auto none = [](VCommand* c) { c->SetValue(nullptr, nullptr, false, 0); };
  const auto null = [](VCommand* c) {
    auto* v = new VLong(5);
    v->SetNull(true);
    c->SetValue(nullptr, v, true, 0);
  };
  const std::vector<Case> cases = {
      {"colour without a value", false, none, 0, kChecker, 0},
      {"colour with a null value", false, null, 0, kChecker, 0},
      {"packed blue", false, value(0x00FF0000), 0, kColor, 0x0000FF},
      {"index 3 of two entries: the low bits", false, value(SInt32(0xFF000003)), 2, kColor,
       0x030000},
      {"index 3 of three entries: its text", false, value(SInt32(0xFF000003)), 3, kText, 0},
      {"pattern without a value", true, none, 0, kChecker, 0},
      {"pattern 1: the word for none", true, value(1), 0, kText, 0},
      {"pattern 5", true, value(5), 0, kText, 0},
      {"pattern 0, outside the list", true, value(0), 0, kChecker, 0},
      {"pattern 38, past the list", true, value(38), 0, kChecker, 0},
  };
  for (const Case& c : cases) {
    VCommand* command = c.pattern ? patterns_ : colors_;
    command->SetTarget(c.targetCount ? Texts(c.targetCount) : nullptr, false);
    c.set(command);
    std::unique_ptr<VMenuChooser> chooser;
    if (c.pattern)
      chooser = std::make_unique<VPatternChooser>(host_, kPatternCommand);
    else
      chooser = std::make_unique<VColorChooser>(host_, kColorCommand);
    chooser->ResizeTo(40, 20, false);
    GWorldPtr world = DrawnChooser(*chooser);
    const VRect swatch = chooser->GetSwatchRect();
    EXPECT_EQ(Box(swatch), (std::vector<SInt32>{3, 3, 34, 14}));
    const std::set<UInt32> colors = ColorsIn(world, swatch);
    switch (c.shows) {
      case kChecker: EXPECT_TRUE(SameAsChecker(world, swatch)) << c.name; break;
      case kColor: EXPECT_EQ(colors, std::set<UInt32>{c.rgb}) << c.name; break;
      case kText:
      case kNothing:
        EXPECT_FALSE(SameAsChecker(world, swatch)) << c.name;
        EXPECT_EQ(colors.size() > 1, c.shows == kText) << c.name;
        break;
    }
  }
}

// A chooser without a command draws its box and no swatch.
TEST_F(MenuChooserTest, WithoutACommandOnlyTheButtonIsDrawn) {
  auto boxes = RecordBoxes();
  VColorChooser chooser(host_, 9999);
  chooser.ResizeTo(40, 20, false);
  GWorldPtr world = DrawnChooser(chooser);
  EXPECT_EQ(ColorsIn(world, chooser.GetSwatchRect()).size(), 1u);
  EXPECT_EQ(*boxes, (std::vector<DrawnBox>{{kBoxChooserButton, 0, 0, 0, 40, 20, false, ""}}));
}

// A click pops up a small menu under the chooser on its command; the
// chosen cell sets the value and climbs as the command. A disabled chooser
// pops up nothing, and draws its button and the swatch's frame in state 0.
TEST_F(MenuChooserTest, AClickPopsUpASmallMenuUnlessTheCommandIsDisabled) {
  VColorChooser colorChooser(host_, kColorCommand);
  VPatternChooser patternChooser(host_, kPatternCommand);
  {
    platform::test::ScriptedResponder responder;
    // The Menu Manager's model finds an answered item down the middle of
    // the menu: cell 9, the middle column's first.
    AnswerCell(responder, 9, 115);
    EXPECT_TRUE(Press(&colorChooser, 5, 5, {}));
  }
  VColorMenu probe(host_, kColorCommand);
  probe.Build(nullptr, true, false);
  EXPECT_EQ(colors_->GetLongValue(), probe.GetCellColor(9));
  probe.DisposeMenu(true);
  {
    platform::test::ScriptedResponder responder;
    AnswerCell(responder, 4, 105);
    EXPECT_TRUE(Press(&patternChooser, 5, 5, {}));
  }
  EXPECT_EQ(patterns_->GetLongValue(), 4);
  EXPECT_EQ(host_->sent, (std::vector<SInt32>{kColorCommand, kPatternCommand}));

  VResourceFile* file =
      FileWith(kMenuChooserRecordType, kRecordId, Record(kColorCommand, 0, 0, 0, 0, 9016, 0));
  VColorChooser withIcon(host_, nullptr, file, kRecordId, 0);
  colors_->SetEnabled(false, 0);
  {
    platform::test::ScriptedResponder responder;  // no question
    EXPECT_TRUE(Press(&withIcon, 5, 5, {}));
  }
  EXPECT_EQ(host_->sent.size(), 2u);
  auto boxes = RecordBoxes();
  DrawnChooser(withIcon);
  const VRect swatch = withIcon.GetSwatchRect();
  EXPECT_EQ(Box(swatch), (std::vector<SInt32>{25, 3, 46 - 25 - 3, 16 - 6}));
  EXPECT_EQ(*boxes, (std::vector<DrawnBox>{{kBoxChooserButton, 0, 0, 0, 46, 16, false, ""},
                                           {kBoxChooserSwatchFrame, 0, 25, 3, 18, 10, false, ""}}));
}

// A clone binds its source's command and shares its icon, owning none.
TEST_F(MenuChooserTest, AClonesSharesTheIconAndTheMenuId) {
  VResourceFile* file =
      FileWith(kMenuChooserRecordType, kRecordId, Record(kPatternCommand, 3, 4, 0, 0, 9016, 12));
  VPatternChooser source(host_, nullptr, file, kRecordId, 0);
  ASSERT_TRUE(source.OwnsIcon());
  std::unique_ptr<VFrame> copy(source.Clone(host_, 0));
  auto* clone = dynamic_cast<VPatternChooser*>(copy.get());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetCommand(), patterns_);
  EXPECT_EQ(clone->GetIcon(), source.GetIcon());
  EXPECT_FALSE(clone->OwnsIcon());
  EXPECT_EQ(clone->GetMenuId(), 12);
  EXPECT_EQ(clone->GetPatternCount(), source.GetPatternCount());
}

// ---- line widths ----

constexpr SInt32 kWidthCommand = 540;
constexpr SInt32 kWidthMenuCommand = 541;
constexpr SInt16 kWidthMenuId = 320;

class LineWidthChooserTest : public MenuChooserTest {
 protected:
  void SetUp() override {
    MenuChooserTest::SetUp();
    widths_ = host_->Add(kWidthCommand, "Line width");
    host_->Add(kWidthMenuCommand, "Widths");
    for (SInt32 n = 1; n <= 5; ++n) host_->Add(kWidthMenuCommand + n, "Width " + std::to_string(n));
  }
  // A chooser 40 x `height` whose width menu has the items (tag, text):
  // the menu's command is its record's.
  std::unique_ptr<VLineWidthChooser> Make(const std::vector<std::pair<SInt16, std::string>>& items,
                                          SInt32 height = 20,
                                          SInt32 menuCommand = kWidthMenuCommand) {
    std::vector<menus::test::MenuEntry> entries;
    for (size_t i = 0; i < items.size(); ++i)
      entries.push_back({items[i].second, menus::test::Kind("TEXT"),
                         kWidthMenuCommand + 1 + SInt32(i), items[i].first});
    VResourceFile* file = FileWith(kMenuChooserRecordType, kRecordId,
                                   Record(kWidthCommand, 0, 0, 40, height, 0, kWidthMenuId));
    Add(file, menus::test::Kind("XMNU"), kWidthMenuId,
        menus::test::MenuRecord("Widths", menuCommand, entries));
    return std::make_unique<VLineWidthChooser>(host_, nullptr, file, kRecordId, 0);
  }
  const std::vector<std::pair<SInt16, std::string>> kWidths = {
      {0, "None"}, {1, "1 pt"}, {2, "2 pt"}, {4, "4 pt"}, {100, "More..."}};
  // The rows of the swatch's middle column that the line covers.
  SInt32 LineRows(VLineWidthChooser& chooser) {
    GWorldPtr world = DrawnChooser(chooser);
    const VRect swatch = chooser.GetSwatchRect();
    const SInt16 h = SInt16(swatch.GetLeft() + swatch.GetWidth() / 2);
    const UInt32 background = PixelRGB(world, h, SInt16(swatch.GetTop()));
    SInt32 rows = 0;
    for (SInt32 v = swatch.GetTop(); v < swatch.GetBottom(); ++v)
      if (PixelRGB(world, h, SInt16(v)) != background) ++rows;
    return rows;
  }
  VCommand* widths_ = nullptr;
};

// The width menu is read from the record's menu id; a null width starts
// at 1, drawn as a 1-pixel line; a line never gets thicker than the swatch
// less 2.
TEST_F(LineWidthChooserTest, TheWidthMenuTheNoneLabelAndTheLine) {
  auto chooser = Make(kWidths, 12);
  ASSERT_NE(chooser->GetWidthMenu(), nullptr);
  EXPECT_TRUE(chooser->OwnsWidthMenu());
  EXPECT_EQ(chooser->GetWidthMenu()->GetItemCount(), 5);
  EXPECT_EQ(widths_->GetLongValue(), 1);
  EXPECT_EQ(LineRows(*chooser), 1);
  struct Case {
    SInt32 width, rows;
  };
  // The swatch is 6 high: at most 4.
  for (const Case& c : {Case{2, 2}, Case{4, 4}, Case{10, 4}}) {
    widths_->SetLongValue(nullptr, c.width, 0);
    EXPECT_EQ(LineRows(*chooser), c.rows) << c.width;
  }
}

// The item tagged 0 names the widths below 1: its text shows for them.
TEST_F(LineWidthChooserTest, TheItemTaggedZeroNamesTheWidthsBelowOne) {
  auto chooser = Make({{1, "1 pt"}, {0, "None"}, {0, "Other"}});
  VStr<255> label;
  chooser->GetNoneLabel(label);
  EXPECT_EQ(controls::test::TextOf(label), "None");
  widths_->SetLongValue(nullptr, 0, 0);
  GWorldPtr world = DrawnChooser(*chooser);
  EXPECT_GT(ColorsIn(world, chooser->GetSwatchRect()).size(), 1u);
  EXPECT_FALSE(SameAsChecker(world, chooser->GetSwatchRect()));
  auto unnamed = Make({{1, "1 pt"}});
  unnamed->GetNoneLabel(label);
  EXPECT_EQ(controls::test::TextOf(label), "");
}

// A click marks the item tagged with the current width (the menu's command
// holds its command number, 0 when no item carries the width or the menu
// has none); the width chosen becomes the value and the chooser's command
// climbs; a param of 100 or more climbs as it is.
TEST_F(LineWidthChooserTest, AClickMarksTheCurrentWidthAndTakesTheChosenOne) {
  struct Case {
    const char* name;
    std::vector<std::pair<SInt16, std::string>> items;
    SInt32 width;
    SInt32 marked;
    SInt16 answer;  // the item chosen, 0 none
    SInt32 widthAfter;
    std::vector<SInt32> sent;
  };
  const std::vector<Case> cases = {
      {"2 marked, 4 chosen", kWidths, 2, kWidthMenuCommand + 3, 4, 4, {kWidthCommand}},
      {"3 is no item's", kWidths, 3, 0, 0, 3, {}},
      {"no items", {}, 2, 0, 0, 2, {}},
      {"a param of 100", kWidths, 1, kWidthMenuCommand + 2, 5, 1, {kWidthMenuCommand + 5}},
  };
  for (const Case& c : cases) {
    auto chooser = Make(c.items);
    widths_->SetLongValue(nullptr, c.width, 0);
    host_->sent.clear();
    VCommand* own = chooser->GetWidthMenu()->GetCommand();
    ASSERT_NE(own, nullptr) << c.name;
    {
      platform::test::ScriptedResponder responder;
      const MenuID id = NextMenuId();
      platform::sim::ExpectQuestionCall(
          platform::QuestionKind::kMenu, "PopUpMenuSelect",
          [&c, own, id](const platform::Question&) {
            EXPECT_EQ(own->GetLongValue(), c.marked) << c.name;
            return platform::Answer{noErr, c.answer ? SInt32(id) << 16 | c.answer : 0, {}};
          });
      EXPECT_TRUE(Press(chooser.get(), 5, 5, {}));
    }
    EXPECT_EQ(widths_->GetLongValue(), c.widthAfter) << c.name;
    EXPECT_EQ(host_->sent, c.sent) << c.name;
  }
}

// Nothing pops up for a disabled command or a width menu without a
// command of its own.
TEST_F(LineWidthChooserTest, ADisabledChooserOrACommandlessMenuPopsUpNothing) {
  auto commandless = Make(kWidths, 20, 9999);
  EXPECT_EQ(commandless->GetWidthMenu()->GetCommand(), nullptr);
  auto chooser = Make(kWidths);
  {
    platform::test::ScriptedResponder responder;  // no question
    EXPECT_TRUE(Press(commandless.get(), 5, 5, {}));
    widths_->SetEnabled(false, 0);
    EXPECT_TRUE(Press(chooser.get(), 5, 5, {}));
  }
}

// A copy shares the width menu without owning it; once the source has
// gone, the menu has no owner frame and a choice through the copy sends
// nothing.
TEST_F(LineWidthChooserTest, ACopySharesTheWidthMenuAndSendsNothingOnceItsSourceWent) {
  auto source = Make(kWidths);
  VTextMenu* menu = source->GetWidthMenu();
  std::unique_ptr<VFrame> frame(source->Clone(host_, 0));
  auto* copy = dynamic_cast<VLineWidthChooser*>(frame.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetWidthMenu(), menu);
  EXPECT_FALSE(copy->OwnsWidthMenu());
  EXPECT_EQ(copy->GetCommand(), widths_);
  source.reset();
  EXPECT_EQ(menu->GetOwnerFrame(), nullptr);
  host_->sent.clear();
  {
    platform::test::ScriptedResponder responder;
    const MenuID id = NextMenuId();
    platform::sim::ExpectQuestion(platform::QuestionKind::kMenu, "PopUpMenuSelect",
                                  platform::Answer{noErr, SInt32(id) << 16 | 4, {}});
    EXPECT_TRUE(Press(copy, 5, 5, {}));
  }
  EXPECT_TRUE(host_->sent.empty());
  EXPECT_EQ(widths_->GetLongValue(), 1);
}

// A sheet of choosers in the theme look, the test font drawing every
// family: colours (none, packed, an entry's text), patterns (none, the
// word for none, a pattern, one past the list), line widths (1, 4 of a
// 10 asked in a 6-pixel swatch, the none label) and a disabled chooser
// whose icon is dimmed.
TEST_F(LineWidthChooserTest, ASheetOfSwatchesGolden) {
  platform::sim::RegisterTestFont();
  platform::sim::DrawEveryFamilyWithTestFont(true);
  struct Item {
    int kind;      // 0 colour, 1 pattern, 2 width
    SInt32 value;  // kNoValue: none
    SInt32 height;
  };
  constexpr SInt32 kNoValue = 0x7FFFFFFF;
  const Item items[] = {{0, kNoValue, 20}, {0, 0x000000FF, 20}, {0, SInt32(0xFF000002), 20},
                        {1, kNoValue, 20}, {1, 1, 20},          {1, 12, 20},
                        {1, 40, 20},       {2, 1, 20},          {2, 10, 12},
                        {2, 0, 20}};
  SInt32 number = 900;
  SInt32 at = 0;
  for (const Item& item : items) {
    VCommand* command = host_->Add(++number, "Swatch");
    if (item.kind == 0) command->SetTarget(Texts(3), false);
    std::unique_ptr<VMenuChooser> made;
    if (item.kind == 2) {
      auto chooser = Make({{0, "None"}, {1, "1 pt"}}, item.height);
      chooser->SetCommand(number);
      made = std::move(chooser);
    } else if (item.kind == 1) {
      made = std::make_unique<VPatternChooser>(host_, number);
    } else {
      made = std::make_unique<VColorChooser>(host_, number);
    }
    if (item.value != kNoValue) command->SetLongValue(nullptr, item.value, 0);
    // Five a row.
    made->MoveTo(4 + at % 5 * 48, 4 + at / 5 * 24, false);
    made->ResizeTo(40, item.height, false);
    ++at;
    made.release();  // the host's child from now on
  }
  VResourceFile* file =
      FileWith(kMenuChooserRecordType, kRecordId, Record(kColorCommand, 4, 52, 0, 0, 9016, 0));
  new VColorChooser(host_, nullptr, file, kRecordId, 0);
  colors_->SetLongValue(nullptr, 0x0000FF00, 0);
  colors_->SetEnabled(false, 0);
  host_->Invalidate(kInvalNow);
  platform::RGBImage screen;
  ASSERT_EQ(platform::sim::ScreenImage(&screen), noErr);
  platform::RGBImage part;
  part.width = 256;
  part.height = 76;
  for (SInt32 v = 0; v < part.height; ++v) {
    const auto row = screen.rgb.begin() + ((kContentV + v) * screen.width + kContentH) * 3;
    part.rgb.insert(part.rgb.end(), row, row + part.width * 3);
  }
  platform::draw::test::ExpectImageMatchesGolden(part, "menu-choosers",
                                                 "framework/ui/controls/controls/testdata/golden");
  platform::sim::DrawEveryFamilyWithTestFont(false);
  platform::sim::ResetFonts();
}

}  // namespace menu_chooser_test
