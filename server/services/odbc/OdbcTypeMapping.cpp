/*
 * Turns type codes into one another through switches and range checks that keep no state, so calls
 * may come in any order. A parameter needs two answers for the same language type, one for the
 * data source and one for its buffer, so a type added to one switch usually needs a look at the
 * other. The way back is no exact inverse: dates go out as kSqlDate (9) but are read from
 * kSqlTypeDate (91).
 */
#include "server/services/odbc/OdbcTypeMapping.h"

#include "language/core/LangValue.h"
#include "server/services/odbc/OdbcTypes.h"

SInt16 LangTypeToSQLType(SInt16 langType) {
  switch (langType) {
    case kRealType:
    case kRealArrayType: return kSqlDouble;
    case kTextType: return kSqlLongVarChar;
    case kDateType:
    case kDateArrayType: return kSqlDate;
    case kBooleanType:
    case kBooleanArrayType: return kSqlBit;
    case kIntegerType:
    case kIntegerArrayType: return kSqlSmallInt;
    case kLongintType:
    case kLongintArrayType: return kSqlInteger;
    case kTimeType: return kSqlTime;
    case kPictureArrayType:
    case kBlobType:
    case kBlobArrayType: return kSqlLongVarBinary;
    default: return kSqlChar;  // alpha, pictures, type 32 and every other type
  }
}

// The answer must match the buffer's layout, not the data source's type: a longint goes as
// kSqlInteger (4) from a kSqlCSLong (-16) buffer.
SInt16 LangTypeToCType(SInt16 langType) {
  switch (langType) {
    case kRealType:
    case kRealArrayType: return kSqlCDouble;
    case kPictureFieldType:
    case kPictureType:
    case kPictureArrayType:
    case kBlobType:
    case kBlobArrayType: return kSqlCBinary;
    case kDateType:
    case kDateArrayType: return kSqlCTypeDate;
    case kBooleanType:
    case kBooleanArrayType: return kSqlCBit;
    case kIntegerType:
    case kIntegerArrayType: return kSqlCShort;
    case kLongintType:
    case kLongintArrayType: return kSqlCSLong;
    case kTimeType:
    case kTimeArrayType: return kSqlCTypeTime;
    default: return kSqlCChar;  // alpha, text and every other type
  }
}

SInt16 SQLTypeToLangType(SInt16 sqlType) {
  switch (sqlType) {
    case kSqlChar:
    case kSqlVarChar: return kAlphaType;
    case kSqlLongVarChar: return kTextType;
    case kSqlNumeric:
    case kSqlDecimal:
    case kSqlFloat:
    case kSqlReal:
    case kSqlDouble: return kRealType;
    case kSqlInteger:
    case kSqlBigInt:
    case kSqlTinyInt: return kLongintType;
    case kSqlSmallInt: return kIntegerType;
    case kSqlBit: return kBooleanType;
    case kSqlBinary:
    case kSqlVarBinary:
    case kSqlLongVarBinary: return kBlobType;
    case kSqlTypeDate: return kDateType;
    case kSqlTypeTime: return kTimeType;
    // A timestamp has no language type of its own: it reads as its text.
    case kSqlTypeTimestamp: return kFixedStringType;
    // The codes 9 to 11 that parameters may be bound with end here too, as do 0 and unknown codes.
    default: return kUndefinedType;
  }
}

bool IsCharacterSQLType(SInt16 sqlType) {
  return sqlType == kSqlChar || sqlType == kSqlVarChar || sqlType == kSqlLongVarChar;
}

// The language type has no influence. Both ends of each range count: 12 gives 0, 13 gives 1, and 0
// falls between the first two ranges and gives 1.
SInt32 DefaultParameterSize(SInt16 sqlType, SInt16 /*langType*/) {
  if ((sqlType >= -7 && sqlType <= -1) || (sqlType >= 1 && sqlType <= 12) ||
      (sqlType >= 91 && sqlType <= 93))
    return 0;
  return 1;
}
