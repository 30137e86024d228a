/*
 * Runs VTSMTEDoc against the simulated text services, which count documents and can be told to
 * fail. The tests compare two records that may differ: the platform's active document, which can
 * be anyone's, and the class's own active instance.
 */
#include "framework/system/VTSMTEDoc.h"

#include <gtest/gtest.h>

namespace {

class VTSMTEDocTest : public ::testing::Test {
 protected:
  // Clears the simulation after each test, so that documents, the active one and pending failures
  // do not reach the next.
  void TearDown() override { platform::sim::ResetTextServices(); }
};

TEST_F(VTSMTEDocTest, ADocumentFollowsItsInstanceAndItsInputWindowChoice) {
  for (const bool window : {false, true}) {
    {
      // The instance lives in an inner block, so its destructor has run before the counts below
      // are checked.
      VTSMTEDoc doc(window);
      ASSERT_NE(doc.GetDocument(), nullptr);
      EXPECT_EQ(platform::sim::TSMDocumentCount(), 1);
      EXPECT_FALSE(doc.IsActive());
      doc.Activate();
      EXPECT_TRUE(doc.IsActive());
      EXPECT_EQ(VTSMTEDoc::GetActiveInstance(), &doc);
      EXPECT_EQ(platform::sim::UsesInputWindow(doc.GetDocument()), window);
    }
    // The instance took its document with it, and the active record.
    EXPECT_EQ(platform::sim::TSMDocumentCount(), 0);
    EXPECT_EQ(VTSMTEDoc::GetActiveInstance(), nullptr);
    EXPECT_FALSE(VTSMTEDoc::IsAnyDocumentActive());
  }
}

TEST_F(VTSMTEDocTest, AnyActiveDocumentCountsNotOnlyTheFrameworks) {
  VTSMTEDoc mine(false);
  const OSType types[] = {kUnicodeDocument};
  TSMDocumentID other = nullptr;
  ASSERT_EQ(NewTSMDocument(1, types, &other, 0), noErr);
  ASSERT_EQ(ActivateTSMDocument(other), noErr);
  EXPECT_TRUE(VTSMTEDoc::IsAnyDocumentActive());
  // The platform's active document is not this instance's own, which is what IsActive compares.
  EXPECT_FALSE(mine.IsActive());
  // Deactivating ours when another is active leaves the other alone.
  mine.Deactivate();
  EXPECT_EQ(TSMGetActiveDocument(), other);
  mine.Activate();
  EXPECT_TRUE(mine.IsActive());
  mine.Deactivate();
  EXPECT_FALSE(VTSMTEDoc::IsAnyDocumentActive());
  EXPECT_EQ(DeleteTSMDocument(other), noErr);
  // Deactivating one instance leaves another active one as it is, its
  // pending input included.
  VTSMTEDoc second(false);
  second.Activate();
  mine.Deactivate();
  EXPECT_TRUE(second.IsActive());
  EXPECT_EQ(VTSMTEDoc::GetActiveInstance(), &second);
}

TEST_F(VTSMTEDocTest, WithoutADocumentEveryOperationDoesNothing) {
  const OSType types[] = {kUnicodeDocument};
  TSMDocumentID other = nullptr;
  ASSERT_EQ(NewTSMDocument(1, types, &other, 0), noErr);
  ASSERT_EQ(ActivateTSMDocument(other), noErr);
  // Set only after the other document exists, because the single failure hits the next document
  // made, which is the one of the instance below.
  platform::sim::FailNextTSMDocuments(1);
  VTSMTEDoc failed(true);
  EXPECT_EQ(failed.GetDocument(), nullptr);
  failed.Activate();
  EXPECT_FALSE(failed.IsActive());
  EXPECT_EQ(VTSMTEDoc::GetActiveInstance(), nullptr);
  failed.Deactivate();
  // The platform's active document is left alone.
  EXPECT_EQ(TSMGetActiveDocument(), other);
  EXPECT_EQ(DeleteTSMDocument(other), noErr);
}

}  // namespace
