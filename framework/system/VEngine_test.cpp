/*
 * Checks the engine's calls to its host by answering them from lambdas. A test installs a handler
 * under a selector, calls the engine, and the handler reads or fills the HostParamBlock that
 * carries arguments and answers both ways. The tests then compare the engine's result, the values
 * copied out of the block, or the list of recorded calls. Handlers and that list belong to one
 * shared fake host, so a test clears the list before counting and erases a handler to see what the
 * engine does without an answer. A few tests need no host handler, such as those for variable name
 * prefixes and for values stored in handles.
 */
#include "framework/system/VEngine.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <memory>
#include <string>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/HostVariable.h"
#include "framework/system/VFolder.h"
#include "framework/system/VMacResFile.h"
#include "framework/system/VResourceFile.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"

namespace {

// Builds a length-prefixed string from a C string: "abc" becomes 3, 'a', 'b', 'c'. The length must
// fit one byte, so texts stay at 255 characters or fewer. The pointer it converts to lies inside
// the object, so a temporary P is good only until the end of the full expression that made it.
struct P {
  explicit P(const char* s) {
    b[0] = UInt8(std::strlen(s));
    std::memcpy(b + 1, s, b[0]);
  }
  operator ConstStringPtr() const { return b; }
  Str255 b;
};

// Reverse of P: the first byte gives the number of characters to copy, so no terminating zero is
// needed.
std::string S(ConstStringPtr p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// Writes the same length-prefixed layout straight into a text area of the block. The area's size
// is not known here, so the caller must pass a text that fits.
void SetText(unsigned char* area, const char* s) {
  area[0] = UInt8(std::strlen(s));
  std::memcpy(area + 1, s, area[0]);
}

class VEngineTest : public FrameworkTest {
 protected:
  FakeHost& host() { return FakeHost::Instance(); }
  // A host with two tables of three fields.
  void TwoTables() {
    host().handlers[kHostSelCountTables] = [](HostParamBlock* b) { b->longs[0] = 2; };
    // The table number is checked before anything is written, so a bad number leaves the text area
    // as the engine set it up and reports only error 4001.
    host().handlers[kHostSelTableName] = [](HostParamBlock* b) {
      if (b->tableNumber < 1 || b->tableNumber > 2) {
        b->error = 4001;
        return;
      }
      SetText(b->text, b->tableNumber == 1 ? "People" : "Places");
    };
    // The table is tested before the field, so table 5 with field 9 gives 4001, not 4003.
    host().handlers[kHostSelFieldInfo] = [](HostParamBlock* b) {
      if (b->tableNumber < 1 || b->tableNumber > 2) {
        b->error = 4001;
        return;
      }
      if (b->fieldNumber < 1 || b->fieldNumber > 3) {
        b->error = 4003;
        return;
      }
      SetText(b->text, "Name");
      // The fourth long is the engine's request and the first long is the answer. Field 2 answers
      // 2 as a rule and 102 when the virtual structure is asked for, which lets a test tell
      // whether the flag arrived.
      b->longs[0] = b->longs[3] == kVirtualStructureFlag ? 100 + b->fieldNumber : b->fieldNumber;
    };
  }
};

TEST(ConvertInterprocessVarNameTest, PrefixesDecideTheKind) {
  // The 0xD7 prefix is a literal of its own because 'c' is a hex digit: written in one piece, the
  // escape would take in the first letter of "count". The last row shows that mode 3 returns kind
  // 3 and leaves the prefix in place, where mode 10 strips it.
  struct Case {
    const char* name;
    SInt16 mode;
    const char* out;
    SInt16 kind;
  } cases[] = {
      {"<>count", 10, "count", 2},
      {"\xD7"
       "count",
       10, "count", 2},
      {"$i", 10, "i", 0},
      {"vName", 10, "vName", 1},
      {"<", 10, "<", 1},
      {"", 10, "", 1},
      {"<>count", 3, "<>count", 3},
  };
  for (const Case& c : cases) {
    Str255 out;
    EXPECT_EQ(ConvertInterprocessVarName(out, P(c.name), c.mode), c.kind) << c.name;
    EXPECT_EQ(S(out), c.out) << c.name;
  }
}

// A positive count makes that many calls of one kind, while zero and negative counts both make a
// single call of another kind.
TEST_F(VEngineTest, YieldCallsOnceOrCountTimes) {
  host().calls.clear();
  Framework().engine->Yield(0);
  EXPECT_EQ(host().calls, (std::vector<SInt32>{-122}));
  host().calls.clear();
  Framework().engine->Yield(3);
  EXPECT_EQ(host().calls, (std::vector<SInt32>{-93, -93, -93}));
  host().calls.clear();
  Framework().engine->Yield(-2);
  EXPECT_EQ(host().calls, (std::vector<SInt32>{-122}));
}

TEST_F(VEngineTest, EnvironmentGivesFlagsNamesAndTheApplicationResources) {
  const std::string dir = platform::test::MakeTempFolder("q7engine-");
  ASSERT_FALSE(dir.empty());
  const std::string path = dir + "/app.rsrc";
  ASSERT_EQ(platform::CreateResFileAtPath(path), noErr);
  const SInt16 ref = platform::OpenResFileAtPath(path, fsRdWrPerm);
  ASSERT_GT(ref, 0);
  // The six bytes form a string list: a two-byte count of 1, the length byte 3, then "abc". After
  // AddResource succeeds the resource map owns the handle, so the test does not dispose of it.
  Handle list = NewHandle(6);
  std::memcpy(*list, "\0\1\3abc", 6);
  AddResource(list, 'STR#', 500, nullptr);
  ASSERT_EQ(ResError(), noErr);

  // The open file's reference number travels in the answer field, and the engine builds its
  // application resource file from it. It is captured by value, so the handler does not depend on
  // the local variable.
  host().handlers[kHostSelEnvironment] = [ref](HostParamBlock* b) {
    b->longs[0] = SInt32(1u << 30);
    b->longs[1] = SInt32((1u << 27) | (1u << 25));
    b->longs[2] = 77;
    SetText(b->text, "Sales");
    SetText(b->text2, "Second");
    b->answer = ref;
  };
  Framework().engine->ReloadEnvironment();
  EXPECT_TRUE(Framework().engine->GetFlagA());
  EXPECT_FALSE(Framework().engine->GetFlagB());
  EXPECT_TRUE(Framework().engine->HasNativeCode());
  EXPECT_EQ(Framework().engine->GetEnvironmentValue(), 77);
  EXPECT_EQ(S(Framework().engine->GetDatabaseName()), "Sales");
  EXPECT_EQ(S(Framework().engine->GetSecondName()), "Second");
  ASSERT_NE(Framework().engine->GetApplicationResFile(), nullptr);
  // The framework and the engine share one object here, so the string read through the framework's
  // pointer comes from the file made above.
  EXPECT_EQ(Framework().resFile, Framework().engine->GetApplicationResFile());
  EXPECT_TRUE(Framework().engine->GetApplicationResFile()->SearchesChain());
  Str255 s;
  Framework().resFile->GetString(s, 500, 1);
  EXPECT_EQ(S(s), "abc");

  // The host reads the text at the address in the first long.
  host().handlers[kHostSelAlert] = [](HostParamBlock* b) {
    ASSERT_NE(b->longAddresses[0], nullptr);
    EXPECT_EQ(S(static_cast<const UInt8*>(b->longAddresses[0])), "abc");
  };
  host().calls.clear();
  Framework().engine->AlertFromResource(Framework().resFile, 500, 1);
  Framework().engine->AlertFromResource(Framework().resFile, 500, 2);  // empty: no call
  EXPECT_EQ(host().calls, (std::vector<SInt32>{-kHostSelAlert}));
  // The list holds one string, so index 9 finds none and the result is false. No confirm handler
  // is installed yet at this point.
  EXPECT_FALSE(Framework().engine->ConfirmFromResource(Framework().resFile, 500, 9));
  // The confirmation's answer comes back in the second long.
  for (const SInt32 answer : {1, 0}) {
    // The handler is replaced on each pass, and checks the question's text as well as giving the
    // answer.
    host().handlers[kHostSelConfirm] = [answer](HostParamBlock* b) {
      EXPECT_EQ(S(static_cast<const UInt8*>(b->longAddresses[0])), "abc");
      b->longs[1] = answer;
    };
    EXPECT_EQ(Framework().engine->ConfirmFromResource(Framework().resFile, 500, 1), answer == 1);
  }

  // A failed reload leaves no resource file behind.
  host().handlers.erase(kHostSelEnvironment);
  // Without a handler the reload gets no environment, and the framework's pointer must go back to
  // null instead of keeping the earlier file.
  Framework().engine->ReloadEnvironment();
  EXPECT_EQ(Framework().resFile, nullptr);
  // The files are closed before their folder is removed.
  platform::CloseAllResFiles();
  platform::test::RemoveTempFolder(dir);
}

TEST_F(VEngineTest, StructureQueries) {
  TwoTables();
  EXPECT_EQ(Framework().engine->CountTables(false), 2);
  EXPECT_EQ(Framework().engine->GetFieldType(1, 2, false), 2);
  EXPECT_EQ(Framework().engine->GetFieldType(1, 2, true), 102);
  // Both host errors, 4001 for table 5 and 4003 for field 9 below, reach the caller as type -1.
  EXPECT_EQ(Framework().engine->GetFieldType(5, 1, false), -1);
  EXPECT_EQ(Framework().engine->GetFieldType(1, 9, false), -1);
  Str255 text;
  Framework().engine->GetFieldReferenceText(text, 2, 1, false);
  EXPECT_EQ(S(text), "[Places]Name");
  // The reference text puts a question mark in place of each name it cannot get, whereas
  // GetTableName gives an empty string for a bad number.
  Framework().engine->GetFieldReferenceText(text, 7, 1, false);
  EXPECT_EQ(S(text), "[?]?");
  Framework().engine->GetTableName(text, 9, false);
  EXPECT_EQ(S(text), "");
  // Numbers 1 and 2 survive because the host reports two tables; 3 and -4 are reset to 0. The
  // second value starts at 5 so that its reset to 0 can be seen in every row.
  struct Case {
    SInt16 in, out;
  } checks[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {-4, 0}};
  for (const Case& c : checks) {
    SInt16 table = c.in;
    SInt32 other = 5;
    Framework().engine->CheckTableNumber(&table, &other, false);
    EXPECT_EQ(table, c.out);
    EXPECT_EQ(other, 0);
  }
  std::string asked;
  // Keeps the text the engine asked with. The answer is table 2 for any text, but field 1 only for
  // the full reference, so a table search gets field 0.
  host().handlers[kHostSelFindField] = [&](HostParamBlock* b) {
    asked = S(b->text);
    b->tableNumber = 2;
    b->fieldNumber = asked == "[Places]Name" ? 1 : 0;
  };
  // The caller gives a bare name and the engine adds the brackets before asking.
  EXPECT_EQ(Framework().engine->FindTable(P("Places"), false), 2);
  EXPECT_EQ(asked, "[Places]");
  SInt16 table = 0, field = 0;
  Framework().engine->FindField(P("[Places]Name"), &table, &field, false);
  EXPECT_EQ(table, 2);
  EXPECT_EQ(field, 1);
  host().handlers.erase(kHostSelFindField);
  // The variables still hold 2 and 1 from the search above, so the zeros prove that a failed
  // search overwrites both.
  Framework().engine->FindField(P("[Places]Name"), &table, &field, false);
  EXPECT_EQ(table, 0);
  EXPECT_EQ(field, 0);
}

TEST_F(VEngineTest, PathsUsersAndExternalCalls) {
  host().handlers[kHostSelStructurePath] = [](HostParamBlock* b) {
    SetText(b->text, "Disk:db:Base.Q7B");
  };
  Str255 path;
  // The file name is cut off after the last colon, and the colon itself is kept.
  Framework().engine->GetStructureFolderPath(path);
  EXPECT_EQ(S(path), "Disk:db:");
  EXPECT_TRUE(VEngine::PathHasFolder(P("a:b")));
  EXPECT_FALSE(VEngine::PathHasFolder(P("Base.Q7B")));
  Framework().engine->GetDatabaseFolder(path);
  EXPECT_EQ(S(path), "Disk:db:");
  // The report outputs place a bare name in the database's folder and keep
  // anything with a colon as it stands.
  const struct {
    const char* path;
    bool full;
  } paths[] = {{"invoices.txt", false}, {"", false},      {"Disk:out:a.txt", true},
               {":a.txt", true},        {"a.txt:", true}, {"a b.c", false}};
  for (const auto& c : paths) {
    EXPECT_EQ(VEngine::IsFullPath(P(c.path)), c.full) << c.path;
    EXPECT_EQ(VEngine::IsFullPath(std::string(c.path)), c.full) << c.path;
  }
  // The colon sits at index 300, past the 255 characters a length-prefixed string can hold, so the
  // std::string overload must search the whole text.
  EXPECT_TRUE(VEngine::IsFullPath(std::string(300, 'x') + ":y"));
  host().handlers.erase(kHostSelStructurePath);
  Framework().engine->GetDatabaseFolder(path);
  EXPECT_EQ(S(path), "");

  host().handlers[kHostSelUserNames] = [](HostParamBlock* b) {
    // Names lie in 32-byte slots, users first and groups after them. The two longs give 2 users
    // and 1 group: user 2 starts at byte 32 and is "Bob", while number 3 is past the users and
    // gives an empty name although "Admins" lies at byte 64.
    Handle h = NewHandleClear(3 * 32);
    std::memcpy(*h, "\5Alice", 6);
    std::memcpy(*h + 32, "\3Bob", 4);
    std::memcpy(*h + 64, "\6Admins", 7);  // a group
    b->handleOrPtr = h;
    b->longs[0] = 2;
    b->longs[1] = 1;
  };
  Str255 name;
  Framework().engine->GetUserName(2, name);
  EXPECT_EQ(S(name), "Bob");
  Framework().engine->GetUserName(3, name);
  EXPECT_EQ(S(name), "");

  host().calls.clear();
  // 1 * 3600 + 2 * 60 + 3 = 3723 seconds.
  EXPECT_EQ(Framework().engine->TextToTime(P("01:02:03")), 3723);
  // An external call is recorded with a positive selector; the alert in the environment test is
  // recorded with its selector negated.
  EXPECT_EQ(host().calls.back(), kHostSelTextToValue);  // an external call
  SInt32 a = 0, b = 0;
  Framework().engine->GetMemoryLimits(&a, &b);
  EXPECT_EQ(a, 30);
  EXPECT_EQ(b, 19);
  EXPECT_FALSE(Framework().engine->IsDesignMode());
  EXPECT_EQ(Framework().engine->GetDefaultLook(), -1);
}

// What a component view asks of its host: move the form's focus to its
// area, set the Edit menu, the host's state, pop-up tracking and the
// version word that says which drag events come.
TEST_F(VEngineTest, ComponentServicesFillTheirBlocks) {
  struct Focus {
    std::string text;
    SInt32 interprocess, value;
  };
  std::vector<Focus> focus;
  // The values are copied into the vector during the call, so the checks do not rely on the block
  // afterwards.
  host().handlers[kHostSelGotoVariableObject] = [&](HostParamBlock* b) {
    focus.push_back({S(b->text), b->longs[0], b->longs[1]});
  };
  Framework().engine->NotifyAreaFocus(P("vArea"), 2);
  Framework().engine->NotifyAreaFocus(P("<>vShared"), 1);
  ASSERT_EQ(focus.size(), 2u);
  EXPECT_EQ(focus[0].text, "vArea");
  EXPECT_EQ(focus[0].interprocess, 0);
  EXPECT_EQ(focus[0].value, 2);
  EXPECT_EQ(focus[1].text, "vShared") << "the interprocess prefix is recognised";
  EXPECT_EQ(focus[1].interprocess, 1);
  EXPECT_EQ(focus[1].value, 1);

  SInt32 bits = -1;
  std::string undo, redo;
  host().handlers[kHostSelEnableMenuItems] = [&](HostParamBlock* b) {
    bits = b->longs[0];
    undo = S(b->text);
    redo = S(b->text2);
  };
  // Longer than the 80 characters the engine passes on, so the cut can be seen.
  const std::string longName(120, 'r');
  Framework().engine->UpdateEditMenu(0x15, P("Undo Typing"), P(longName.c_str()));
  EXPECT_EQ(bits, 0x15);
  EXPECT_EQ(undo, "Undo Typing");
  EXPECT_EQ(redo, longName.substr(0, 80)) << "the redo name is cut at 80 characters";
  // Null names are allowed and arrive as empty texts; undo still held "Undo Typing" before this
  // call.
  Framework().engine->UpdateEditMenu(0, nullptr, nullptr);
  EXPECT_EQ(bits, 0);
  EXPECT_EQ(undo, "");

  // Only answer 2 counts as true; 1 is tried to show that a nonzero answer is not enough.
  for (SInt32 answer : {2, 1, 0}) {
    host().handlers[kHostSelDesignMode] = [answer](HostParamBlock* b) { b->longs[0] = answer; };
    EXPECT_EQ(Framework().engine->GetHostState(), answer == 2) << answer;
  }

  host().calls.clear();
  Framework().engine->BeginPopUp();
  Framework().engine->EndPopUp();
  EXPECT_EQ(host().calls, (std::vector<SInt32>{-143, -144}));

  host().handlers[kHostSelEnvironment] = [](HostParamBlock* b) {
    // The top bit is set, so the long is negative; the engine must return the same 32 bits as an
    // unsigned word.
    b->longs[1] = SInt32(0xF0010805);
  };
  Framework().engine->ReloadEnvironment();
  EXPECT_EQ(Framework().engine->GetHostVersionWord(), 0xF0010805u);
}

// A suspend and its matching resume must carry the same tag, and the tagged pair uses a different
// one from the plain pair. The tags are compared unsigned because their top bit makes the long
// negative.
TEST_F(VEngineTest, SuspendAndResumeCarryTheirTags) {
  std::vector<UInt32> tags;
  auto record = [&](HostParamBlock* b) { tags.push_back(UInt32(b->longs[0])); };
  host().handlers[kHostSelSuspendAll] = record;
  host().handlers[kHostSelResumeAll] = record;
  Framework().engine->SuspendAllProcesses(1, 0, 0);
  Framework().engine->ResumeAllProcesses();
  Framework().engine->SuspendAllProcessesTagged(1, 0, 0);
  Framework().engine->ResumeAllProcessesTagged();
  EXPECT_EQ(tags, (std::vector<UInt32>{0xFEEDBEEF, 0xFEEDBEEF, 0xFEEDC0DE, 0xFEEDC0DE}));
}

TEST_F(VEngineTest, HostVariableStores) {
  HostVariable v;
  v.type = kHostTypeStringArray;
  // Element 0 takes a slot but is not counted: four strings give a count of 3 and a handle of 2 +
  // 4 * 256 = 1026 bytes. Index 4 is past the end and reads as empty.
  ASSERT_EQ(StoreHostStringArray(&v, {"", "one", "two", "three"}), noErr);
  EXPECT_EQ(GetHandleSize(v.handle), 2 + 4 * 256);
  EXPECT_EQ(v.count, 3);
  EXPECT_EQ(GetHostStringArrayElement(v, 2), "two");
  EXPECT_EQ(GetHostStringArrayElement(v, 4), "");
  DisposeHostVariable(&v);

  HostVariable flags;
  flags.type = kHostTypeBooleanArray;
  // Twelve flags are packed eight to a byte, lowest bit first, so they need 2 bytes. Index 40 is
  // past the end and reads as false.
  std::vector<bool> elements(12, false);
  elements[9] = true;
  ASSERT_EQ(StoreHostBooleanArray(&flags, elements), noErr);
  EXPECT_EQ(GetHandleSize(flags.handle), 2);
  EXPECT_EQ(UInt8((*flags.handle)[1]), 0x02);  // element 9: bit 1 of byte 1
  EXPECT_TRUE(GetHostBooleanArrayElement(flags, 9));
  EXPECT_FALSE(GetHostBooleanArrayElement(flags, 8));
  EXPECT_FALSE(GetHostBooleanArrayElement(flags, 40));
  DisposeHostVariable(&flags);

  HostVariable text;
  text.type = kHostTypeText;
  // Text is limited to 32000 bytes: a longer one is cut and still stored without an error. The
  // second store into the same variable shrinks its handle to 2 bytes.
  std::string big(40000, 'x');
  ASSERT_EQ(StoreHostText(&text, reinterpret_cast<const UInt8*>(big.data()), SInt32(big.size())),
            noErr);
  EXPECT_EQ(text.length, 32000);
  EXPECT_EQ(GetHandleSize(text.handle), 32000);
  ASSERT_EQ(StoreHostText(&text, reinterpret_cast<const UInt8*>("hi"), 2), noErr);
  EXPECT_EQ(GetHandleSize(text.handle), 2);
  DisposeHostVariable(&text);

  HostVariable shortOfMemory;
  // Makes the allocation inside the store fail. The variable must then be left without a handle.
  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(StoreHostText(&shortOfMemory, reinterpret_cast<const UInt8*>("hi"), 2), memFullErr);
  platform::sim::FailAllocationAfter(0);
  EXPECT_EQ(shortOfMemory.handle, nullptr);
}

TEST_F(VEngineTest, MoreHostCallsCarryTheirArguments) {
  HostParamBlock seen;
  Rect seenRect = {0, 0, 0, 0};
  // Copies the block, but an address inside it is copied only as an address. Handlers that need
  // the data behind one read it while the call is running.
  auto record = [&](HostParamBlock* b) { seen = *b; };
  for (SInt32 sel : {kHostSelShowTip, kHostSelWindowActivatable, kHostSelSpecialFolder,
                     kHostSelReplayLogAction, kHostSelNoEffectA, kHostSelNoEffectB})
    host().handlers[sel] = record;
  // Replaces the plain recorder set by the loop, since the rectangle has to be copied through its
  // address during the call.
  host().handlers[kHostSelShowTip] = [&](HostParamBlock* b) {
    seen = *b;
    seenRect = *static_cast<Rect*>(b->longAddresses[0]);
  };
  host().handlers[kHostSelPreferencesFolder] = [&](HostParamBlock* b) {
    seen = *b;
    SetText(b->text, "Startup:tmp:prefs");
  };
  host().handlers[kHostSelApplyRecordImage] = [&](HostParamBlock* b) {
    seen = *b;
    SetText(b->text, GetHandleSize(b->variable.handle) == 3 ? "applied 3" : "?");
  };
  host().handlers[kHostSelSpellChecker] = [&](HostParamBlock* b) {
    seen = *b;
    b->longs[0] = 1;
    b->longs[1] = 2;
    b->longs[2] = 3;
  };

  const Rect frame = {10, 20, 30, 40};
  const Point at = {5, 6};
  // A Point holds v before h, so the horizontal value sent in the third long is 6. The 'WHER' tag
  // announces the point and is 0 when the pointer is null.
  Framework().engine->ShowTip(P("tip"), frame, &at);
  EXPECT_EQ(S(seen.text), "tip");
  EXPECT_EQ(seen.pointer, kHostTipTextTag);
  EXPECT_EQ(seenRect.bottom, 30);
  EXPECT_EQ(seen.longs[1], SInt32('WHER'));
  EXPECT_EQ(seen.longs[2], at.h);
  Framework().engine->ShowTip(P("tip"), frame, nullptr);
  EXPECT_EQ(seen.longs[1], 0);

  // Only the address matters: it must reach the host unchanged.
  int window = 0;
  Framework().engine->SetWindowActivatable(&window, true);
  EXPECT_EQ(seen.handleOrPtr, &window);
  EXPECT_EQ(seen.byte8, 1);

  Framework().engine->GetSpecialFolder(4, true);
  EXPECT_EQ(seen.longs[0], 4);
  EXPECT_EQ(seen.longs[1], 1);

  // The caller owns the new folder. The host's path has no final colon, and the folder's path
  // gains one.
  std::unique_ptr<VFolder> prefs(Framework().engine->NewPreferencesFolder());
  ASSERT_NE(prefs, nullptr);
  EXPECT_EQ(prefs->GetPath(), "Startup:tmp:prefs:");
  EXPECT_EQ(seen.longs[1], SInt32('PATH'));
  EXPECT_EQ(seen.longs[3], 1024);

  // Kinds 1, 3 and 5 carry their data in a handle; the others none.
  for (SInt16 kind : {1, 2, 3, 4, 5}) {
    EXPECT_EQ(Framework().engine->ReplayLogAction(nullptr, kind, "abc", 3, 0), 0);
    EXPECT_EQ(seen.variable.handle != nullptr, kind % 2 == 1) << kind;
  }
  platform::sim::FailAllocationAfter(1);
  // Kind 1 needs a handle for its data, so a failed allocation gives 100 instead of 0.
  EXPECT_EQ(Framework().engine->ReplayLogAction(nullptr, 1, "abc", 3, 0), 100);
  platform::sim::ResetMemoryHooks();

  Str255 result;
  // The handler answers "applied 3" only if the three bytes arrive in a handle of exactly that
  // size.
  Framework().engine->ApplyRecordImage(nullptr, 2, "xyz", 3, result);
  EXPECT_EQ(S(result), "applied 3");
  EXPECT_EQ(seen.tableNumber, 2);

  SInt32 a = 0, b = 0, c = 0;
  // The longs carry the request in and the answers out. The handler copies the block before
  // writing 1, 2 and 3, so the tag and the language number 1036 can still be checked.
  Framework().engine->GetSpellChecker(1036, &a, &b, &c);
  EXPECT_EQ(seen.longs[0], SInt32('USID'));
  EXPECT_EQ(seen.longs[2], 1036);
  EXPECT_EQ(a + b + c, 6);

  host().calls.clear();
  Framework().engine->CallNoEffectA();
  Framework().engine->CallNoEffectB();
  // These are the same two numbers that BeginPopUp and EndPopUp record.
  EXPECT_EQ(host().calls, (std::vector<SInt32>{-143, -144}));
}

}  // namespace
