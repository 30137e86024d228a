// The colour picker is a question to the Responder: the colour confirmed
// comes back in 24 bits, a cancel (or the daemon, which cancels pickers)
// leaves the caller's colour alone, and nothing is asked without a colour
// to fill.
#include "framework/system/ColorPicker.h"

#include <gtest/gtest.h>

#include "framework/core/FrameworkTestFixture.h"
#include "platform/Responder.h"
#include "platform/ResponderTestSupport.h"

namespace {

class ColorPickerTest : public FrameworkTest {};

TEST_F(ColorPickerTest, TheConfirmedColourComesBackAndACancelKeepsTheCallersColour) {
  struct Case {
    const char* what;
    bool scripted;
    platform::Answer answer;
    bool chosen;
    SInt32 color;
  };
  const Case cases[] = {
      {"confirmed", true, platform::Answer{noErr, 0x00123456, {}}, true, 0x123456},
      {"confirmed with high bits", true, platform::Answer{noErr, SInt32(0x7F00FF00), {}}, true,
       0x00FF00},
      {"cancelled", true, platform::CancelAnswer(), false, 0x00C08040},
      {"the daemon", false, {}, false, 0x00C08040},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SInt32 color = 0x00C08040;
    {
      platform::test::ScriptedResponder responder;
      if (c.scripted)
        responder.Expect(platform::QuestionKind::kPicker, "ChooseColorDialog", c.answer);
      else
        platform::sim::EndResponderScript();
      (void)platform::sim::TakeAskedQuestions();
      EXPECT_EQ(ChooseColorDialog(nullptr, &color), c.chosen);
      const std::vector<platform::Question> asked = platform::sim::TakeAskedQuestions();
      ASSERT_EQ(asked.size(), 1u);
      EXPECT_EQ(asked[0].kind, platform::QuestionKind::kPicker);
      ASSERT_FALSE(asked[0].texts.empty());
      EXPECT_EQ(asked[0].texts.back(), "colour 0xC08040");
    }
    EXPECT_EQ(color, c.color);
  }
  (void)platform::sim::TakeAskedQuestions();
  EXPECT_FALSE(ChooseColorDialog(nullptr, nullptr));
  EXPECT_TRUE(platform::sim::TakeAskedQuestions().empty());
}

}  // namespace
