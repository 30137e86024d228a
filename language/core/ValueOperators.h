// The comparisons of the language's operators that other parts share.
#pragma once

#include "framework/system/VPointer.h"
#include "platform/MacTypes.h"

// The program-wide tolerance of real comparisons (1e-06 at start-up, 0 to
// 0.001 by command): the application globals' own field.
double& RealComparisonTolerance();
// True when the two reals differ by at most the tolerance.
bool RealsAreEqual(const double* first, const double* second);
// True when both pointer records designate the same target: the same kind
// byte; for fields and tables (kind 0) the same table, field, path count and
// path words; for variables the same scope, the same name under the compiled
// names' comparison and the same element index.
bool PointerRecordsEqual(const PointerRecord& first, const PointerRecord& second);

struct LangValue;

// Operator codes of the operator tokens.
enum LangOperator : UInt8 {
  kOpAdd = 0,
  kOpSubtract = 1,
  kOpDivide = 2,
  kOpMultiply = 3,
  kOpLess = 4,
  kOpGreater = 5,
  kOpEqual = 6,
  kOpNotEqual = 7,
  kOpAnd = 8,
  kOpOr = 9,
  kOpPower = 10,
  kOpLessOrEqual = 11,
  kOpGreaterOrEqual = 12,
  kOpPlusMinus = 13,
  kOpScaleWidth = 14,
  kOpScaleHeight = 15,
  kOpIntegerDivide = 16,
  kOpModulo = 17,
  kOpExclusiveOr = 18,
  kOpTilde = 19,
  kOpShiftRight = 20,
  kOpShiftLeft = 21,
  kOpSetBit = 22,
  kOpClearBit = 23,
  kOpTestBit = 24,
};

// Error codes of the operators (raised by the evaluator as runtime errors).
enum : SInt16 {
  kOpErrBooleans = 11,  // an operator two booleans do not take
  kOpErrNumbers = 12,   // an operator numbers, times or 8-byte integers do not take
  kOpErrTexts = 13,     // an operator texts or fixed-length strings do not take
  kOpErrDates = 14,     // an operator two dates do not take
  kOpErrMismatch = 15,  // an operand pair that does not combine
  kOpErrPictures = 70,  // an operator two pictures do not take
};

// Combines left and right under the operator into result (overwritten, not
// disposed first). With negateRight the right operand is negated in place
// first; otherwise the operands are left as they are. An undefined left
// operand under * makes the result a copy of the right one (the first operand
// of an expression). Returns 0 or an error code above.
SInt16 ApplyBinaryOperator(LangValue* left, LangValue* right, UInt8 operatorCode, LangValue* result,
                           bool negateRight);
