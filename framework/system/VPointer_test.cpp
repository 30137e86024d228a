/*
 * Checks VPointer and EqualPointerRecords on records laid out by hand. Unnamed and Named write the
 * bytes at the record's fixed offsets, and the tests compare kinds, copies and equality from them.
 * For named records a fake host stands in for the real one, so the test can see what was sent and
 * whether a call was made at all.
 */
#include "framework/system/VPointer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VEmpty.h"
#include "platform/Memory.h"

namespace {

PointerRecord Unnamed(SInt16 table, SInt16 field, std::initializer_list<SInt16> indexes) {
  PointerRecord r{};
  // The field goes before the table in the record, the reverse of the parameter order.
  std::memcpy(r.bytes + 2, &field, 2);
  std::memcpy(r.bytes + 4, &table, 2);
  const SInt16 n = SInt16(indexes.size());
  std::memcpy(r.bytes + 6, &n, 2);
  int at = 8;
  for (SInt16 i : indexes) {
    std::memcpy(r.bytes + at, &i, 2);
    at += 2;
  }
  return r;
}

PointerRecord Named(const char* name, SInt32 owner, UInt8 kind = 1) {
  PointerRecord r{};
  r.bytes[0] = 1;
  r.bytes[1] = kind;
  r.bytes[2] = UInt8(std::strlen(name));
  // The name may have at most 31 characters, since its text starts at byte 3 and the owner begins
  // at 34.
  std::memcpy(r.bytes + 3, name, r.bytes[2]);
  std::memcpy(r.bytes + 34, &owner, 4);
  return r;
}

class VPointerTest : public FrameworkTest {};

TEST_F(VPointerTest, KindsAndValueBehaviour) {
  EXPECT_EQ(VPointer().GetPointerKind(), kPointerToNothing);
  EXPECT_EQ(VPointer(Unnamed(5, 0, {})).GetPointerKind(), kPointerToTable);
  EXPECT_EQ(VPointer(Unnamed(5, 3, {})).GetPointerKind(), kPointerToField);
  EXPECT_EQ(VPointer(Unnamed(0, 3, {})).GetPointerKind(), kPointerToNothing);
  EXPECT_EQ(VPointer(Named("v", 0)).GetPointerKind(), kPointerToVariable);

  VPointer p(Unnamed(2, 4, {7}));
  EXPECT_EQ(p.GetValueKind(), 13);
  EXPECT_FALSE(p.IsSortable());
  VEmpty empty;
  EXPECT_EQ(p.CompareTo(empty, false), -1000);
  // Even a pointer compared with itself is not comparable; equality is EqualPointerRecords'
  // business.
  EXPECT_EQ(p.CompareTo(p, true), -1000);
  std::unique_ptr<VValue> copy(p.Clone());
  EXPECT_TRUE(EqualPointerRecords(static_cast<VPointer*>(copy.get())->GetRecord(), p.GetRecord()));

  Handle h = p.ToHandle();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetHandleSize(h), 42);
  EXPECT_EQ(std::memcmp(*h, p.GetRecord().bytes, 42), 0);
  // ToHandle gives the caller a handle of its own to dispose of.
  DisposeHandle(h);
}

TEST_F(VPointerTest, UnnamedRecordsCompareFieldsTablesAndIndexes) {
  struct Case {
    PointerRecord a, b;
    bool equal;
  } cases[] = {
      {Unnamed(1, 2, {3, 4}), Unnamed(1, 2, {3, 4}), true},
      {Unnamed(1, 2, {3, 4}), Unnamed(1, 2, {3, 5}), false},
      {Unnamed(1, 2, {3}), Unnamed(1, 2, {3, 4}), false},
      {Unnamed(1, 2, {}), Unnamed(1, 3, {}), false},
      {Unnamed(1, 2, {}), Unnamed(2, 2, {}), false},
      {Unnamed(1, 2, {}), Named("x", 0), false},
  };
  for (const Case& c : cases) EXPECT_EQ(EqualPointerRecords(c.a, c.b), c.equal);
  // Bytes beyond the index count do not count.
  PointerRecord a = Unnamed(1, 2, {9}), b = Unnamed(1, 2, {9});
  // With one index, only bytes 8 and 9 are compared after the counts, so byte 20 is ignored.
  a.bytes[20] = 0x55;
  EXPECT_TRUE(EqualPointerRecords(a, b));
  // A damaged count never reads past the record.
  const SInt16 huge = 1000;
  std::memcpy(a.bytes + 6, &huge, 2);
  std::memcpy(b.bytes + 6, &huge, 2);
  // The count of 1000 is cut to 17, which now brings byte 20 into the comparison as the seventh
  // index (8 + 2 * 6), and there the records differ.
  EXPECT_FALSE(EqualPointerRecords(a, b));
}

TEST_F(VPointerTest, NamedRecordsAskTheHostAfterTheOwners) {
  std::string seenA, seenB;
  // The first name arrives length-prefixed and the second zero-terminated, so they are read in
  // different ways; the answer goes into longs[0].
  FakeHost::Instance().handlers[kHostSelEqualVariables] = [&](HostParamBlock* block) {
    seenA.assign(reinterpret_cast<char*>(block->text + 1), block->text[0]);
    seenB.assign(reinterpret_cast<char*>(block->text2));
    block->longs[0] = seenA == seenB;
  };
  EXPECT_TRUE(EqualPointerRecords(Named("count", 7), Named("count", 7)));
  EXPECT_EQ(seenA, "count");
  EXPECT_FALSE(EqualPointerRecords(Named("count", 7), Named("other", 7)));
  // Remembered so that the next comparison, with equal names but owners 7 and 8, can be shown to
  // add no call.
  const size_t calls = FakeHost::Instance().calls.size();
  EXPECT_FALSE(EqualPointerRecords(Named("count", 7), Named("count", 8)));
  EXPECT_EQ(FakeHost::Instance().calls.size(), calls);  // owners differ: no host call
  // The host's log holds the selector negated.
  EXPECT_EQ(FakeHost::Instance().calls.back(), -kHostSelEqualVariables);
}

}  // namespace
