#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VValue.h"
#include "framework/system/HostVariable.h"
#include "framework/system/VImageData.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/TokenizedCode.h"
#include "reports/quickreport/QRChunksForTests.h"
#include "reports/quickreport/QRDataRefs.h"

namespace quickreport {
namespace {

using language::test::MakeAlpha;
using language::test::MakeReal;
using test::Text;

// Formulas run in the calling process through the language's runner: a
// process with its variables, and the framework for the values handed out.
class QRFormulaTest : public language::test::ProcessLanguageFixture {
 protected:
  void SetUp() override {
    ProcessLanguageFixture::SetUp();
    FakeHost::Instance().Reset();
    ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
    auto table = std::make_unique<TableStructure>();
    table->AddField("Name", 0);
    ASSERT_EQ(OpenTableStructures().Append(std::move(table), "Products"), 1);
  }
  void TearDown() override {
    OpenTableStructures().Clear();
    ProcessLanguageFixture::TearDown();
  }

  SInt16 Error() const { return shell::LanguageErrorCode(); }

  // name * factor, the name a process variable.
  static Handle Times(const char* name, double factor) {
    Handle line = language::NewTokenizedLine();
    language::CodeToken tok;
    Str255 pascal = {UInt8(std::strlen(name))};
    std::memcpy(pascal + 1, name, pascal[0]);
    language::MakeNameToken(&tok, language::kTokProcessVar, pascal);
    EXPECT_EQ(language::AppendToken(line, tok), noErr);
    language::MakeOperatorToken(&tok, 3);  // multiply
    EXPECT_EQ(language::AppendToken(line, tok), noErr);
    language::MakeRealConstantToken(&tok, factor);
    EXPECT_EQ(language::AppendToken(line, tok), noErr);
    return line;
  }
};

TEST_F(QRFormulaTest, AFormulaGivesItsValueAndKeepsItUnderItsName) {
  Put("vPrice", MakeReal(21.5));
  CQR_Data_Formula_Ref formula(Times("vPrice", 2));
  formula.SetFormulaNumber(2);
  std::unique_ptr<VValue> value(formula.Evaluate());
  ASSERT_NE(value, nullptr);
  EXPECT_TRUE(value->IsNumeric());
  EXPECT_DOUBLE_EQ(value->GetReal(), 43.0);
  const LangValue kept = Get("C2");
  EXPECT_EQ(kept.type, kRealType);
  EXPECT_DOUBLE_EQ(kept.real, 43.0);
  EXPECT_EQ(Error(), 0);
}

// The type is found by running the formula once and kept: a later change
// of what it reads does not run it again.
TEST_F(QRFormulaTest, TheTypeIsFoundOnceByRunning) {
  Put("vPrice", MakeReal(3));
  CQR_Data_Formula_Ref formula(Times("vPrice", 2));
  formula.SetFormulaNumber(1);
  EXPECT_EQ(formula.GetValueType(), 1);
  EXPECT_TRUE(formula.IsSortable());
  EXPECT_DOUBLE_EQ(Get("C1").real, 6.0);
  Put("vPrice", MakeReal(5));
  EXPECT_EQ(formula.GetValueType(), 1);
  EXPECT_DOUBLE_EQ(Get("C1").real, 6.0);
}

// A formula that fails in the language gives no value and leaves the
// language's error; it sets nothing under its name.
TEST_F(QRFormulaTest, AFailingFormulaHasNoValue) {
  Put("vName", MakeAlpha("abc"));  // a string times a number is the language's error
  CQR_Data_Formula_Ref formula(Times("vName", 2));
  formula.SetFormulaNumber(7);
  std::unique_ptr<VValue> value(formula.Evaluate());
  EXPECT_EQ(value, nullptr);
  EXPECT_NE(Error(), 0);
  EXPECT_EQ(Get("C7").type, kUndefinedType);
  // With the error still pending nothing runs at all.
  Put("vPrice", MakeReal(1));
  CQR_Data_Formula_Ref other(Times("vPrice", 2));
  EXPECT_EQ(std::unique_ptr<VValue>(other.Evaluate()), nullptr);
  shell::LanguageErrorCode() = 0;
}

// A picture's value is its data without the six bytes the language keeps
// behind it; its type is the host's picture (10).
TEST_F(QRFormulaTest, APictureFormulaLeavesTheLanguagesTrailerBehind) {
  const std::string data = "PICTDATA-0123456789";
  Put("vPict", language::test::MakeData(kPictureType, data + std::string("\0\1\0\2\0\0", 6)));
  Handle line = language::NewTokenizedLine();
  language::CodeToken tok;
  language::MakeNameToken(&tok, language::kTokProcessVar,
                          reinterpret_cast<ConstStr255Param>("\005vPict"));
  ASSERT_EQ(language::AppendToken(line, tok), noErr);
  CQR_Data_Formula_Ref formula(line);
  formula.SetFormulaNumber(1);
  std::unique_ptr<VValue> value(formula.Evaluate());
  auto* picture = dynamic_cast<VPictData*>(value.get());
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->GetDataSize(), SInt32(data.size()));
  EXPECT_EQ(formula.GetValueType(), kHostTypeHostPicture);
  EXPECT_FALSE(formula.IsSortable());
  EXPECT_FALSE(formula.IsTextOrNumber());
}

TEST_F(QRFormulaTest, TheSourceTextNeedsAValidTable) {
  CQR_Data_Formula_Ref formula(Times("vPrice", 2));
  VStr<255> text("x");
  formula.GetText(text, 1, false);
  EXPECT_NE(Text(text).find("vPrice"), std::string::npos) << Text(text);
  EXPECT_EQ(Text(text).find('\x01'), std::string::npos);  // no style marks
  for (SInt16 table : {0, 2, -1}) {
    formula.GetText(text, table, false);
    EXPECT_EQ(Text(text), "") << table;
  }
}

}  // namespace
}  // namespace quickreport
