// Posted forms: the fields a body gives (one table over both encodings),
// and what a field may change in the process that receives it.
#include "server/web/protocol/WebPostedForms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/commands/CommandTestSupport.h"
#include "language/core/VariableAccess.h"
#include "platform/Memory.h"
#include "server/web/protocol/WebMethods.h"

namespace server {
namespace {

// One callback delivery as the tests record it. The defaulted equality compares isFile too, so a
// file part handed over as plain text fails its row.
struct Field {
  std::string name, value;
  bool isFile;
  bool operator==(const Field&) const = default;
};
// gtest finds this through the argument's namespace and prints mismatched fields with it, for
// example "up=abc (file)".
std::ostream& operator<<(std::ostream& out, const Field& f) {
  return out << f.name << "=" << f.value << (f.isFile ? " (file)" : "");
}

// Runs the parser and gathers what it delivers, in order. An empty boundary stays a null handle,
// which makes ParseMultipartForm read the data as URL-encoded.
std::vector<Field> Parse(const std::string& data, const std::string& boundary) {
  std::vector<Field> fields;
  Handle marker = nullptr;
  if (!boundary.empty()) {
    marker = NewHandle(Size(boundary.size()));
    std::memcpy(*marker, boundary.data(), boundary.size());
  }
  ParseMultipartForm(
      data, marker,
      [](const std::string& name, const std::string& value, bool isFile, void* out) {
        // The callback is a plain function pointer, so the lambda can capture nothing and the
        // vector travels through userData.
        static_cast<std::vector<Field>*>(out)->push_back({name, value, isFile});
      },
      &fields);
  // The parser copies the boundary's bytes and leaves the handle to its caller.
  if (marker != nullptr) DisposeHandle(marker);
  return fields;
}

// Builds one part for the boundary "XyZ". The closing CR LF matters: the parser cuts a part at the
// last CR before the next boundary, so for the value "1" it drops "\r\n--" and keeps "1".
std::string Part(const std::string& head, const std::string& value) {
  return "--XyZ\r\n" + head + "\r\n\r\n" + value + "\r\n";
}

TEST(ParseMultipartFormTest, FieldsOfBothEncodings) {
  const std::string disposition = "Content-Disposition: form-data; name=";
  struct Case {
    const char* what;
    std::string data;
    std::string boundary;
    // What must have been delivered by the time parsing stops. A row that breaks off early still
    // lists the fields before the break: "a=1&b&c=3" gives a alone.
    std::vector<Field> fields;
  } const cases[] = {
      {"two fields", "a=1&b=two", "", {{"a", "1", false}, {"b", "two", false}}},
      {"NUL, LF and CR at the end are dropped",
       std::string("a=1\r\n\0\0", 7),
       "",
       {{"a", "1", false}}},
      {"%-escapes and + are decoded in names and values",
       "n%41me=a+b%26c",
       "",
       {{"nAme", "a b&c", false}}},
      {"a field without = ends the parsing", "a=1&b&c=3", "", {{"a", "1", false}}},
      {"= first ends the parsing", "=1&a=2", "", {}},
      {"an image button's img.x assigns img_x",
       "img.x=3&img.y=4",
       "",
       {{"img_x", "3", false}, {"img_y", "4", false}}},
      {"only the first dot of a name", "a.b.c=1", "", {{"a_b.c", "1", false}}},
      {"an empty value is a value", "OK=&b=", "", {{"OK", "", false}, {"b", "", false}}},
      {"multipart fields",
       Part(disposition + "\"a\"", "x y") + Part(disposition + "\"b\"", "") + "--XyZ--\r\n",
       "XyZ",
       {{"a", "x y", false}, {"b", "", false}}},
      {"a file part is handed over unconverted, its leading line end kept",
       Part(disposition + "\"up\"; filename=\"a.txt\"\r\nContent-Type: text/plain",
            "\r\n%41+\x01") +
           "--XyZ--\r\n",
       "XyZ",
       {{"up", "\r\n%41+\x01", true}}},
      {"multipart values are not %-decoded",
       Part(disposition + "\"a\"", "%41+") + "--XyZ--",
       "XyZ",
       {{"a", "%41+", false}}},
      {"a part without its disposition ends the parsing",
       Part(disposition + "\"a\"", "1") + Part("Content-Type: text/plain", "2") +
           Part(disposition + "\"c\"", "3") + "--XyZ--",
       "XyZ",
       {{"a", "1", false}}},
      {"a name without its closing quote ends the parsing",
       Part(disposition + "\"a", "1") + "--XyZ--",
       "XyZ",
       {}},
      {"a last part without a closing boundary is not read",
       Part(disposition + "\"a\"", "1"),
       "XyZ",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Parse(c.data, c.boundary), c.fields);
  }
}

// Posts forms into the fixture's process variables, which Put seeds and Get reads back.
class AssignFormVariableTest : public language::commands::test::PackCommandFixture {
 protected:
  // The hooks outlive a test, so one that sets nativeCodeLoaded would otherwise change how later
  // tests store undefined variables.
  void TearDown() override {
    CurrentWebMethodHooks() = WebMethodHooks{};
    PackCommandFixture::TearDown();
  }
  // With a null boundary the form is URL-encoded, so names are %-decoded before AssignFormVariable
  // tokenizes them.
  void Post(const std::string& form) {
    ParseMultipartForm(form, nullptr, AssignFormVariable, nullptr);
  }
};

// The type a variable holds before the post decides the conversion; vNew and img_x hold nothing
// yet and take the text as it is.
TEST_F(AssignFormVariableTest, ProcessVariablesTakeTheValueInTheirType) {
  Put("vCount", language::test::MakeLongint(1));
  Put("vPrice", language::test::MakeReal(1));
  Put("vName", language::test::MakeText("old"));
  Put("aList", language::test::MakeTextArray({"10", "20", "30"}));
  // "aList%7B2%7D" decodes to "aList{2}", which gives four tokens (name, brace, number, brace) and
  // so element index 2.
  Post("vCount=42&vPrice=2.5&vName=Ann&vNew=fresh&aList%7B2%7D=99&img.x=7");
  EXPECT_EQ(Get("vCount").type, kLongintType);
  EXPECT_EQ(Get("vCount").longint, 42);
  EXPECT_EQ(Get("vPrice").type, kRealType);
  EXPECT_EQ(Get("vPrice").real, 2.5);
  EXPECT_EQ(language::test::TextOf(Get("vName")), "Ann");
  EXPECT_EQ(language::test::TextOf(Get("vNew")), "fresh");
  EXPECT_EQ(language::test::TextOf(Get("img_x")), "7");
  // Element 2 goes from "20" to "99"; its neighbour shows that the rest of the array stayed.
  EXPECT_EQ(language::test::ElementText(Get("aList"), 2), "99");
  EXPECT_EQ(language::test::ElementText(Get("aList"), 3), "30");
}

// The text itself does not count, so "OK=0" sets 1, and the name matches in either letter case.
TEST_F(AssignFormVariableTest, OkIsSetByWhetherItsValueIsEmpty) {
  struct Case {
    const char* form;
    SInt32 ok;
  } const cases[] = {{"OK=", 0}, {"OK=yes", 1}, {"ok=", 0}, {"OK=0", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    // 7 is neither possible result, so a post that left OK alone would fail the row.
    ProcessOKValue() = 7;
    Post(c.form);
    EXPECT_EQ(ProcessOKValue(), c.ok);
  }
}

// A visitor's post reaches nothing but the process variables of the
// process serving it.
TEST_F(AssignFormVariableTest, NamesThatAreNoProcessVariableChangeNothing) {
  // Interprocess variables are kept under their names without "<>".
  Put("vShared", language::test::MakeText("kept"), kInterprocessScope);
  // "vWhole" names a process variable and gets through PostedVariable; AssignFormVariable then
  // turns it down because the current value is an array.
  Put("vWhole", language::test::MakeTextArray({"1", "2"}));
  const std::string forms[] = {
      "%3C%3EvShared=changed",   // an interprocess variable as typed
      "%D7vShared=changed",      // and with its sign
      "vWhole=5",                // a whole array
      "vA%3A%3DvB=1",            // an assignment
      "ALERT=1",                 // a command
      "vA%2B1=1",                // an expression
      "%24x=1",                  // a local variable
      "vWhole%7B1%7D%7B2%7D=1",  // two indexes
      "vWhole%7B-1%7D=1",        // a negative index
  };
  // Variables carry over from one form to the next, so every check runs after each post.
  // "vWhole{1}{2}" reaches the limit of five tokens where an element needs exactly four, and
  // "vWhole{-1}" fails either on the token count or on the index range.
  for (const std::string& form : forms) {
    SCOPED_TRACE(form);
    Post(form);
    EXPECT_EQ(language::test::TextOf(Get("vShared", kInterprocessScope)), "kept");
    EXPECT_EQ(Get("vWhole").type, kTextArrayType);
    EXPECT_EQ(language::test::ElementText(Get("vWhole"), 1), "1");
    // vA and vB were never put, so a value here would mean that an assignment or expression had
    // been taken for its first or last variable.
    EXPECT_EQ(Get("vA").type, kUndefinedType);
    EXPECT_EQ(Get("vB").type, kUndefinedType);
    EXPECT_EQ(Get("ALERT").type, kUndefinedType);
  }
}

// The hook blocks a post only when the variable is still undefined. vTyped already has a type to
// convert to, so it takes 5 in the same form that leaves vNew undefined.
TEST_F(AssignFormVariableTest, AnUndefinedVariableTakesNoTextWhileNativeCodeIsLoaded) {
  CurrentWebMethodHooks().nativeCodeLoaded = [] { return true; };
  Put("vTyped", language::test::MakeLongint(1));
  Post("vNew=1&vTyped=5");
  EXPECT_EQ(Get("vNew").type, kUndefinedType);
  EXPECT_EQ(Get("vTyped").longint, 5);
}

}  // namespace
}  // namespace server
