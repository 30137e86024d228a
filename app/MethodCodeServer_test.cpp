// The running q7server takes the structure's project methods when it opens
// a database: the list and its name indexes that method calls by name look
// in.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/NewStructureForTests.h"
#include "app/ServerFixturesForTests.h"
#include "engine/structure/PseudoResources.h"
#include "language/core/MethodLookup.h"
#include "language/core/MethodResources.h"
#include "language/core/TokenizedCode.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/TestTempFolder.h"

namespace {

using apptest::ServerChild;

// Each test writes its structures into a temporary folder of its own and then starts a server
// process on them, so what the test set up reaches the server through the file alone.
class MethodCodeServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::test::MakeTempFolder("q7methods.");
    ASSERT_FALSE(dir_.empty());
    chmod(dir_.c_str(), 0755);
  }
  void TearDown() override { ASSERT_TRUE(platform::test::RemoveTempFolder(dir_)); }
  std::string dir_;
};

TEST_F(MethodCodeServerTest, TheOpeningTakesTheStructuresProjectMethods) {
  // The same file in both spellings: the server and chmod take the POSIX path, the pseudo resource
  // calls the colon path.
  const std::string structure = dir_ + "/Base.Q7B";
  const std::string colonPath = platform::ColonPathFromPosix(dir_) + ":Base.Q7B";
  InitPseudoResources();
  ASSERT_TRUE(apptest::MakeNewStructure(colonPath));
  const SInt16 ref = OpenPseudoResFile(colonPath, false);
  ASSERT_GT(ref, 0);
  const std::vector<std::string> names = {"Zeta", "alpha", "Mid"};
  Handle list = NewHandleClear(Size(names.size()) * language::kMethodEntrySize);
  for (size_t i = 0; i < names.size(); ++i) {
    UInt8* entry = reinterpret_cast<UInt8*>(*list) + i * language::kMethodEntrySize;
    // A length byte, the name, then the big-endian code id: 100 for Zeta, 101 for alpha, 102 for
    // Mid. No code is stored under these ids, since the count the test waits for comes from the
    // list's size alone.
    entry[0] = UInt8(names[i].size());
    std::memcpy(entry + 1, names[i].data(), names[i].size());
    platform::WriteBE16(entry + language::kMethodEntryCodeId, UInt16(100 + i));
  }
  AddPseudoResource(list, 'TPQ7', 0);
  ASSERT_EQ(PseudoResError(), noErr);
  // Closed before the server starts, because the child process reads the structure from disk.
  ClosePseudoResFile(ref, true);
  chmod(structure.c_str(), 0666);

  ServerChild server({structure});
  ASSERT_TRUE(server.WaitFor("3 project methods")) << server.output();
  ASSERT_TRUE(server.WaitFor("serving " + structure)) << server.output();
  EXPECT_EQ(server.Stop(), 0) << server.output();
}

// 'CCQ7' bytes of a text method of one line prepared for native code: a
// line the interpreter refuses with a log line of its own, so the server's
// output shows that the method ran.
std::vector<UInt8> NativeOnlyMethod() {
  std::vector<UInt8> line(size_t(language::kLineHeaderSize) + 8, 0);
  // The mark sits in the word-length field of the line's header; the rest of the line stays zero.
  platform::WriteBE16(line.data() + language::kLineWordLength,
                      UInt16(language::kLinePreparedForNative));
  std::vector<UInt8> bytes(size_t(language::kMethodHeaderSize), 0);
  bytes.push_back(0xFF);  // -1 line: a text method
  bytes.push_back(0xFF);
  // The line's size in two bytes, high byte first, stands directly before the line.
  bytes.push_back(UInt8(line.size() >> 8));
  bytes.push_back(UInt8(line.size()));
  bytes.insert(bytes.end(), line.begin(), line.end());
  return bytes;
}

// Copies the bytes into a new handle and adds it as a resource; the caller learns of a failure
// through PseudoResError.
void AddBytes(const std::vector<UInt8>& bytes, ResType type, SInt16 id) {
  Handle h = NewHandle(Size(bytes.size()));
  std::memcpy(*h, bytes.data(), bytes.size());
  AddPseudoResource(h, type, id);
}

TEST_F(MethodCodeServerTest, TheDatabaseMethodsOfTheStructureRunWhenTheServerStartsAndQuits) {
  struct Row {
    const char* name;
    size_t entry;        // of 'DBPR' 0
    bool beforeTheQuit;  // whether the method has run once the server serves
    bool runs = true;    // whether it runs at all (without a client connecting)
  };
  const Row rows[] = {{"server start-up method", 1, true},
                      {"server shut-down method", 3, false},
                      {"connection-open method: not at the quit", 4, false, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The entry number goes into the file name, so no row meets the structure of the row before
    // it.
    const std::string structure = dir_ + "/Base" + std::to_string(row.entry) + ".Q7B";
    const std::string colonPath =
        platform::ColonPathFromPosix(dir_) + ":Base" + std::to_string(row.entry) + ".Q7B";
    InitPseudoResources();
    ASSERT_TRUE(apptest::MakeNewStructure(colonPath));
    const SInt16 ref = OpenPseudoResFile(colonPath, false);
    ASSERT_GT(ref, 0);
    std::vector<UInt8> methods(20, 0xFF);  // ten database methods, none set
    // Two big-endian bytes per entry: entry 3, for example, fills bytes 6 and 7 with 0x012C, which
    // is 300, the id the 'CCQ7' code is stored under below.
    methods[2 * row.entry] = 0x01;         // code 300
    methods[2 * row.entry + 1] = 0x2C;
    AddBytes(methods, 'DBPR', 0);
    AddBytes(NativeOnlyMethod(), 'CCQ7', 300);
    ASSERT_EQ(PseudoResError(), noErr);
    ClosePseudoResFile(ref, true);
    chmod(structure.c_str(), 0666);

    ServerChild server({structure});
    ASSERT_TRUE(server.WaitFor("serving " + structure)) << server.output();
    // The refusal line in the output stands for a run of the method. For the rows that expect none
    // yet, its absence is checked before Stop, since afterwards it could come from the quit.
    if (row.beforeTheQuit)
      EXPECT_TRUE(server.WaitFor("exists only as native code")) << server.output();
    else
      EXPECT_EQ(server.output().find("native code"), std::string::npos) << "not before the quit";
    EXPECT_EQ(server.Stop(), 0) << server.output();
    const std::string& out = server.output();
    // No client connects in this test, so the connection-open method must stay silent through the
    // quit as well.
    if (!row.runs) {
      EXPECT_EQ(out.find("exists only as native code"), std::string::npos) << out;
      continue;
    }
    const size_t first = out.find("exists only as native code");
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_EQ(out.find("exists only as native code", first + 1), std::string::npos)
        << "one run only: " << out;
  }
}

}  // namespace
