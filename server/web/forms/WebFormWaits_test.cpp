// Posted values without a form: what reaches the process variables.
#include "server/web/forms/WebFormWaits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace server {
namespace {

std::vector<std::string> gStored;

void Record(const std::string& name, const std::string& value) {
  gStored.push_back(name + "=" + value);
}

std::vector<std::string> Apply(const std::string& body) {
  gStored.clear();
  CurrentWebFormHooks().assignVariable = Record;
  HandleBuffer buffer{};
  EXPECT_EQ(InitHandleBuffer(&buffer, 0, 0), noErr);
  EXPECT_EQ(PutBufferBytes(&buffer, body.data(), SInt32(body.size())), noErr);
  ApplyPostedFormValues(nullptr, &buffer);
  DisposeHandleBuffer(&buffer);
  CurrentWebFormHooks() = WebFormHooks{};
  return gStored;
}

TEST(PostedValuesWithoutAForm, NamesGoToProcessVariablesAndFormNamesAreIgnored) {
  using V = std::vector<std::string>;
  struct Case {
    const char* body;
    V stored;
  } cases[] = {
      {"a=1&b=two", {"a=1", "b=two"}},
      {"a=1\r\n", {"a=1"}},  // a final CR LF, LF CR, CR or LF is not the value's
      {"a=1\n\r", {"a=1"}},
      {"a=1\r", {"a=1"}},
      {"a=x%20y&my.name=%41", {"a=x y", "my_name=A"}},  // decoded; every "." made "_"
      {"a.b.c=1", {"a_b_c=1"}},
      {"Q7Var.v=1&q7RADIO.r=r2&Q7Field-0-3=12&z=1", {"z=1"}},  // a form's own names
      {"novalue&b=2", {"b=2"}},  // a pair without "=" names nothing; the rest goes on
      {"=x&b=2", {"b=2"}},
      {"a123456789012345678901234567890123=1", {"a123456789012345678901234567890=1"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Apply(c.body), c.stored) << c.body;
}

TEST(PostedValuesWithoutAForm, AFormContextLeavesTheBodyToTheFormPages) {
  int form = 0;
  gStored.clear();
  CurrentWebFormHooks().assignVariable = Record;
  HandleBuffer buffer{};
  ASSERT_EQ(InitHandleBuffer(&buffer, 0, 0), noErr);
  ASSERT_EQ(PutBufferBytes(&buffer, "a=1", 3), noErr);
  ApplyPostedFormValues(&form, &buffer);
  DisposeHandleBuffer(&buffer);
  CurrentWebFormHooks() = WebFormHooks{};
  EXPECT_TRUE(gStored.empty());
}

}  // namespace
}  // namespace server
