/*
 * Pins down what the value base class does when a concrete class overrides almost nothing, and how
 * the empty value reads, clones and streams. Bare supplies the required operations and records a
 * call of Clear, while Saved turns a value's stream into bytes that can be compared.
 */
#include "framework/core/VValue.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VEmpty.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VHandleStream.h"

namespace {

class VValueTest : public FrameworkTest {
 protected:
  std::vector<UInt8> Saved(const VObject& o, OSType tag) {
    Handle h = nullptr;
    EXPECT_EQ(o.SaveToHandle(&h, tag), 0);
    // The bytes are copied out before the handle is disposed, since the vector must not refer to
    // its memory.
    std::vector<UInt8> bytes(
        reinterpret_cast<UInt8*>(*h),
        reinterpret_cast<UInt8*>(*h) + Framework().memoryMgr->GetHandleSize(h));
    Framework().memoryMgr->DisposeHandle(h);
    return bytes;
  }
};

// The least a concrete value supplies; everything else is the base's.
class Bare : public VValueSingle {
 public:
  VValue* Clone() const override { return new Bare; }
  bool IsSortable() const override { return false; }
  VValueKind GetValueKind() const override { return 99; }
  SInt32 CompareTo(const VValue&, bool, SInt32) const override { return kCompareNotComparable; }
  void Clear(SInt32) override { cleared = true; }
  bool cleared = false;
};

TEST_F(VValueTest, EmptyValue) {
  VEmpty e;
  EXPECT_TRUE(e.IsNull());
  // Clearing the flag has no effect here: an empty value stays null.
  e.SetNull(false);
  EXPECT_TRUE(e.IsNull());
  EXPECT_EQ(e.GetValueKind(), kValueKindEmpty);
  EXPECT_FALSE(e.IsSortable());
  EXPECT_EQ(e.CompareTo(e, false), kCompareNotComparable);
  EXPECT_EQ(e.GetLong(), 0);
  EXPECT_EQ(e.GetReal(), 0.0);
  EXPECT_FALSE(e.GetBoolean());
  // Starts out non-zero, so the check fails if GetDate leaves the record untouched.
  DateRecord d{1, 2, 3};
  e.GetDate(d);
  EXPECT_TRUE(d.IsEmpty());
  EXPECT_EQ(e.GetSpace(), 0);
  std::unique_ptr<VValue> clone(e.Clone());
  EXPECT_TRUE(clone->IsNull());
  EXPECT_EQ(clone->GetValueKind(), kValueKindEmpty);

  // The tagged stream holds just the 32-bit kind, 0, with no value behind it; without the tag
  // nothing is written.
  EXPECT_EQ(Saved(e, 'VVAL'), (std::vector<UInt8>{0, 0, 0, 0}));
  EXPECT_TRUE(Saved(e, 0).empty());
}

TEST_F(VValueTest, BaseBehaviour) {
  Bare b;
  EXPECT_FALSE(b.IsNull());
  b.SetNull(true);
  EXPECT_TRUE(b.IsNull());
  EXPECT_FALSE(b.IsArray());
  EXPECT_FALSE(b.IsNumeric());
  EXPECT_FALSE(b.IsDirty());
  // The base setter drops the 5, so the getter still answers 0.
  b.FromLong(5);
  EXPECT_EQ(b.GetLong(), 0);
  unsigned char raw[4] = {1, 2, 3, 4};
  // The base transfers no bytes, so both raw memory calls answer the address they were given.
  EXPECT_EQ(b.LoadFromPtr(raw), raw);
  EXPECT_EQ(b.WriteToPtr(raw), raw);
  // GetValue of a value without its own clears the destination.
  Bare dest;
  b.GetValue(dest);
  EXPECT_TRUE(dest.cleared);
  // Streams are not supported by the base.
  Handle h = nullptr;
  EXPECT_EQ(b.SaveToHandle(&h, 0), kErrNotSupported);
  Framework().memoryMgr->DisposeHandle(h);
}

TEST_F(VValueTest, ReadingAPrefixedStreamTakesTheKindForTheValue) {
  // The stream a long value wrote with 'VVAL': kind 3 then 7. A reader that
  // does not consume the prefix reads the kind as its value.
  class Long : public Bare {
   public:
    SInt32 value = 0;
    SInt32 ReadFromStream(VStream* s, OSType) override {
      value = s->GetLong();
      return s->GetError();
    }
  };
  const UInt8 bytes[8] = {0, 0, 0, 3, 0, 0, 0, 7};
  Long l;
  // The first big-endian long in the bytes is the kind, 3; the real value, 7, stays unread.
  EXPECT_EQ(l.VObject::LoadFromPtr(bytes, 8, 0), 0);
  EXPECT_EQ(l.value, 3);
}

}  // namespace
