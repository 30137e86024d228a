/*
 * Checks the key reader against the record layer on a table filled with repeating values. One test
 * compares keys read from stored images with keys built from the current record's buffer, one
 * reads a field that the stored records never had, and one provokes the errors of the constructor
 * and of Read.
 */
#include "engine/index/sort/RecordKeyReader.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/records/RecordStore.h"
#include "engine/index/sort/KeyTableTestSupport.h"

using namespace keytest;

namespace {

class RecordKeyReaderTest : public KeyTableTest {};

bool SameKey(const FieldKey& a, const FieldKey& b) {
  // The real is compared by its bytes, so 0 and -0 count as different here although they sort as
  // equal. Text is compared by length and used bytes only; whatever lies behind them is ignored.
  return a.type == b.type && std::memcmp(&a.real, &b.real, sizeof a.real) == 0 &&
         a.number == b.number && a.text[0] == b.text[0] &&
         std::memcmp(a.text, b.text, size_t(a.text[0]) + 1) == 0;
}

TEST_F(RecordKeyReaderTest, KeysFromTheStoredImageEqualKeysFromTheBuffer) {
  std::vector<SInt32> records = Fill(60);
  const std::vector<SInt16> fields = {kName,  kPrice, kDay, kActive, kSmall,
                                      kCount, kAt,    kBig, kNotes};
  RecordKeyReader reader(table_, fields);
  ASSERT_EQ(reader.Status(), noErr);
  std::vector<FieldKey> keys(fields.size());
  for (SInt32 r : records) {
    ASSERT_EQ(reader.Read(r, keys.data()), noErr);
    ASSERT_EQ(GotoRecord(r, table_, false, false), noErr);
    for (size_t i = 0; i < fields.size(); ++i) {
      FieldKey expected;
      ASSERT_EQ(FieldKeyFromBuffer(S(), *GetTableState(table_)->record, fields[i], &expected),
                noErr);
      EXPECT_TRUE(SameKey(keys[i], expected)) << "record " << r << " field " << fields[i];
    }
  }
}

TEST_F(RecordKeyReaderTest, FieldsTheImageLacksReadEmpty) {
  std::vector<SInt32> records = Fill(3);
  // A field added after the records were stored.
  OpenTableStructures().Structure(table_)->AddField("Later", kFieldLongint);
  // The table starts with 10 fields, so the added one is number 11. Asking for kCount after it
  // shows that a field without a stored value does not disturb the next key.
  const SInt16 later = S().FieldCount();
  RecordKeyReader reader(table_, {later, kCount});
  ASSERT_EQ(reader.Status(), noErr);
  FieldKey keys[2];
  ASSERT_EQ(reader.Read(records[1], keys), noErr);
  EXPECT_EQ(keys[0].type, kFieldLongint);
  EXPECT_EQ(keys[0].number, 0);
  EXPECT_EQ(keys[1].number, ValueOf(records[1], kCount).longValue);
}

TEST_F(RecordKeyReaderTest, Errors) {
  std::vector<SInt32> records = Fill(2);
  EXPECT_EQ(RecordKeyReader(99, {1}).Status(), kErrTableOutOfRange);
  EXPECT_EQ(RecordKeyReader(table_, {0}).Status(), kErrFieldOutOfRange);
  EXPECT_EQ(RecordKeyReader(table_, {kPhoto}).Status(), kErrFieldTypeMismatch);
  // Built before the deletion, so the errors below come from Read and not from the constructor.
  RecordKeyReader reader(table_, {kCount});
  FieldKey key;
  ASSERT_EQ(DeleteStoredRecord(table_, records[0]), noErr);
  EXPECT_EQ(reader.Read(records[0], &key), kErrRecordDeleted);
  EXPECT_EQ(reader.Read(5000, &key), kErrRecordNumberOutOfRange);
}

}  // namespace
