// The clipboard as the framework and the application read it: VClipScrap
// over the Scrap Manager's current scrap, and the application's calls with
// their private text scrap and change watch.
#include "framework/system/ScrapFunctions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VUniString.h"
#include "framework/system/IconTestResources.h"
#include "framework/system/VScrap.h"
#include "platform/Gestalt.h"
#include "platform/Memory.h"
#include "platform/Scrap.h"
#include "platform/draw/QuickDraw.h"

namespace {

// Resets the simulated scrap, system version and TextEdit scrap before the framework is torn down,
// so one test's clipboard does not reach the next.
class ScrapFunctionsTest : public FrameworkTest {
 protected:
  void TearDown() override {
    platform::sim::ResetScrap();
    platform::sim::ResetGestalt();
    platform::sim::ResetTEScrap();
    FrameworkTest::TearDown();
  }
  // The flavour's bytes as the Scrap Manager holds them; "<none>" when absent.
  static std::string Held(OSType type) {
    Handle h = NewHandle(0);
    const SInt32 size = GetScrapData(h, type);
    // A size of 0 is a held but empty flavour and gives an empty string; a negative answer is an
    // error.
    std::string bytes = size < 0 ? "<none>" : std::string(*h, size_t(GetHandleSize(h)));
    DisposeHandle(h);
    return bytes;
  }
};

// The framework's own start-up is the first use of 'PICT', so registering it here makes 2; 'utxt'
// starts at 1 and takes the place after the two.
TEST_F(ScrapFunctionsTest, TheFrameworkMakesOneClipboardScrapKnowingTextThenPictures) {
  VClipScrap* scrap = Framework().clipScrap;
  ASSERT_NE(scrap, nullptr);
  ASSERT_EQ(scrap->GetFlavorCount(), 2);
  EXPECT_EQ(scrap->FlavorAt(0).type, OSType('TEXT'));
  EXPECT_EQ(scrap->FlavorAt(1).type, OSType('PICT'));

  // Registering again counts; a new type is appended.
  EXPECT_EQ(scrap->AddFlavor('PICT')->useCount, 2);
  EXPECT_EQ(scrap->AddFlavor('utxt')->useCount, 1);
  EXPECT_EQ(scrap->FlavorAt(2).type, OSType('utxt'));
}

TEST_F(ScrapFunctionsTest, PutTextOffersUnicodeAndRomanText) {
  VClipScrap scrap;
  VText text;
  text.FromCString("abc", kCharSetMacRoman);
  ASSERT_TRUE(scrap.PutText(text));
  // Three characters at two bytes make 6 in Unicode, with no terminator or mark added; Mac Roman
  // takes one byte for each.
  EXPECT_EQ(scrap.GetFlavorSize('utxt'), 6);
  EXPECT_EQ(scrap.GetFlavorSize('TEXT'), 3);
  EXPECT_EQ(Held('TEXT'), "abc");
}

TEST_F(ScrapFunctionsTest, AvailableFlavoursFollowTheLastCount) {
  VClipScrap scrap;
  platform::sim::ReplaceScrapFromOutside({{'PICT', {1, 2, 3}}});
  EXPECT_EQ(scrap.GetAvailableFlavor(1), OSType(0));  // nothing counted yet
  // Counting takes the list that GetAvailableFlavor then reads, with positions from 1, unlike
  // FlavorAt, which starts at 0; a position outside the list answers 0.
  EXPECT_EQ(scrap.CountAvailableFlavors(), 1);
  EXPECT_EQ(scrap.GetAvailableFlavor(1), OSType('PICT'));
  EXPECT_EQ(scrap.GetAvailableFlavor(2), OSType(0));
  EXPECT_EQ(scrap.GetAvailableFlavor(0), OSType(0));

  // This handle belongs to the caller, hence the DisposeHandle below. An absent type gives null
  // and size 0 here, where GetScrapData gives a negative error.
  Handle data = scrap.GetFlavorData('PICT');
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(GetHandleSize(data), 3);
  DisposeHandle(data);
  EXPECT_EQ(scrap.GetFlavorData('TEXT'), nullptr);
  EXPECT_EQ(scrap.GetFlavorSize('TEXT'), 0);
  // The scrap is not cleared by a put: a second flavour of a held type fails.
  EXPECT_FALSE(scrap.PutFlavor('PICT', "x", 1));
  EXPECT_TRUE(scrap.PutFlavor('DATA', "x", 1));
}

TEST_F(ScrapFunctionsTest, GetScrapDataReportsSizesAndEmptiesTheHandleOnFailure) {
  platform::sim::ReplaceScrapFromOutside({{'TEXT', {'h', 'e', 'l', 'l', 'o'}}});
  struct Case {
    const char* what;
    OSType type;
    bool withHandle;
    SInt32 answer;
    Size handleAfter;
  };
  const Case cases[] = {
      {"a present flavour into a handle", 'TEXT', true, 5, 5},
      {"a present flavour without a handle: its size", 'TEXT', false, 5, -1},
      {"an absent flavour empties the handle", 'PICT', true, noScrapFlavorErr, 0},
      {"an absent flavour without a handle", 'PICT', false, noScrapFlavorErr, -1},
  };
  for (const Case& c : cases) {
    // Starting at 3 bytes shows both outcomes: growth to 5 for 'TEXT' and shrinking to 0 for the
    // absent 'PICT'.
    Handle h = c.withHandle ? NewHandle(3) : nullptr;
    EXPECT_EQ(GetScrapData(h, c.type), c.answer) << c.what;
    if (h) {
      EXPECT_EQ(GetHandleSize(h), c.handleAfter) << c.what;
      DisposeHandle(h);
    }
  }
  EXPECT_EQ(GetScrapFlavorSizeOrError('TEXT'), 5);
  EXPECT_EQ(GetScrapFlavorSizeOrError('PICT'), noScrapFlavorErr);
  EXPECT_TRUE(ScrapHasFlavor('TEXT'));
  EXPECT_FALSE(ScrapHasFlavor('PICT'));

  // A handle that cannot grow is emptied and the memory error answered.
  platform::sim::ReplaceScrapFromOutside({{'TEXT', std::vector<UInt8>(5000, 'h')}});
  // The handle is made before the failure is armed, so the refusal falls on the resize inside
  // GetScrapData.
  Handle h = NewHandle(1);
  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(GetScrapData(h, 'TEXT'), memFullErr);
  platform::sim::ResetMemoryHooks();
  EXPECT_EQ(GetHandleSize(h), 0);
  DisposeHandle(h);
}

TEST_F(ScrapFunctionsTest, PutScrapDataRefusesAHeldTypeUntilCleared) {
  char text[] = "abc";
  ASSERT_EQ(PutScrapData(3, 'TEXT', text), noErr);
  // The refused put leaves the first text in place, which the read below confirms. A negative size
  // is refused even for a type not yet held.
  EXPECT_EQ(PutScrapData(1, 'TEXT', text), duplicateScrapFlavorErr);
  EXPECT_EQ(PutScrapData(-1, 'DATA', text), illegalScrapFlavorSizeErr);
  EXPECT_EQ(Held('TEXT'), "abc");
  ASSERT_EQ(ClearScrap(), noErr);
  EXPECT_EQ(Held('TEXT'), "<none>");
  // Null data is accepted with size 0 and leaves a held, empty flavour, read back as an empty
  // string and not as absent.
  ASSERT_EQ(PutScrapData(0, 'TEXT', nullptr), noErr);
  EXPECT_EQ(Held('TEXT'), "");
}

TEST_F(ScrapFunctionsTest, AChangeByAnotherProgramIsSeenUntilTheReferenceIsTakenAgain) {
  GetCurrentScrapRef();
  EXPECT_FALSE(ScrapChangedSinceRef());
  platform::sim::ReplaceScrapFromOutside({{'TEXT', {'x'}}});
  EXPECT_TRUE(ScrapChangedSinceRef());
  GetCurrentScrapRef();
  EXPECT_FALSE(ScrapChangedSinceRef());
  // Putting into the same scrap is no change; clearing it is.
  char x[] = "y";
  ASSERT_EQ(PutScrapData(1, 'DATA', x), noErr);
  EXPECT_FALSE(ScrapChangedSinceRef());
  ASSERT_EQ(ClearScrap(), noErr);
  EXPECT_TRUE(ScrapChangedSinceRef());
}

TEST_F(ScrapFunctionsTest, PicturesPutFromSystem10Point3OnHaveComponentsOf8Bits) {
  // The first two rows sit on either side of the boundary: 0x1028 is below 0x1030, which itself
  // already limits.
  struct Case {
    const char* what;
    SInt32 system;
    UInt16 componentSize;
    OSType type;
    UInt8 heldComponentSize;
  };
  const Case cases[] = {
      {"10.2 passes 16 unchanged", 0x1028, 16, 'PICT', 16},
      {"10.3 sets 16 to 8", 0x1030, 16, 'PICT', 8},
      {"10.3 leaves 8", 0x1030, 8, 'PICT', 8},
      {"10.3 leaves another type alone", 0x1030, 16, 'DATA', 16},
  };
  for (const Case& c : cases) {
    platform::sim::SetGestalt('sysv', c.system);
    std::vector<UInt8> picture = DirectPixelsPicture(c.componentSize);
    ASSERT_EQ(picture[kDirectPixelsComponentSize], c.componentSize) << "the fixture's own layout";
    // Three rows put 'PICT', which would be refused while the one before is still held.
    ASSERT_EQ(ClearScrap(), noErr);
    ASSERT_EQ(PutScrapData(SInt32(picture.size()), c.type, picture.data()), noErr) << c.what;
    EXPECT_EQ(UInt8(Held(c.type)[kDirectPixelsComponentSize]), c.heldComponentSize) << c.what;
  }
}

// TextEdit records take the current port when they are made, so an offscreen world is made current
// first and outlives the record.
class TextEditScrapTest : public ScrapFunctionsTest {
 protected:
  void SetUp() override {
    ScrapFunctionsTest::SetUp();
    const Rect bounds{0, 0, 100, 200};
    ASSERT_EQ(NewGWorld(&world_, 32, &bounds, nullptr, nullptr, 0), noErr);
    SetGWorld(world_, nullptr);
  }
  void TearDown() override {
    if (te_) TEDispose(te_);
    DisposeGWorld(world_);
    platform::sim::ResetPorts();
    ScrapFunctionsTest::TearDown();
  }
  // The record is kept in te_ for TearDown to dispose of. A test that disposes of it itself must
  // set te_ to null, and a second call while one is held would lose the first.
  TEHandle Make(const std::string& text, SInt16 selStart, SInt16 selEnd) {
    const Rect r{0, 0, 100, 200};
    te_ = TENew(&r, &r);
    TESetText(text.data(), SInt32(text.size()), te_);
    // The selection is set directly: TESetSelect orders and limits it, and
    // an end of 0 is what the copy must read as "to the end".
    (**te_).selStart = selStart;
    (**te_).selEnd = selEnd;
    return te_;
  }
  GWorldPtr world_ = nullptr;
  TEHandle te_ = nullptr;
};

TEST_F(TextEditScrapTest, TheSelectionReachesTheClipboardThroughThePrivateScrap) {
  // In "one two six" positions 4 to 7 hold "two"; the cut runs to 8 and takes the space too,
  // leaving "one six". Start 8 with end 0 copies 8 to 11, "six".
  struct Case {
    const char* what;
    SInt16 selStart, selEnd;
    bool cut;
    const char* clipboard;
    const char* textAfter;
  };
  const Case cases[] = {
      {"a copy", 4, 7, false, "two", "one two six"},
      {"a cut", 4, 8, true, "two ", "one six"},
      {"an end of 0 copies to the end of the text", 8, 0, false, "six", "one two six"},
  };
  for (const Case& c : cases) {
    TEHandle te = Make("one two six", c.selStart, c.selEnd);
    // TEScrapToSystem does not clear, so a 'TEXT' left by the row before would make its put fail.
    ASSERT_EQ(ClearScrap(), noErr);
    TECopyToScrap(te, c.cut);
    ASSERT_EQ(TEScrapToSystem(), noErr) << c.what;
    EXPECT_EQ(Held('TEXT'), c.clipboard) << c.what;
    EXPECT_EQ(std::string(*TEGetText(te), size_t((**te).teLength)), c.textAfter) << c.what;
    ASSERT_NE(PrivateTextScrap(), nullptr);
    EXPECT_EQ(GetHandleSize(PrivateTextScrap()), 0) << c.what;
    TEDispose(te);
    te_ = nullptr;
  }
  // Emptied, the private scrap puts an empty text the next time.
  ASSERT_EQ(ClearScrap(), noErr);
  // The private handle is still there with size 0, so this puts its empty text and does not go
  // through TEToScrap.
  ASSERT_EQ(TEScrapToSystem(), noErr);
  EXPECT_EQ(Held('TEXT'), "");
}

TEST_F(TextEditScrapTest, BeforeAnyCopyTextEditsOwnScrapIsPut) {
  TEHandle te = Make("alpha beta", 0, 5);
  TECopy(te);  // TextEdit's scrap, not the private one
  ASSERT_EQ(PrivateTextScrap(), nullptr);
  // With no private handle this goes through TEToScrap, so TextEdit's own "alpha", positions 0 to
  // 5, reaches the clipboard.
  ASSERT_EQ(TEScrapToSystem(), noErr);
  EXPECT_EQ(Held('TEXT'), "alpha");
}

}  // namespace
