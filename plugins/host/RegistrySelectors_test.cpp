/*
 * Calls the plug-in table, hook, file location and environment services through the host entry
 * point and reads the answers back from the parameter block. A test fills a block, Call passes on
 * a copy and returns what the service left in it, so fields are often preset with junk to show
 * that the service cleared them. The plug-in table, the installed hooks and the folder hooks
 * outlive a test, so TearDown empties them. Tests of locations put their own lambdas into the
 * folder hooks first.
 */
#include "plugins/host/RegistrySelectors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/Files.h"
#include "plugins/host/HostEntryPoint.h"
#include "plugins/loading/PluginTable.h"
#include "shell/AppFolders.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessCreation.h"
#include "shell/ProcessTable.h"
#include "shell/ShellTestSupport.h"
#include "shell/TaskUser.h"

namespace plugins {
namespace {

// Only the addresses of these two are compared, to tell which entry a call answered.
void PluginAnswer(SInt32, void*, void**, SInt32*) {}
void OtherAnswer(SInt32, void*, void**, SInt32*) {}

// The first byte is the length, so text left behind it by an earlier call does not count.
std::string TextOf(const HostParamBlock& b) {
  return std::string(reinterpret_cast<const char*>(b.text + 1), b.text[0]);
}

class RegistrySelectorTest : public shell::test::SchedulerFixture {
 protected:
  void TearDown() override {
    ClearPluginTables();
    ResetRegistrySelectorsForTests();
    ResetHostSelectorsForTests();
    shell::CurrentAppFolderHooks() = shell::AppFolderHooks{};
    SchedulerFixture::TearDown();
  }
  // Answers the table number, counted from 1. The length goes into one byte, so a name may have at
  // most 255 characters.
  SInt16 Register(const char* name, SInt16 id, PluginEntryPoint entry, void* data) {
    Str255 pascal;
    pascal[0] = UInt8(std::strlen(name));
    std::memcpy(pascal + 1, name, pascal[0]);
    PluginRegistration r;
    r.name = pascal;
    r.pluginId = id;
    r.namesListId = id;
    r.entry = entry;
    // 15100 gives file 151 and 15200 gives 152, the numbers the entry cases expect back.
    r.resourceFile = SInt16(id / 100);
    r.hostEntryFlag = 0x00030001;
    const SInt16 n = RegisterPlugin(r);
    PluginAt(n)->data = data;
    return n;
  }
  // Works on a copy: the caller's block keeps its input for a further call unless the result is
  // assigned back to it.
  static HostParamBlock Call(SInt32 selector, HostParamBlock b) {
    HostEntryPoint(selector, &b);
    return b;
  }
};

TEST_F(RegistrySelectorTest, PluginTableEntriesByNumberAndById) {
  int first = 0, second = 0, third = 0;
  // The first and third entries share an id on purpose, so that the lookup by id has to choose
  // between them.
  Register("Charts", 15100, PluginAnswer, &first);
  Register("A name longer than thirty-one characters", 15200, OtherAnswer, &second);
  Register("Charts again", 15100, OtherAnswer, &third);

  struct EntryCase {
    SInt32 index;
    SInt32 id;
    void* entry;
    void* data;
    SInt32 flag, file;
    std::string name;
  };
  // Names are cut to 31 characters, which ends the long one after the c of "characters". Numbers
  // outside 1 to 3 must clear the answers.
  const EntryCase entries[] = {
      {1, 15100, reinterpret_cast<void*>(PluginAnswer), &first, 0x00030001, 151, "Charts"},
      {2, 15200, reinterpret_cast<void*>(OtherAnswer), &second, 0x00030001, 152,
       "A name longer than thirty-one c"},
      {3, 15100, reinterpret_cast<void*>(OtherAnswer), &third, 0x00030001, 151, "Charts again"},
      {0, 0, nullptr, nullptr, 0, 0, ""},  // value1 is kept
      {4, 4, nullptr, nullptr, 0, 0, ""},
      {-1, -1, nullptr, nullptr, 0, 0, ""},
  };
  for (const EntryCase& c : entries) {
    SCOPED_TRACE(c.index);
    HostParamBlock b;
    b.longs[0] = c.index;
    // Stale values in each answer field: a service that left one alone would fail even where 0 or
    // null is expected.
    b.longs[1] = b.longs[2] = b.longs[3] = 77;
    b.longAddresses[1] = &b;
    b.handleOrPtr = &b;
    b.text[0] = 3;
    b = Call(169, b);
    EXPECT_EQ(b.error, 0);
    EXPECT_EQ(b.longs[0], c.id);
    EXPECT_EQ(b.longAddresses[1], c.entry);
    // The entry comes back in longAddresses[1]; longs[1] is a separate field and is cleared
    // whether or not the entry exists.
    EXPECT_EQ(b.longs[1], 0);
    EXPECT_EQ(b.handleOrPtr, c.data);
    EXPECT_EQ(b.longs[2], c.flag);
    EXPECT_EQ(TextOf(b), c.name);
    EXPECT_EQ(b.longs[3], c.file);
  }

  struct IdCase {
    SInt32 id;
    SInt32 index;
    void* data;
  };
  const IdCase ids[] = {
      {15100, 3, &third},  // the later of two entries sharing the id
      {15200, 2, &second},
      {15300, 0, nullptr},
      {0, 0, nullptr},
  };
  for (const IdCase& c : ids) {
    SCOPED_TRACE(c.id);
    HostParamBlock b;
    b.longs[0] = c.id;
    b.handleOrPtr = &b;
    b = Call(64, b);
    EXPECT_EQ(b.longs[1], c.index);
    EXPECT_EQ(b.handleOrPtr, c.data);
  }
}

TEST_F(RegistrySelectorTest, HooksTakeOnlySharedObjectProcedures) {
  int a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
  // 170 and 171 use value1 to value4 for their hooks, so their tag travels as a number in
  // handleOrPtr.
  const auto tagInHandle = [](UInt32 tag) { return reinterpret_cast<void*>(uintptr_t(tag)); };

  // 183 and 184: the free slot, tag in value1.
  HostParamBlock block;
  block.handleOrPtr = &a;
  block.longs[0] = SInt32('MACH');
  Call(183, block);
  EXPECT_EQ(Call(184, HostParamBlock{}).handleOrPtr, &a);
  block.handleOrPtr = &b;
  block.longs[0] = SInt32('PPC ');
  Call(183, block);
  EXPECT_EQ(Call(184, HostParamBlock{}).handleOrPtr, &a) << "another tag leaves the slot";

  // 170: the six procedures of the network layer, the polled one in pointer.
  HostParamBlock layer;
  layer.handleOrPtr = tagInHandle('MACH');
  void* procs[] = {&a, &b, &c, &d};
  for (int i = 0; i < 4; ++i) layer.longAddresses[i] = procs[i];
  layer.pointer = reinterpret_cast<intptr_t>(&e);
  layer.position = reinterpret_cast<intptr_t>(&f);
  Call(170, layer);
  // A reference to the live hooks, so the expectations below see each later call without fetching
  // them again.
  const ReplacementWebLayer& hooks = InstalledWebLayer();
  EXPECT_EQ(hooks.network[0], &a);
  EXPECT_EQ(hooks.network[3], &d);
  EXPECT_EQ(hooks.network[4], &f);
  EXPECT_EQ(hooks.polled, &e);
  // With an accepted tag the zero pointer would empty the polled slot, so finding &e there proves
  // the refusal.
  layer.handleOrPtr = tagInHandle(0);
  layer.pointer = 0;
  Call(170, layer);
  EXPECT_EQ(hooks.polled, &e) << "a fragment's descriptors install nothing";

  // 171: filters, release and the raw flag from value4's low 16 bits.
  HostParamBlock filters;
  filters.handleOrPtr = tagInHandle('MACH');
  filters.longAddresses[0] = &a;
  filters.longAddresses[1] = &b;
  filters.longAddresses[2] = &c;
  // The high half is dropped: 0x00050001 gives 1 here, and 0x00010000 gives 0 further down.
  filters.longs[3] = 0x00050001;
  Call(171, filters);
  EXPECT_EQ(hooks.requestFilter, &a);
  EXPECT_EQ(hooks.replyFilter, &b);
  EXPECT_EQ(hooks.release, &c);
  EXPECT_EQ(hooks.raw, 1);
  filters.longs[3] = 0x00010000;
  filters.longAddresses[0] = nullptr;
  Call(171, filters);
  EXPECT_EQ(hooks.requestFilter, nullptr) << "a new call replaces every hook";
  EXPECT_EQ(hooks.raw, 0);
  filters.handleOrPtr = tagInHandle('cfrg');
  filters.longAddresses[0] = &d;
  Call(171, filters);
  EXPECT_EQ(hooks.requestFilter, nullptr);
}

// The free procedure is kept in the plug-in table, not with the web hooks, so clearing the table
// is what empties it.
TEST_F(RegistrySelectorTest, TheFreeSlotIsEmptiedByClearingTheTable) {
  int a = 0;
  HostParamBlock block;
  block.handleOrPtr = &a;
  block.longs[0] = SInt32('MACH');
  Call(183, block);
  ClearPluginTables();
  EXPECT_EQ(Call(184, HostParamBlock{}).handleOrPtr, nullptr);
}

// Where the tests say the files lie; nothing is read there.
const std::string kFolder = "/srv/q7/db";

TEST_F(RegistrySelectorTest, WhereThePreferencesLie) {
  shell::CurrentAppFolderHooks().structureFile = [](FSRef* file) {
    file->posixPath = kFolder + "/Base.4DB";
    return true;
  };
  const std::string full = kFolder + "/Base.4DB";
  // room goes in as value4, and value4 is what that field must hold after the call.
  struct Case {
    const char* name;
    UInt32 tag;
    SInt32 room;
    std::string buffer;
    SInt32 value4;
  };
  // Room 5 holds 4 characters and the final zero, so value4 becomes 4. With no room or no tag
  // nothing is written and value4 keeps its input.
  const Case cases[] = {
      {"the path", 'PATH', 512, full, SInt32(full.size())},
      {"cut to the buffer", 'PATH', 5, full.substr(0, 4), 4},
      {"no room", 'PATH', 0, "", 0},
      {"no path asked", 0, 512, "", 512},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char buffer[512] = {0};
    HostParamBlock b;
    b.longs[1] = SInt32(c.tag);
    b.longAddresses[2] = buffer;
    b.longs[3] = c.room;
    b = Call(115, b);
    EXPECT_EQ(TextOf(b), "Base.4DB");
    EXPECT_EQ(std::string(buffer), c.buffer);
    EXPECT_EQ(b.longs[3], c.value4);
  }

  // A folder location: no final separator.
  shell::CurrentAppFolderHooks().structureFile = [](FSRef* file) {
    // The separator must go before the name is taken from behind the last one, or the name would
    // be empty.
    file->posixPath = kFolder + "/Base.bundle/";
    return true;
  };
  char buffer[512] = {0};
  HostParamBlock b;
  b.longs[1] = SInt32('PATH');
  b.longAddresses[2] = buffer;
  b.longs[3] = sizeof buffer;
  b = Call(115, b);
  EXPECT_EQ(std::string(buffer), kFolder + "/Base.bundle");
  EXPECT_EQ(TextOf(b), "Base.bundle");

  // No database open: zeros and an empty name, the buffer untouched.
  shell::CurrentAppFolderHooks().structureFile = nullptr;
  // The block still holds the last answer and the 'PATH' tag, so the empty name must come from
  // this call, and the x shows that no path was written.
  buffer[0] = 'x';
  b = Call(115, b);
  EXPECT_EQ(TextOf(b), "");
  EXPECT_EQ(buffer[0], 'x');
}

TEST_F(RegistrySelectorTest, WithoutALogTheLocationIsEmpty) {
  char buffer[64] = {'x'};
  HostParamBlock b;
  b.longs[1] = SInt32('MMMM');
  b.longAddresses[2] = buffer;
  b.longs[3] = sizeof buffer;
  // The handle and the name length start out non-empty, so the service has to clear them before it
  // finds that there is no log.
  b.handleOrPtr = &b;
  b.text[0] = 4;
  b = Call(137, b);
  EXPECT_EQ(b.handleOrPtr, nullptr);
  EXPECT_EQ(b.longs[0], 0);
  EXPECT_EQ(TextOf(b), "");
  EXPECT_EQ(buffer[0], 'x');
}

TEST_F(RegistrySelectorTest, TheEnvironmentRecord) {
  shell::CurrentAppFolderHooks().dataFile = [](FSRef* file) {
    file->posixPath = kFolder + "/Base.4DD";
    return true;
  };
  const auto environment = [](HostParamBlock* b) {
    // The 10 bytes of the real stay as written: +296 is an answer.
    const double given = 1.5;
    // The service clears tail.word, which lies behind the first 8 bytes of the real; those 8 must
    // survive, and they alone are compared below.
    dtox80(&given, &b->real.extended);
    b->byte9 = 9;
    HostEntryPoint(56, b);
  };
  // On the main loop: bits 1 and 6.
  HostParamBlock main;
  environment(&main);
  // Bit n counts from the top: bit 1 is 0x40000000 and bit 6 is 0x02000000, together 0x42000000.
  EXPECT_EQ(UInt32(main.longs[0]), 0x42000000u);
  EXPECT_EQ(UInt32(main.longs[1]), kHostVersionWord);
  EXPECT_EQ(main.longs[1] & 0xFFFF, 0x0805);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(main.handleOrPtr), 0x10000000u);
  EXPECT_EQ(main.real.tail.word, 0);
  extended80 given;
  const double half = 1.5;
  dtox80(&half, &given);
  EXPECT_EQ(std::memcmp(main.real.tail.head, &given, 8), 0) << "+288 is not converted";
  EXPECT_EQ(main.byte9, 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(main.text2)), kFolder);

  // In a process (bit 3), and in a web process (bit 7 too).
  struct Case {
    UInt8 web;
    UInt32 flags;
  };
  // Bit 3 adds 0x10000000 to the main loop's 0x42000000, and bit 7 adds 0x01000000 for a web
  // process.
  for (const Case& c : {Case{0, 0x52000000u}, Case{1, 0x53000000u}}) {
    SCOPED_TRACE(int(c.web));
    HostParamBlock inside;
    bool ran = false;
    const unsigned char name[] = {3, 'e', 'n', 'v'};
    shell::StartProcess(
        [&] {
          shell::ClearWaitForStart();
          // Must be set before the call, since the service reads the flag from the record of the
          // process it runs in.
          shell::CurrentProcessRecord()->webProcess = c.web;
          environment(&inside);
          ran = true;
        },
        1, 0, name, 0, 4);
    // The process body runs during a scheduler pass; the limit keeps a process that never starts
    // from hanging the test.
    for (int i = 0; i < 5 && !ran; ++i) Walk();
    ASSERT_TRUE(ran);
    EXPECT_EQ(UInt32(inside.longs[0]), c.flags);
  }
}

// The refusal shows only in error; the name given in text stays as it was.
TEST_F(RegistrySelectorTest, NoCompiledReferenceWithoutCompiledCode) {
  HostParamBlock b;
  b.text[0] = 5;
  std::memcpy(b.text + 1, "vName", 5);
  b = Call(532, b);
  EXPECT_EQ(b.error, -1);
  EXPECT_EQ(TextOf(b), "vName");
}

}  // namespace
}  // namespace plugins
