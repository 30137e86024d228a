/*
 * Checks that watch items survive being written to a saved list and read back, that broken lists
 * stop cleanly, and that row ids lead to the right items. Most tests build items, save them
 * through the fixture into a handle, load that handle again and compare types, labels and indexes.
 * The damage test edits the saved bytes at computed offsets, so it depends on the exact layout of
 * a row. The last two tests go straight to the id decoder and the factory, without a stream.
 */
#include "debugger/watches/WatchStreams.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "debugger/watches/AWatchCategory.h"
#include "debugger/watches/WatchInfoItems.h"
#include "debugger/watches/WatchTestFixture.h"
#include "framework/core/VHandleStreamVIT.h"
#include "language/core/LineBuilderForTests.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace debugger {
namespace {

using language::AWatch;
using test::PStr;

// SaveList and LoadList are the two halves of a round trip. The block from SaveList belongs to the
// test, which disposes of it; LoadList leaves it untouched.
class WatchStreamsTest : public test::WatchFixture {
 protected:
  // A saved list of the items, every row with flags 2.
  Handle SaveList(const std::vector<AWatch*>& items) {
    Handle block = nullptr;
    test::SaveWatchList(items, 2, &block);
    return block;
  }
  // The items a saved list gives back (the caller owns them).
  std::vector<std::unique_ptr<AWatch>> LoadList(Handle block, bool* ended = nullptr) {
    // HandToHand replaces the handle in copy with a duplicate, so the stream works on its own
    // block and the caller can still dispose of the original.
    Handle copy = block;
    EXPECT_EQ(HandToHand(&copy), noErr);
    VHandleStreamVIT stream;
    stream.SetHandle(copy);
    std::vector<std::unique_ptr<AWatch>> items;
    // The header must be consumed before the first row. A block too short to hold one gives an
    // empty list.
    if (stream.ReadHeader() != 0) return items;
    AWatch* item = nullptr;
    UInt32 flags = 0;
    while (ReadWatchListEntry(&stream, &item, &flags)) {
      EXPECT_EQ(flags, 2u);
      items.emplace_back(item);
    }
    // The position reaches the count only if the closing byte 0 was consumed and nothing follows
    // it, which the false from ReadWatchListEntry does not prove.
    if (ended) *ended = stream.GetPosition() == stream.GetCount();
    return items;
  }
  static std::string Label(AWatch* item) {
    Str255 text;
    item->GetLabel(text, 256, nullptr, 0);
    return language::test::Str(text);
  }
};

// Every type the factory knows, with what tells it apart.
std::vector<std::function<AWatch*()>> EveryType() {
  // Sets both indexes, so that the round trip would show one that was lost or swapped with the
  // other.
  auto indexed = [](language::AWatchIndexable* item, SInt32 i1, SInt32 i2) {
    item->SetElementIndex(i1);
    item->SetElementIndex2(i2);
    return item;
  };
  std::vector<std::function<AWatch*()>> makers = {
      [=] { return indexed(new language::AWatchVariable(2, PStr("gShared")), 3, 1); },
      [=] { return indexed(new language::AWatchVariable(3, PStr("vCount")), -2, -1); },
      [=] { return indexed(new language::AWatchLocalVariable(PStr("i"), 77), 4, -1); },
      [=] { return indexed(new language::AWatchParameter(3), 1, 2); },
      [] { return new language::AWatchSet(PStr("\xD7Shared set")); },
      [] { return new language::AWatchSemaphore(PStr("lock")); },
      [] { return new language::AWatchFile(2); },
      [] { return new language::AWatchField(1, 2); },
      [] {
        // An expression is made from a tokenized line and the structure it is relative to, so this
        // maker needs the table structures open when it runs.
        language::test::LineBuilder line;
        line.Var("vCount").Op(3).Long(2);
        return language::NewWatchFromText(OpenTableStructures().Structure(1), line.Take());
      },
      [] { return new language::AWatchProcess(4); },
      [] { return new language::AWatchNamedSelection(PStr("kept")); },
      [=] { return indexed(new language::AWatchSelf, 1, -1); },
      [=] { return indexed(new language::AWatchConstant(PStr("North")), -1, -1); },
      [] { return new language::AWatchConstantGroup(14002, PStr("Directions")); },
      [] { return new AWatchDefaultTable; },
      [] { return new language::AWatchLockedRecords(2); },
      [] { return new AWatchSearchDestination; },
      [] { return new AWatchDebug(0); },
  };
  // These types share one class and differ in the type number alone, so each needs its own round
  // trip.
  for (SInt32 type : {13, 14, 15, 16, 17, 22, 23, 24, 27, 28})
    makers.push_back([type] { return new AWatchInfoItem(type); });
  // Categories come from the factory itself, which picks the class by kind just as it will when
  // the list is read.
  for (SInt32 kind = 1; kind <= 13; ++kind)
    makers.push_back([kind] { return NewWatchOfType(language::kWatchCategory, kind); });
  return makers;
}

TEST_F(WatchStreamsTest, EveryTypeReadsBackAsItWasWritten) {
  // The first vector owns the items and the second holds the same pointers in the plain form
  // SaveList takes. Row i of the list is item i of both.
  std::vector<std::unique_ptr<AWatch>> written;
  std::vector<AWatch*> raw;
  for (const auto& make : EveryType()) {
    written.emplace_back(make());
    raw.push_back(written.back().get());
  }
  Handle block = SaveList(raw);
  std::vector<std::unique_ptr<AWatch>> read = LoadList(block);
  DisposeHandle(block);
  // Fatal, because the loop indexes both vectors by position. One payload read at the wrong length
  // would also cut the list short here.
  ASSERT_EQ(read.size(), written.size());
  for (size_t i = 0; i < read.size(); ++i) {
    AWatch* before = written[i].get();
    AWatch* after = read[i].get();
    SCOPED_TRACE(Label(before));
    EXPECT_EQ(after->Type(), before->Type());
    // Compares the dynamic classes, as a factory that chose another class for the same type number
    // could still pass the check above.
    EXPECT_EQ(typeid(*after), typeid(*before));
    EXPECT_EQ(Label(after), Label(before));
    if (auto* a = dynamic_cast<language::AWatchIndexable*>(after)) {
      auto* b = dynamic_cast<language::AWatchIndexable*>(before);
      EXPECT_EQ(a->GetElementIndex(), b->GetElementIndex());
      EXPECT_EQ(a->GetElementIndex2(), b->GetElementIndex2());
    }
    if (auto* local = dynamic_cast<language::AWatchLocalVariable*>(after)) {
      EXPECT_FALSE(local->IsBound());  // a level of the run that saved it
      // The local read back is unbound while the written one belonged to level 77, so IsSameKind
      // is not asked of it.
      continue;
    }
    EXPECT_TRUE(after->IsSameKind(before));
  }
}

// The label is taken before saving and compared after loading. Since the field's name is absent
// from the bytes, an equal label must have been built again from the table and the code.
TEST_F(WatchStreamsTest, AnExpressionReadBackRecomputesItsText) {
  language::test::LineBuilder line;
  line.Field(0, 2).Op(1).Long(1);
  std::unique_ptr<AWatch> item(
      language::NewWatchFromText(OpenTableStructures().Structure(1), line.Take()));
  const std::string text = Label(item.get());
  EXPECT_EQ(text.find("[People]"), std::string::npos) << text;  // relative to its table
  Handle block = SaveList({item.get()});
  // The stored text is not in the stream: only the table and the code are.
  const std::string bytes(*block, GetHandleSize(block));
  EXPECT_EQ(bytes.find("Age"), std::string::npos);
  std::vector<std::unique_ptr<AWatch>> read = LoadList(block);
  DisposeHandle(block);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(Label(read[0].get()), text);
}

// Index 1 is written but 0 comes back: the stream holds no index, and the factory makes the item
// with 0.
TEST_F(WatchStreamsTest, TheMemoryItemsReadBackAsTheFirst) {
  AWatchDebug wired(1);
  Handle block = SaveList({&wired});
  std::vector<std::unique_ptr<AWatch>> read = LoadList(block);
  DisposeHandle(block);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(static_cast<AWatchDebug*>(read[0].get())->Index(), 0);
}

TEST_F(WatchStreamsTest, NumbersOfSixteenBitsKeepTheListInStep) {
  // Table-numbered items written and read as 16-bit words, then others.
  language::AWatchFile table(2);
  language::AWatchLockedRecords locked(1);
  language::AWatchProcess process(3);
  // Placed last on purpose: if an earlier item were read at a different width than it was written,
  // this name would come out garbled or not at all.
  language::AWatchVariable variable(3, PStr("vAfter"));
  Handle block = SaveList({&table, &locked, &process, &variable});
  // type, table word, flags: the table number sits in two bytes.
  const UInt8* b = reinterpret_cast<const UInt8*>(*block);
  // The header takes 4 bytes and the row mark 1, so the type starts at 5, the table word at 9 and
  // the flags at 11. A table number written in four bytes would move the flags to 13.
  EXPECT_EQ(platform::ReadBE32(b + 5), UInt32(language::kWatchTable));
  EXPECT_EQ(platform::ReadBE16(b + 9), 2u);
  EXPECT_EQ(platform::ReadBE32(b + 11), 2u);
  bool ended = false;
  std::vector<std::unique_ptr<AWatch>> read = LoadList(block, &ended);
  DisposeHandle(block);
  ASSERT_EQ(read.size(), 4u);
  EXPECT_EQ(Label(read[3].get()), "vAfter");
  EXPECT_TRUE(ended);
}

TEST_F(WatchStreamsTest, DamagedListsStopAtTheDamageAndKeepWhatCameBefore) {
  language::AWatchVariable first(3, PStr("vFirst"));
  language::test::LineBuilder line;
  line.Long(1).Op(1).Long(2);
  std::unique_ptr<AWatch> expression(language::NewWatchFromText(nullptr, line.Take()));
  language::AWatchSet set(PStr("kept"));
  Handle good = SaveList({&first, expression.get(), &set});
  // An intact copy of the list. Each case damages its own duplicate, so no damage carries over to
  // the next.
  const std::vector<UInt8> bytes(reinterpret_cast<UInt8*>(*good),
                                 reinterpret_cast<UInt8*>(*good) + GetHandleSize(good));
  DisposeHandle(good);
  // Where the second row starts: header 4, byte 1, type, two indexes, the
  // name (word and 6), the flags.
  const size_t second = 4 + 1 + 4 + 8 + 2 + 6 + 4;
  // Proves the sum above: a row mark must stand there, or the cases below would damage the wrong
  // bytes.
  ASSERT_EQ(bytes[second], 1);
  // This is 34, past the row mark and the type. The table word fills 34 and 35, the code length 36
  // to 39, and the code starts at 40.
  const size_t secondPayload = second + 1 + 4;  // the table word of the expression
  struct Case {
    const char* what;
    std::function<void(std::vector<UInt8>&)> damage;
    size_t kept;
  } cases[] = {
      {"an unknown type", [&](auto& b) { platform::WriteBE32(&b[second + 1], 99); }, 1},
      {"an unknown kind",
       [&](auto& b) {
         // Type 1 makes ReadWatch take the next four bytes as a kind, so the 40 goes to second +
         // 5, where the expression's payload began.
         platform::WriteBE32(&b[second + 1], 1);
         platform::WriteBE32(&b[second + 5], 40);
       },
       1},
      {"a subtable path too long",
       [&](auto& b) {
         platform::WriteBE16(&b[secondPayload], 1);
         platform::WriteBE16(&b[secondPayload + 2], 0);
         platform::WriteBE16(&b[secondPayload + 4], 9);
       },
       1},
      {"a code length past the stream",
       [&](auto& b) { platform::WriteBE32(&b[secondPayload + 2], 0x7FFFFFF0); }, 1},
      {"a code length below a line",
       [&](auto& b) { platform::WriteBE32(&b[secondPayload + 2], 3); }, 1},
      {"a line whose length word lies",
       [&](auto& b) { platform::WriteBE16(&b[secondPayload + 6 + 2], 0x7000); }, 1},
      {"a negative name length", [&](auto& b) { platform::WriteBE16(&b[4 + 1 + 4 + 8], 0x8000); },
       0},
      {"a name length past the stream",
       [&](auto& b) { platform::WriteBE16(&b[4 + 1 + 4 + 8], 0x7FFF); }, 0},
      {"a row mark that is neither 1 nor 0", [&](auto& b) { b[second] = 7; }, 1},
  };
  for (const Case& c : cases) {
    std::vector<UInt8> damaged = bytes;
    c.damage(damaged);
    Handle block = nullptr;
    ASSERT_EQ(PtrToHand(damaged.data(), &block, Size(damaged.size())), noErr);
    // Counted once the block exists, so the block is in both counts and any difference comes from
    // the loading.
    const SInt32 handles = platform::sim::LiveHandleCount();
    std::vector<std::unique_ptr<AWatch>> read = LoadList(block);
    EXPECT_EQ(read.size(), c.kept) << c.what;
    // The two name cases damage the first row itself and keep nothing, so there is no label to
    // compare.
    if (!read.empty()) {
      EXPECT_EQ(Label(read[0].get()), "vFirst") << c.what;
    }
    // The kept items must go before the second count, or handles they still hold would look like
    // leaks from the rejected row.
    read.clear();
    EXPECT_EQ(platform::sim::LiveHandleCount(), handles) << c.what;
    DisposeHandle(block);
  }
  // Cut anywhere, a list reads what came whole before the cut.
  for (size_t length = 0; length < bytes.size(); ++length) {
    Handle block = nullptr;
    ASSERT_EQ(PtrToHand(bytes.data(), &block, Size(length)), noErr);
    std::vector<std::unique_ptr<AWatch>> read = LoadList(block);
    EXPECT_LE(read.size(), 3u);
    if (length < second) {
      EXPECT_EQ(read.size(), 0u) << length;
    }
    DisposeHandle(block);
  }
}

TEST_F(WatchStreamsTest, RowIdsDecodeToTheirItems) {
  struct Case {
    UInt32 id;
    SInt32 type;
    SInt16 first;   // parameter or table
    SInt16 second;  // field
  } cases[] = {
      {32, language::kWatchParameter, 0, 0},
      {255, language::kWatchParameter, 223, 0},
      {(5u << 18) | 1, language::kWatchTable, 5, 0},
      {(5u << 18) | (7u << 2) | 1, language::kWatchField, 5, 7},
  };
  for (const Case& c : cases) {
    language::AWatchRef holder;
    ASSERT_TRUE(DecodeWatchItemID(c.id, &holder)) << c.id;
    ASSERT_EQ(holder.Get()->Type(), c.type) << c.id;
    // A newly made item is held by the holder alone.
    EXPECT_EQ(holder.Get()->UseCount(), 1);
    if (auto* p = dynamic_cast<language::AWatchParameter*>(holder.Get())) {
      EXPECT_EQ(p->Number(), c.first);
      EXPECT_EQ(p->GetElementIndex(), -1);
    } else if (auto* t = dynamic_cast<language::AWatchFile*>(holder.Get())) {
      // Fields take the branch below, where GetFieldWatchNumbers supplies both numbers.
      EXPECT_EQ(t->GetTableNumber(), c.first);
    } else {
      SInt16 table = 0, field = 0;
      language::GetFieldWatchNumbers(holder.Get(), &table, &field);
      EXPECT_EQ(table, c.first);
      EXPECT_EQ(field, c.second);
    }
  }
  language::AWatchRef none;
  // 0 and 31 lie below the parameter range, which starts at 32; 999 << 2 is above it but names
  // nothing live.
  for (UInt32 id : {0u, 31u, (999u << 2)}) EXPECT_FALSE(DecodeWatchItemID(id, &none)) << id;
  EXPECT_EQ(none.Get(), nullptr);

  // An object id is the row's own item, until the row lets it go.
  language::AWatchSet set(PStr("kept"));
  const UInt32 id = set.MakeItemID();
  language::AWatchRef holder;
  ASSERT_TRUE(DecodeWatchItemID(id, &holder));
  EXPECT_EQ(holder.Get(), language::FindLiveWatchItem(id));
  // One use belongs to the row id and one to the holder. Both are given up below, and only then
  // must the id stop decoding.
  EXPECT_EQ(holder.Get()->UseCount(), 2);
  holder.ReleaseWatch();
  language::ReleaseWatchItemID(id);
  EXPECT_FALSE(DecodeWatchItemID(id, &holder));

  // A variable by name, while it exists.
  Put("vCount", language::test::MakeLongint(3));
  language::AWatchVariable variable(3, PStr("vCount"));
  ASSERT_TRUE(variable.Resolve());
  // Taken while the variable exists. The id stays the same number after the removal below, and it
  // is Resolve that has to notice the loss.
  const UInt32 variableId = variable.MakeItemID();
  ASSERT_TRUE(DecodeWatchItemID(variableId, &holder));
  EXPECT_TRUE(holder.Get()->IsSameKind(&variable));
  ProcessVariableTable()->Remove(PStr("vCount"));
  EXPECT_FALSE(DecodeWatchItemID(variableId, &holder));
  // Nothing may stay in the live table: the set's id was released, and the variable's id is
  // decoded by name without an entry there.
  EXPECT_EQ(language::LiveWatchItemCount(), 0);
}

TEST_F(WatchStreamsTest, TheFactoryKnowsItsTypesAndKindsOnly) {
  // Type 1 is left out, since for a category the answer depends on the kind, which the next loop
  // covers.
  for (SInt32 type : {0, 54, 99, -1}) EXPECT_EQ(NewWatchOfType(type, 0), nullptr) << type;
  for (SInt32 kind : {0, 30, 99}) EXPECT_EQ(NewWatchOfType(1, kind), nullptr) << kind;
  std::unique_ptr<AWatch> sets(NewWatchOfType(1, kWatchKindSets));
  ASSERT_NE(sets, nullptr);
  // No payload was loaded, so the kind can only have come through the constructor, as it must for
  // classes that serve several kinds.
  EXPECT_EQ(static_cast<AWatchCategory*>(sets.get())->Kind(), kWatchKindSets);
}

}  // namespace
}  // namespace debugger
