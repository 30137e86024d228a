/*
 * Drives the system services through HostEntryPoint, the way a plug-in reaches them, and checks
 * what comes back in the parameter block. Many cases fill the output fields with stale values
 * first, so that a field the service clears can be told from one it leaves alone. The services
 * read shared state such as the framework globals, the folder places, the method list, the
 * language hooks and the openUrl seam. Tests that replace such state put it back, either in their
 * last lines or in TearDown, because later tests read the same objects.
 */
#include "plugins/host/SystemServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/system/AppResourcesFixture.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VFolder.h"
#include "framework/system/VSystem.h"
#include "language/core/LangValue.h"
#include "language/core/MethodLookup.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/TestTempFolder.h"
#include "plugins/host/HostEntryPoint.h"
#include "server/clients/NetComponentHost.h"
#include "shell/AppFolders.h"
#include "shell/LanguageSymbols.h"

namespace plugins {
namespace {

// The block is passed and returned by value, so the caller's own block stays as it was unless the
// result is assigned to it. Pointers and handles inside are shared by both copies.
HostParamBlock CallSystem(SInt32 selector, HostParamBlock b = HostParamBlock{}) {
  HostEntryPoint(selector, &b);
  return b;
}

std::string TextOf(const unsigned char* p) {
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// The length goes into one byte, so s may have at most 255 characters; no closing zero is written.
void PutPText(unsigned char* p, const char* s) {
  p[0] = UInt8(std::strlen(s));
  std::memcpy(p + 1, s, p[0]);
}

class SystemServicesTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ResetSystemServicesForTests();
    ResetHostSelectorsForTests();
  }
};

TEST_F(SystemServicesTest, CapabilityQuery) {
  struct Case {
    SInt32 code;
    SInt16 error, answer;
  };
  // The answer starts at -7. 'pass' fails but still sets it to 0, while the other unknown codes
  // fail and leave -7 in place.
  const Case cases[] = {
      {SInt32('real'), 0, 8},
      {SInt32('reel'), 0, 8},
      {SInt32('pass'), -9941, 0},
      {SInt32('what'), -9941, -7},  // unknown: the answer is left alone
      {0, -9941, -7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    HostParamBlock b;
    b.shortArgument = -7;
    // A number in `pointer` is the sign-extended 32-bit value.
    b.pointer = intptr_t(c.code);
    b = CallSystem(153, b);
    EXPECT_EQ(b.error, c.error);
    EXPECT_EQ(b.shortArgument, c.answer);
  }
}

TEST_F(SystemServicesTest, MemoryPoolIsTheProgramsOwn) {
  SmallBlockPool* const savedPool = Framework().pool;
  VMemoryMgr* const savedManager = Framework().memoryMgr;
  // The addresses are mere markers: 433 hands the pointers on without reading through them. The
  // real ones must be back in place before the test ends, since other code would use them.
  Framework().pool = reinterpret_cast<SmallBlockPool*>(uintptr_t(0x1000));
  Framework().memoryMgr = reinterpret_cast<VMemoryMgr*>(uintptr_t(0x2000));
  HostParamBlock b;
  b.byte8 = 1;
  // Slots 1 to 3 start out non-null so that the loop below can see them cleared.
  b.longAddresses[1] = b.longAddresses[2] = b.longAddresses[3] = &b;
  b = CallSystem(433, b);
  EXPECT_EQ(b.handleOrPtr, Framework().pool);
  EXPECT_EQ(b.longAddresses[0], Framework().memoryMgr);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(b.longAddresses[i], nullptr) << i;
  // Handing it back changes nothing.
  HostParamBlock back;
  // byte8 is 0 here, which means handing the pool back; the marker in handleOrPtr must survive the
  // call.
  back.handleOrPtr = &back;
  back = CallSystem(433, back);
  EXPECT_EQ(back.error, 0);
  EXPECT_EQ(back.handleOrPtr, &back);
  Framework().pool = savedPool;
  Framework().memoryMgr = savedManager;
}

// longs[1] serves both ways: it brings the size or state for codes 1, 3 and 8, and carries the
// answer of codes 4 and 7.
HostParamBlock HandleCall(SInt32 code, Handle h, SInt32 value = 0) {
  HostParamBlock b;
  b.longs[0] = code;
  b.handleOrPtr = h;
  b.longs[1] = value;
  return CallSystem(434, b);
}

TEST_F(SystemServicesTest, HandleOperations) {
  HostParamBlock made = HandleCall(1, nullptr, 40);
  Handle h = static_cast<Handle>(made.handleOrPtr);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetHandleSize(h), 40);
  EXPECT_EQ(HandleCall(4, h).longs[1], 40);
  HostParamBlock grown = HandleCall(3, h, 100);
  EXPECT_EQ(grown.error, 0);
  EXPECT_EQ(HandleCall(4, h).longs[1], 100);
  // The size is checked before the handle is touched, so the handle still has its 100 bytes after
  // the refusal.
  EXPECT_EQ(HandleCall(3, h, -1).error, paramErr) << "a negative size is refused";
  HostParamBlock locked = HandleCall(5, h);
  // The pointer handed back is the block's current address, which holds while the handle stays
  // locked; code 6 ends that.
  EXPECT_EQ(locked.longAddresses[2], static_cast<void*>(*h));
  EXPECT_NE(HGetState(h) & kHandleLockedMask, 0);
  EXPECT_NE(HandleCall(7, h).longs[1] & kHandleLockedMask, 0);
  HandleCall(6, h);
  EXPECT_EQ(HGetState(h) & kHandleLockedMask, 0);
  // Code 8 writes the whole state back, as a caller would with a state saved through code 7; the 0
  // below takes the lock off again.
  HandleCall(8, h, kHandleLockedMask);
  EXPECT_NE(HGetState(h) & kHandleLockedMask, 0);
  HandleCall(8, h, 0);
  // Unknown codes do nothing.
  HostParamBlock other = HandleCall(9, h, 5);
  EXPECT_EQ(other.longs[1], 5);
  EXPECT_EQ(other.error, 0);
  HandleCall(2, h);  // disposes: the sanitizer would report a leak otherwise

  // Without a handle codes 2 to 8 do nothing; 5 answers no pointer.
  for (SInt32 code = 2; code <= 8; ++code) {
    SCOPED_TRACE(code);
    HostParamBlock b;
    b.longs[0] = code;
    b.longs[1] = 77;
    // A marker in the pointer slot separates code 5, which clears it, from the other codes, which
    // leave it alone.
    b.longAddresses[2] = &b;
    b = CallSystem(434, b);
    EXPECT_EQ(b.error, 0);
    EXPECT_EQ(b.longs[1], 77);
    EXPECT_EQ(b.longAddresses[2], code == 5 ? nullptr : static_cast<void*>(&b));
  }
  EXPECT_EQ(HandleCall(1, nullptr, -1).handleOrPtr, nullptr) << "no handle of a negative size";
}

TEST_F(SystemServicesTest, SystemStrings) {
  // The texts carry their length in the first byte: {2, '-', '>'} is the two-character symbol
  // "->".
  shell::LanguageSymbols().texts[1] = {1, ';'};
  shell::LanguageSymbols().texts[32] = {2, '-', '>'};
  shell::LanguageSymbols().texts[46] = {1, '#'};
  VSystem system;
  system.SetDecimalSeparator(u',');
  VSystem* const savedSystem = Framework().system;
  struct Case {
    SInt32 index;
    SInt16 error;
    std::string text;
  };
  // Indexes 1 to 46 are symbols and 47 is the decimal separator. An index in range with no text
  // gives an empty string and no error, while 48, 0 and -1 give -1 and leave "old" in the text.
  const Case cases[] = {
      {1, 0, ";"},  {32, 0, "->"},   {46, 0, "#"},   {2, 0, ""},  // an item the resources lack
      {47, 0, ","}, {48, -1, "old"}, {0, -1, "old"}, {-1, -1, "old"},
  };
  // The global points to a local object from here on, so it must be restored before the test
  // returns.
  Framework().system = &system;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    HostParamBlock b;
    PutPText(b.text, "old");
    b.longs[0] = c.index;
    b = CallSystem(505, b);
    EXPECT_EQ(b.error, c.error);
    EXPECT_EQ(TextOf(b.text), c.text);
  }
  Framework().system = nullptr;
  HostParamBlock b;
  b.longs[0] = 47;
  EXPECT_EQ(TextOf(CallSystem(505, b).text), ".") << "without the system object";
  Framework().system = savedSystem;
  shell::ResetLanguageSymbols();
}

// A folder tree where the application data folder (kind 5), the program
// tree (kind 26) and the structure's folders (3 and 24) lie.
class FolderSelectorTest : public AppResourcesTest {
 protected:
  void SetUp() override {
    AppResourcesTest::SetUp();
    root_ = platform::test::MakeTempFolder("q7hostfolders");
    ASSERT_FALSE(root_.empty());
    // The program tree, the user's Q7 folder and the structure's folder are made in advance;
    // folders inside the structure's are left out so that their creation can be seen.
    std::filesystem::create_directories(root_ + "/tree/app");
    std::filesystem::create_directories(root_ + "/user/Q7");
    std::filesystem::create_directories(root_ + "/base");
    std::ofstream(root_ + "/base/Base.Q7S") << "structure";
    shell::CurrentAppFolderPlaces() = {root_ + "/tree/app/q7server", root_ + "/user",
                                       root_ + "/local"};
    gStructure = root_ + "/base/Base.Q7S";
    // The hook captures nothing, so the structure's path reaches it through the static gStructure.
    shell::CurrentAppFolderHooks().structureFile = [](FSRef* file) {
      *file = FSRef{gStructure};
      return true;
    };
  }
  // The places and hooks are reset before the tree they point into is removed, and the base
  // fixture is torn down last.
  void TearDown() override {
    shell::ResetAppFoldersForTests();
    shell::CurrentAppFolderHooks() = shell::AppFolderHooks{};
    platform::test::RemoveTempFolder(root_);
    ResetHostSelectorsForTests();
    AppResourcesTest::TearDown();
  }
  // Adds the closing colon that the services put after a folder's path.
  std::string Colon(const std::string& posix) { return platform::ColonPathFromPosix(posix) + ":"; }
  static inline std::string gStructure;
  std::string root_;
};

TEST_F(FolderSelectorTest, FolderPathsByCode) {
  const std::string base = root_ + "/base";
  struct Case {
    bool tagged;
    SInt32 code, create;
    std::string expected;  // "old": the text is left alone
  };
  // Tagged codes 3 and 9 are not in the table, so the call returns before it writes the text. Code
  // 5 names the same folder as code 4, but as a POSIX path ending in a slash.
  const Case cases[] = {
      {true, 4, 0, Colon(base)},
      {true, 5, 0, base + "/"},
      {true, 3, 1, "old"},
      {true, 9, 1, "old"},
      {false, 9, 0, Colon(root_ + "/user/Q7")},  // untagged: kind 5 whatever the code
      {true, 0, 0, Colon(root_ + "/user/Q7")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tagged << " " << c.code << " " << c.create);
    HostParamBlock b;
    PutPText(b.text, "old");
    b.longs[0] = c.code;
    b.longs[1] = c.create;
    b.longs[2] = c.tagged ? SInt32('GQ7F') : 0;
    EXPECT_EQ(TextOf(CallSystem(427, b).text), c.expected);
  }
  // Codes 1 and 2 make their folders when they are missing.
  for (SInt32 code : {1, 2}) {
    // longs[1] stays 0, so the folder is made because of its code and not because the caller asked
    // for it.
    HostParamBlock b;
    b.longs[0] = code;
    b.longs[2] = SInt32('GQ7F');
    const std::string path = TextOf(CallSystem(427, b).text);
    SCOPED_TRACE(path);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.back(), ':');
    FSRef ref;
    // The closing colon is taken off before the path is turned into a file reference.
    ASSERT_EQ(FSMakeRefFromColonPath(path.substr(0, path.size() - 1), &ref), noErr);
    bool folder = false;
    EXPECT_EQ(FSRefExists(ref, &folder), noErr);
    EXPECT_TRUE(folder);
  }
}

TEST_F(FolderSelectorTest, SpecialFolderGivesTheObjectAndItsPath) {
  HostParamBlock b;
  b.longs[0] = shell::kAppFolderStructure;
  b = CallSystem(551, b);
  auto* folder = static_cast<VFolder*>(b.handleOrPtr);
  ASSERT_NE(folder, nullptr);
  std::string path;
  folder->GetFullPath(&path);
  delete folder;  // the caller's to release
  EXPECT_EQ(TextOf(b.text), Colon(root_ + "/base"));
  // GetFullPath may or may not end in a colon; the service adds one if it is lacking, and the
  // comparison allows for both forms.
  EXPECT_EQ(Colon(root_ + "/base"), path.back() == ':' ? path : path + ":");

  // Not there and not to be created: no object, no path.
  HostParamBlock missing;
  // Unlike 427 with an unknown code, 551 overwrites the text even when there is no folder, so
  // "old" must give way to an empty string.
  PutPText(missing.text, "old");
  missing.longs[0] = shell::kAppFolderInsideStructure;
  missing = CallSystem(551, missing);
  EXPECT_EQ(missing.handleOrPtr, nullptr);
  EXPECT_EQ(TextOf(missing.text), "");
  missing.longs[1] = 1;
  // The negated selector reaches the same service. The block still holds the folder kind from the
  // first call, and only the create flag has changed.
  missing = CallSystem(-551, missing);
  ASSERT_NE(missing.handleOrPtr, nullptr);
  delete static_cast<VFolder*>(missing.handleOrPtr);
  // The new folder's own name is not pinned down: the path must start with the structure's folder
  // and be longer than it.
  EXPECT_TRUE(TextOf(missing.text).starts_with(Colon(root_ + "/base"))) << TextOf(missing.text);
  EXPECT_GT(TextOf(missing.text).size(), Colon(root_ + "/base").size());
}

// The seam is a plain function pointer, so the lambda below cannot capture, and its results are
// gathered here.
std::vector<std::string> gOpened;

TEST_F(SystemServicesTest, UrlsGoToTheBrowserAsACopy) {
  // The 18 bytes are the URL's characters without a closing zero; the service takes the length
  // from the handle's size.
  Handle url = NewHandle(18);
  std::memcpy(*url, "http://example.org", 18);
  HostParamBlock b;
  b.handleOrPtr = url;
  EXPECT_EQ(CallSystem(264, b).error, 0) << "no browser yet: nothing happens";
  SystemSeams().openUrl = [](const std::string& text, bool normalise, SInt32 option) {
    gOpened.push_back(text + (normalise ? " normalised " : " as is ") + std::to_string(option));
  };
  b = CallSystem(264, b);
  // This tag in longs[0] is what asks for normalising. The call before had 0 there, so its URL
  // went through as it was, with option 0.
  b.longs[0] = SInt32('URL ');
  b.longs[1] = 3;
  b = CallSystem(264, b);
  EXPECT_EQ(gOpened, (std::vector<std::string>{"http://example.org as is 0",
                                               "http://example.org normalised 3"}));
  EXPECT_EQ(b.handleOrPtr, url) << "the caller keeps its handle";
  DisposeHandle(url);
  HostParamBlock none;
  EXPECT_EQ(CallSystem(264, none).error, 0);
  EXPECT_EQ(gOpened.size(), 2u) << "no handle, nothing to open";
  gOpened.clear();
}

// A structure method list of 44-byte entries.
Handle MethodTable(const std::vector<std::pair<std::string, SInt16>>& methods) {
  Handle table = NewHandle(Size(methods.size() * language::kMethodEntrySize));
  std::memset(*table, 0, size_t(GetHandleSize(table)));
  for (size_t i = 0; i < methods.size(); ++i) {
    UInt8* entry = reinterpret_cast<UInt8*>(*table) + i * language::kMethodEntrySize;
    PutPText(entry, methods[i].first.c_str());
    // The code id is stored high byte first, whatever the machine's own order: 100 becomes the
    // bytes 0 and 100, and 258 would become 1 and 2.
    entry[language::kMethodEntryCodeId] = UInt8(methods[i].second >> 8);
    entry[language::kMethodEntryCodeId + 1] = UInt8(methods[i].second);
  }
  return table;
}

struct MethodListResult {
  std::vector<std::string> names;
  std::vector<SInt16> numbers;
  Size nameBytes = 0, numberBytes = 0;
  // Stays at -1 if the handles are missing, which sets a failed call apart from an empty list with
  // count 0.
  SInt32 count = -1;
};

// Reads both handles as array storage and disposes of them, since the caller owns them. The names
// start with a two-byte slot size, so element i begins at byte 2 + 32 * i; the numbers have no
// such head, so number i is at byte 2 * i. Element 0 is empty in both.
MethodListResult CallMethodList() {
  HostParamBlock b = CallSystem(442);
  MethodListResult r;
  EXPECT_EQ(b.error, 0);
  auto names = static_cast<Handle>(b.handleOrPtr);
  auto numbers = static_cast<Handle>(b.longAddresses[0]);
  if (names == nullptr || numbers == nullptr) return r;
  r.nameBytes = GetHandleSize(names);
  r.numberBytes = GetHandleSize(numbers);
  r.count = b.longs[1];
  SInt16 slot = 0, first = -1;
  std::memcpy(&slot, *names, 2);
  std::memcpy(&first, *numbers, 2);
  EXPECT_EQ(slot, 32);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(UInt8((*names)[2]), 0) << "element 0 is empty";
  // The second condition keeps a count that is too large from reading past the names. With two
  // methods the handle has 98 bytes and element 2 starts at byte 66.
  for (SInt32 i = 1; i <= r.count && 2 + 32 * i < r.nameBytes; ++i) {
    r.names.push_back(TextOf(reinterpret_cast<const unsigned char*>(*names + 2 + 32 * i)));
    SInt16 n = 0;
    std::memcpy(&n, *numbers + 2 * i, 2);
    r.numbers.push_back(n);
  }
  DisposeHandle(names);
  DisposeHandle(numbers);
  return r;
}

TEST_F(SystemServicesTest, CallableMethodsSkipTheUnavailable) {
  MethodListResult empty = CallMethodList();
  EXPECT_EQ(empty.count, 0);
  // No methods still leave the slot size and the empty element 0, 2 + 32 bytes, and one two-byte
  // number.
  EXPECT_EQ(empty.nameBytes, 34);
  EXPECT_EQ(empty.numberBytes, 2);

  Handle table = MethodTable({{"Alpha", 100}, {"Hidden", 101}, {"Gamma", 102}});
  language::ProjectMethodList().table = table;
  language::ProjectMethodList().count = 3;
  MethodListResult all = CallMethodList();
  EXPECT_EQ(all.names, (std::vector<std::string>{"Alpha", "Hidden", "Gamma"}));
  EXPECT_EQ(all.numbers, (std::vector<SInt16>{1, 2, 3}));
  language::MethodLookup().isMethodAvailable = [](SInt16 codeId) { return codeId != 101; };
  MethodListResult some = CallMethodList();
  EXPECT_EQ(some.count, 2);
  EXPECT_EQ(some.nameBytes, 32 * 2 + 34) << "cut to the methods kept";
  EXPECT_EQ(some.numberBytes, 2 * 3);
  EXPECT_EQ(some.names, (std::vector<std::string>{"Alpha", "Gamma"}));
  // The numbers are places in the project's list, not in the shortened one: with the second method
  // hidden, Gamma keeps its 3.
  EXPECT_EQ(some.numbers, (std::vector<SInt16>{1, 3}));
  language::MethodLookup().isMethodAvailable = [](SInt16) { return false; };
  EXPECT_EQ(CallMethodList().nameBytes, 34);
  language::MethodLookup() = language::MethodLookupHooks{};
  // The list lets go of the table before the handle is disposed of, so the global state does not
  // point to freed memory.
  language::ProjectMethodList() = language::ProjectMethodListState{};
  DisposeHandle(table);
}

// Shared by the test and the component's entry: key and answer go in, type, data and length come
// out. A type of -1 means that no block arrived.
struct PassedBlock {
  SInt16 key = 29;
  SInt32 type = -1, length = -1, answer = 0;
  const void* data = nullptr;
} gPassed;

// Stands in for a network component. It gives its name and key when initialised, accepts the
// closing call without recording it, and records any other call before returning the chosen
// answer.
void PassComponentEntry(NetComponentCallBlock* block, int32_t) {
  if (block->callType == kNetCallInitialise) {
    block->result = 0;
    block->name = const_cast<unsigned char*>(reinterpret_cast<const unsigned char*>("\x04Pass"));
    block->optionValue = gPassed.key;
    return;
  }
  block->result = 0;
  // Leaving here keeps the record of the passed block intact when the component is unloaded.
  if (block->callType == kNetCallDeinitialise) return;
  gPassed.type = block->callType;
  gPassed.data = block->data;
  gPassed.length = block->length;
  block->result = gPassed.answer;
}

TEST_F(SystemServicesTest, BlocksPassToTheComponentOfKey29) {
  char data[] = "payload";
  HostParamBlock b;
  // A stale error shows that the service resets it: a missing component is reported in longs[2],
  // not as an error.
  b.error = 5;
  b.longAddresses[0] = data;
  b.longs[1] = 7;
  HostParamBlock none = CallSystem(437, b);
  EXPECT_EQ(none.longs[2], -1) << "no component of that key";
  EXPECT_EQ(none.error, 0);

  struct Case {
    SInt16 key;
    SInt32 answer, expected;
  };
  // The component's own result comes back in longs[2], so -23 appears there while the error stays
  // 0. With key 12 no component matches 29, and the result is -1 without a call.
  const Case cases[] = {{29, -23, -23}, {29, 0, 0}, {12, 0, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Set before the registration, because the entry reports the key from here when it is
    // initialised.
    gPassed = PassedBlock{};
    gPassed.key = c.key;
    gPassed.answer = c.answer;
    ASSERT_EQ(server::RegisterNetComponent(kNetComponentKind, PassComponentEntry, nullptr, nullptr),
              0);
    HostParamBlock r = CallSystem(437, b);
    EXPECT_EQ(r.longs[2], c.expected);
    EXPECT_EQ(r.error, 0);
    if (c.key == 29) {
      EXPECT_EQ(gPassed.type, 25);
      EXPECT_EQ(gPassed.data, data);
      EXPECT_EQ(gPassed.length, 7);
    } else {
      EXPECT_EQ(gPassed.type, -1) << "another key's component is not called";
    }
    // Unloading in each round leaves the next case with its own component alone, under its own
    // key.
    server::UnloadNetComponents();
  }
}

TEST_F(SystemServicesTest, NoSpellCheckerIsLoaded) {
  // The answer is the same with and without the language tag: the null pointer and the zeros must
  // replace the values set below.
  for (SInt32 tag : {SInt32('USID'), 0}) {
    HostParamBlock b;
    b.handleOrPtr = &b;
    b.longs[0] = tag;
    b.longs[1] = b.longs[2] = 9;
    b = CallSystem(565, b);
    EXPECT_EQ(b.handleOrPtr, nullptr);
    EXPECT_EQ(b.longs[0], 0);
    EXPECT_EQ(b.longs[1], 0);
    EXPECT_EQ(b.longs[2], 0);
    EXPECT_EQ(b.error, 0);
  }
}

// Does nothing; installing it as the code runner is enough to make 566 take its compiled path.
void CompiledRunner(CompiledHostInterface*) {}

TEST_F(SystemServicesTest, VariableNamesCompareWithinTheirKind) {
  struct Case {
    const char* first;
    const char* second;
    UInt8 kind1, kind2;
    bool compiled;
    SInt32 same;
  };
  // Interpreted code compares the kinds first, so the same name with kinds 0 and 2 differs. In
  // compiled code a kind affects only how its name is resolved, so that same pair matches there.
  const Case cases[] = {
      {"vCount", "vCount", 0, 0, false, 1},
      {"vCount", "vcount", 0, 0, false, 1},  // the database's order ignores case
      {"vCount", "vTotal", 0, 0, false, 0},
      {"vCount", "vCount", 0, 2, false, 0},  // different kinds never match
      {"", "", 1, 1, false, 1},
      {"vCount", "vCount", 0, 2, true, 1},  // compiled: the references decide
      {"vCount", "vTotal", 2, 2, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << "/" << c.second << " " << c.compiled);
    LangHooks().codeRunner = c.compiled ? CompiledRunner : nullptr;
    HostParamBlock b;
    b.longs[0] = 7;
    PutPText(b.text, c.first);
    // The two names travel in different forms: the first with a length byte, the second ended by a
    // zero.
    std::strcpy(reinterpret_cast<char*>(b.text2), c.second);
    b.byte8 = c.kind1;
    b.byte9 = c.kind2;
    EXPECT_EQ(CallSystem(566, b).longs[0], c.same);
  }
  LangHooks().codeRunner = nullptr;
  // The second name ends at its zero byte or at the field's end.
  HostParamBlock b;
  PutPText(b.text, "vA");
  // Fills the whole field so that no zero ends the name; the service must stop by the field's
  // size, and the long run of x cannot equal "vA".
  std::memset(b.text2, 'x', sizeof b.text2);
  EXPECT_EQ(CallSystem(566, b).longs[0], 0);
}

}  // namespace
}  // namespace plugins
