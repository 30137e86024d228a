#include "forms/listbox/ui/VGridControls.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "forms/listbox/ui/GridViewTestFixture.h"
#include "forms/listbox/ui/VGridControlView.h"
#include "framework/core/VBoolean.h"
#include "framework/core/VLong.h"
#include "framework/core/VObjectArrays.h"
#include "framework/system/VPoint.h"
#include "framework/ui/controls/controls/VDropWindow.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VCommand.h"
#include "platform/Events.h"
#include "platform/ResponderTestSupport.h"

namespace listbox::test {
namespace {

// A view that keeps the messages its controls send.
class MessageCatcher : public VView {
 public:
  explicit MessageCatcher(VView* parent) : VView(parent) {}
  bool CanBecomeTarget() override { return true; }
  SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param) override {
    messages.push_back({message, param});
    return VView::HandleMessage(sender, message, param);
  }
  std::vector<std::pair<SInt32, intptr_t>> messages;
};

VArrayString* Choices(SInt32 count) {
  auto* choices = new VArrayString;
  for (SInt32 i = 1; i <= count; ++i) {
    VStr<255> text("item ");
    text.AppendLong(i, 0);
    choices->AppendStringObject(new VStr<255>(text), false);
  }
  return choices;
}

class GridControlTest : public GridViewTest {};

// A three-state box cycles 0, 1, 2 and back; any other value draws mixed
// and goes to 0; every toggle is told once; a disabled command draws the
// disabled states.
TEST_F(GridControlTest, AThreeStateBoxCyclesAndAnOddValueDrawsMixed) {
  MessageCatcher catcher(host_);
  auto* view = new VGridCheckBoxView(&catcher, true);
  VGridCheckBox& box = *view->GetCheckBox();
  const VClic click;
  const struct {
    SInt32 value, drawn, after;
  } cases[] = {{0, 0, 1}, {1, 1, 2}, {2, 2, 0}, {5, 2, 0}, {-1, 2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    box.GetCommand()->SetValue(nullptr, new VLong(c.value), true, 0);
    EXPECT_EQ(box.GetDrawState(), c.drawn);
    catcher.messages.clear();
    EXPECT_TRUE(box.Activate(click));
    EXPECT_EQ(box.GetCommand()->GetValue()->GetLong(), c.after);
    ASSERT_EQ(catcher.messages.size(), 1u);
    EXPECT_EQ(catcher.messages[0].first, kGridCheckBoxCommand);
    EXPECT_EQ(catcher.messages[0].second, intptr_t(&box));
  }
  box.GetCommand()->SetEnabled(false, 0);
  box.GetCommand()->SetValue(nullptr, new VLong(1), true, 0);
  EXPECT_EQ(box.GetDrawState(), 161);

  VGridCheckBoxView twoStates(nullptr, false);
  VGridCheckBox& two = *twoStates.GetCheckBox();
  EXPECT_EQ(two.GetDrawState(), 0);
  EXPECT_TRUE(two.Activate(click));
  EXPECT_EQ(two.GetDrawState(), 1);
  EXPECT_TRUE(two.Activate(click));
  EXPECT_EQ(two.GetDrawState(), 0);
}

// The 14 x 16 box sits at the left bottom of the cell inset by 2; a click
// in it toggles, a click beside it does nothing.
TEST_F(GridControlTest, AClickBesideTheBoxDoesNotToggle) {
  MessageCatcher catcher(host_);
  auto* view = new VGridCheckBoxView(&catcher, false);
  VGridCheckBox& box = *view->GetCheckBox();
  const VRect cell(10, 20, 60, 24);
  view->MoveTo(cell.GetLeft(), cell.GetTop(), false);
  view->ResizeTo(cell.GetWidth(), cell.GetHeight(), false);
  VRect where;
  box.GetBoxRect(where);
  EXPECT_EQ(where.GetLeft(), 12);
  EXPECT_EQ(where.GetTop(), 20 + 24 - 2 - 16);
  EXPECT_EQ(where.GetWidth(), 14);
  EXPECT_EQ(where.GetHeight(), 16);
  const struct {
    SInt32 h, v;  // in the parent's coordinates
    bool toggles;
  } clicks[] = {{12, 26, true}, {25, 41, true}, {26, 30, false}, {11, 30, false}, {40, 30, false}};
  for (const auto& c : clicks) {
    SCOPED_TRACE(testing::Message() << c.h << "," << c.v);
    box.GetCommand()->SetValue(nullptr, new VBoolean(false), true, 0);
    catcher.messages.clear();
    EXPECT_EQ(view->ContainsPoint(VPoint(c.h, c.v)), c.toggles);
    // The view takes the click in its own coordinates, as dispatched.
    VClic click;
    click.Set(c.h - cell.GetLeft(), c.v - cell.GetTop());
    EXPECT_EQ(view->Click(&click), c.toggles);
    EXPECT_EQ(box.GetCommand()->GetValue()->GetBoolean(), c.toggles);
    EXPECT_EQ(catcher.messages.size(), c.toggles ? 1u : 0u);
  }
  // A disabled command: neither a click in the box nor a press operates.
  box.GetCommand()->SetEnabled(false, 0);
  VClic inBox;
  inBox.Set(2, 6);
  EXPECT_FALSE(view->Click(&inBox));
  EXPECT_FALSE(view->Press(&inBox));
  EXPECT_FALSE(box.GetCommand()->GetValue()->GetBoolean());

  VGridDropDownView arrow(nullptr, nullptr);
  arrow.GetControl()->GetBoxRectIn(cell, where);
  EXPECT_EQ(where.GetLeft(), 10 + 60 - 2 - 7);
  EXPECT_EQ(where.GetTop(), 20 + 24 - 2 - 7);
}

// The open list's height by its choices and maximum; an empty list does
// not open.
TEST_F(GridControlTest, TheDropDownListsHeightFollowsItsChoicesAndMaximum) {
  const struct {
    SInt32 choices, maximum, height;
    bool opens;
  } cases[] = {
      {20, -1, 98, true}, {20, 60, 57, true}, {3, -1, 42, true},
      {3, 60, 42, true},  {1, -1, 14, true},  {0, -1, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.choices << " choices, maximum " << c.maximum);
    std::unique_ptr<VArrayString> choices(Choices(c.choices));
    VGridDropDownView view(nullptr, choices.get());
    VGridDropDown& dropDown = *view.GetDropDown();
    dropDown.SetMaximumListHeight(c.maximum);
    EXPECT_EQ(dropDown.GetOpenListHeight(), c.height);
    EXPECT_EQ(dropDown.GetList()->GetDropListHeight(0), c.height);
    EXPECT_EQ(dropDown.CanOpen(), c.opens);
    VClic press;
    EXPECT_EQ(view.Press(&press), c.opens);
    EXPECT_EQ(dropDown.IsOpen(), c.opens);
  }
}

// A choice puts its text in the command and tells the view; Escape, or
// no choice, leaves the value as it was and tells nothing. Outside any
// window the list stays open until its tracking ends.
TEST_F(GridControlTest, EscapeInTheOpenListLeavesTheValueAndSendsNothing) {
  MessageCatcher catcher(nullptr);
  std::unique_ptr<VArrayString> choices(Choices(4));
  auto* view = new VGridDropDownView(&catcher, choices.get());
  VGridDropDown& dropDown = *view->GetDropDown();
  const VClic click;
  dropDown.GetCommand()->SetStringValue(nullptr, VStr<255>("item 1"), 0);
  const struct {
    const char* what;
    SInt32 chosen;
    bool cancelled;
    const char* value;
    size_t messages;
  } cases[] = {
      {"escape", 3, true, "item 1", 0},
      {"no choice", 0, false, "item 1", 0},
      {"beyond the list", 5, false, "item 1", 0},
      {"a choice", 3, false, "item 3", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    catcher.messages.clear();
    ASSERT_TRUE(dropDown.Activate(click));
    EXPECT_EQ(dropDown.EndTracking(c.chosen, c.cancelled), c.messages == 1);
    EXPECT_FALSE(dropDown.IsOpen());
    VStr<255> value;
    dropDown.GetCommand()->GetValueText(value);
    EXPECT_TRUE(value.CompareWithCString(c.value, kCharSetMacRoman, true) == 0);
    EXPECT_EQ(catcher.messages.size(), c.messages);
  }
  // A closed list takes no choice.
  EXPECT_FALSE(dropDown.EndTracking(2, false));
}

// In a window the drop-down opens a real pop-up list over its cell (the
// cell's width less 5, 98 pixels for 20 choices) that tracks the person:
// a row clicked, or the row the arrows reached when Return or Tab ends
// the list, becomes the value and the view is told once; Escape or nobody
// there leaves the value and tells nothing. The focus comes back and the
// list goes.
TEST_F(GridControlTest, ADropDownCellsPopUpListChoosesWithTheMouseAndCancelsWithEscape) {
  // The keys as the keyboard posts them: (virtual key, character).
  using Key = std::pair<UInt32, UInt32>;
  const Key kDown{0x7D, 0x1F}, kReturn{0x24, 0x0D}, kTab{0x30, 0x09}, kEscape{0x35, 0x1B};
  struct Case {
    const char* what;
    SInt32 row;             // the row clicked; 0: none
    std::vector<Key> keys;  // typed instead
    const char* value;      // the command's value afterwards
    size_t messages;
  };
  const Case cases[] = {
      {"row 3 clicked", 3, {}, "item 3", 1},
      {"escape", 0, {kEscape}, "item 1", 0},
      {"down, then escape", 0, {kDown, kEscape}, "item 1", 0},
      {"down, then return", 0, {kDown, kReturn}, "item 2", 1},
      {"tab takes the row reached", 0, {kDown, kDown, kTab}, "item 3", 1},
      {"nobody there", 0, {}, "item 1", 0},
  };
  MessageCatcher catcher(host_);
  catcher.ResizeTo(200, 100, false);
  ASSERT_TRUE(catcher.RequestTarget());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<VArrayString> choices(Choices(20));
    // The view laid over its cell in the catcher, as the grid lays it
    // into a pane.
    const VRect cell(10, 20, 80, 18);
    auto* view = new VGridDropDownView(&catcher, choices.get());
    view->MoveTo(cell.GetLeft(), cell.GetTop(), false);
    view->ResizeTo(cell.GetWidth(), cell.GetHeight(), false);
    VGridDropDown& dropDown = *view->GetDropDown();
    dropDown.GetCommand()->SetStringValue(nullptr, VStr<255>("item 1"), 0);
    catcher.messages.clear();
    SInt32 listWidth = 0, listHeight = 0;
    OSType frameType = 0;
    platform::test::ScriptedResponder script;
    platform::sim::ExpectQuestionCall(
        platform::QuestionKind::kTracking, "drop-down list", [&](const platform::Question&) {
          VGridDropDownList* list = dropDown.GetList();
          const VWindow* window = list ? list->GetDropWindow() : nullptr;
          if (!window) return platform::ItemAnswer(0);
          frameType = list->GetFrameType();
          listWidth = list->GetWidth();
          listHeight = window->GetHeight();
          if (c.row > 0) {
            const Point at{SInt16(window->GetTop() + (c.row - 1) * 14 + 5),
                           SInt16(window->GetLeft() + 10)};
            platform::sim::QueueMousePath({{at, true, 0}, {at, false, 0}});
            platform::sim::SetMouse(at, true);
            platform::sim::PostInput(mouseDown, 0, 0, at);
          } else if (!c.keys.empty()) {
            for (const Key& key : c.keys)
              platform::sim::PostInput(keyDown, key.second | (key.first << 8), 0, Point{0, 0});
          } else {
            return platform::ItemAnswer(0);
          }
          return platform::ItemAnswer(1);
        });
    VClic click;
    click.Set(80 - 2 - 3, 18 - 2 - 3);
    EXPECT_TRUE(view->Click(&click));
    platform::sim::ResetInputState();
    EXPECT_EQ(frameType, OSType('LBDD'));
    EXPECT_EQ(listWidth, 75);
    EXPECT_EQ(listHeight, 98);
    EXPECT_FALSE(dropDown.IsOpen());
    // The list stays the view's child, closed.
    ASSERT_NE(dropDown.GetList(), nullptr);
    EXPECT_EQ(dropDown.GetList()->GetParent(), view);
    EXPECT_EQ(dropDown.GetList()->GetDropWindow(), nullptr);
    VStr<255> value;
    dropDown.GetCommand()->GetValueText(value);
    EXPECT_EQ(value.CompareWithCString(c.value, kCharSetMacRoman, true), 0);
    std::vector<std::pair<SInt32, intptr_t>> told;
    for (const auto& m : catcher.messages)
      if (m.first == kGridDropDownCommand) told.push_back(m);
    ASSERT_EQ(told.size(), c.messages);
    if (!told.empty()) {
      EXPECT_EQ(told[0].second, intptr_t(&dropDown));
    }
    EXPECT_TRUE(catcher.IsTarget());
    delete view;
  }
}

// The title goes from the box's right edge (inset by 3 and 2) to the
// cell's, at the bottom by its height; the box and the title are then
// centred on each other, the lower centre winning.
TEST_F(GridControlTest, ACheckBoxsTitleSitsBesideItsBoxTheLowerCentreWinning) {
  const struct {
    SInt32 cellHeight, textHeight;
    SInt32 boxTop, titleTop;
  } cases[] = {
      // box centre 14, title centre 16: the box moves down 2
      {24, 11, 8, 11},
      // box centre 14, title centre 12: the title moves down 2
      {24, 20, 6, 4},
      // equal centres: nothing moves
      {24, 16, 6, 6},
      {40, 10, 25, 28},
  };
  VGridCheckBoxView view(nullptr, false);
  const VGridCheckBox& box = *view.GetCheckBox();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cellHeight << " high, text " << c.textHeight);
    const VRect cell(10, 0, 80, c.cellHeight);
    VRect where, title;
    box.PlaceTitle(cell, c.textHeight, &where, &title);
    EXPECT_EQ(where.GetLeft(), 12);
    EXPECT_EQ(where.GetTop(), c.boxTop);
    EXPECT_EQ(where.GetHeight(), 16);
    EXPECT_EQ(title.GetLeft(), 12 + 14 + 3);
    EXPECT_EQ(title.GetRight(), 10 + 80 - 3);
    EXPECT_EQ(title.GetTop(), c.titleTop);
    EXPECT_EQ(title.GetHeight(), c.textHeight);
  }
}

// A check box cell of a run-time view is drawn by its column's control:
// the title beside the box in the column's text frame, framed in grey when
// asked; without a title nothing is drawn beside the box.
TEST_F(GridControlTest, ACheckBoxCellDrawsItsTitleBesideTheBox) {
  Run("BOOLEAN ARRAY(abPaid;1)");
  Run("abPaid{1}:=True");
  const struct {
    const char* title;
    bool framed;
    bool titleDrawn;
  } cases[] = {{"", false, false}, {"Paid", false, true}, {"Paid", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "'" << c.title << "' framed " << c.framed);
    delete view_;
    DrawingGridView* view = MakeDrawingView(1, 90, 30);
    view->SetColumnHeaderShown(false, false);
    view->SetRowHeight(24, 0, false);
    Bind(view, 1, "abPaid", kGridBooleanColumn);
    VGridColumn* column = view->GetGridColumn(1);
    VGridFormat format;
    format.SetBooleanDisplay(kGridBooleanAsCheckBox);
    format.SetCheckBoxTitle(VStr<80>(c.title));
    column->SetFormat(format, kGridFormatBooleanDisplay | kGridFormatCheckBoxTitle);
    column->SetControlsEnabled(true);
    ASSERT_TRUE(column->GetControl()->IsCheckBox());
    auto* box = static_cast<VGridCheckBoxView*>(column->GetControl())->GetCheckBox();
    box->SetFramedTitle(c.framed);
    view->SetGridRowCount(1);
    view->UpdateLayout(false);
    // The first drawing makes the column's text frame; the second draws
    // the title with it.
    DisposeGWorld(DrawGrid(view));
    GWorldPtr world = DrawGrid(view);
    EXPECT_EQ(box->GetCommand()->GetValue()->GetBoolean(), true);
    // The box takes x 2 to 15; the title starts at 19, its grey frame at 17.
    SInt32 inTitle = 0, onFrame = 0;
    for (SInt16 y = 0; y < 23; ++y) {
      for (SInt16 x = 19; x < 60; ++x) inTitle += PixelRGB(world, x, y) != 0xFFFFFFu;
      onFrame += PixelRGB(world, 17, y) != 0xFFFFFFu;
    }
    EXPECT_EQ(inTitle > 0, c.titleDrawn);
    EXPECT_EQ(onFrame > 0, c.framed);
    DisposeGWorld(world);
  }
}

// A column's control view carries the control its cells are operated
// with: a two-state box for booleans, a three-state one for numbers shown
// as check boxes, a drop-down over the required items.
TEST_F(GridControlTest, AColumnsControlViewCarriesTheCellControl) {
  Run("TEXT ARRAY(atTexts;2)");
  Run("BOOLEAN ARRAY(abFlags;2)");
  Run("LONGINT ARRAY(alCounts;2)");
  VGridView* view = MakeView(3);
  Bind(view, 1, "atTexts", kGridTextColumn);
  Bind(view, 2, "abFlags", kGridBooleanColumn);
  Bind(view, 3, "alCounts", kGridNumberColumn);

  VGridColumn* flags = view->GetGridColumn(2);
  VGridFormat format;
  format.SetBooleanDisplay(kGridBooleanAsCheckBox);
  format.SetCheckBoxTitle(VStr<80>("Paid"));
  flags->SetFormat(format, kGridFormatBooleanDisplay | kGridFormatCheckBoxTitle);
  flags->SetControlsEnabled(true);
  ASSERT_NE(flags->GetControl(), nullptr);
  auto* two = dynamic_cast<VGridCheckBox*>(flags->GetControl()->GetControl());
  ASSERT_NE(two, nullptr);
  EXPECT_FALSE(two->IsThreeState());
  // Titled as the format says, and drawing its title with its column's
  // text frame.
  VStr<255> title;
  two->GetTitle(title);
  EXPECT_EQ(title.CompareWithCString("Paid", kCharSetMacRoman, true), 0);
  EXPECT_EQ(two->GetColumn(), flags);
  // A font change of the column reaches its control whole, the column's
  // other fields with it.
  VGridFont bigger;
  bigger.SetFontSize(14);
  flags->SetFont(bigger, kGridFontSize);
  EXPECT_EQ(two->GetFont().GetFontSize(), 14);
  EXPECT_EQ(two->GetFont().GetFontNumber(), flags->GetEffectiveFont().GetFontNumber());

  VGridColumn* counts = view->GetGridColumn(3);
  counts->SetNumberDisplay(2);
  counts->SetControlsEnabled(true);
  ASSERT_NE(counts->GetControl(), nullptr);
  auto* three = dynamic_cast<VGridCheckBox*>(counts->GetControl()->GetControl());
  ASSERT_NE(three, nullptr);
  EXPECT_TRUE(three->IsThreeState());

  VGridColumn* texts = view->GetGridColumn(1);
  auto* items = new VArrayString;
  items->AppendStringObject(new VStr<255>("one"), false);
  items->AppendStringObject(new VStr<255>("two"), false);
  texts->SetRequiredItems(items, true);
  texts->SetControlsEnabled(true);
  ASSERT_NE(texts->GetControl(), nullptr);
  auto* dropDown = dynamic_cast<VGridDropDown*>(texts->GetControl()->GetControl());
  ASSERT_NE(dropDown, nullptr);
  EXPECT_EQ(dropDown->CountChoices(), 2);
  ASSERT_TRUE(dropDown->Activate(VClic()));
  ASSERT_TRUE(dropDown->EndTracking(2, false));
  VStr<255> chosen;
  dropDown->GetCommand()->GetValueText(chosen);
  EXPECT_EQ(chosen.CompareWithCString("two", kCharSetMacRoman, true), 0);
}

}  // namespace
}  // namespace listbox::test
