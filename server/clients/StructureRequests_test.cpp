// The resource map of 32 served in-process over the loopback component from
// a structure file in a memory volume whose map size the test sets exactly:
// one reply up to 10,240 bytes with its four leading bytes, else a first
// piece of 10,240 bytes that announces the rest, which follows in bare
// messages to a full client and not at all to an API client.
#include "server/clients/StructureRequests.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "engine/structure/TableStructureLoading.h"
#include "language/core/MethodResources.h"
#include "platform/FixedMath.h"
#include "platform/Memory.h"
#include "server/clients/ClientProcessTestSupport.h"
#include "server/clients/ClientReplies.h"
#include "shell/TaskUser.h"

namespace server {
namespace {

using test::PutWireInt32;
using test::WireInt32;
using Bytes = std::vector<UInt8>;

class StructureMapTest : public test::ClientProcessFixture {
 protected:
  void SetUp() override {
    ClientProcessFixture::SetUp();
    SetPseudoResVolume(&volume_);
    InitPseudoResources();
    ref_ = CreatePseudoResFile(":Base.Q7B", 'Q706', 'Q7BS');
    ASSERT_GT(ref_, 0);
    InstallStructureRequests();
    channel_ = ConnectAccepted();
    MarkLoggedIn(channel_);
  }
  void TearDown() override {
    while (!PseudoResManager().AllFiles().empty()) delete PseudoResManager().AllFiles().back();
    InitPseudoResources();
    SetPseudoResVolume(nullptr);
    ClientProcessFixture::TearDown();
  }
  // Grows the map (without its four leading bytes) to exactly `bytes`: the
  // type count, then one type of n ids with their stamps, 2 + 6 + 6n bytes.
  void MakeMapOf(SInt32 bytes) {
    ASSERT_EQ((bytes - 8) % 6, 0);
    CPseudoResFile* file = FindPseudoResFile(ref_);
    for (SInt32 id = file->CountResources('XQ7T', true) + 1; id <= (bytes - 8) / 6; ++id)
      ASSERT_TRUE(file->AddResource(NewHandle(1), 'XQ7T', SInt16(id)));
    Handle catalog = file->GetCatalog();
    ASSERT_EQ(GetHandleSize(catalog), bytes);
    DisposeHandle(catalog);
  }
  Bytes MapBody() {
    Bytes body;
    PutWireInt32(&body, SInt32(StructureFileIdentity(FindPseudoResFile(ref_))));
    return body;
  }

  MemoryPseudoResVolume volume_;
  SInt16 ref_ = 0;
  SInt32 channel_ = 0;
};

TEST_F(StructureMapTest, AMapGoesWholeOrInAFirstPieceAndBareRest) {
  struct Case {
    SInt32 mapBytes;
    bool api;
    SInt32 firstBytes;  // the reply's data
    SInt32 announced;   // its first int32
    std::vector<size_t> bare;
  };
  const std::vector<Case> cases = {
      {10232, false, 10236, 0, {}},         // 10,236 with the four bytes: whole
      {10238, false, 10240, 2, {2}},        // 10,242: a first piece and 2 bytes
      {20000, false, 10240, 9764, {9764}},  // the rest in one message
      {20000, true, 10240, 9764, {}},       // an API client gets the first piece
      {30008, false, 10240, 19772, {10240, 9532}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mapBytes << (c.api ? " api" : " full"));
    MakeMapOf(c.mapBytes);
    ContextOf(channel_)->apiConnection = c.api ? 1 : 0;
    const test::ClientReply reply = Request(channel_, 32, MapBody());
    EXPECT_EQ(reply.error, 0);
    ASSERT_EQ(SInt32(reply.data.size()), c.firstBytes);
    EXPECT_EQ(WireInt32(reply.data.data()), c.announced);
    EXPECT_EQ(reply.data[4], 0) << "the map follows the four bytes";
    EXPECT_EQ(reply.data[5], 1) << "one type";
    // The loopback hands bytes read ahead as one message: the rest is
    // counted whole.
    size_t expected = 0;
    for (const size_t piece : c.bare) expected += piece;
    size_t rest = 0;
    while (rest < expected) {
      Bytes message;
      ASSERT_TRUE(ReadRawMessage(channel_, &message));
      rest += message.size();
    }
    EXPECT_EQ(rest, expected);
    Pass(5);
    EXPECT_FALSE(HasUnread(channel_)) << "nothing more follows";
  }
}

// 33 draws from the process's random numbers, which a test seeds: the first
// free id above the draw, drawing again when every id above it is taken;
// with no file it answers 1 without drawing.
TEST_F(StructureMapTest, AFreeIdComesFromTheSeededDrawAndSkipsTakenIds) {
  auto drawAfter = [](SInt32 seed) {
    randSeed = seed;
    const SInt32 r = UInt16(Random()) & 0x7FFF;
    return std::pair<SInt32, SInt32>(r, randSeed);
  };
  // A seed whose first draw lies near the top, so the ids above it can all
  // be taken.
  SInt32 highSeed = 1;
  while (drawAfter(highSeed).first < 32700) ++highSeed;
  const SInt32 highDraw = drawAfter(highSeed).first;
  const SInt32 secondDraw = drawAfter(drawAfter(highSeed).second).first;
  ASSERT_LT(secondDraw, highDraw);
  struct Case {
    const char* name;
    ResType type;
    SInt32 seed;
    std::vector<SInt32> taken;
    SInt16 expected;
  };
  const SInt32 lowDraw = drawAfter(7).first;
  const std::vector<Case> cases = {
      {"the id above the draw", 'XQ7A', 7, {}, SInt16(lowDraw + 1)},
      {"taken ids above the draw are skipped",
       'XQ7B',
       7,
       {lowDraw + 1, lowDraw + 2},
       SInt16(lowDraw + 3)},
      {"ids below the draw do not count", 'XQ7C', 7, {lowDraw}, SInt16(lowDraw + 1)},
      {"every id above the draw taken: a second draw", 'XQ7D', highSeed,
       [&] {
         std::vector<SInt32> ids;
         for (SInt32 id = highDraw + 1; id <= 32767; ++id) ids.push_back(id);
         return ids;
       }(),
       SInt16(secondDraw + 1)},
  };
  CPseudoResFile* file = FindPseudoResFile(ref_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const SInt32 id : c.taken)
      ASSERT_TRUE(file->AddResource(NewHandle(1), c.type, SInt16(id)));
    Bytes body;
    PutWireInt32(&body, SInt32(StructureFileIdentity(file)));
    PutWireInt32(&body, SInt32(c.type));
    randSeed = c.seed;
    const test::ClientReply reply = Request(channel_, 33, body);
    EXPECT_EQ(reply.error, 0);
    ASSERT_EQ(reply.data.size(), 2u);
    EXPECT_EQ(SInt16(reply.data[0] << 8 | reply.data[1]), c.expected);
  }
  // No such file: 1, and the seed is left alone.
  Bytes body;
  PutWireInt32(&body, 0);
  PutWireInt32(&body, SInt32('XQ7A'));
  randSeed = 7;
  const test::ClientReply reply = Request(channel_, 33, body);
  EXPECT_EQ(reply.error, 0);
  EXPECT_EQ(reply.data, (Bytes{0, 1}));
  EXPECT_EQ(randSeed, 7);
  randSeed = 1;
}

// What 26 does after a change of method code or of field definitions, in
// the structure file the server has open: a table with a subtable and a
// form list, loaded as opening loads them.
class StructureFollowUpTest : public test::ClientProcessFixture {
 protected:
  static constexpr SInt16 kTableDefinitions = 10;
  static constexpr SInt16 kSubtableDefinitions = 11;
  static constexpr SInt16 kFormList = 20;
  static constexpr SInt16 kTriggerMethod = 30;
  // Form lists of no forms, told apart by their head's other bytes.
  inline static const Bytes kFormsBefore = {0, 0, 1, 2, 3, 4};
  inline static const Bytes kFormsAfter = {0, 0, 5, 6, 7, 8};

  void SetUp() override {
    ClientProcessFixture::SetUp();
    SetPseudoResVolume(&volume_);
    InitPseudoResources();
    ref_ = CreatePseudoResFile(":Base.Q7B", 'Q706', 'Q7BS');
    ASSERT_GT(ref_, 0);
    file_ = FindPseudoResFile(ref_);
    SetBaseFile(file_);
    // Design access is membership of group 0 (everybody) here.
    Add('PRQ7', 0, Bytes(64, 0));
    ASSERT_NE(GetPseudoResource('PRQ7', 0, true), nullptr);
    Add('FIQ7', kSubtableDefinitions, Subtable("Qty"));
    Add('FIQ7', kTableDefinitions, Table(kTriggerMethod));
    Add('TFQ7', kFormList, kFormsBefore);
    Add('CCQ7', kTriggerMethod, Bytes(12, 0));
    std::unique_ptr<TableStructure> table;
    ASSERT_EQ(LoadTableStructure(&table, kTableDefinitions, false, 1), noErr);
    table->resourceId = kTableDefinitions;
    ASSERT_EQ(OpenTableStructures().Append(std::move(table), "Orders"), 1);
    savedHooks_ = language::GetMethodResourceHooks();
    language::GetMethodResourceHooks().forgetTriggerCode = [](SInt16 id) {
      StructureFollowUpTest::forgotten_.push_back(id);
    };
    forgotten_.clear();
    InstallStructureRequests();
    channel_ = ConnectAccepted();
    MarkLoggedIn(channel_);
  }
  void TearDown() override {
    language::GetMethodResourceHooks() = savedHooks_;
    OpenTableStructures().Clear();
    SetBaseFile(nullptr);
    while (!PseudoResManager().AllFiles().empty()) delete PseudoResManager().AllFiles().back();
    InitPseudoResources();
    SetPseudoResVolume(nullptr);
    ClientProcessFixture::TearDown();
  }

  void Add(ResType type, SInt16 id, const Bytes& bytes) {
    Handle h = NewHandle(Size(bytes.size()));
    ASSERT_NE(h, nullptr);
    std::copy(bytes.begin(), bytes.end(), reinterpret_cast<UInt8*>(*h));
    ASSERT_TRUE(file_->AddResource(h, type, id));
  }
  static Bytes Subtable(const std::string& field) {
    TableStructure sub;
    sub.AddField(field, kFieldLongint);
    sub.SetFormListId(kFormList);
    return sub.Bytes();
  }
  // ID, a subtable field of 'FIQ7' 11, the form list 'TFQ7' 20; the trigger
  // method given.
  static Bytes Table(SInt16 triggerMethod, SInt16 subtableId = kSubtableDefinitions) {
    TableStructure table;
    table.AddField("ID", kFieldLongint);
    table.AddField("Lines", kFieldSubtable);
    table.Field(2).SetSubtableId(subtableId);
    table.SetFormListId(kFormList);
    table.SetTriggerMethodId(triggerMethod);
    return table.Bytes();
  }
  SInt16 Change(ResType type, SInt16 id, const Bytes& data) {
    Bytes body;
    PutWireInt32(&body, SInt32(StructureFileIdentity(file_)));
    PutWireInt32(&body, SInt32(type));
    body.push_back(UInt8(UInt16(id) >> 8));
    body.push_back(UInt8(id));
    body.insert(body.end(), data.begin(), data.end());
    return Request(channel_, 26, body).error;
  }
  static Bytes Stored(CPseudoResFile* file, ResType type, SInt16 id) {
    Handle h = file->GetResource(type, id, true);
    return h == nullptr ? Bytes{} : Bytes(*h, *h + GetHandleSize(h));
  }

  static inline std::vector<SInt16> forgotten_;
  language::MethodResourceHooks savedHooks_;
  MemoryPseudoResVolume volume_;
  SInt16 ref_ = 0;
  CPseudoResFile* file_ = nullptr;
  SInt32 channel_ = 0;
};

// Changed method code drops the trigger code kept for it, and only after
// the change is stored; other types leave the kept code alone.
TEST_F(StructureFollowUpTest, ChangedMethodCodeDropsTheTriggerCodeKeptForIt) {
  const Bytes code(20, 7);
  EXPECT_EQ(Change('CCQ7', kTriggerMethod, code), 0);
  EXPECT_EQ(forgotten_, (std::vector<SInt16>{kTriggerMethod}));
  EXPECT_EQ(Stored(file_, 'CCQ7', kTriggerMethod), code);
  forgotten_.clear();
  EXPECT_EQ(Change('CCQ7', 31, code), -5) << "no such method: nothing stored, nothing dropped";
  EXPECT_EQ(Change('TFQ7', kFormList, kFormsAfter), 0);
  EXPECT_TRUE(forgotten_.empty());
}

// Changed field definitions of an open table become that table's: its
// header and fields, its subtables read afresh from the structure and its
// form list; definitions that do not check out change nothing.
TEST_F(StructureFollowUpTest, ChangedDefinitionsRelinkTheTableItsSubtablesAndFormList) {
  TableStructure* table = OpenTableStructures().Structure(1);
  ASSERT_NE(table, nullptr);
  ASSERT_NE(table->Subtable(2), nullptr);
  EXPECT_EQ(table->Subtable(2)->Field(1).Name(), "Qty");
  const Bytes before = table->Bytes();

  // The subtable and the form list change in the structure first; the
  // loaded table follows them when its own definitions change.
  Add('FIQ7', kSubtableDefinitions, Subtable("Amount"));
  Add('TFQ7', kFormList, kFormsAfter);
  struct Case {
    const char* what;
    Bytes definitions;
    SInt16 error;
    bool relinked;
  };
  Bytes damaged = Table(kTriggerMethod);
  damaged[30 + 66 + 32] = 99;  // no such field type
  const std::vector<Case> cases = {
      {"a subtable id the structure lacks", Table(kTriggerMethod, 77), -1, false},
      {"a field of no known type", damaged, -1, false},
      {"sound definitions with another trigger method", Table(kTriggerMethod + 1), 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Change('FIQ7', kTableDefinitions, c.definitions), c.error);
    table = OpenTableStructures().Structure(1);
    ASSERT_NE(table, nullptr);
    if (!c.relinked) {
      EXPECT_EQ(table->Bytes(), before);
      EXPECT_EQ(table->Subtable(2)->Field(1).Name(), "Qty");
      EXPECT_EQ(table->formList, kFormsBefore);
      continue;
    }
    EXPECT_EQ(table->TriggerMethodId(), kTriggerMethod + 1);
    EXPECT_EQ(table->TableNumber(), 1) << "the table keeps its number";
    ASSERT_NE(table->Subtable(2), nullptr);
    EXPECT_EQ(table->Subtable(2)->Field(1).Name(), "Amount");
    EXPECT_EQ(table->formList, kFormsAfter);
  }
}

}  // namespace
}  // namespace server
