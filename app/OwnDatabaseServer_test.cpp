// A database of one's own, made by the real `q7sample --new` from a tables
// file, a users file and a methods folder as a person writes them, served by the real
// q7server and used by a client: the tables and fields are those of the
// file, each table's definition the same bytes a client's request 67 makes
// of it, the users log in with the file's passwords, and the records saved
// are found again through the relation. Files that q7sample must refuse (a
// tables line it cannot read, a users file others may read, an output that
// exists) leave no database behind, with a message that names the line or
// the mode and what to do.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/Q7cliRunForTests.h"
#include "app/ServerHarnessForTests.h"
#include "app/ServerRequestsForTests.h"
#include "client/ClientSession.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "platform/Endian.h"
#include "platform/TestTempFolder.h"

namespace {

using apptest::ProgramOutcome;
using q7client::Bytes;
using q7client::Reply;

constexpr SInt16 kGetResource = 24;
constexpr SInt16 kAddTableWithFields = 67;
constexpr SInt16 kOpenFiles = 194;

constexpr const char* kShopTables =
    "# table    field     type     length  options\n"
    "Customers  ID        longint          indexed unique mandatory\n"
    "Customers  Name      alpha    40      indexed mandatory\n"
    "Customers  City      alpha    30\n"
    "Customers  Since     date\n"
    "Customers  Credit    real\n"
    "\n"
    "Orders     Number    longint          unique\n"
    "Orders     Customer  longint          related Customers.ID\n"
    "Orders     Placed    date\n"
    "Orders     Total     real\n"
    "Orders     Paid      boolean\n"
    "Orders     Notes     text\n";
constexpr const char* kShopUsers =
    "user Owner \"own er\"\n"
    "user Admin adm1n\n"
    "user Clerk clerk\n"
    "group Staff Clerk\n"
    "group Designers Owner Admin\n"
    "design Designers\n";

class OwnDatabaseServerTest : public ::testing::Test {
 protected:
  void TearDown() override { platform::test::RemoveTempFolder(dir_); }

  std::string Write(const std::string& name, const std::string& text, mode_t mode = 0600) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    chmod(path.c_str(), mode);
    return path;
  }

  // q7sample --new OUTPUT with the given options after it.
  ProgramOutcome MakeNew(const std::string& output, const std::vector<std::string>& options) {
    std::vector<std::string> line{Q7SAMPLE_PATH, "--new", output};
    line.insert(line.end(), options.begin(), options.end());
    return apptest::RunProgram(line, 120000);
  }

  // The shop made into db/Base.Q7B, which the harness serves, with a
  // method that names its tables.
  void MakeShop() {
    std::filesystem::create_directories(dir_ + "/methods");
    Write("methods/CountCustomers.txt",
          "ALL RECORDS([Customers])\n<>vCustomers:=RECORDS IN SELECTION([Customers])\n");
    const ProgramOutcome made =
        MakeNew(dir_ + "/db/Base", {"--tables", Write("t.txt", kShopTables), "--users",
                                    Write("u.txt", kShopUsers), "--methods", dir_ + "/methods"});
    ASSERT_EQ(made.exit, 0) << made.err;
    EXPECT_NE(made.out.find("2 tables, 11 fields, 3 users"), std::string::npos) << made.out;
    struct stat st {};
    ASSERT_EQ(stat((dir_ + "/db/Base.Q7B").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the structure holds the users' passwords";
    ASSERT_TRUE(std::filesystem::exists(dir_ + "/db/Base.RSR"));
  }

  std::unique_ptr<q7client::ClientSession> LogIn(apptest::ServerHarness* harness,
                                                 const std::string& user,
                                                 const std::string& password, SInt16* result) {
    auto session = harness->Connect();
    q7client::HandshakeAnswer answer;
    EXPECT_TRUE(session->Handshake(true, &answer));
    EXPECT_TRUE(session->Login(user, password, result));
    return session;
  }

  std::vector<std::string> Cli(apptest::ServerHarness* harness, const std::string& user,
                               const std::string& password) {
    return {"--port",          std::to_string(harness->port()),     "--user", user,
            "--password-file", Write("pw-" + user, password + "\n")};
  }

  std::string dir_ = platform::test::MakeTempFolder("q7own.");
};

// The structure file's reference (its 'BAS5' entry of 194's list).
UInt32 BaseReference(q7client::ClientSession* session) {
  const Reply reply = apptest::Ask(session, kOpenFiles);
  const Bytes& d = reply.data;
  for (size_t at = 2, n = d.size() >= 2 ? platform::ReadBE16(d.data()) : 0;
       n > 0 && at + 11 <= d.size(); --n, at += 10 + 1 + d[at + 10])
    if (platform::ReadBE32(&d[at + 4]) == 'BAS5') return platform::ReadBE32(&d[at]);
  return 0;
}

// A resource of the structure, as the server holds it (empty when it has
// none).
Bytes StructureResource(q7client::ClientSession* session, UInt32 file, ResType type, SInt16 id) {
  Bytes body(10);
  platform::WriteBE32(body.data(), file);
  platform::WriteBE32(body.data() + 4, type);
  platform::WriteBE16(body.data() + 8, UInt16(id));
  const Reply reply = apptest::Ask(session, kGetResource, body);
  // The data, then its int32 stamp.
  return reply.code() != 0 || reply.data.size() < 4
             ? Bytes{}
             : Bytes(reply.data.begin(), reply.data.end() - 4);
}

// Table t's definitions ('FIQ7').
Bytes TableDefinition(q7client::ClientSession* session, UInt32 file, SInt16 t) {
  const Bytes directory = StructureResource(session, file, 'PRQ7', 0);
  if (directory.size() < size_t(TableListEntryOffset(t) + 2)) return {};
  return StructureResource(session, file, 'FIQ7',
                           SInt16(platform::ReadBE16(&directory[TableListEntryOffset(t)])));
}

// The shop's tables, fields, attributes and relation, as the server reads
// them; each definition is the one a client's 67 makes of the same bytes;
// the users' passwords are the file's, and the Designers alone may add a
// table; records saved are found through the relation.
TEST_F(OwnDatabaseServerTest, TheTablesFileIsServedAsAClientsDefinitionsWouldBe) {
  ASSERT_NO_FATAL_FAILURE(MakeShop());
  apptest::ServerHarness harness("create-data-file = yes\n");
  harness.ServeFixtureFolder(dir_ + "/db");
  ASSERT_TRUE(harness.Start());
  EXPECT_TRUE(harness.server().WaitFor("the index of [Orders]Number was built"))
      << "unique makes an index";

  const auto fieldsOf = [&](const char* table) {
    auto args = Cli(&harness, "Owner", "own er");
    args.insert(args.end(), {"fields", table});
    const ProgramOutcome fields = apptest::RunQ7cli(args);
    EXPECT_EQ(fields.exit, 0) << fields.err;
    return fields.out;
  };
  const std::string customerFields = fieldsOf("Customers");
  EXPECT_NE(customerFields.find("  number=1 name=ID type=longint indexed=yes\n"
                                "  number=2 name=Name type=alpha length=40 indexed=yes\n"
                                "  number=3 name=City type=alpha length=30 indexed=no\n"
                                "  number=4 name=Since type=date indexed=no\n"
                                "  number=5 name=Credit type=real indexed=no\n"),
            std::string::npos)
      << customerFields;
  const std::string orderFields = fieldsOf("Orders");
  EXPECT_NE(orderFields.find("  number=1 name=Number type=longint indexed=yes\n"
                             "  number=2 name=Customer type=longint indexed=no\n"
                             "  number=3 name=Placed type=date indexed=no\n"
                             "  number=4 name=Total type=real indexed=no\n"
                             "  number=5 name=Paid type=boolean indexed=no\n"
                             "  number=6 name=Notes type=text indexed=no\n"),
            std::string::npos)
      << orderFields;

  SInt16 result = -1;
  auto owner = LogIn(&harness, "Owner", "own er", &result);
  ASSERT_EQ(result, 0) << "the users file's password";
  const UInt32 file = BaseReference(owner.get());
  ASSERT_NE(file, 0u);
  const Bytes customers = TableDefinition(owner.get(), file, 1);
  const Bytes orders = TableDefinition(owner.get(), file, 2);
  ASSERT_GE(customers.size(), size_t(kTableStructureHeaderSize + 5 * kFieldDescriptorSize));
  ASSERT_GE(orders.size(), size_t(kTableStructureHeaderSize + 6 * kFieldDescriptorSize));
  const auto flags = [](const Bytes& table, int field) {
    return table[size_t(kTableStructureHeaderSize + kFieldDescriptorSize * (field - 1) + kFdFlags)];
  };
  EXPECT_EQ(flags(customers, 1), kFieldIndexed | kFieldUnique | kFieldMandatory);
  EXPECT_EQ(flags(customers, 2), kFieldIndexed | kFieldMandatory);
  EXPECT_EQ(flags(customers, 3), 0);
  EXPECT_EQ(flags(orders, 1), kFieldIndexed | kFieldUnique) << "unique is indexed";
  const size_t customer = kTableStructureHeaderSize + kFieldDescriptorSize + kFdRelatedTable;
  EXPECT_EQ(platform::ReadBE16(&orders[customer]), 1) << "[Orders]Customer -> [Customers]ID";
  EXPECT_EQ(platform::ReadBE16(&orders[customer + 2]), 1);
  EXPECT_NE(orders[kTsHasLargeValues], 0) << "Notes is a text";
  for (const Bytes* table : {&customers, &orders}) {
    const SInt16 formList = SInt16(platform::ReadBE16(&(*table)[kTsFormListId]));
    EXPECT_FALSE(StructureResource(owner.get(), file, 'TFQ7', formList).empty())
        << "each table has its form list, " << formList;
  }

  // The same bytes sent by a client make a third table identical to the
  // first but for its number and its own form list.
  Reply reply = apptest::Ask(owner.get(), kAddTableWithFields, customers);
  EXPECT_EQ(reply.code(), 0);
  Bytes third = TableDefinition(owner.get(), file, 3);
  ASSERT_EQ(third.size(), customers.size());
  for (const SInt32 at : {kTsFormListId, kTsTableNumber}) {
    third[size_t(at)] = customers[size_t(at)];
    third[size_t(at) + 1] = customers[size_t(at) + 1];
  }
  EXPECT_EQ(third, customers);

  // Clerk is no Designer: the users file's design group refuses him a table.
  auto clerk = LogIn(&harness, "Clerk", "clerk", &result);
  ASSERT_EQ(result, 0);
  reply = apptest::Ask(clerk.get(), kAddTableWithFields, customers);
  EXPECT_EQ(reply.code(), -9991);
  auto wrong = LogIn(&harness, "Admin", "admin", &result);
  EXPECT_NE(result, 0) << "a password other than the file's";
  for (auto* session : {owner.get(), clerk.get()}) EXPECT_TRUE(session->Close());
  wrong.reset();

  // Records of both tables, found through the relation.
  auto cli = Cli(&harness, "Clerk", "clerk");
  for (const char* record : {"ffff 0001 0009 00000001 0002 0000 03416e6e",
                             "fffe 0001 0009 00000064 0002 0009 00000001"}) {
    auto args = cli;
    args.insert(args.end(), {"raw", "55", record});
    const ProgramOutcome saved = apptest::RunQ7cli(args);
    EXPECT_EQ(saved.exit, 0) << saved.err;
  }
  cli.insert(cli.end(), {"query", "Orders", "[Customers]Name = \"Ann\"", "+", "rows", "Orders",
                         "Number", "Customer"});
  const ProgramOutcome found = apptest::RunQ7cli(cli);
  EXPECT_EQ(found.exit, 0) << found.err;
  EXPECT_NE(found.out.find("  record=0 Number=100 Customer=1\n"), std::string::npos) << found.out;
  auto run = Cli(&harness, "Clerk", "clerk");
  run.insert(run.end(), {"run", "CountCustomers"});
  const ProgramOutcome counted = apptest::RunQ7cli(run);
  EXPECT_EQ(counted.exit, 0) << counted.err;
  EXPECT_NE(counted.out.find("\nerror: 0\n"), std::string::npos) << counted.out;
  auto get = Cli(&harness, "Clerk", "clerk");
  get.insert(get.end(), {"getvar", "1", "<>vCustomers"});
  const ProgramOutcome value = apptest::RunQ7cli(get);
  EXPECT_NE(value.out.find("\nvalue: 1\n"), std::string::npos) << value.out << value.err;
  EXPECT_TRUE(harness.StopWithInterrupt());
}

// Each fault of a tables or users file is refused with the file, the line
// and what was expected there, and no file of the database is made.
TEST_F(OwnDatabaseServerTest, AFileItCannotReadIsRefusedByLineAndNothingIsMade) {
  struct Case {
    const char* what;
    const char* tables;
    const char* users;  // null: no --users
    const char* says;
  };
  const Case cases[] = {
      {"a type it does not know", "T A longint\nT B strng\n", nullptr,
       "t.txt, line 2: expected a type (alpha, text, real, integer, longint, date, time, "
       "boolean, picture, blob), found \"strng\""},
      {"an alpha without its length", "T A alpha\n", nullptr,
       "t.txt, line 1: expected the alpha field's length, 1 to 80, after \"alpha\""},
      {"an alpha too long", "T A alpha 81\n", nullptr,
       "line 1: expected the alpha field's length, 1 to 80"},
      {"a length on a longint", "T A longint 4\n", nullptr,
       "line 1: expected an option (indexed, unique, mandatory, related TABLE.FIELD), found a "
       "length, which only an alpha field takes"},
      {"an option it does not know", "T A longint indexd\n", nullptr,
       "line 1: expected an option (indexed, unique, mandatory, related TABLE.FIELD), found "
       "\"indexd\""},
      {"too few words", "\n# c\nT A\n", nullptr,
       "line 3: expected TABLE FIELD TYPE [LENGTH] [OPTION...], found 2 words"},
      {"an indexed text", "T Notes text indexed\n", nullptr,
       "line 1: a text field cannot be indexed"},
      {"a field named twice", "T A longint\nt a real\n", nullptr,
       "line 2: the table t has a field a already"},
      {"a relation to a later table", "A R longint related B.ID\nB ID longint\n", nullptr,
       "line 1: \"related B.ID\" names no table of the lines above"},
      {"a relation's option without the relation", "A ID longint offer-create\n", nullptr,
       "line 1: \"offer-create\" is an option of a relation: expected it after \"related "
       "TABLE.FIELD\""},
      {"a relation of another type", "A ID longint\nB R real related A.ID\n", nullptr,
       "line 2: a real field cannot be related to the longint field A.ID (expected a field of "
       "the same type)"},
      {"a name with a bracket", "T A]b longint\n", nullptr,
       "line 1: the field name \"A]b\" holds a bracket"},
      {"a name too long", "T abcdefghijabcdefghijabcdefghijab longint\n", nullptr,
       "line 1: expected a field name of 1 to 31 characters"},
      {"an open quote", "\"T A longint\n", nullptr, "line 1: expected a closing quote"},
      {"no field at all", "# nothing\n", nullptr,
       "t.txt: expected at least one line TABLE FIELD TYPE"},
      {"a member nobody names", "T A longint\n", "user Owner pw\ngroup G Owner Nobody\n",
       "u.txt, line 2: expected a member that a user or group line above names, found "
       "\"Nobody\""},
      {"a password too long", "T A longint\n", "user Owner 0123456789abcdef\n",
       "u.txt, line 1: expected a password of 1 to 15 Mac Roman characters"},
      {"a design group nobody names", "T A longint\n", "user Owner pw\ndesign G\n",
       "u.txt, line 2: expected a group that a group line above names, found \"G\""},
      {"a Designer without a password", "T A longint\n", "# who\nuser Owner\nuser Clerk pw\n",
       "u.txt, line 2: expected a password for Owner, the first user and so the Designer"},
      {"a line it does not know", "T A longint\n", "usr Owner pw\n",
       "u.txt, line 1: expected a line user NAME [PASSWORD], group NAME MEMBER... or design "
       "GROUP, found \"usr\""},
      {"no user", "T A longint\n", "# none\n", "u.txt: expected at least one user line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> options{"--tables", Write("t.txt", c.tables)};
    if (c.users != nullptr) options.insert(options.end(), {"--users", Write("u.txt", c.users)});
    const ProgramOutcome made = MakeNew(dir_ + "/db/Shop.Q7B", options);
    EXPECT_EQ(made.exit, 1);
    EXPECT_NE(made.err.find(c.says), std::string::npos) << made.err;
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/db/Shop.Q7B"));
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/db/Shop.RSR"));
  }
}

// A users file that others may read is refused before it is read, naming
// its mode and the remedy; a password is never taken from the command
// line; a killed run's leftovers are no obstacle, and an output that exists
// is never written over.
TEST_F(OwnDatabaseServerTest, PasswordsOthersMayReadAndAnExistingDatabaseAreRefused) {
  const std::string tables = Write("t.txt", "T A longint\n");
  for (const mode_t mode : {mode_t(0644), mode_t(0640), mode_t(0604)}) {
    const ProgramOutcome made = MakeNew(
        dir_ + "/db/Shop", {"--tables", tables, "--users", Write("u.txt", "user O pw\n", mode)});
    EXPECT_EQ(made.exit, 1) << mode;
    char shown[8];
    std::snprintf(shown, sizeof shown, "%04o", unsigned(mode));
    EXPECT_NE(made.err.find(std::string("has mode ") + shown +
                            ", which lets other users read it: chmod 600 " + dir_ + "/u.txt"),
              std::string::npos)
        << made.err;
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/db/Shop.Q7B"));
  }
  const ProgramOutcome password =
      MakeNew(dir_ + "/db/Shop", {"--tables", tables, "--password", "secret"});
  EXPECT_EQ(password.exit, 2) << "no option takes a password";
  EXPECT_NE(password.err.find("the passwords come from the users file"), std::string::npos);

  // What a killed run left under the passing name is no database: the next
  // run makes its own and leaves none of it.
  std::filesystem::create_directories(dir_ + "/db");
  std::ofstream(dir_ + "/db/Shop.Q7B.making") << "half a structure";
  ASSERT_EQ(MakeNew(dir_ + "/db/Shop", {"--tables", tables}).exit, 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/db/Shop.Q7B.making"));
  EXPECT_GT(std::filesystem::file_size(dir_ + "/db/Shop.Q7B"), 1000u);
  std::ofstream(dir_ + "/db/Shop.Q7B", std::ios::app) << "kept";
  const std::uintmax_t size = std::filesystem::file_size(dir_ + "/db/Shop.Q7B");
  const ProgramOutcome again = MakeNew(dir_ + "/db/Shop.Q7B", {"--tables", tables});
  EXPECT_EQ(again.exit, 1);
  EXPECT_NE(again.err.find("Shop.Q7B exists: --new never writes over a database"),
            std::string::npos)
      << again.err;
  EXPECT_EQ(std::filesystem::file_size(dir_ + "/db/Shop.Q7B"), size);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/db/Shop.Q7B.making"));
}

}  // namespace
