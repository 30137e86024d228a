/*
 * Checks text-input documents from creation through activation and inline input to deletion. The
 * fixture builds an offscreen world and an edit record, and a document made for that record gets
 * hooks that append a line to a shared log. Simulated input then travels through the active
 * document into the record, and the tests compare error codes, the pending range, the final text
 * and the logged hook order.
 */
#include "platform/draw/TextServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/draw/GWorldsForTests.h"
#include "platform/draw/QuickDraw.h"

namespace {

class TextServicesTest : public ::testing::Test {
 protected:
  // The world has to be the current port, with its font set, before TENew, because a new edit
  // record takes its port and text settings from the current port.
  void SetUp() override {
    const Rect bounds{0, 0, 200, 300};
    ASSERT_EQ(NewGWorld(&world_, 32, &bounds, nullptr, nullptr, 0), noErr);
    SetGWorld(world_, nullptr);
    TextFont(0);
    TextSize(12);
    const Rect r{10, 10, 100, 290};
    te_ = TENew(&r, &r);
  }
  // Text services are reset while te_ still exists, since a document left over from a failed test
  // may hold that handle in its record.
  void TearDown() override {
    platform::sim::ResetTextServices();
    TEDispose(te_);
    DisposeGWorld(world_);
    platform::sim::ResetPorts();
  }
  // The length comes from teLength because the record's text has no terminating zero.
  std::string Text() const { return std::string(*TEGetText(te_), size_t((*te_)->teLength)); }

  // A 'tmTE' document whose record reaches te_ with hooks that log.
  TSMDocumentID MakeTextDocument() {
    const OSType types[] = {kTSMTEInterfaceType};
    TSMDocumentID doc = nullptr;
    TSMTERecHandle rec = nullptr;
    // The last argument carries the address of rec, through which the call hands back the new
    // document's record; the next check compares it with the lookup by id.
    EXPECT_EQ(NewTSMDocument(1, types, &doc, reinterpret_cast<intptr_t>(&rec)), noErr);
    EXPECT_EQ(rec, GetTSMTERecHandle(doc));
    (*rec)->textH = te_;
    (*rec)->preUpdateProc = NewTSMTEPreUpdateUPP(&Pre);
    (*rec)->postUpdateProc = NewTSMTEPostUpdateUPP(&Post);
    (*rec)->updateFlag = kTSMTEAutoScroll;
    (*rec)->refCon = reinterpret_cast<intptr_t>(this);
    return doc;
  }
  // Static so that it can serve as a plain callback; the fixture comes back through refCon. The
  // log shows "pre 1" when the hook was given the fixture's own record.
  static void Pre(TEHandle te, intptr_t refCon) {
    auto* self = reinterpret_cast<TextServicesTest*>(refCon);
    self->log_.push_back("pre " + std::to_string(te == self->te_));
  }
  // Text() is read during the call, so each log line also proves that the record had already
  // changed when the hook ran.
  static void Post(TEHandle, SInt32 fixLen, SInt32 areaStart, SInt32 areaEnd, SInt32 pinStart,
                   SInt32 pinEnd, intptr_t refCon) {
    auto* self = reinterpret_cast<TextServicesTest*>(refCon);
    self->log_.push_back("post fix " + std::to_string(fixLen) + " area " +
                         std::to_string(areaStart) + ".." + std::to_string(areaEnd) + " pin " +
                         std::to_string(pinStart) + ".." + std::to_string(pinEnd) + " '" +
                         self->Text() + "'");
  }

  GWorldPtr world_ = nullptr;
  TEHandle te_ = nullptr;
  std::vector<std::string> log_;
};

TEST_F(TextServicesTest, DocumentsTakeTheInterfaceTypesTheyKnow) {
  struct Case {
    std::vector<OSType> types;
    OSErr result;
  };
  const Case cases[] = {
      {{kUnicodeDocument}, noErr},
      {{kTSMTEInterfaceType}, noErr},
      {{0x74657374, kUnicodeDocument}, noErr},  // an unknown type first
      {{0x74657374}, tsmUnsupportedTypeErr},
      {{}, tsmUnsupportedTypeErr},
  };
  // The record check below tests c.result before it reads types.front(), which keeps the empty
  // list from being dereferenced.
  for (const Case& c : cases) {
    // A non-null start value shows that a refused call clears the id rather than leaving it
    // untouched.
    TSMDocumentID doc = reinterpret_cast<TSMDocumentID>(1);
    EXPECT_EQ(NewTSMDocument(SInt16(c.types.size()), c.types.data(), &doc, 0), c.result);
    EXPECT_EQ(doc != nullptr, c.result == noErr);
    // Only TextEdit documents carry an input record.
    EXPECT_EQ(GetTSMTERecHandle(doc) != nullptr,
              c.result == noErr && c.types.front() == kTSMTEInterfaceType);
    if (doc) {
      EXPECT_EQ(DeleteTSMDocument(doc), noErr);
    }
  }
  EXPECT_EQ(platform::sim::TSMDocumentCount(), 0);
  EXPECT_EQ(NewTSMDocument(1, nullptr, nullptr, 0), paramErr);
  // A document that cannot be made leaves no id and no record.
  platform::sim::FailNextTSMDocuments(1);
  const OSType text[] = {kTSMTEInterfaceType};
  TSMDocumentID doc = reinterpret_cast<TSMDocumentID>(1);
  TSMTERecHandle rec = nullptr;
  EXPECT_EQ(NewTSMDocument(1, text, &doc, reinterpret_cast<intptr_t>(&rec)), memFullErr);
  EXPECT_EQ(doc, nullptr);
  EXPECT_EQ(rec, nullptr);
  // The forced failure is used up by one call, so the same request now succeeds.
  EXPECT_EQ(NewTSMDocument(1, text, &doc, 0), noErr);
  EXPECT_EQ(DeleteTSMDocument(doc), noErr);
}

TEST_F(TextServicesTest, OneDocumentIsActiveAtATime) {
  const OSType types[] = {kUnicodeDocument};
  TSMDocumentID a = nullptr, b = nullptr;
  ASSERT_EQ(NewTSMDocument(1, types, &a, 0), noErr);
  ASSERT_EQ(NewTSMDocument(1, types, &b, 0), noErr);
  EXPECT_EQ(TSMGetActiveDocument(), nullptr);
  EXPECT_EQ(ActivateTSMDocument(a), noErr);
  // No deactivation of a is needed first: b simply takes over, which is why deactivating a is
  // refused below.
  EXPECT_EQ(ActivateTSMDocument(b), noErr);
  EXPECT_EQ(TSMGetActiveDocument(), b);
  EXPECT_EQ(DeactivateTSMDocument(a), tsmDocNotActiveErr);
  EXPECT_EQ(TSMGetActiveDocument(), b);
  EXPECT_EQ(UseInputWindow(b, true), noErr);
  EXPECT_TRUE(platform::sim::UsesInputWindow(b));
  // Deleting the active document leaves none active; a deleted id is refused.
  EXPECT_EQ(DeleteTSMDocument(b), noErr);
  EXPECT_EQ(TSMGetActiveDocument(), nullptr);
  EXPECT_EQ(ActivateTSMDocument(b), tsmInvalidDocIDErr);
  EXPECT_EQ(DeleteTSMDocument(a), noErr);
}

TEST_F(TextServicesTest, InlineInputGoesIntoTheRecordBetweenItsHooks) {
  TESetText("abc", 3, te_);
  // Selects the "b" of "abc", the byte the first input replaces.
  TESetSelect(1, 2, te_);
  TSMDocumentID doc = MakeTextDocument();
  // Nothing active: the input has nowhere to go.
  EXPECT_EQ(platform::sim::PostInlineInput("x", 1, -1), paramErr);
  ASSERT_EQ(ActivateTSMDocument(doc), noErr);
  // Pending input replaces the selection and stays pending ...
  EXPECT_EQ(platform::sim::PostInlineInput("kk", 2, 0), noErr);
  // ... the next update replaces the pending area, fixing one byte of it.
  EXPECT_EQ(platform::sim::PostInlineInput("KAN", 3, 1), noErr);
  // "kk" turned "abc" into "akkc" with 1..3 pending. "KAN" replaces that range, giving "aKANc";
  // its first byte is fixed, so 2..4 stays pending.
  SInt32 start = 0, end = 0;
  platform::sim::GetPendingInput(doc, &start, &end);
  EXPECT_EQ(start, 2);
  EXPECT_EQ(end, 4);
  // Deactivating fixes what is pending.
  EXPECT_EQ(DeactivateTSMDocument(doc), noErr);
  platform::sim::GetPendingInput(doc, &start, &end);
  EXPECT_EQ(start, end);
  EXPECT_EQ(Text(), "aKANc");
  // In each post line the fixed length plus the area's length equals the pin range's length: 0 +
  // 2, then 1 + 2, then 2 + 0. The last pair comes from the deactivation, which leaves the text as
  // it was.
  const std::vector<std::string> expected = {
      "pre 1", "post fix 0 area 1..3 pin 1..3 'akkc'",
      "pre 1", "post fix 1 area 2..4 pin 1..4 'aKANc'",
      "pre 1", "post fix 2 area 0..0 pin 2..4 'aKANc'",
  };
  EXPECT_EQ(log_, expected);
  // Fixing with nothing pending calls no hook.
  log_.clear();
  // The document is inactive by now, and fixing it still succeeds.
  EXPECT_EQ(FixTSMDocument(doc), noErr);
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(DeleteTSMDocument(doc), noErr);
}

}  // namespace
