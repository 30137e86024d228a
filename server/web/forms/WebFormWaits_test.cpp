// The posted-values decoder: what reaches the process variables, and what it asks of a form.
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

// The form half of the decoder, seen from the form: every call in order.
class RecordingForm : public WebPostedForm {
 public:
  std::vector<std::string> calls;
  void BeginPostedValues() override { calls.push_back("begin"); }
  void ApplyPostedVariable(const std::string& name, bool interprocess,
                           const std::string& value) override {
    calls.push_back("var " + name + (interprocess ? " ip " : " ") + value);
  }
  void ApplyPostedField(const std::string& spec, const std::string& value) override {
    calls.push_back("field " + spec + " " + value);
  }
  // Picture 12 is on the page; nothing else is a picture.
  bool ApplyImageClick(const std::string& name, const std::string& value) override {
    if (name.rfind("12.", 0) != 0) return false;
    calls.push_back("image " + name + " " + value);
    return true;
  }
  void EndPostedValues(bool sawCancel, bool sawAccept) override {
    calls.push_back(std::string("end") + (sawCancel ? " cancel" : "") +
                    (sawAccept ? " accept" : ""));
  }
};

TEST(PostedValuesWithAForm, EachNameGoesToTheFormOrToAProcessVariable) {
  struct Case {
    std::string body;
    std::vector<std::string> calls;
    std::vector<std::string> stored;
  };
  const std::vector<Case> cases = {
      {"Q7Var.vName=Smith&Q7Field-0-3=12", {"begin", "var vName Smith", "field 0-3 12", "end"}, {}},
      {"Q7Var-shared=1", {"begin", "var shared ip 1", "end"}, {}},
      // A radio button posts the variable to set as its value.
      {"q7radio.r=r2", {"begin", "var r2 r", "end"}, {}},
      // "cancel" anywhere in a pair, even in a plain variable's name.
      {"bCancel=Cancel", {"begin", "end cancel"}, {"bCancel=Cancel"}},
      {"a=Accept&b=cancel", {"begin", "end cancel accept"}, {"a=Accept", "b=cancel"}},
      {"12.x=30&12.y=40", {"begin", "image 12.x 30", "image 12.y 40", "end"}, {}},
      // Not a picture of the page: a process variable, "." made "_".
      {"my.name=A", {"begin", "end"}, {"my_name=A"}},
      {"Q7Var.zzzdone=1\r\n", {"begin", "var zzzdone 1", "end"}, {}},
      {"Q7Var.v=a%26b%3Dc", {"begin", "var v a&b=c", "end"}, {}},
  };
  for (const Case& c : cases) {
    RecordingForm form;
    gStored.clear();
    CurrentWebFormHooks().assignVariable = Record;
    HandleBuffer buffer{};
    ASSERT_EQ(InitHandleBuffer(&buffer, 0, 0), noErr);
    ASSERT_EQ(PutBufferBytes(&buffer, c.body.data(), SInt32(c.body.size())), noErr);
    ApplyPostedFormValues(&form, &buffer);
    DisposeHandleBuffer(&buffer);
    CurrentWebFormHooks() = WebFormHooks{};
    EXPECT_EQ(form.calls, c.calls) << c.body;
    EXPECT_EQ(gStored, c.stored) << c.body;
  }
}

}  // namespace
}  // namespace server
