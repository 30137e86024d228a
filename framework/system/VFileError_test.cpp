/*
 * Checks the conversion of platform errors into framework codes and the stack that records them.
 * The conversion runs both without and with a stack, since its answer must not depend on
 * recording. The rest covers what a record holds and who owns it.
 */
#include "framework/system/VFileError.h"

#include <gtest/gtest.h>

TEST(FileErrors, PlatformErrorsConvertByTheTable) {
  struct Case {
    OSErr native;
    FrameworkFileError code;
  } cases[] = {
      {noErr, 0},
      {eofErr, 200},
      {fnfErr, 208},
      {-1401, 208},
      {dskFulErr, 203},
      {fLckdErr, 204},
      {vLckdErr, 204},
      {afpAccessDenied, 204},
      {permErr, 202},
      {memFullErr, 100},
      {userCanceledErr, 218},
      {wPrErr, -1},
      {opWrErr, -1},
      {ioErr, -1},
      {-2, -1},
  };
  // A fresh stack for each row ties the count to one conversion: noErr leaves it at 0, any other
  // row at 1.
  for (const Case& c : cases) {
    VFileErrorStack stack;
    EXPECT_EQ(MapOSErrToFileError(c.native, nullptr), c.code) << c.native;
    EXPECT_EQ(MapOSErrToFileError(c.native, &stack), c.code) << c.native;
    EXPECT_EQ(stack.GetCount(), c.code == 0 ? 0 : 1) << c.native;
  }
}

TEST(FileErrors, RecordsCarryTheNumberInTheirMessage) {
  VFileErrorStack stack;
  // -44 has no row of its own in the conversion, so it answers -1 while the record still keeps
  // -44.
  EXPECT_EQ(MapOSErrToFileError(-44, &stack), -1);
  ASSERT_EQ(stack.GetCount(), 1);
  VFileError* e = stack.GetError(1);
  std::string message;
  e->GetMessage(&message);
  EXPECT_EQ(message, "OSErr =-44");
  EXPECT_EQ(e->GetCode(), -1);
  EXPECT_EQ(e->GetNativeCode(), -44);
  // Positions run from 1, so 0 and 2 are the nearest misses around a single record.
  EXPECT_EQ(stack.GetError(0), nullptr);
  EXPECT_EQ(stack.GetError(2), nullptr);
}

TEST(FileErrors, CopiesAreIndependentAndClearEmpties) {
  VFileErrorStack stack;
  stack.Clear();
  EXPECT_EQ(stack.GetCount(), 0);
  auto* original = new VFileError;
  original->SetPath("Disk:Base.Q7D");
  original->SetMessage("OSErr =-34");
  original->SetNativeCode(-34);
  original->SetCode(203);
  stack.Add(original);
  VFileErrorStack copies;
  copies.PushCopy(*original);
  original->SetPath("changed");
  original->SetMessage("changed");
  VFileError* copy = copies.GetError(1);
  EXPECT_EQ(copy->Path(), "Disk:Base.Q7D");
  EXPECT_EQ(copy->Message(), "OSErr =-34");
  EXPECT_EQ(copy->GetCode(), 203);
  EXPECT_EQ(copy->GetNativeCode(), -34);
  // Deletes original as well, so it must not be used below this point.
  stack.Clear();
  EXPECT_EQ(stack.GetCount(), 0);
  EXPECT_EQ(copies.GetCount(), 1);
}
