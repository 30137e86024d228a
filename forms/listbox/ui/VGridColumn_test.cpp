/*
 * Checks a grid column's settings, the control it derives from them, copying between columns, and
 * its stored form. The fixture's helpers bind a column to a process array, build string lists and
 * read back a pop-up's texts, so a test can change one setting and see what the column makes of
 * it. The stream tests write a column to bytes and read them into a fresh column that belongs to
 * no view, first unchanged, then with the event mask's length replaced, then damaged in many ways.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "forms/listbox/ui/GridViewTestFixture.h"
#include "forms/listbox/ui/VGridControlView.h"
#include "framework/core/VObjectArrays.h"
#include "framework/ui/views/VCommand.h"
#include "platform/DamagedInputs.h"

namespace listbox::test {
namespace {

class GridColumnTest : public GridViewTest {
 protected:
  // A column of a one-column view bound to the process array.
  VGridColumn* BoundColumn(const char* name, UInt8 type) {
    // Each call makes another view, so the tests finish with one bound column before they ask for
    // the next.
    VGridView* view = MakeView(1);
    Bind(view, 1, name, type);
    return view->GetGridColumn(1);
  }
  static VArrayString* Items(std::initializer_list<const char*> texts) {
    // The caller owns the returned array: it either passes it on with adoption (true) or holds it
    // itself. The strings are cloned because each VStr here is a temporary that is gone after its
    // statement.
    auto* items = new VArrayString(0);
    for (const char* text : texts) items->AppendStringObject(VStr<255>(text).Clone(), false);
    return items;
  }
  // The texts of the column's pop-up, or "none" without a pop-up.
  static std::vector<std::string> PopupTexts(const VGridColumn& column) {
    // The cast also gives null for a control of another kind, so a check box counts as "none" too.
    // An empty result means something else: a pop-up whose target is no string array, or an empty
    // one.
    auto* popup = dynamic_cast<VGridDropDownView*>(column.GetControl());
    if (!popup) return {"none"};
    std::vector<std::string> texts;
    auto* list = dynamic_cast<VArrayString*>(popup->GetCommand()->GetTarget());
    if (!list) return texts;
    for (SInt32 i = 1; i <= list->GetCount(); ++i) {
      VStr<255> text;
      list->GetString(text, i);
      // MacRoman takes one byte per character, so 255 characters and the terminator just fit.
      char bytes[256];
      text.ToCString(bytes, sizeof bytes, kCharSetMacRoman);
      texts.push_back(bytes);
    }
    return texts;
  }
};

TEST_F(GridColumnTest, RequiredListsAndRequiredItemsExcludeEachOther) {
  VGridColumn* column = MakeView(1)->GetGridColumn(1);
  column->SetRequiredItems(Items({"a", "b"}), true);
  EXPECT_TRUE(column->HasRequiredList());
  // Setting a list number drops the items adopted above; setting items further down puts the
  // number back to -1, which stands for no list.
  column->SetRequiredList(12);
  EXPECT_EQ(column->GetRequiredList(), 12);
  EXPECT_EQ(column->GetRequiredItems(), nullptr);
  // Items given without adopting are copied: the caller keeps its own.
  std::unique_ptr<VArrayString> mine(Items({"x"}));
  column->SetRequiredItems(mine.get(), false);
  EXPECT_EQ(column->GetRequiredList(), -1);
  ASSERT_NE(column->GetRequiredItems(), nullptr);
  EXPECT_NE(column->GetRequiredItems(), mine.get());
  EXPECT_EQ(column->GetRequiredItems()->GetCount(), 1);
  // Null items clear the requirement altogether, since the list number is already -1 from the step
  // before.
  column->SetRequiredItems(nullptr, true);
  EXPECT_FALSE(column->HasRequiredList());
}

TEST_F(GridColumnTest, ControlsFollowTheArrayAndTheFormats) {
  Run("TEXT ARRAY(atTexts;2)");
  Run("BOOLEAN ARRAY(abFlags;2)");
  Run("LONGINT ARRAY(alCounts;2)");
  VGridColumn* texts = BoundColumn("atTexts", kGridTextColumn);
  // Controls on: required items make a pop-up over them.
  texts->SetRequiredItems(Items({"one", "two"}), true);
  // From here on the controls stay enabled while the settings change, so the expectations below
  // also show that each setter brings the control up to date by itself.
  texts->SetControlsEnabled(true);
  EXPECT_EQ(PopupTexts(*texts), (std::vector<std::string>{"one", "two"}));
  // A choice list without required ones still pops up (over its texts).
  texts->SetRequiredItems(nullptr, true);
  EXPECT_EQ(PopupTexts(*texts), (std::vector<std::string>{"none"}));
  texts->SetChoiceList(30000);
  texts->SetRequiredList(30001);
  ASSERT_NE(texts->GetControl(), nullptr);
  // The choice list set before now has to carry the pop-up alone; without it the control would go,
  // as it did when the items were cleared.
  texts->SetRequiredList(-1);
  EXPECT_TRUE(texts->HasChoiceList());
  EXPECT_NE(dynamic_cast<VGridDropDownView*>(texts->GetControl()), nullptr);
  texts->SetControlsEnabled(false);
  EXPECT_EQ(texts->GetControl(), nullptr);

  VGridColumn* flags = BoundColumn("abFlags", kGridBooleanColumn);
  VGridFormat format;
  // This text comes out as "Yes" in the pop-up, so it is looked up, while "off" appears as
  // written. The true text is listed first.
  format.SetTrueText(VStr<80>(":145,1"));
  format.SetFalseText(VStr<80>("off"));
  flags->SetFormat(format, kGridFormatTrueText | kGridFormatFalseText);
  flags->SetControlsEnabled(true);
  EXPECT_EQ(PopupTexts(*flags), (std::vector<std::string>{"Yes", "off"}));
  format.SetBooleanDisplay(kGridBooleanAsCheckBox);
  // Only the display flag is passed this time; the column changes from a pop-up to a check box
  // although both texts are still in the format.
  flags->SetFormat(format, kGridFormatBooleanDisplay);
  ASSERT_NE(flags->GetControl(), nullptr);
  EXPECT_TRUE(flags->GetControl()->IsCheckBoxView());

  VGridColumn* counts = BoundColumn("alCounts", kGridNumberColumn);
  counts->SetControlsEnabled(true);
  EXPECT_EQ(counts->GetControl(), nullptr);
  // A number column has no control by default. The display is changed while the controls are off,
  // so this shows the control made on enabling, not one replaced live.
  counts->SetControlsEnabled(false);
  counts->SetNumberDisplay(2);
  counts->SetControlsEnabled(true);
  ASSERT_NE(counts->GetControl(), nullptr);
  EXPECT_TRUE(counts->GetControl()->IsCheckBoxView());
}

TEST_F(GridColumnTest, ACopyTakesTheSettingsButNotTheNameOrTheMethod) {
  Run("TEXT ARRAY(atSource;2)");
  VGridView* view = MakeView(2);
  Bind(view, 1, "atSource", kGridTextColumn);
  VGridColumn* source = view->GetGridColumn(1);
  VGridColumn* copy = view->GetGridColumn(2);
  source->SetName(VStr<63>("Source"));
  copy->SetName(VStr<63>("Copy"));
  source->SetMethodId(17);
  source->SetEventMask(0x10, 0x2);
  source->SetWidth(55);
  source->SetEnterable(false);
  source->SetChoiceList(4);
  source->SetExcludedList(6);
  source->SetNumberDisplay(2);
  source->GetColors().SetColors(0x010203, 0x040506);
  source->SetRequiredItems(Items({"r"}), true);
  VGridFont font;
  font.SetFontSize(14);
  source->SetFont(font, kGridFontSize);
  source->GetHeader()->SetTitle(VStr<63>("Title"));
  copy->CopyFrom(*source);

  VStr<63> name;
  copy->GetName(name);
  EXPECT_EQ(name.CompareStrings(VStr<63>("Copy"), true), 0);
  // The copy never had a method of its own, so 0 shows that 17 was left behind.
  EXPECT_EQ(copy->GetMethodId(), 0);
  EXPECT_EQ(copy->GetEventMaskWord(0), 0x10u);
  EXPECT_EQ(copy->GetEventMaskWord(1), 0x2u);
  EXPECT_EQ(copy->GetWidth(), 55);
  EXPECT_FALSE(copy->IsEnterable());
  EXPECT_EQ(copy->GetChoiceList(), 4);
  EXPECT_EQ(copy->GetExcludedList(), 6);
  EXPECT_EQ(copy->GetNumberDisplay(), 2);
  EXPECT_EQ(copy->GetColors().GetOddRowColor(), 0x040506);
  ASSERT_NE(copy->GetRequiredItems(), nullptr);
  // The items were adopted by the source, so the copy needs its own array; with a shared one, two
  // columns would own the same object.
  EXPECT_NE(copy->GetRequiredItems(), source->GetRequiredItems());
  EXPECT_TRUE(copy->HasOwnFont());
  EXPECT_EQ(copy->GetEffectiveFont().GetFontSize(), 14);
  ASSERT_NE(copy->GetData(), nullptr);
  // The data object is separate as well, yet names the same process array, so both columns show
  // the same values.
  EXPECT_NE(copy->GetData(), source->GetData());
  EXPECT_EQ(static_cast<VGridVarData*>(copy->GetData())
                ->GetArrayName()
                .CompareStrings(VStr<31>("atSource"), true),
            0);
  VStr<63> title;
  copy->GetHeader()->GetTitle(title);
  EXPECT_EQ(title.CompareStrings(VStr<63>("Title"), true), 0);
}

TEST_F(GridColumnTest, TheStreamFormRestoresEveryPart) {
  VGridView* view = MakeView(1);
  VGridColumn* column = view->GetGridColumn(1);
  Bind(view, 1, "atStored", kGridTextColumn);
  column->SetName(VStr<63>("Names"));
  column->SetWidth(66);
  column->SetWidthLimits(20, 300);
  column->SetDesignVisible(false);
  column->SetResizable(false);
  column->SetEntryFilter(VStr<255>("&9"));
  column->SetChoiceList(3);
  column->SetExcludedList(5);
  column->SetEventMask(0x80000001, 0x4);
  column->SetMethodId(9);
  VGridFont font;
  font.SetItalic(true);
  column->SetFont(font, kGridFontAll);
  VGridFormat format;
  format.SetNumberFormat(VStr<80>("###0.00"));
  column->SetFormat(format, kGridFormatAll);
  column->GetColors().SetColors(0x112233, 0x445566);
  column->SetNumberDisplay(2);
  column->GetHeader()->SetTitle(VStr<63>("Head"));
  const std::vector<UInt8> bytes = StreamBytes(*column);

  VGridColumn read;
  ASSERT_EQ(ReadBytes(&read, bytes), 0);
  EXPECT_EQ(read.GetWidth(), 66);
  EXPECT_EQ(read.GetMinimumWidth(), 20);
  EXPECT_EQ(read.GetMaximumWidth(), 300);
  EXPECT_FALSE(read.IsDesignVisible());
  EXPECT_FALSE(read.IsResizable());
  EXPECT_EQ(read.GetChoiceList(), 3);
  EXPECT_EQ(read.GetExcludedList(), 5);
  EXPECT_EQ(read.GetEventMaskWord(0), 0x80000001u);
  EXPECT_EQ(read.GetEventMaskWord(1), 0x4u);
  EXPECT_EQ(read.GetMethodId(), 9);
  EXPECT_TRUE(read.GetEffectiveFont().IsItalic());
  VStr<80> number;
  read.GetEffectiveFormat().GetNumberFormat(number);
  EXPECT_EQ(number.CompareStrings(VStr<80>("###0.00"), true), 0);
  EXPECT_EQ(read.GetColors().GetEvenRowColor(), 0x112233);
  EXPECT_EQ(read.GetNumberDisplay(), 2);
  ASSERT_NE(read.GetHeader(), nullptr);
  // The header read from the stream must point back to the column that read it, not to the one
  // that was written.
  EXPECT_EQ(read.GetHeader()->GetColumn(), &read);
  ASSERT_NE(read.GetData(), nullptr);
  // Writing the column again must give the same bytes, which also covers parts with no check of
  // their own above, such as the name, the entry filter and the header's title.
  EXPECT_EQ(StreamBytes(read), bytes);
}

// The event mask is stored behind its length: a length other than 8 gives
// what the mask holds and the rest is skipped; a length the stream cannot
// hold stops the reading.
TEST_F(GridColumnTest, TheEventMaskLengthIsCheckedAgainstTheStream) {
  VGridColumn column;
  // The mask's bytes run from 1 to 8, so together with the length they form a pattern that can be
  // searched for, without counting the fields in front.
  column.SetEventMask(0x01020304, 0x05060708);
  column.SetMethodId(3);
  const std::vector<UInt8> sound = StreamBytes(column);
  // The length follows the name (4 + 0 bytes for an empty one... its stored
  // form), three words, three flags, the filter and three words.
  const std::vector<UInt8> lengthBytes = {0, 0, 0, 8, 1, 2, 3, 4, 5, 6, 7, 8};
  const auto at = std::search(sound.begin(), sound.end(), lengthBytes.begin(), lengthBytes.end());
  ASSERT_NE(at, sound.end());
  const size_t offset = size_t(at - sound.begin());
  // Length 12 fills both words and skips four bytes; length 4 fills the low word and leaves the
  // high one 0. The last two lengths are more than the stream holds, so reading ends with an error
  // and the mask and method keep 0.
  const struct {
    std::vector<UInt8> mask;
    SInt32 error;
    UInt32 low, high;
    SInt16 method;
  } cases[] = {
      {{0, 0, 0, 12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9}, 0, 0x01020304, 0x05060708, 3},
      {{0, 0, 0, 4, 1, 2, 3, 4}, 0, 0x01020304, 0, 3},
      {{0, 0, 0, 0}, 0, 0, 0, 3},
      {{0x7F, 0, 0, 0}, kStreamEndOfDataErr, 0, 0, 0},
      {{0xFF, 0xFF, 0xFF, 0xFF}, kStreamEndOfDataErr, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "length byte " << int(c.mask[3]));
    std::vector<UInt8> bytes(sound.begin(), sound.begin() + SInt64(offset));
    bytes.insert(bytes.end(), c.mask.begin(), c.mask.end());
    // What followed the mask stays unchanged, so a method number of 3 proves that the reader went
    // on at the right byte.
    bytes.insert(bytes.end(), sound.begin() + SInt64(offset + lengthBytes.size()), sound.end());
    VGridColumn read;
    EXPECT_EQ(ReadBytes(&read, bytes), c.error);
    EXPECT_EQ(read.GetEventMaskWord(0), c.low);
    EXPECT_EQ(read.GetEventMaskWord(1), c.high);
    EXPECT_EQ(read.GetMethodId(), c.method);
  }
}

TEST_F(GridColumnTest, DamagedColumnStreamsStayInsideTheirBytes) {
  VGridView* view = MakeView(1);
  VGridColumn* column = view->GetGridColumn(1);
  Bind(view, 1, "atDamaged", kGridTextColumn);
  column->SetName(VStr<63>("Damaged"));
  VGridFont font;
  column->SetFont(font, kGridFontAll);
  VGridFormat format;
  format.SetTrueText(VStr<80>("true"));
  column->SetFormat(format, kGridFormatAll);
  column->GetHeader()->SetTitle(VStr<63>("Head"));
  const std::vector<UInt8> sound = StreamBytes(*column);
  platform::damage::InputDamager damager(sound, {{0, 4}}, 141);
  for (UInt32 n = 0; n < 400; ++n) {
    std::string what;
    const std::vector<UInt8> bytes = damager.Make(n, &what);
    // A fresh column for each copy keeps one damaged read from affecting the next. Whether the
    // read succeeds does not matter, and even a partly read column must be writable again.
    VGridColumn read;
    (void)ReadBytes(&read, bytes);
    (void)StreamBytes(read);
    // The loop has no expectation of its own, so a failure comes from the code it calls. Stopping
    // at the first one names the copy that caused it.
    if (HasFailure()) {
      ADD_FAILURE() << "copy " << n << ": " << what;
      return;
    }
  }
}

}  // namespace
}  // namespace listbox::test
