// The running q7server shows the line that failed in the runtime error
// question: a server start-up method whose line raises an error is answered
// by the daemon's policy, and the log carries the line's text as the dialog's
// "mess1" would show it, with the failing token's selection.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/NewStructureForTests.h"
#include "app/ServerFixturesForTests.h"
#include "engine/structure/PseudoResources.h"
#include "language/core/LineBuilderForTests.h"
#include "language/core/MethodResources.h"
#include "language/core/TokensToText.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"
#include "shell/LanguageSymbols.h"

namespace {

using apptest::ServerChild;

// 'CCQ7' bytes of a text method holding the one line.
std::vector<UInt8> OneLineMethod(Handle line) {
  std::vector<UInt8> bytes(size_t(language::kMethodHeaderSize), 0);
  bytes.push_back(0xFF);  // -1 line: a text method
  bytes.push_back(0xFF);
  const Size size = GetHandleSize(line);
  bytes.push_back(UInt8(size >> 8));
  bytes.push_back(UInt8(size));
  bytes.insert(bytes.end(), *line, *line + size);
  return bytes;
}

void AddErrorLineBytes(const std::vector<UInt8>& bytes, ResType type, SInt16 id) {
  Handle h = NewHandle(Size(bytes.size()));
  std::memcpy(*h, bytes.data(), bytes.size());
  AddPseudoResource(h, type, id);
}

TEST(RuntimeErrorLineServerTest, TheFailingLineIsShownInTheErrorQuestion) {
  const std::string dir = platform::test::MakeTempFolder("q7errline.");
  ASSERT_FALSE(dir.empty());
  chmod(dir.c_str(), 0755);
  // vA:=1+"a": adding a text to a number fails at the text.
  language::test::LineBuilder line;
  line.Var("vA").Assign().Real(1).Op(0).Text("a");

  // The line as the server shows it, with the application's symbols.
  const std::string resources =
      std::string(Q7SERVER_PATH).substr(0, std::string(Q7SERVER_PATH).rfind("/app/")) +
      "/resources/Q7Server.rsrc";
  ASSERT_GT(platform::OpenResFileAtPath(resources, fsRdPerm), 0) << resources;
  shell::ReadLanguageSymbols();
  Handle text = nullptr;
  SInt32 start = 0, length = 0;
  ASSERT_EQ(language::CodeLineToText(nullptr, line.Get(), &text, -1, &start, &length), noErr);
  const std::string shown(*text, size_t(GetHandleSize(text)));
  DisposeHandle(text);
  platform::CloseAllResFiles();
  shell::ResetLanguageSymbols();

  const std::string structure = dir + "/Base.Q7B";
  const std::string colonPath = platform::ColonPathFromPosix(dir) + ":Base.Q7B";
  InitPseudoResources();
  ASSERT_TRUE(apptest::MakeNewStructure(colonPath));
  const SInt16 ref = OpenPseudoResFile(colonPath, false);
  ASSERT_GT(ref, 0);
  std::vector<UInt8> methods(20, 0xFF);  // the server start-up method only: code 300
  methods[2] = 0x01;
  methods[3] = 0x2C;
  AddErrorLineBytes(methods, 'DBPR', 0);
  AddErrorLineBytes(OneLineMethod(line.Get()), 'CCQ7', 300);
  ASSERT_EQ(PseudoResError(), noErr);
  ClosePseudoResFile(ref, true);
  chmod(structure.c_str(), 0666);

  ServerChild server({structure});
  ASSERT_TRUE(server.WaitFor("serving " + structure)) << server.output();
  EXPECT_TRUE(server.WaitFor("(s_mess)")) << server.output();
  EXPECT_EQ(server.Stop(), 0) << server.output();
  const std::string& out = server.output();
  EXPECT_NE(out.find(shown + " / bTrace"), std::string::npos) << out;
  EXPECT_NE(out.find(" / selection "), std::string::npos) << out;
  platform::test::RemoveTempFolder(dir);
}

}  // namespace
