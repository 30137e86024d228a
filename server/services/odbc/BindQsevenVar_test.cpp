/*
 * Checks what bindings report to the driver: buffer size, row count, value type and number. The
 * fixture's process variables supply the values and no driver is involved, so the expected figures
 * follow from the language values alone.
 */
#include "server/services/odbc/BindQsevenVar.h"

#include <gtest/gtest.h>

#include <cstring>

#include "language/core/LanguageTestSupport.h"
#include "language/core/VariableAccess.h"
#include "server/services/odbc/OdbcTypes.h"

namespace server::odbc {
namespace {

using namespace language::test;

class BindQsevenVarTest : public language::test::ProcessLanguageFixture {
 protected:
  // Names are stored with a length byte in front and no closing zero: "v" becomes 1 followed by
  // the letter. The length must fit that one byte.
  VariableRef RefTo(const char* name) {
    VariableRef ref;
    ref.name[0] = UInt8(std::strlen(name));
    std::memcpy(ref.name + 1, name, ref.name[0]);
    ref.scope = kProcessScope;
    return ref;
  }
};

// What a variable binding tells the driver comes from the variable's value
// at the time of asking.
TEST_F(BindQsevenVarTest, AVariableAnswersByItsCurrentValue) {
  struct Case {
    const char* what;
    LangValue value;
    SInt32 bufferSize;
    SInt32 rows;
  };
  // Alpha and fixed string sizes come from the value (4 characters, declared length 40); the other
  // sizes are set by type, and only arrays give more than one row.
  const Case cases[] = {
      {"empty alpha", MakeAlpha(""), 0, 1},
      {"alpha", MakeAlpha("abcd"), 4, 1},
      {"text", MakeText("x"), 32760, 1},
      {"fixed string", MakeFixed(40, "ab"), 40, 1},
      {"longint", MakeLongint(5), 255, 1},
      {"real", MakeReal(1.5), 255, 1},
      {"BLOB", MakeData(kBlobType, "xyz"), 32700, 1},
      {"longint array of 5", MakeLongintArray({1, 2, 3, 4, 5}), 255, 5},
      {"text array of 2", MakeTextArray({"a", "b"}), 32760, 2},
      {"undefined", LangValue{}, 255, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case overwrites the same variable, so an answer left from the case before would show up
    // as a mismatch.
    Put("v", c.value);
    BindQsevenVariable binding(1, kSqlParamInput, RefTo("v"));
    EXPECT_EQ(binding.GetBufferSize(), c.bufferSize);
    EXPECT_EQ(binding.GetRowCount(), c.rows);
    EXPECT_EQ(binding.GetValueType(), c.value.type);
    EXPECT_EQ(binding.Number(), 1);
  }
}

// One element of an array answers as a single value of the element's type.
TEST_F(BindQsevenVarTest, AnElementAnswersAsOneValue) {
  Put("a", MakeLongintArray({7, 8, 9}));
  VariableRef ref = RefTo("a");
  // Without the index the same reference would answer 3 rows and the array type.
  ref.elementIndex = 2;
  BindQsevenVariable binding(1, kSqlParamInput, ref);
  EXPECT_EQ(binding.GetRowCount(), 1);
  EXPECT_EQ(binding.GetValueType(), kLongintType);
}

// Table 99 has no open structure here, so the type is -1 and the size falls to the default of 255.
// The null column alone is enough for StoreColumn to refuse.
TEST_F(BindQsevenVarTest, AFieldOfNoStructureAnswersNoType) {
  BindQsevenField field(1, kSqlParamInput, 99, 1);
  EXPECT_EQ(field.FieldType(), -1);
  EXPECT_EQ(field.GetValueType(), kNoBindValueType);
  EXPECT_EQ(field.GetBufferSize(), 255);
  EXPECT_NE(field.StoreColumn(nullptr), 0);
}

}  // namespace
}  // namespace server::odbc
