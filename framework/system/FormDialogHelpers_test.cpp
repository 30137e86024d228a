#include "framework/system/FormDialogHelpers.h"

#include <gtest/gtest.h>

#include <map>

#include "framework/system/FrameworkGlobals.h"

namespace {

// The form layer's variables of one dialog, as text arrays.
class FormDialogHelpersTest : public ::testing::Test {
 protected:
  // Only the two hooks these tests need are installed; the others stay null.
  void SetUp() override {
    // Set before any helper runs, because both hooks dereference it.
    current_ = this;
    FormVariableAccess& access = CurrentFormVariableAccess();
    access.setTextArray = [](void* dialog, const std::string& name,
                             const std::vector<std::string>& elements, SInt32 current) {
      // Shows that the helper hands the caller's dialog pointer on unchanged.
      EXPECT_EQ(dialog, &current_->dialog_);
      current_->arrays_[name] = elements;
      current_->currents_[name] = current;
    };
    access.getText = [](void*, const std::string& name) { return current_->texts_[name]; };
  }
  // Clears the hooks before the fixture goes, since current_ would otherwise lead them to a
  // destroyed object.
  void TearDown() override { framework::ResetForTests(); }
  int dialog_ = 0;
  std::map<std::string, std::vector<std::string>> arrays_;
  std::map<std::string, SInt32> currents_;
  std::map<std::string, std::string> texts_;
  // The test running, for the hooks (plain functions).
  static inline FormDialogHelpersTest* current_ = nullptr;
};

TEST_F(FormDialogHelpersTest, TheFontSizeListShowsTheCurrentSize) {
  // Starts at 7 so that the final 0 must have been written by the hook; a missing map entry would
  // read as 0 anyway.
  currents_["vSize"] = 7;
  SetFontSizeChoiceList(&dialog_, "vSize", 11);
  EXPECT_EQ(arrays_["vSize"], (std::vector<std::string>{"11", "6", "8", "9", "10", "12", "14", "16",
                                                        "18", "20", "22", "24", "36"}));
  EXPECT_EQ(currents_["vSize"], 0);
}

TEST_F(FormDialogHelpersTest, OnlyTheDigitsOfAVariableCount) {
  struct Case {
    const char* text;
    SInt16 expected;
  };
  // The cases cover digits split by other characters, a minus sign that is dropped, text without
  // digits, the upper limit, and leading zeros, which are read as decimal.
  const Case cases[] = {
      {"12", 12}, {" 1 2 pt", 12}, {"-5", 5}, {"", 0}, {"none", 0}, {"99999", 32767}, {"007", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    texts_["vMinutes"] = c.text;
    EXPECT_EQ(GetFormVariableNumber(&dialog_, "vMinutes"), c.expected);
  }
}

// A null dialog will do, because the helpers never dereference it themselves and no hook is there
// to receive it.
TEST(FormDialogHelpersWithoutForms, NothingIsSetAndNothingIsRead) {
  SetFontSizeChoiceList(nullptr, "vSize", 12);
  EXPECT_EQ(GetFormVariableNumber(nullptr, "vSize"), 0);
}

}  // namespace

TEST(FormDialogHelpersWithoutForms, TheFormDialogCallsDoNothingAndReadNothing) {
  int dialog = 0;
  SetFormDialogLong(&dialog, "v", 3);
  SetFormDialogText(&dialog, "v", "x");
  FillTextArrayFromStringList(&dialog, "v", {"a", "b"});
  EXPECT_EQ(GetFormDialogLong(&dialog, "v"), 0);
  EXPECT_EQ(GetFormDialogText(&dialog, "v"), "");
  EXPECT_EQ(GetFormDialogArrayText(&dialog, "v", 1), "");
  EXPECT_FALSE(SelectFormDialogPopUpByText(&dialog, "v", "a"));
  EXPECT_EQ(GetFormDialogWindow(&dialog), nullptr);
}

// A pop-up's item chosen by its text; element 0 (the shown value) never
// counts as an item.
TEST(FormDialogHelpersPopUps, AnItemIsSelectedByItsText) {
  // Static so that the lambdas below can use them without a capture.
  static std::vector<std::string> elements;
  // Starts at -1 so that the 0 expected after the fill is seen to come from the hook.
  static SInt32 selected = -1;
  FormVariableAccess& access = CurrentFormVariableAccess();
  access.setTextArray = [](void*, const std::string&, const std::vector<std::string>& e,
                           SInt32 current) {
    elements = e;
    selected = current;
  };
  access.getTextArray = [](void*, const std::string&) { return elements; };
  access.setLong = [](void*, const std::string&, SInt32 value) { selected = value; };
  access.getLong = [](void*, const std::string&) { return selected; };
  access.window = [](void* dialog) { return dialog; };
  int dialog = 0;
  FillTextArrayFromStringList(&dialog, "pop", {"08:00", "08:30", "09:00"});
  EXPECT_EQ(elements, (std::vector<std::string>{"", "08:00", "08:30", "09:00"}));
  EXPECT_EQ(selected, 0);
  struct Case {
    const char* text;
    bool found;
    SInt32 selected;
  };
  // The cases run in order on one selection: it moves to 2, then 3, and both failed searches must
  // leave it at 3. The empty text would match element 0 if that were searched.
  const Case cases[] = {
      {"08:30", true, 2}, {"09:00", true, 3}, {"07:00", false, 3}, {"", false, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SelectFormDialogPopUpByText(&dialog, "pop", c.text), c.found);
    EXPECT_EQ(GetFormDialogLong(&dialog, "pop"), c.selected);
  }
  // The array has four elements, so 3 is the last valid index, while 4 and -1 fall outside on
  // either side.
  EXPECT_EQ(GetFormDialogArrayText(&dialog, "pop", 3), "09:00");
  EXPECT_EQ(GetFormDialogArrayText(&dialog, "pop", 4), "");
  EXPECT_EQ(GetFormDialogArrayText(&dialog, "pop", -1), "");
  EXPECT_EQ(GetFormDialogWindow(&dialog), &dialog);
  EXPECT_EQ(GetFormDialogWindow(nullptr), nullptr) << "a nil dialog has no window";
  // Removes the hooks, which would otherwise stay installed for later tests in the same process.
  framework::ResetForTests();
}
