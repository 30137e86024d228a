#include "language/core/WatchItems.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "language/core/LanguageTestSupport.h"
#include "language/core/LineBuilderForTests.h"
#include "language/core/MethodTokenizer.h"

namespace language {
namespace {

using test::PStr;

class WatchItemsTest : public test::ProcessLanguageFixture {
 protected:
  std::unique_ptr<AWatch> FromText(const std::string& text) {
    Handle code = TokenizeText(nullptr, text.data(), SInt16(text.size()));
    return std::unique_ptr<AWatch>(NewWatchFromText(nullptr, code));
  }
};

TEST_F(WatchItemsTest, TheMostSpecificItemIsMadeAndOtherContinuationsAreExpressions) {
  struct Case {
    const char* text;
    SInt32 type;
    SInt32 index1;
    SInt32 index2;
  } cases[] = {
      {"vList", kWatchProcessVariable, -1, -1},
      {"\xD7gList", kWatchInterprocessVariable, -1, -1},
      {"vList{3}", kWatchProcessVariable, 3, -1},
      {"vGrid{2}{4}", kWatchProcessVariable, 2, 4},
      {"vGrid{2}{4}+1", kWatchProcessVariable, 2, 4},  // past the second index nothing is read
      {"vList{3}+1", kWatchExpression, 0, 0},
      {"vList+1", kWatchExpression, 0, 0},
      {"vList{vIndex}", kWatchExpression, 0, 0},
      {"1+2", kWatchExpression, 0, 0},
  };
  for (const Case& c : cases) {
    std::unique_ptr<AWatch> item = FromText(c.text);
    ASSERT_NE(item, nullptr) << c.text;
    EXPECT_EQ(item->Type(), c.type) << c.text;
    if (auto* indexable = dynamic_cast<AWatchIndexable*>(item.get())) {
      EXPECT_EQ(indexable->GetElementIndex(), c.index1) << c.text;
      EXPECT_EQ(indexable->GetElementIndex2(), c.index2) << c.text;
    }
  }
  EXPECT_EQ(NewWatchFromText(nullptr, nullptr), nullptr);
}

TEST_F(WatchItemsTest, TablesAndFieldsComeFromFieldTokens) {
  test::LineBuilder table;
  table.Field(4, 0);
  std::unique_ptr<AWatch> file(NewWatchFromText(nullptr, table.Take()));
  ASSERT_EQ(file->Type(), kWatchTable);
  EXPECT_EQ(static_cast<AWatchFile*>(file.get())->GetTableNumber(), 4);
  SInt16 t = -1, f = -1;
  GetFieldWatchNumbers(file.get(), &t, &f);
  EXPECT_EQ(t, 0);
  EXPECT_EQ(f, 0);

  test::LineBuilder field;
  field.Field(4, 2);
  std::unique_ptr<AWatch> item(NewWatchFromText(nullptr, field.Take()));
  ASSERT_EQ(item->Type(), kWatchField);
  GetFieldWatchNumbers(item.get(), &t, &f);
  EXPECT_EQ(t, 4);
  EXPECT_EQ(f, 2);
}

TEST_F(WatchItemsTest, VariablesAreReadWrittenAndTheirSelectedElementMoves) {
  LangValue array;
  NewLongintArrayValue(&array);
  for (SInt32 n : {10, 20, 30}) ASSERT_TRUE(AppendArrayNumber(&array, n));
  Put("vList", array);

  std::unique_ptr<AWatch> whole = FromText("vList");
  SInt32 length = 0;
  EXPECT_EQ(whole->GetValueKind(&length), kLongintArrayType);
  EXPECT_EQ(length, 3);

  std::unique_ptr<AWatch> element = FromText("vList{2}");
  LangValue value;
  element->GetValue(&value);
  ASSERT_EQ(value.type, kLongintType);
  EXPECT_EQ(value.longint, 20);
  DisposeValue(&value);

  auto* selected = static_cast<AWatchVariable*>(whole.get());
  selected->SetElementIndex(-2);
  LangValue two = test::MakeLongint(2);
  EXPECT_TRUE(selected->SetValue(&two));
  LangValue four = test::MakeLongint(4);
  EXPECT_FALSE(selected->SetValue(&four));  // past the count
  LangValue back = Get("vList");
  EXPECT_EQ(back.array.current, 2);
  EXPECT_EQ(back.array.count, 3);

  std::unique_ptr<AWatch> missing = FromText("vNothing");
  missing->GetValue(&value);
  EXPECT_EQ(value.type, kUndefinedType);
}

TEST_F(WatchItemsTest, AnExpressionIsEvaluatedAndItsErrorKept) {
  std::unique_ptr<AWatch> sum = FromText("2*21");
  LangValue value;
  sum->GetValue(&value);
  EXPECT_EQ(sum->LastError(), 0);
  ASSERT_EQ(value.type, kRealType);
  EXPECT_EQ(value.real, 42);

  test::LineBuilder bad;
  bad.Unresolved("no such thing");
  AWatchExpression failing(nullptr, bad.Take());
  failing.GetValue(&value);
  EXPECT_EQ(value.type, kUndefinedType);
  EXPECT_NE(failing.LastError(), 0);
  Str255 text;
  WatchErrorText(&failing, text);
  const std::string shown(reinterpret_cast<char*>(text + 1), text[0]);
  EXPECT_NE(shown.find(std::to_string(failing.LastError())), std::string::npos) << shown;
}

}  // namespace
}  // namespace language
