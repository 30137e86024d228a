// The value services over a real table: the aggregate selector against the
// aggregate commands, and fields named by language pointers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "language/commands/KeyTableCommandTestSupport.h"
#include "language/core/Expressions.h"
#include "plugins/host/HostEntryPoint.h"

namespace plugins {
namespace {

using namespace keytest;

class HostRecordValuesTest : public language::commands::test::KeyTableCommandTest {
 protected:
  void TearDown() override {
    ResetHostSelectorsForTests();
    KeyTableCommandTest::TearDown();
  }

  double Aggregate(SInt32 command, SInt16 field) {
    HostParamBlock b;
    b.tableNumber = table_;
    b.fieldNumber = field;
    b.longs[0] = command;
    b.real.value = -7;
    HostEntryPoint(-510, &b);
    return b.real.value;
  }

  PointerRecord FieldPointer(SInt16 field) {
    language::PointerTarget target;
    target.kind = language::kFieldPointerKind;
    target.field.table = table_;
    target.field.field = field;
    return language::MakePointerRecord(target);
  }
};

TEST_F(HostRecordValuesTest, AggregatesAreTheAggregateCommands) {
  const std::vector<SInt32> records = Fill(25);
  SelectAll(records);
  for (SInt16 field : {kPrice, kSmall, kCount}) {
    for (SInt32 command = 1; command <= 4; ++command) {
      SCOPED_TRACE(testing::Message() << "field " << field << ", command " << command);
      ASSERT_EQ(Call(SInt16(command), language::test::TableParam(table_, field)), 0);
      const double expected = Real();
      EXPECT_DOUBLE_EQ(Aggregate(command, field), expected);
    }
  }
  // Any other command, and a field whose sum is no number, give 0.
  EXPECT_EQ(Aggregate(5, kCount), 0);
  EXPECT_EQ(Aggregate(0, kCount), 0);
  EXPECT_EQ(Aggregate(1, kName), 0);
  // The average of an empty selection is 0.
  SelectAll({});
  EXPECT_EQ(Aggregate(2, kCount), 0);
  EXPECT_EQ(shell::LanguageErrorCode(), 0);
}

TEST_F(HostRecordValuesTest, FieldPointersReadAndWriteTheCurrentRecord) {
  const std::vector<SInt32> records = Fill(5);
  const FieldValue count = ValueOf(records[2], kCount);  // loads the record
  const FieldValue name = ValueOf(records[2], kName);

  PointerRecord countPointer = FieldPointer(kCount);
  LangValue value;
  HostParamBlock b;
  b.longAddresses[0] = &countPointer;
  b.handleOrPtr = &value;
  HostEntryPoint(585, &b);
  EXPECT_EQ(b.error, 0);
  ASSERT_EQ(value.type, kLongintType);  // kept in the field's own kind
  EXPECT_EQ(value.longint, count.longValue);

  PointerRecord namePointer = FieldPointer(kName);
  b.longAddresses[0] = &namePointer;
  HostEntryPoint(585, &b);
  ASSERT_EQ(value.type, kAlphaType);
  EXPECT_EQ(std::memcmp(value.string, name.alpha, size_t(name.alpha[0]) + 1), 0);

  LangValue written = language::test::MakeLongint(4242);
  b.longAddresses[0] = &countPointer;
  b.handleOrPtr = &written;
  HostEntryPoint(586, &b);
  EXPECT_EQ(b.error, 0);
  FieldValue now;
  ASSERT_EQ(GetRecordFieldValue(S(), *GetTableState(table_)->record, kCount, &now), noErr);
  EXPECT_EQ(now.longValue, 4242);

  // A field pointer on a table past the structure's.
  PointerRecord bad = FieldPointer(kCount);
  const SInt16 table = SInt16(table_ + 5);
  std::memcpy(bad.bytes + 4, &table, 2);
  b.longAddresses[0] = &bad;
  HostEntryPoint(585, &b);
  EXPECT_EQ(b.error, 4001);
  EXPECT_EQ(written.type, kUndefinedType);  // 585 made the value undefined first
  UnloadCurrentRecord(table_);
}

}  // namespace
}  // namespace plugins
