// The running q7server on a structure that carries a native code module:
// the module's data loads at the opening, its methods run interpreted from
// their tokenized code (one that has none cannot run), the server serves and
// quits cleanly; a damaged module refuses the opening.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/NewStructureForTests.h"
#include "app/ServerHarnessForTests.h"
#include "engine/structure/PseudoResources.h"
#include "language/core/LineBuilderForTests.h"
#include "language/core/MethodLookup.h"
#include "language/core/MethodResources.h"
#include "language/module/CompiledModuleFixture.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/TestTempFolder.h"

namespace {

using apptest::ServerChild;
using apptest::ServerHarness;
using language::module::testing::CompiledModuleFixture;
using language::test::LineBuilder;
using language::test::MethodBuilder;

constexpr SInt16 kModuleStartupCode = 300;       // the server start-up method
constexpr SInt16 kModuleConnectionCode = 303;    // the connection-open method
constexpr SInt16 kModuleWorkerCode = 301;        // "Worker", a project method
constexpr SInt16 kModuleCompiledOnlyCode = 302;  // "OnlyCompiled": no 'CCQ7' of it

void ModuleServerAddBytes(const std::vector<UInt8>& bytes, ResType type, SInt16 id) {
  Handle h = NewHandle(Size(bytes.size()));
  if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
  AddPseudoResource(h, type, id);
}

void ModuleServerAddMethod(LineBuilder& line, SInt16 code) {
  MethodBuilder method;
  method.Add(line);
  AddPseudoResource(method.ResourceData(), language::kMethodCodeType, code);
}

class CodeModuleServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::test::MakeTempFolder("q7module.");
    ASSERT_FALSE(dir_.empty());
    chmod(dir_.c_str(), 0755);
  }
  void TearDown() override { ASSERT_TRUE(platform::test::RemoveTempFolder(dir_)); }

  // Base.Q7B in the folder: a new structure carrying the module, with
  // two project methods, "Worker" (vA:=1+"a", which fails at its text) and
  // "OnlyCompiled" (module code only), and the database methods: at the
  // start-up Worker, at a connection's opening OnlyCompiled.
  std::string MakeStructure(const CompiledModuleFixture& module, const std::string& folder) {
    const std::string colonPath = platform::ColonPathFromPosix(folder) + ":Base.Q7B";
    InitPseudoResources();
    EXPECT_TRUE(apptest::MakeNewStructure(colonPath));
    const SInt16 ref = OpenPseudoResFile(colonPath, false);
    EXPECT_GT(ref, 0);
    for (const auto& [key, bytes] : module.resources)
      if (key.first != language::module::kRoutineNamesType)
        ModuleServerAddBytes(bytes, key.first, key.second);

    std::vector<UInt8> list(2 * language::kMethodEntrySize, 0);
    const std::pair<const char*, SInt16> methods[] = {{"Worker", kModuleWorkerCode},
                                                      {"OnlyCompiled", kModuleCompiledOnlyCode}};
    for (size_t i = 0; i < 2; ++i) {
      UInt8* entry = list.data() + i * language::kMethodEntrySize;
      entry[0] = UInt8(std::strlen(methods[i].first));
      std::memcpy(entry + 1, methods[i].first, entry[0]);
      platform::WriteBE16(entry + language::kMethodEntryCodeId, UInt16(methods[i].second));
    }
    ModuleServerAddBytes(list, 'TPQ7', 0);

    std::vector<UInt8> databaseMethods(20, 0xFF);  // ten entries, none set
    platform::WriteBE16(databaseMethods.data() + 2, UInt16(kModuleStartupCode));
    platform::WriteBE16(databaseMethods.data() + 8, UInt16(kModuleConnectionCode));
    ModuleServerAddBytes(databaseMethods, 'DBPR', 0);
    LineBuilder startup, connection, worker;
    startup.Method("Worker");
    connection.Method("OnlyCompiled");
    worker.Var("vA").Assign().Real(1).Op(0).Text("a");
    ModuleServerAddMethod(startup, kModuleStartupCode);
    ModuleServerAddMethod(connection, kModuleConnectionCode);
    ModuleServerAddMethod(worker, kModuleWorkerCode);
    EXPECT_EQ(PseudoResError(), noErr);
    ClosePseudoResFile(ref, true);
    const std::string path = folder + "/Base.Q7B";
    chmod(path.c_str(), 0666);
    return path;
  }

  std::string dir_;
};

TEST_F(CodeModuleServerTest, AStructureCarryingAModuleOpensServesAndRunsItsMethodsInterpreted) {
  CompiledModuleFixture module;
  MakeStructure(module, dir_);
  ServerHarness harness("create-data-file = yes\n");
  harness.ServeFixtureFolder(dir_);
  ASSERT_TRUE(harness.Start());
  ServerChild& server = harness.server();
  EXPECT_NE(server.output().find("the structure carries native code, which this server does not "
                                 "run: its methods run from their tokenized code, which 1 project "
                                 "method(s) lack: \"OnlyCompiled\""),
            std::string::npos)
      << server.output();
  // The start-up method called Worker by name, and Worker's line ran in the
  // interpreter up to its failing text.
  EXPECT_TRUE(server.WaitFor("vA:=1+\"a\"")) << server.output();

  // Served: a client logs in, and its connection method's call of a method
  // that exists only as module code is an error, not a silent no-op.
  auto session = harness.ConnectAsDesigner();
  ASSERT_TRUE(harness.lastConnectSucceeded());
  EXPECT_TRUE(server.WaitFor("The method cannot be found. / OnlyCompiled")) << server.output();
  session.reset();
  EXPECT_TRUE(harness.StopWithInterrupt()) << server.output();
  const std::string& out = server.output();
  // The host was never asked to run module code, and the module loaded.
  EXPECT_EQ(out.find("would run module code"), std::string::npos) << out;
  EXPECT_EQ(out.find("compiled module not loaded"), std::string::npos) << out;
}

TEST_F(CodeModuleServerTest, ADamagedModuleRefusesTheOpening) {
  struct Case {
    const char* name;
    void (*damage)(CompiledModuleFixture& module);
    const char* why;  // the host's log line
  };
  const Case cases[] = {
      {"no interprocess variable table", [](CompiledModuleFixture& m) { m.Remove('VART', 0); },
       "compiled module not loaded: it has no interprocess variable table"},
      {"a variable table larger than its resource",
       [](CompiledModuleFixture& m) {
         m.SetHeaderWord(language::module::kInterprocessRecordCount, 0x10000000);
       },
       "compiled module not loaded: its interprocess variable table is damaged"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = dir_ + "/" + std::to_string(++n);
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    CompiledModuleFixture module;
    c.damage(module);
    const std::string structure = MakeStructure(module, folder);
    const std::string conf = folder + "/q7server.conf";
    {
      std::ofstream out(conf, std::ios::trunc);
      out << "client-server-address = 127.0.0.1\nclient-server-port = 0\n"
          << "create-data-file = yes\n";
    }
    chmod(conf.c_str(), 0600);
    ServerChild server({structure}, {{"Q7SERVER_CONF", conf}});
    EXPECT_NE(server.Exit(), 0) << server.output();
    const std::string& out = server.output();
    EXPECT_NE(out.find(c.why), std::string::npos) << out;
    EXPECT_NE(out.find("The compiled modules of the structure cannot be loaded"), std::string::npos)
        << out;
    EXPECT_EQ(out.find("serving"), std::string::npos) << out;
    EXPECT_EQ(out.find("vA:=1+"), std::string::npos) << "no method ran: " << out;
  }
}

}  // namespace
