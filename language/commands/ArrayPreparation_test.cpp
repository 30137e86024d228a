// Array parameters a command fills from scratch, through the plug-in list
// (codes, then names): emptied whatever they held, made arrays of the kind
// when undefined, of their own type otherwise, and refused under compiled
// code when of another kind.
#include "language/commands/ArrayPreparation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "language/commands/CommandTestSupport.h"
#include "language/commands/UserCommands.h"
#include "language/core/LangArrays.h"
#include "language/core/LanguageTestSupport.h"

namespace language::commands::test {
namespace {

void ApStubCodeRunner(CompiledHostInterface*) {}

class ArrayPreparationTest : public PackCommandFixture {
 protected:
  void TearDown() override {
    LangHooks().codeRunner = nullptr;
    PackCommandFixture::TearDown();
  }
};

TEST_F(ArrayPreparationTest, FilledArraysAreEmptiedAndTakeTheirKind) {
  struct Case {
    const char* what;
    bool compiled;
    LangValue codes;
    LangValue names;
    SInt16 error;
    UInt8 codesType;  // after the command (0: not looked at)
    UInt8 namesType;
  };
  const Case cases[] = {
      {"undefined", false, LangValue{}, LangValue{}, 0, kRealArrayType, kTextArrayType},
      {"old elements", false, language::test::MakeLongintArray({7, 8}),
       language::test::MakeTextArray({"old"}), 0, kLongintArrayType, kTextArrayType},
      {"a plain value", false, language::test::MakeText("x"), language::test::MakeReal(1), 0,
       kTextArrayType, kRealArrayType},
      {"compiled, the right kinds", true, language::test::MakeRealArray({1}),
       language::test::MakeTextArray({"old"}), 0, kRealArrayType, kTextArrayType},
      {"compiled, names of another kind", true, language::test::MakeRealArray({1}),
       language::test::MakeLongint(3), kErrArrayTypeChange, kRealArrayType, kLongintType},
      {"compiled, codes of another kind", true, language::test::MakeTextArray({"a"}),
       language::test::MakeTextArray({"old"}), kErrArrayTypeChange, kTextArrayType, 0},
  };
  PluginAccessEntry plugin;
  plugin.code = 42;
  std::memcpy(plugin.name, "\x03Pix", 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PluginAccessTable() = {plugin};
    Put("codes", c.codes);
    Put("names", c.names);
    LangHooks().codeRunner = c.compiled ? &ApStubCodeRunner : nullptr;
    EXPECT_EQ(Run("GET PLUGIN LIST(codes;names)"), c.error);
    LangHooks().codeRunner = nullptr;
    const LangValue codes = Get("codes");
    const LangValue names = Get("names");
    EXPECT_EQ(codes.type, c.codesType);
    if (c.namesType != 0) {
      EXPECT_EQ(names.type, c.namesType);
    }
    if (c.error != 0) continue;
    // Each array holds what the command put in when it takes that kind.
    if (codes.type == kRealArrayType || codes.type == kLongintArrayType) {
      ASSERT_EQ(codes.array.count, 1);
      EXPECT_EQ(GetLongintArrayElement(&codes, 1), 42);
    } else {
      EXPECT_EQ(codes.array.count, 0);
    }
    if (names.type == kTextArrayType) {
      ASSERT_EQ(names.array.count, 1);
      EXPECT_EQ(language::test::ElementText(names, 1), "Pix");
    } else {
      EXPECT_EQ(names.array.count, 0);
    }
  }
}

}  // namespace
}  // namespace language::commands::test
