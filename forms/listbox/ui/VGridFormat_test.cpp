/*
 * Checks three sides of a column format: the text it makes of a value, the fields a masked copy
 * takes, and its stream form. The text test needs a view with a real column, because the check box
 * choice for numbers sits in the column while the one for booleans sits in the format. The copy
 * test relies on a new format starting with empty texts and codes of 1. The stream test writes one
 * filled format to bytes and then reads those bytes whole, cut short and damaged.
 */
#include "forms/listbox/ui/VGridFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/listbox/ui/GridViewTestFixture.h"
#include "framework/core/VBoolean.h"
#include "framework/core/VDate.h"
#include "framework/core/VReal.h"
#include "platform/DamagedInputs.h"

namespace listbox::test {
namespace {

// The 256 bytes hold the longest VStr<255> in a one-byte character set, plus the closing zero.
std::string Text(const VString& text) {
  char bytes[256];
  text.ToCString(bytes, sizeof bytes, kCharSetMacRoman);
  return bytes;
}

class GridFormatTest : public GridViewTest {};

TEST_F(GridFormatTest, ValuesBecomeTheirTexts) {
  VGridView* view = MakeView(1);
  VGridColumn* column = view->GetGridColumn(1);
  VGridFormat format;
  format.SetTrueText(VStr<80>(":145,1"));
  VBoolean yes(true), no(false);
  VReal number(12.5), negative(-3);
  VStr<255> text("Ada");
  DateRecord empty;
  VDate nullDate(empty);
  const struct {
    const VValue* value;
    UInt8 booleanDisplay, numberDisplay;
    std::string expected;
  } cases[] = {
      {&yes, 1, 1, "Yes"},      // resolved from the string list
      {&no, 1, 1, ""},          // an empty false text draws nothing
      {&yes, 2, 1, ""},         // shown by the check box
      {&number, 1, 1, "12.5"},  // as the language writes it
      {&number, 1, 2, ""},      // shown by the three-state check box
      {&text, 1, 1, "Ada"},    {&negative, 1, 1, "-3"},
      {&nullDate, 1, 1, ""},  // the null date draws nothing
      {nullptr, 1, 1, ""},
  };
  // The rows share one format and one column, so both display codes are set again for each row;
  // otherwise a check box choice would carry over and empty the next row's text.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    format.SetBooleanDisplay(c.booleanDisplay);
    column->SetNumberDisplay(c.numberDisplay);
    VStr<255> out;
    format.GetValueText(column, c.value, out);
    EXPECT_EQ(Text(out), c.expected);
  }
}

TEST_F(GridFormatTest, CopiesTakeTheMaskedFieldsOnly) {
  // Each field gets a value that differs from its default, so one copied without its mask bit
  // shows up.
  VGridFormat source;
  source.SetTextFormat(VStr<80>("t"));
  source.SetNumberFormat(VStr<80>("n"));
  source.SetDateFormat(4);
  source.SetTimeFormat(5);
  source.SetPictureFormat(6);
  source.SetBooleanDisplay(2);
  source.SetTrueText(VStr<80>("y"));
  source.SetFalseText(VStr<80>("f"));
  source.SetCheckBoxTitle(VStr<80>("c"));
  const UInt32 masks[] = {kGridFormatText,     kGridFormatNumber,    kGridFormatDate,
                          kGridFormatTime,     kGridFormatPicture,   kGridFormatBooleanDisplay,
                          kGridFormatTrueText, kGridFormatFalseText, kGridFormatCheckBoxTitle};
  for (UInt32 mask : masks) {
    SCOPED_TRACE(mask);
    // A new copy for each mask keeps earlier fields out: with kGridFormatDate the date code
    // becomes 4 while the time code must still be 1.
    VGridFormat copy;
    copy.CopyFrom(source, mask);
    VStr<80> t;
    copy.GetTextFormat(t);
    EXPECT_EQ(t.GetLength() != 0, mask == kGridFormatText);
    copy.GetNumberFormat(t);
    EXPECT_EQ(t.GetLength() != 0, mask == kGridFormatNumber);
    EXPECT_EQ(copy.GetDateFormat(), mask == kGridFormatDate ? 4 : 1);
    EXPECT_EQ(copy.GetTimeFormat(), mask == kGridFormatTime ? 5 : 1);
    EXPECT_EQ(copy.GetPictureFormat(), mask == kGridFormatPicture ? 6 : 1);
    EXPECT_EQ(copy.GetBooleanDisplay(), mask == kGridFormatBooleanDisplay ? 2 : 1);
    copy.GetTrueText(t);
    EXPECT_EQ(t.GetLength() != 0, mask == kGridFormatTrueText);
    copy.GetFalseText(t);
    EXPECT_EQ(t.GetLength() != 0, mask == kGridFormatFalseText);
    copy.GetCheckBoxTitle(t);
    EXPECT_EQ(t.GetLength() != 0, mask == kGridFormatCheckBoxTitle);
  }
}

TEST_F(GridFormatTest, TheStreamFormRoundTripsAndStopsAtItsEnd) {
  VGridFormat format;
  format.SetTextFormat(VStr<80>("&@"));
  format.SetNumberFormat(VStr<80>("##0"));
  format.SetDateFormat(3);
  format.SetTimeFormat(2);
  format.SetPictureFormat(5);
  format.SetBooleanDisplay(2);
  format.SetTrueText(VStr<80>("on"));
  format.SetFalseText(VStr<80>("off"));
  format.SetCheckBoxTitle(VStr<80>("Member"));
  const std::vector<UInt8> bytes = StreamBytes(format);
  VGridFormat read;
  ASSERT_EQ(ReadBytes(&read, bytes), 0);
  // Writing the read format again compares all the streamed fields at once; one lost on reading
  // would come out as its default and change the bytes.
  EXPECT_EQ(StreamBytes(read), bytes);
  // Every shorter stream reports its end, and what was read stays.
  for (size_t n = 0; n < bytes.size(); ++n) {
    // The lengths run from the empty stream to one byte short of the whole, and each needs a
    // format that holds nothing from the read before.
    VGridFormat partial;
    EXPECT_NE(ReadBytes(&partial, std::vector<UInt8>(bytes.begin(), bytes.begin() + SInt64(n))), 0)
        << n;
  }
  platform::damage::InputDamager damager(bytes, {{0, 4}}, 143);
  for (UInt32 n = 0; n < 200; ++n) {
    std::string what;
    VGridFormat damaged;
    (void)ReadBytes(&damaged, damager.Make(n, &what));
    // A damaged stream may be read or refused, so its result is not checked; the loop ends at the
    // first recorded failure and reports which damage led to it.
    if (HasFailure()) {
      ADD_FAILURE() << what;
      return;
    }
  }
}

}  // namespace
}  // namespace listbox::test
