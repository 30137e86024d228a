/*
 * Checks the type tables row by row against expected values written out by hand, so a changed
 * mapping fails until its row is changed as well. The tests call the functions directly and need
 * no driver, data source or set-up. Besides the listed types, the rows hold codes that the
 * switches do not name, which pins the default answers.
 */
#include "server/services/odbc/OdbcTypeMapping.h"

#include <gtest/gtest.h>

#include "language/core/LangValue.h"
#include "server/services/odbc/OdbcTypes.h"

namespace {

// One input with both of its expected answers, so that the SQL type and the C type of a parameter
// are checked side by side.
struct LangTypeCase {
  SInt16 langType;
  SInt16 sqlType;
  SInt16 cType;
};

TEST(OdbcTypeMappingTest, LanguageTypesChooseTheirSqlAndCTypes) {
  // The bare 7 and 33, like the types without a case of their own, must reach the default of both
  // switches and come out as characters.
  const LangTypeCase cases[] = {
      {kAlphaType, kSqlChar, kSqlCChar},
      {kRealType, kSqlDouble, kSqlCDouble},
      {kRealArrayType, kSqlDouble, kSqlCDouble},
      {kTextType, kSqlLongVarChar, kSqlCChar},
      // A picture goes as characters to the data source but as bytes from the buffer.
      {kPictureFieldType, kSqlChar, kSqlCBinary},
      {kPictureType, kSqlChar, kSqlCBinary},
      {kDateType, kSqlDate, kSqlCTypeDate},
      {kDateArrayType, kSqlDate, kSqlCTypeDate},
      {kBooleanType, kSqlBit, kSqlCBit},
      {kBooleanArrayType, kSqlBit, kSqlCBit},
      {kIntegerType, kSqlSmallInt, kSqlCShort},
      {kIntegerArrayType, kSqlSmallInt, kSqlCShort},
      {kLongintType, kSqlInteger, kSqlCSLong},
      {kLongintArrayType, kSqlInteger, kSqlCSLong},
      {kTimeType, kSqlTime, kSqlCTypeTime},
      {kPictureArrayType, kSqlLongVarBinary, kSqlCBinary},
      {kBlobType, kSqlLongVarBinary, kSqlCBinary},
      {kBlobArrayType, kSqlLongVarBinary, kSqlCBinary},
      {kTimeArrayType, kSqlChar, kSqlCTypeTime},
      {kUndefinedType, kSqlChar, kSqlCChar},
      {7, kSqlChar, kSqlCChar},
      {kTwoDimArrayType, kSqlChar, kSqlCChar},
      {kTextArrayType, kSqlChar, kSqlCChar},
      {kPointerArrayType, kSqlChar, kSqlCChar},
      {kStringArrayType, kSqlChar, kSqlCChar},
      {kFixedStringType, kSqlChar, kSqlCChar},
      {kInt64Type, kSqlChar, kSqlCChar},
      {33, kSqlChar, kSqlCChar},
  };
  for (const LangTypeCase& c : cases) {
    // Adds the type code to a failure's message, since the expectations alone would not tell which
    // row failed.
    SCOPED_TRACE(c.langType);
    EXPECT_EQ(LangTypeToSQLType(c.langType), c.sqlType);
    EXPECT_EQ(LangTypeToCType(c.langType), c.cType);
  }
}

TEST(OdbcTypeMappingTest, SqlTypesReadIntoTheirLanguageTypes) {
  // The bare numbers lie just outside the known codes: -8 below kSqlBit (-7), 13 above kSqlVarChar
  // (12), 90 and 94 on either side of the date and time codes 91 to 93.
  const std::pair<SInt16, SInt16> cases[] = {
      {kSqlChar, kAlphaType},
      {kSqlVarChar, kAlphaType},
      {kSqlLongVarChar, kTextType},
      {kSqlNumeric, kRealType},
      {kSqlDecimal, kRealType},
      {kSqlFloat, kRealType},
      {kSqlReal, kRealType},
      {kSqlDouble, kRealType},
      {kSqlInteger, kLongintType},
      {kSqlBigInt, kLongintType},
      {kSqlTinyInt, kLongintType},
      {kSqlSmallInt, kIntegerType},
      {kSqlBit, kBooleanType},
      {kSqlBinary, kBlobType},
      {kSqlVarBinary, kBlobType},
      {kSqlLongVarBinary, kBlobType},
      {kSqlTypeDate, kDateType},
      {kSqlTypeTime, kTimeType},
      // A timestamp reads as its text.
      {kSqlTypeTimestamp, kFixedStringType},
      // The ODBC 2 date codes are no longer reported: nothing to read into.
      {kSqlDate, kUndefinedType},
      {kSqlTime, kUndefinedType},
      {kSqlTimestamp, kUndefinedType},
      {kSqlUnknownType, kUndefinedType},
      {-8, kUndefinedType},
      {13, kUndefinedType},
      {90, kUndefinedType},
      {94, kUndefinedType},
  };
  for (const auto& [sqlType, langType] : cases) {
    SCOPED_TRACE(sqlType);
    EXPECT_EQ(SQLTypeToLangType(sqlType), langType);
  }
}

// Both functions are checked on the same rows because they part ways: kSqlInteger is no character
// type yet has default size 0, as kSqlChar does. The last four rows fall outside each range of
// sizes and expect 1.
TEST(OdbcTypeMappingTest, CharacterTypesAndDefaultParameterSizes) {
  const struct {
    SInt16 sqlType;
    bool character;
    SInt32 defaultSize;
  } cases[] = {
      {kSqlChar, true, 0},
      {kSqlVarChar, true, 0},
      {kSqlLongVarChar, true, 0},
      {kSqlBit, false, 0},
      {kSqlLongVarBinary, false, 0},
      {kSqlTypeDate, false, 0},
      {kSqlTypeTimestamp, false, 0},
      {kSqlInteger, false, 0},
      {kSqlUnknownType, false, 1},
      {-8, false, 1},
      {13, false, 1},
      {94, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sqlType);
    EXPECT_EQ(IsCharacterSQLType(c.sqlType), c.character);
    // kAlphaType merely fills the second argument, which the function ignores; another language
    // type would give the same sizes.
    EXPECT_EQ(DefaultParameterSize(c.sqlType, kAlphaType), c.defaultSize);
  }
}

}  // namespace
