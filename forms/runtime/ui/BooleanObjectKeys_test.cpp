// The keys of a boolean object.
#include "forms/runtime/ui/BooleanObjectKeys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace forms::boolean_test {
namespace {

// Length byte first, then the characters; the text must fit in 255 bytes.
struct Title {
  explicit Title(const std::string& text) {
    bytes[0] = UInt8(text.size());
    std::memcpy(bytes + 1, text.data(), text.size());
  }
  Str255 bytes;
};

// Handled and changed are separate answers: x leaves the value at 1 yet is still handled, while a
// key-up is neither. The x row also needs the string list's labels not to begin with x, since an
// unmatched title falls back to them.
TEST(BooleanObjectKeysTest, KeysOfTheLabelsSetTheValueAndTheSpaceBarToggles) {
  struct Case {
    const char* what;
    UInt16 what_;
    UInt8 c;
    SInt16 value;
    SInt16 expected;
    bool handled;
  };
  const Case cases[] = {
      {"f is the false label", keyDown, 'f', 1, 0, true},
      {"M is the true label", keyDown, 'M', 0, 1, true},
      {"m without case", autoKey, 'm', -1, 1, true},
      {"x matches nothing", keyDown, 'x', 1, 1, true},
      {"the space bar turns undetermined into true", keyDown, ' ', -1, 1, true},
      {"the space bar turns true into false", keyDown, ' ', 1, 0, true},
      {"an arrow toggles", keyDown, 30, 0, 1, true},
      {"a key-up is not the object's", keyUp, 'f', 1, 1, false},
  };
  const Title title("Male;Female");
  for (const Case& t : cases) {
    EventRecord event{};
    event.what = t.what_;
    event.message = t.c;
    // Starts false, so the key-up row shows that the flag is left alone, and the other rows that
    // it is set.
    bool handled = false;
    EXPECT_EQ(HandleBooleanObjectKey(event, Rect{0, 0, 10, 10}, t.value, title.bytes, &handled),
              t.expected)
        << t.what;
    EXPECT_EQ(handled, t.handled) << t.what;
  }
}

}  // namespace
}  // namespace forms::boolean_test
