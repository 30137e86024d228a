#include "shell/RecordMarking.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace shell {
namespace {

// A small structure: field arrays by handle value, each a list of types and
// (for subtable fields) the subtable's array; records with their two bit sets
// and the chains of their subrecords by field.
struct Record {
  UInt8 first[4] = {};
  UInt8 second[4] = {};
  std::map<SInt16, std::vector<Record*>> subrecords;
  Record* next = nullptr;
};

struct Field {
  SInt16 type;
  Handle subtable;
};

class RecordMarkingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    current_ = this;
    FieldArrayAccess& a = CurrentFieldArrayAccess();
    a.fieldCount = [](Handle f) { return SInt16(current_->arrays[f].size()); };
    a.fieldType = [](Handle f, SInt16 n) { return current_->arrays[f][size_t(n - 1)].type; };
    a.subtableFields = [](Handle f, SInt16 n) {
      return current_->arrays[f][size_t(n - 1)].subtable;
    };
    RecordMarkingServices& s = CurrentRecordMarkingServices();
    s.firstSubrecord = [](void* r, SInt16 n) -> void* {
      auto& chain = static_cast<Record*>(r)->subrecords[n];
      return chain.empty() ? nullptr : chain.front();
    };
    s.nextSubrecord = [](void* r) -> void* { return static_cast<Record*>(r)->next; };
    s.modifiedBits = [](void* r, UInt8** a, UInt8** b) {
      *a = static_cast<Record*>(r)->first;
      *b = static_cast<Record*>(r)->second;
    };
  }
  void TearDown() override {
    CurrentRecordMarkingServices() = RecordMarkingServices{};
    CurrentFieldArrayAccess() = FieldArrayAccess{};
  }
  // Distinct fake handles naming the field arrays.
  Handle Array(int i) { return reinterpret_cast<Handle>(&tags[i]); }
  void Chain(Record& parent, SInt16 field, std::vector<Record*> subs) {
    for (size_t i = 0; i + 1 < subs.size(); ++i) subs[i]->next = subs[i + 1];
    parent.subrecords[field] = {subs.front()};
  }

  int tags[3] = {};
  std::map<Handle, std::vector<Field>> arrays;
  // The test running, for the hooks (plain functions).
  static inline RecordMarkingTest* current_ = nullptr;
};

TEST_F(RecordMarkingTest, MarksEveryLevelInItsOwnRecord) {
  // The table has ten fields, field 2 a subtable (A).
  // A: 1 text, 2 subtable (B). B: 1 text, 2 date.
  arrays[Array(2)] = {{1, nullptr}, {4, nullptr}};
  arrays[Array(1)] = {{0, nullptr}, {7, Array(2)}};
  std::vector<Field> table(10, Field{0, nullptr});
  table[1] = {7, Array(1)};
  arrays[Array(0)] = table;

  Record record, a1, a2, b1, b2, b3;
  Chain(record, 2, {&a1, &a2});
  Chain(a1, 2, {&b1, &b2});
  Chain(a2, 2, {&b3});
  MarkAllFieldsModified(Array(0), &record);

  // Fields 1, 3..10 of the table: bits 1, 3-7 of byte 0 and 0-2 of byte 1.
  for (const UInt8* bits : {record.first, record.second}) {
    EXPECT_EQ(bits[0], 0xFA);
    EXPECT_EQ(bits[1], 0x07);
  }
  for (Record* r : {&a1, &a2}) {
    EXPECT_EQ(r->first[0], 0x02) << "only field 1 of A";
    EXPECT_EQ(r->second[0], 0x02);
  }
  for (Record* r : {&b1, &b2, &b3}) {
    EXPECT_EQ(r->first[0], 0x06) << "fields 1 and 2 of B";
    EXPECT_EQ(r->second[0], 0x06);
  }
}

TEST_F(RecordMarkingTest, SubtableWithoutSubrecordsAndMissingServices) {
  arrays[Array(1)] = {{0, nullptr}};
  arrays[Array(0)] = {{7, Array(1)}, {0, nullptr}};
  Record record;
  MarkAllFieldsModified(Array(0), &record);
  EXPECT_EQ(record.first[0], 0x04) << "the subtable field itself gets no bit";
  CurrentRecordMarkingServices() = RecordMarkingServices{};
  Record untouched;
  MarkAllFieldsModified(Array(0), &untouched);
  EXPECT_EQ(untouched.first[0], 0);
}

}  // namespace
}  // namespace shell
