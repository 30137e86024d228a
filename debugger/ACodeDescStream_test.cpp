/*
 * Sends descriptors through WriteCodeDesc and ReadCodeDesc over a handle stream and compares the
 * bytes, errors, names and code ids that result. The fixture installs hooks that answer from two
 * globals, a pair of table records and a method list, so a case changes what a descriptor resolves
 * to by editing the list. SetUp refills that list and TearDown clears the hooks, which keeps the
 * cases independent. The last case uses no hooks and tests the pointer registry alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "debugger/ACodeDesc.h"
#include "debugger/AHandleRegistrator.h"
#include "debugger/DebuggerHooks.h"
#include "debugger/ProcessDebugger.h"
#include "framework/core/HandleStreamTestSupport.h"
#include "framework/core/VHandleStreamVIT.h"
#include "framework/system/AppResourcesFixture.h"
#include "platform/Memory.h"

namespace debugger {
namespace {

// A structure of two tables (their references are these two records) and a
// project method table the case may rename or empty.
char gTables[2];
struct MethodEntry {
  SInt16 codeId;
  std::string name;
};
std::vector<MethodEntry> gMethods;

// Tables are recognised by address: the first record is table 1, the second table 2, and any other
// pointer gives 0, which the stream code writes as no reference.
SInt16 TableOfRef(const void* ref) {
  for (SInt16 t = 0; t < 2; ++t)
    if (ref == &gTables[t]) return SInt16(t + 1);
  return 0;
}
// The inverse of TableOfRef. Table 9 gives null, which the damaged-reference case relies on.
const void* RefOfTable(SInt16 table) {
  return table >= 1 && table <= 2 ? &gTables[table - 1] : nullptr;
}
bool MethodAt(SInt16 index, SInt16* codeId, StringPtr name) {
  // Indexes count from 1, so with two methods 1 and 2 are valid and 0 or 3 ends the list.
  if (index < 1 || size_t(index) > gMethods.size()) return false;
  const MethodEntry& m = gMethods[size_t(index - 1)];
  *codeId = m.codeId;
  // The name goes out as a Pascal string, with its length in byte 0. The list's names must
  // therefore stay within 255 characters.
  name[0] = UInt8(m.name.size());
  std::memcpy(name + 1, m.name.data(), m.name.size());
  return true;
}

std::string Name(ACodeDesc& d) {
  Str255 text = {0};
  d.GetDisplayName(text, 256, true);
  return std::string(reinterpret_cast<const char*>(text) + 1, text[0]);
}

std::vector<UInt8> Written(ACodeDesc* d) {
  VHandleStreamVIT stream;
  EXPECT_EQ(WriteCodeDesc(&stream, d), 0);
  return DetachedBytes(stream);
}

SInt32 Read(const std::vector<UInt8>& bytes, std::unique_ptr<ACodeDesc>* out) {
  Handle block = NewHandle(Size(bytes.size()));
  // Copying is skipped for an empty vector, whose data pointer may be null.
  if (!bytes.empty()) std::memcpy(*block, bytes.data(), bytes.size());
  VHandleStreamVIT stream;
  stream.SetHandle(block);
  return ReadCodeDesc(&stream, out);
}

class CodeDescStreamTest : public AppResourcesTest {
 protected:
  void SetUp() override {
    AppResourcesTest::SetUp();
    DebuggerHooks& hooks = CurrentDebuggerHooks();
    hooks.tableOfReference = TableOfRef;
    hooks.tableReference = RefOfTable;
    hooks.projectMethod = MethodAt;
    // The made-up ids show which hook answered: table 2 gives 200, and database method 3 gives 503
    // from the hook below.
    hooks.tableMethodCodeId = [](const void* ref) { return SInt16(TableOfRef(ref) * 100); };
    hooks.databaseMethodCodeId = [](SInt16 index) { return SInt16(500 + index); };
    gMethods = {{12, "First"}, {31, "Second"}};
  }
  void TearDown() override {
    // The debugger state is reset while the hooks are still installed; the base fixture is taken
    // down last, in reverse of SetUp.
    ResetForTests();
    CurrentDebuggerHooks() = DebuggerHooks{};
    AppResourcesTest::TearDown();
  }
};

TEST_F(CodeDescStreamTest, EachStreamableKindWritesItsNumbersAndReadsThemBack) {
  auto layout = std::make_unique<ALayoutDesc>(&gTables[1], Handle(nullptr));
  layout->SetFormId(7);
  auto object = std::make_unique<AScriptDynaDesc>(&gTables[0], Handle(nullptr), nullptr);
  object->SetFormId(3);
  // The literal is split after the length byte because b and A are hex digits: written in one
  // piece, the escape would swallow them.
  object->SetObjectName(
      reinterpret_cast<ConstStr255Param>("\x02"
                                         "bA"));
  struct Row {
    const char* name;
    std::unique_ptr<ACodeDesc> descriptor;
    std::vector<UInt8> bytes;
  };
  // Each word is two bytes, high byte first. The form method reads as kind 3, code id 0, kind 3,
  // table 2, field 0, path length 0, form 7; the trigger ends after table number 0.
  Row rows[] = {
      {"project method", std::make_unique<AProcDesc>(31, true), {0, 1, 0, 31, 0, 1}},
      {"database method", std::make_unique<ADBProcDesc>(3), {0, 5, 0, 0, 0, 5, 0, 3}},
      {"form method", std::move(layout), {0, 3, 0, 0, 0, 3, 0, 2, 0, 0, 0, 0, 0, 7}},
      {"object method",
       std::move(object),
       {0, 2, 0, 0, 0, 2, 0, 1, 0, 0, 0, 0, 0, 3, 0, 2, 'b', 'A'}},
      {"table method",
       std::make_unique<AFileFormulaDesc>(&gTables[1]),
       {0, 4, 0, 200 & 0xFF, 0, 4, 0, 2, 0, 0, 0, 0}},
      {"trigger without a table",
       std::make_unique<ATriggerDesc>(nullptr),
       {0, 7, 0, 0, 0, 7, 0, 0}},
  };
  // The row is addressed by position, so a row inserted above the table method would need this
  // index changed.
  rows[4].bytes[2] = 0;  // code id 200 = 0x00C8
  rows[4].bytes[3] = 0xC8;
  for (Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<UInt8> bytes = Written(row.descriptor.get());
    EXPECT_EQ(bytes, row.bytes);
    std::unique_ptr<ACodeDesc> back;
    ASSERT_EQ(Read(bytes, &back), 0);
    // A zero error is not enough, since a kind without a stream form also reads as 0 with no
    // descriptor.
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Kind(), row.descriptor->Kind());
    // Writing the copy again compares every streamed number, including any that IsSame might not
    // look at.
    EXPECT_EQ(Written(back.get()), bytes);
    EXPECT_TRUE(back->IsSame(*row.descriptor));
  }
}

TEST_F(CodeDescStreamTest, KindsWithoutAStreamFormAndDamagedReferences) {
  // Code run for a plug-in and an expression write only their kind and read
  // as no descriptor, without an error.
  AExternalCallBackDesc callback(9);
  AExpressionDesc expression(9);
  EXPECT_EQ(Written(&callback), (std::vector<UInt8>{0, 6}));
  EXPECT_EQ(Written(&expression), (std::vector<UInt8>{0, 8}));
  struct Row {
    const char* name;
    std::vector<UInt8> bytes;
    SInt32 err;
    bool descriptor;
    bool reference;
  };
  // The path rows hold kind 4, code id 0, kind 4, table 1, field 3, then the path length and its
  // steps. Five steps pass and six do not. The cut row ends after its table number, so reading the
  // field number runs out of bytes and gives -39.
  const Row rows[] = {
      {"callback", {0, 6}, 0, false, false},
      {"expression", {0, 8}, 0, false, false},
      {"kind 0", {0, 0}, 0, false, false},
      {"path of five steps",
       {0, 4, 0, 0, 0, 4, 0, 1, 0, 3, 0, 5, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1},
       0,
       true,
       true},
      {"path of six steps",
       {0, 4, 0, 0, 0, 4, 0, 1, 0, 3, 0, 6, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1},
       -1,
       false,
       false},
      {"negative path", {0, 4, 0, 0, 0, 4, 0, 1, 0, 3, 0xFF, 0xFF}, -1, false, false},
      {"table beyond the tables", {0, 4, 0, 0, 0, 4, 0, 9, 0, 0, 0, 0}, 0, true, false},
      {"cut", {0, 3, 0, 0, 0, 3, 0, 1}, -39, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::unique_ptr<ACodeDesc> d;
    EXPECT_EQ(Read(row.bytes, &d), row.err);
    EXPECT_EQ(d != nullptr, row.descriptor);
    if (d) {
      // The cast holds because the rows that yield a descriptor all have kind 4. A new row of
      // another kind that loads would break it.
      EXPECT_EQ(static_cast<AFileFormulaDesc*>(d.get())->TableRef() != nullptr, row.reference);
    }
  }
}

TEST_F(CodeDescStreamTest, ResolutionNamesByNumberAndEqualityIgnoresNames) {
  std::unique_ptr<ACodeDesc> read;
  AProcDesc second(31, true);
  ASSERT_EQ(Read(Written(&second), &read), 0);
  // Renamed after it was written: the current name.
  gMethods[1].name = "Renamed";
  EXPECT_EQ(Name(*read), "Renamed");
  // Deleted: no name.
  std::unique_ptr<ACodeDesc> again;
  ASSERT_EQ(Read(Written(&second), &again), 0);
  // Removes code id 31 from the list, leaving the descriptor a number that no method has.
  gMethods.pop_back();
  EXPECT_EQ(Name(*again), "");
  EXPECT_FALSE(again->ResolveIds());

  // One code id under two names is one method; kinds never match.
  AProcDesc byName(reinterpret_cast<ConstStr255Param>("\x05Other"));
  byName.SetCodeId(12);
  AProcDesc byId(12, true);
  EXPECT_TRUE(byName.IsSame(byId));
  ADBProcDesc database(1);
  database.SetCodeId(12);
  EXPECT_FALSE(byId.IsSame(database));

  // Database methods by index: out of 1 to 10 no code.
  for (SInt16 index : {SInt16(0), SInt16(11), SInt16(-1)}) {
    ADBProcDesc d(index);
    // The 44 is there to be overwritten: resolving must clear it. The hook would have answered 511
    // for index 11, so 0 also shows that it was not used.
    d.SetCodeId(44);
    EXPECT_TRUE(d.ResolveIds());
    EXPECT_EQ(d.CodeId(), 0) << index;
  }
  ADBProcDesc tenth(10);
  tenth.ResolveIds();
  // Ten is the last valid index, and the hook gives 500 + 10.
  EXPECT_EQ(tenth.CodeId(), 510);
}

TEST_F(CodeDescStreamTest, ClonesCopyNamesOnlyWhenResolvedAndNeverTheCode) {
  AProcDesc unresolved(31, true);
  std::unique_ptr<ACodeDesc> copy = unresolved.Clone();
  EXPECT_EQ(static_cast<AProcDesc*>(copy.get())->Name()[0], 0);
  EXPECT_FALSE(static_cast<AProcDesc*>(copy.get())->Resolved());
  // With false the 2 is a place in the method list, not a code id, which is why the copy carries
  // the name of the second entry.
  AProcDesc resolved(2, false);
  copy = resolved.Clone();
  EXPECT_EQ(std::string(
                reinterpret_cast<const char*>(static_cast<AProcDesc*>(copy.get())->Name()) + 1, 6),
            "Second");
  // Any non-null value will do for the handle, as the test only compares it with null. The hook
  // must be in place before LoadCode runs.
  CurrentDebuggerHooks().loadCode = [](SInt16) { return Handle(0x10); };
  resolved.LoadCode();
  EXPECT_NE(resolved.CodeHandle(), nullptr);
  EXPECT_EQ(resolved.Clone()->CodeHandle(), nullptr);

  struct Row {
    const char* name;
    std::unique_ptr<ACodeDesc> d;
    SInt16 icon;
  };
  Row rows[] = {
      {"method", std::make_unique<AProcDesc>(1, true), 871},
      {"object", std::make_unique<AScriptDynaDesc>(nullptr, SInt16(0), nullptr), 869},
      {"form", std::make_unique<ALayoutDesc>(nullptr, SInt16(0)), 870},
      {"table", std::make_unique<AFileFormulaDesc>(nullptr), 871},
      {"database", std::make_unique<ADBProcDesc>(1), 871},
      {"callback", std::make_unique<AExternalCallBackDesc>(1), 693},
      {"trigger", std::make_unique<ATriggerDesc>(nullptr), 871},
      {"expression", std::make_unique<AExpressionDesc>(1), 693},
  };
  for (Row& row : rows) EXPECT_EQ(row.d->GetIconId(), row.icon) << row.name;
}

TEST(HandleRegistratorTest, PointersAreKeysAtTheirFullWidth) {
  AHandleRegistrator registry;
  // Two pointers that agree in their low 32 bits.
  const void* low = reinterpret_cast<const void*>(uintptr_t(0x00000001'00001000));
  const void* high = reinterpret_cast<const void*>(uintptr_t(0x00000002'00001000));
  // Where pointers have 32 bits both constants shrink to the same key, so the second Register is a
  // duplicate and one pair remains.
  const bool wide = sizeof(uintptr_t) > 4;
  // The higher pointer is registered first so that the lower one has to be inserted in front of
  // it.
  registry.Register(1, high);
  registry.Register(2, low);
  registry.Register(3, nullptr);
  registry.Register(4, low);  // already registered: kept as it was
  EXPECT_EQ(registry.Count(), wide ? 2 : 1);
  SInt16 id = 0;
  ASSERT_TRUE(registry.Find(low, &id));
  // On wide pointers the id is 2 and not 4: the later Register for the same pointer left the first
  // pair alone.
  EXPECT_EQ(id, wide ? 2 : 1);
  if (wide) {
    EXPECT_EQ(registry.HandleAt(0), low) << "kept in unsigned pointer order";
    EXPECT_EQ(registry.Unregister(high), 1);
  }
  EXPECT_EQ(registry.Unregister(reinterpret_cast<const void*>(0x1234)), 0);
  EXPECT_EQ(registry.Unregister(nullptr), 0);
  EXPECT_FALSE(registry.Find(high, &id));
}

}  // namespace
}  // namespace debugger
