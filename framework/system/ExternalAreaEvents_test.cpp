/*
 * Drives area notification through hooks that stand in for the forms, plug-in and drawing layers,
 * and checks what the plug-in side receives. The fixture's send hook copies each event, its record
 * and the lock states, then writes the next scripted answer into the shared event, which steers
 * the events that follow. Tests then inspect those copies, a record filled directly, or the
 * object's table field. The last test uses the record registry alone, with nested scopes and no
 * hooks.
 */
#include "framework/system/ExternalAreaEvents.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/Endian.h"
#include "platform/Memory.h"

namespace {

namespace rec = area_event_record;

// What a plug-in area saw of one event.
struct Seen {
  UInt16 what;
  SInt16 flag;
  UInt32 message;
  UInt32 when;
  SInt16 whereV, whereH;
  UInt16 modifiers;
  std::vector<UInt8> record;  // events 602 and 607
  // Sampled inside the send hook, because the states are restored before NotifyExternalArea
  // returns.
  bool objectLocked, dataLocked;
};

// A form object record of 210 bytes with known values at the offsets that
// notification reads, a data block, and a plug-in area that answers each
// event from a script.
class ExternalAreaEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Captureless lambdas become plain function pointers and cannot hold this, so the fixture is
    // published before a hook can run.
    current_ = this;
    // 210 bytes reach past the highest field used, two bytes at offset 202, so object reads and
    // the table write find their fields.
    object_ = NewHandleClear(210);
    data_ = NewHandle(12);
    std::memset(*data_, 0x5A, 12);
    (*object_)[kFormObjectByte79] = char(0xC8);
    platform::WriteBE32(*object_ + kFormObjectLong80, 0x11223344);
    platform::WriteBE32(*object_ + kFormObjectLong84, 0xA0B0C0D0);
    (*object_)[kFormObjectInterprocessFlag] = 1;
    ExternalAreaHooks& h = CurrentExternalAreaHooks();
    h = ExternalAreaHooks{};
    h.objectText = [](Handle, SInt16* font, UInt8* style, SInt16* size) {
      *font = 20;
      *style = 3;
      *size = 0x10C;  // only the low byte travels
    };
    h.dataBlock = [](Handle) { return current_->data_; };
    h.appearanceHandler = [](Handle) { return static_cast<void*>(&current_->handler_); };
    h.lookIndex = [](void* handler) {
      return handler == &current_->handler_ ? SInt16(4) : SInt16(0);
    };
    h.dragDropFlags = [](Handle, bool* any, bool* bit400) {
      *any = true;
      *bit400 = false;
    };
    h.currentPort = [] { return static_cast<void*>(&current_->port_); };
    h.currentPortWindow = [] { return static_cast<void*>(&current_->window_); };
    h.objectPlugin = [](Handle) { return current_->plugin_; };
    h.wantsExtendedAreaEvents = [](SInt32 plugin) { return plugin == 7 && current_->extended_; };
    h.sendExternalAreaEvent = [](Handle object, SInt16 flag) {
      // The copy is taken before the answer is written, so modifiers shows what the plug-in was
      // handed, not what it replied.
      Seen s{ExternalAreaEvent.what,      flag,
             ExternalAreaEvent.message,   ExternalAreaEvent.when,
             ExternalAreaEvent.where.v,   ExternalAreaEvent.where.h,
             ExternalAreaEvent.modifiers, {},
             IsHandleLocked(object),      IsHandleLocked(current_->data_)};
      // Event 16 carries the caller's code in message, and a small code such as 9 could equal a
      // live id, so its lookup result is ignored.
      if (UInt8* r = AreaEventRecordFromMessage(ExternalAreaEvent.message);
          r && ExternalAreaEvent.what != kAreaEventNotify)
        s.record.assign(r, r + rec::kRecordSize);
      current_->seen_.push_back(s);
      // With the script used up, modifiers stays as sent, which is how a plug-in that gives no
      // answer is played.
      if (!current_->answers_.empty()) {
        ExternalAreaEvent.modifiers = current_->answers_.front();
        current_->answers_.erase(current_->answers_.begin());
      }
    };
    h.tableCount = [] { return SInt16(5); };
    h.contextTableNumber = [](Handle) { return SInt16(4); };
  }
  void TearDown() override {
    // Cleared before the handles go, since the hooks reach the fixture through current_.
    CurrentExternalAreaHooks() = ExternalAreaHooks{};
    DisposeHandle(object_);
    DisposeHandle(data_);
  }

  Handle object_ = nullptr;
  Handle data_ = nullptr;
  int handler_ = 0, port_ = 0, window_ = 0;
  SInt32 plugin_ = 7;
  bool extended_ = true;
  std::vector<UInt16> answers_;  // the plug-in's answers, one per event
  std::vector<Seen> seen_;
  // The test running, for the hooks (plain functions).
  static inline ExternalAreaEventsTest* current_ = nullptr;
};

UInt64 ReadAddress(const UInt8* p) {
  // Both widths widen to UInt64, so the expectations read the same on 32-bit and 64-bit hosts.
  return rec::kAddress == 8 ? platform::ReadBE64(p) : platform::ReadBE32(p);
}

TEST_F(ExternalAreaEventsTest, TheRecordCarriesTheObjectTheCallerAndThePort) {
  // The flag has its high bit set and the value is negative, so a sign or width mistake on the way
  // into the record would show.
  NotifyExternalArea(object_, 9, 0x81, 3, -2);
  // Event 16 follows because no answer is scripted; only the first event, 602, carries the record.
  ASSERT_GE(seen_.size(), 1u);
  const std::vector<UInt8>& r = seen_[0].record;
  ASSERT_EQ(r.size(), rec::kRecordSize);
  // 38 bytes of fixed fields plus four addresses: 38 + 4 * 8 = 70, or 38 + 4 * 4 = 54.
  EXPECT_EQ(rec::kRecordSize, rec::kAddress == 8 ? 70u : 54u);
  EXPECT_EQ(platform::ReadBE16(&r[0]), 0x0606);
  EXPECT_EQ(platform::ReadBE16(&r[rec::kFontNumber]), 20);
  EXPECT_EQ(platform::ReadBE16(&r[rec::kObjectByte79]), 0xC8);  // widened, not sign-extended
  EXPECT_EQ(r[rec::kSize], 0x0C);
  EXPECT_EQ(r[rec::kStyle], 3);
  EXPECT_EQ(platform::ReadBE32(&r[rec::kObjectLong80]), 0x11223344u);
  EXPECT_EQ(platform::ReadBE32(&r[rec::kObjectLong84]), 0xA0B0C0D0u);
  EXPECT_EQ(ReadAddress(&r[rec::kDataAddress]), reinterpret_cast<uintptr_t>(*data_));
  EXPECT_EQ(platform::ReadBE32(&r[rec::kDataSize]), 12u);
  EXPECT_EQ(r[rec::kCallerFlag], 0x81);
  EXPECT_EQ(r[rec::kCallerCode], 9);
  EXPECT_EQ(SInt16(platform::ReadBE16(&r[rec::kCallerValue])), -2);
  EXPECT_EQ(platform::ReadBE16(&r[rec::kCallerNumber]), 3);
  EXPECT_EQ(ReadAddress(&r[rec::kAppearanceHandler]), reinterpret_cast<uintptr_t>(&handler_));
  EXPECT_EQ(r[rec::kAnyFlavour], 1);
  EXPECT_EQ(r[rec::kFlavourBit400], 0);
  EXPECT_EQ(platform::ReadBE16(&r[rec::kLookNumber]), 4);
  EXPECT_EQ(ReadAddress(&r[rec::kPortWindow]), reinterpret_cast<uintptr_t>(&window_));
  EXPECT_EQ(ReadAddress(&r[rec::kPort]), reinterpret_cast<uintptr_t>(&port_));
  EXPECT_EQ(platform::ReadBE32(&r[rec::kReserved1]), 0u);
  EXPECT_EQ(platform::ReadBE32(&r[rec::kReserved2]), 0u);
  // Both the object and its data block are locked while the plug-in runs,
  // and given back unlocked as they came.
  EXPECT_TRUE(seen_[0].objectLocked);
  EXPECT_TRUE(seen_[0].dataLocked);
  EXPECT_FALSE(IsHandleLocked(object_));
  EXPECT_FALSE(IsHandleLocked(data_));
  // The message names the record only while the call runs.
  EXPECT_EQ(AreaEventRecordFromMessage(seen_[0].message), nullptr);
}

TEST_F(ExternalAreaEventsTest, NoPortMeansNoWindowAndNoDataMeansZeros) {
  CurrentExternalAreaHooks().currentPort = [] { return static_cast<void*>(nullptr); };
  CurrentExternalAreaHooks().dataBlock = [](Handle) { return Handle(nullptr); };
  AreaEventRecord r;
  // The array starts uninitialised, so the zeros checked below come from the fill itself.
  FillAreaEventRecord(object_, r);
  // The window hook is still installed and would give an address; zero shows it is not asked
  // without a port.
  EXPECT_EQ(ReadAddress(&r[rec::kPortWindow]), 0u);
  EXPECT_EQ(ReadAddress(&r[rec::kPort]), 0u);
  EXPECT_EQ(ReadAddress(&r[rec::kDataAddress]), 0u);
  EXPECT_EQ(platform::ReadBE32(&r[rec::kDataSize]), 0u);
  // A short object record reads as zeros past its end.
  SetHandleSize(object_, 82);
  FillAreaEventRecord(object_, r);
  // Byte 79 ends at 80 and fits in 82 bytes; the long at 80 would need 84 and so reads as 0.
  EXPECT_EQ(platform::ReadBE16(&r[rec::kObjectByte79]), 0xC8);
  EXPECT_EQ(platform::ReadBE32(&r[rec::kObjectLong80]), 0u);
}

TEST_F(ExternalAreaEventsTest, ThePluginsAnswersDecideWhichEventsFollow) {
  struct Case {
    const char* what;
    SInt32 plugin;
    bool extended;
    std::vector<UInt16> answers;
    std::vector<UInt16> events;
  } cases[] = {
      {"no plug-in behind the area", 0, true, {}, {16}},
      {"a plug-in without extended events", 7, false, {}, {16}},
      {"extended, no answer", 7, true, {}, {602, 16}},
      {"handled at 602", 7, true, {kAreaAnswerHandled}, {602}},
      {"send again", 7, true, {kAreaAnswerSendAgain}, {602, 607, 16}},
      {"send again, then handled", 7, true, {kAreaAnswerSendAgain, kAreaAnswerHandled}, {602, 607}},
  };
  for (const Case& c : cases) {
    seen_.clear();
    // Plug-in 0 ends the extended path before wantsExtendedAreaEvents is asked, so a true extended
    // has no effect there.
    plugin_ = c.plugin;
    extended_ = c.extended;
    answers_ = c.answers;
    NotifyExternalArea(object_, 9, 0x81, 3, -2);
    std::vector<UInt16> events;
    for (const Seen& s : seen_) events.push_back(s.what);
    EXPECT_EQ(events, c.events) << c.what;
    for (const Seen& s : seen_) {
      // NotifyExternalArea sets where.v once, before the first send, and does not rewrite it for
      // later events.
      EXPECT_EQ(s.whereV, 1) << c.what;  // the interprocess flag
      if (s.what == kAreaEventNotify) {
        EXPECT_EQ(s.flag, 0) << c.what;
        EXPECT_EQ(s.message, 9u) << c.what;
        EXPECT_EQ(s.when, 3u) << c.what;
        EXPECT_EQ(s.whereH, -2) << c.what;
        // The caller's flag replaces a 0x0900 left by the plug-in before event 16 goes out.
        EXPECT_EQ(s.modifiers, 0x81) << c.what;
      } else {
        EXPECT_EQ(s.flag, 1) << c.what;
        EXPECT_EQ(s.record.size(), rec::kRecordSize) << c.what;
      }
    }
  }
}

TEST_F(ExternalAreaEventsTest, AValidTableNumberRefreshesTheObjectsTable) {
  struct Case {
    SInt16 tables, number;
    bool refreshed;
  } cases[] = {
      {5, 1, true}, {5, 5, true}, {5, 6, false}, {5, 0, false}, {5, -1, false}, {0, 1, false},
  };
  for (const Case& c : cases) {
    // 99 differs from the hook's 4, so a skipped refresh and a done one can be told apart; {5, 5}
    // also shows that the context's table is written, not the number.
    platform::WriteBE16(*object_ + kFormObjectTableNumber, 99);
    static SInt16 tables;
    tables = c.tables;
    CurrentExternalAreaHooks().tableCount = [] { return tables; };
    NotifyExternalArea(object_, 1, 0, c.number, 0);
    EXPECT_EQ(platform::ReadBE16(*object_ + kFormObjectTableNumber), c.refreshed ? 4 : 99)
        << c.tables << " tables, number " << c.number;
  }
  // A locked object stays locked.
  HLock(object_);
  NotifyExternalArea(object_, 1, 0, 1, 0);
  EXPECT_TRUE(IsHandleLocked(object_));
}

}  // namespace

namespace {

// Records named in area event messages: found with their size while
// registered, never once their scope ended, never under an id nobody gave.
TEST(AreaHostRecordRegistry, MessagesNameOnlyLiveRecordsWithTheirSize) {
  // 36 bytes is below the record size at either address width, so this block is found as a host
  // record but not as an area event record.
  UInt8 drag[36] = {};
  UInt8 area[rec::kRecordSize] = {};
  UInt32 dragId = 0, areaId = 0;
  {
    const ScopedAreaHostRecord outer(drag, sizeof drag);
    dragId = outer.id();
    {
      const ScopedAreaHostRecord inner(area, sizeof area);
      areaId = inner.id();
      EXPECT_NE(areaId, dragId);
      struct Case {
        UInt32 message;
        const UInt8* record;
        size_t size;
        const UInt8* asAreaEventRecord;
      };
      const Case cases[] = {
          {dragId, drag, sizeof drag, nullptr},  // too short to be a 602 record
          {areaId, area, sizeof area, area},
          {0, nullptr, 0, nullptr},
          {areaId + 1000, nullptr, 0, nullptr},
      };
      for (const Case& c : cases) {
        // 99 is a marker: a miss must overwrite it with 0.
        size_t size = 99;
        EXPECT_EQ(AreaHostRecordFromMessage(c.message, &size), c.record) << c.message;
        EXPECT_EQ(size, c.size) << c.message;
        EXPECT_EQ(AreaEventRecordFromMessage(c.message), c.asAreaEventRecord) << c.message;
      }
    }
    // Ending the inner scope removes its id alone; the outer record stays reachable.
    EXPECT_EQ(AreaHostRecordFromMessage(areaId), nullptr);
    EXPECT_EQ(AreaHostRecordFromMessage(dragId), drag);
  }
  size_t size = 99;
  EXPECT_EQ(AreaHostRecordFromMessage(dragId, &size), nullptr);
  EXPECT_EQ(size, 0u);
  // A record registered without bytes names nothing.
  const ScopedAreaHostRecord none(nullptr, 40);
  // The declared size of 40 is dropped along with the null bytes, yet an id is still given out.
  EXPECT_NE(none.id(), 0u);
  EXPECT_EQ(AreaHostRecordFromMessage(none.id()), nullptr);
}

}  // namespace
