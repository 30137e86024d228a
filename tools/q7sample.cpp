// q7sample writes the sample database that ./run.sh serves: the structure
// "Sample.Q7B", its companion resource file "Sample.RSR" and the listing
// "Sample.txt", into a samples folder whose "methods" folder holds the
// methods' texts. With --check it writes them into a temporary folder
// instead and compares them byte for byte with the folder's files.
//
//   usage: q7sample [--check] samples_folder
//          q7sample --methods methods_folder [--plugins plugins_folder] output_folder
//          q7sample --new OUTPUT.Q7B --tables FILE [--methods FOLDER] [--users FILE]
//
// With --new it writes a database of one's own instead (its structure and
// companion, no listing): the tables and fields of a tables file, made as a
// client's table definitions are made, the users and groups of a users file
// (the passwords read from it, never from the command line; a file others
// may read is refused), and the methods of a folder as --methods reads them.
//
// With --methods it writes the same tables, users and preferences with
// every "<name>.txt" of methods_folder as the project method <name>
// ("OnServerStartup.txt" as the server start-up method, "OnServerShutdown.txt"
// as the server shut-down method, "OnWebConnection.txt" and
// "OnWebAuthentication.txt" as the web's two database methods,
// "OnBackupStartup.txt" and "OnBackupShutdown.txt" as the methods run before
// and after a backup) into
// output_folder:
// a database to try methods of one's own on. With --forms the forms written as
// text in forms_folder are added too, and [Customers] then also holds the
// subtable field Contacts (Who: alpha 30) after its own fields, for forms
// that show subrecords, and [Invoices] the text field Remark after its own,
// for forms whose printed detail grows with a text. With --plugins the commands of
// the plug-ins in plugins_folder (taken as the server takes its
// "trusted-plugin-folder") are known to the methods by their names. With
// --labels the sample's label file "Address.lbl" is written beside the
// database (docs/formats/label-documents.md): a sheet of 3 columns and 7
// rows whose labels show a text, the customer's name and credit, and a frame.
// Method texts are UTF-8 (a file that is not is read as Mac Roman, with a
// warning). A method with a line that would run other than it reads (more
// arguments than a command takes, a name followed by "(" that calls
// nothing) is refused, with each such line named.
// Everything that varies from run to run is pinned: one fixed clock (in
// UTC), one seeded random generator, and names measured with the bundled
// fonts only. The language pack and the tokenizer come from the compiled
// application resources, found as the server finds them, so a change of a
// command's name or token changes the sample. The structure is written only
// through the structure's own calls (tables, fields, relations, users,
// methods, preferences); nothing here knows the file's format beyond
// reading it back for the listing and the comparison.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/ServerStartup.h"
#include "app/StructureBuildingServices.h"
#include "engine/data/base/ByteSwap.h"
#include "engine/data/base/FileExtension.h"
#include "engine/data/records/RelationModes.h"
#include "engine/structure/DataFileTables.h"
#include "engine/structure/DatabaseCreation.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/PrefResources.h"
#include "engine/structure/PseudoResFormat.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/SecurityManager.h"
#include "engine/structure/ServerPublication.h"
#include "engine/structure/StructureBuilding.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "engine/structure/TableStructureLoading.h"
#include "engine/structure/UsersAndGroups.h"
#include "engine/structure/UsersSaving.h"
#include "forms/entry/ChoiceLists.h"
#include "forms/entry/HListModel.h"
#include "forms/layout/LayoutStream.h"
#include "forms/listbox/layout/ui/VLayoutGrid.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormResources.h"
#include "framework/system/FrameworkGlobals.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodLineChecks.h"
#include "language/core/MethodLookup.h"
#include "language/core/MethodResources.h"
#include "language/core/MethodTokenizer.h"
#include "language/core/StructureLookups.h"
#include "language/core/TokenizedCode.h"
#include "language/core/TokensToText.h"
#include "platform/Clock.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/FixedMath.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "platform/Resources.h"
#include "platform/TextEncoding.h"
#include "plugins/loading/PluginLoader.h"
#include "server/clients/StructureRequests.h"
#include "server/services/soap/ProcInfo.h"
#include "shell/ApplicationConstants.h"
#include "shell/ApplicationGlobals.h"
#include "shell/LanguageNameIndexes.h"
#include "shell/LanguageSymbols.h"
#include "shell/PluginTrust.h"
#include "shell/ServerSettings.h"
#include "shell/ShellServices.h"
#include "tools/form/ChoiceListText.h"
#include "tools/form/FormText.h"
#include "tools/form/stream/FormStream.h"
#include "tools/labels/LabelFileWriter.h"

namespace {

constexpr const char* kStructureName = "Sample.Q7B";
constexpr const char* kCompanionName = "Sample.RSR";
constexpr const char* kListingName = "Sample.txt";
constexpr const char* kRegenerateTarget = "regenerate-sample";

// The moment the sample is made: 1 June 2026, 12:00:00 UTC.
constexpr SInt64 kSampleUnixSeconds = 1780315200;
constexpr SInt32 kSampleRandomSeed = 37;

struct FieldSpec {
  const char* name;
  UInt8 type;
  SInt16 length;
  bool indexed;
};
struct TableSpec {
  const char* name;
  SInt16 left, top;
  std::vector<FieldSpec> fields;
};

// Boxes side by side, 40 units apart, whatever their widths.
const std::vector<TableSpec>& SampleTables() {
  static const std::vector<TableSpec> tables = {
      {"Customers",
       40,
       40,
       {{"ID", kFieldLongint, 0, true},
        {"Name", kFieldAlpha, 40, false},
        {"Since", kFieldDate, 0, false},
        {"Credit", kFieldReal, 0, false},
        {"Active", kFieldBoolean, 0, false},
        {"Notes", kFieldText, 0, false},
        {"Photo", kFieldPicture, 0, false}}},
      {"Invoices",
       260,
       40,
       {{"Number", kFieldLongint, 0, true},
        {"Customer", kFieldLongint, 0, false},
        {"Issued", kFieldDate, 0, false},
        {"At", kFieldTime, 0, false},
        {"Amount", kFieldReal, 0, false},
        {"Lines", kFieldInteger, 0, false},
        {"Paid", kFieldBoolean, 0, false},
        {"Scan", kFieldBlob, 0, false}}},
      {"Products",
       480,
       40,
       {{"Code", kFieldAlpha, 10, true},
        {"Label", kFieldAlpha, 40, false},
        {"Price", kFieldReal, 0, false},
        {"Stock", kFieldInteger, 0, false}}},
  };
  return tables;
}

// The subtables the sample's tables hold when it is built with forms
// (--forms), for the forms that show subrecords in a subform; the sample
// served by ./run.sh has none.
struct SubtableSpec {
  const char* table;
  const char* field;
  std::vector<FieldSpec> fields;
};
const std::vector<SubtableSpec>& SubtablesForForms() {
  static const std::vector<SubtableSpec> subtables = {
      {"Customers", "Contacts", {{"Who", kFieldAlpha, 30, false}}}};
  return subtables;
}

// -- the fields the sample's tables hold after their own when built with
// forms: a text that grows the printed detail of an invoice --
struct FieldForFormsSpec {
  const char* table;
  FieldSpec field;
};
const std::vector<FieldForFormsSpec>& FieldsForForms() {
  static const std::vector<FieldForFormsSpec> fields = {
      {"Invoices", {"Remark", kFieldText, 0, false}}};
  return fields;
}
// -- end of the fields for forms --

// Names and passwords in the structure's character set (Mac Roman).
struct UserSpec {
  std::string name;
  std::string password;
};
// Users 1 to 4 in this order; their passwords are published in the README.
const std::vector<UserSpec> kSampleUsers = {
    {"Designer", "design"}, {"Administrator", "admin"}, {"Clerk", "clerk"}, {"Guest", ""}};
// Members are user numbers (1 the first user) and group numbers (15001 the
// first group).
struct GroupSpec {
  std::string name;
  std::vector<SInt16> members;
};
const std::vector<GroupSpec> kSampleGroups = {
    {"Sales", {3}}, {"Staff", {15001, 4}}, {"Designers", {1, 2}}};
// The group that alone may change the structure: Guest has no password and
// Clerk's is public, so neither may.
constexpr const char* kDesignGroupName = "Designers";

// Methods: the project methods first (listed in 'TPQ7' 0, in this order),
// then the server start-up method, each read from "<name>.txt" of the
// methods folder.
struct MethodSpec {
  std::string name;  // in the structure's character set (Mac Roman)
  bool project;
  std::string file;  // the text's file name, when not "<name>.txt"
};
// The "Soap" methods are offered as web services (their first line), with
// the prototypes their SOAP DECLARATION lines give; ListCustomers and
// CustomerReport serve the pages of samples/web.
const std::vector<MethodSpec> kSampleMethods = {
    {"CountTables", true, ""},    {"SoapAdd", true, ""},           {"SoapEcho", true, ""},
    {"SoapJoin", true, ""},       {"SoapCount", true, ""},         {"SoapCheck", true, ""},
    {"SoapWords", true, ""},      {"SoapCollect", true, ""},       {"ListCustomers", true, ""},
    {"CustomerReport", true, ""}, {"SoapCustomerCount", true, ""}, {"OnServerStartup", false, ""}};
// The files whose texts, among methods given by folder, are database
// methods, with their entries in 'DBPR' 0 and how the listing names them.
struct DatabaseMethodSpec {
  const char* name;
  SInt32 entry;
  const char* listed;
};
constexpr DatabaseMethodSpec kDatabaseMethods[] = {
    {"OnServerStartup", 1, "server start-up method "},
    {"OnServerShutdown", 3, "server shut-down method "},
    {"OnWebConnection", 2, "web connection method "},
    {"OnWebAuthentication", 7, "web authentication method "},
    {"OnBackupStartup", 8, "backup start-up method "},
    {"OnBackupShutdown", 9, "backup shut-down method "},
};
const DatabaseMethodSpec* FindDatabaseMethod(const std::string& name) {
  for (const DatabaseMethodSpec& d : kDatabaseMethods)
    if (name == d.name) return &d;
  return nullptr;
}
// A project method's text may open with the line "` attributes A group G"
// (either part may stand alone): its attribute byte (2 offered as a web
// service, 8 never called from the web) and its access group.
constexpr const char* kAttributesLine = "` attributes ";
constexpr const char* kGroupWord = "group ";

struct Failure {
  std::string text;
};

[[noreturn]] void Fail(const std::string& what, OSErr err = noErr) {
  throw Failure{err != noErr ? what + " (error " + std::to_string(err) + ")" : what};
}
void Check(OSErr err, const std::string& what) {
  if (err != noErr) Fail(what, err);
}

void PString(const std::string& text, Str255 out) {
  const size_t n = std::min<size_t>(text.size(), 255);
  out[0] = UInt8(n);
  std::memcpy(out + 1, text.data(), n);
}

std::string FromPString(const UInt8* p, size_t max = 255) {
  return std::string(reinterpret_cast<const char*>(p + 1), std::min<size_t>(p[0], max));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Mac Roman text in UTF-8, for what q7sample writes to a person.
std::string Utf8OfMacRoman(const std::string& text) {
  std::vector<UniChar> units;
  for (const char c : text) units.push_back(MacRomanToUnicode(UInt8(c)));
  std::string out(units.size() * 3, '\0');
  SInt32 consumed = 0, produced = 0;
  EncodeUTF8(units.data(), SInt32(units.size()), &consumed, reinterpret_cast<UInt8*>(out.data()),
             SInt32(out.size()), &produced);
  out.resize(size_t(produced));
  return out;
}

// UTF-8 text in Mac Roman: false when it is not UTF-8 or holds a character
// Mac Roman has no place for.
bool MacRomanOfUtf8(const std::string& text, std::string* out) {
  std::vector<UniChar> units(text.size() + 1);
  SInt32 consumed = 0, produced = 0;
  if (!DecodeUTF8(reinterpret_cast<const UInt8*>(text.data()), SInt32(text.size()), &consumed,
                  units.data(), SInt32(units.size()), &produced) ||
      consumed != SInt32(text.size()))
    return false;
  out->clear();
  for (SInt32 i = 0; i < produced; ++i) {
    UInt8 b = 0;
    if (!UnicodeToMacRoman(units[size_t(i)], &b)) return false;
    out->push_back(char(b));
  }
  return true;
}

// A method's text in the structure's character set (Mac Roman), as the
// tokenizer reads it. A file is written in UTF-8; one that is not valid
// UTF-8 is taken as Mac Roman already, with a warning naming it. A
// character Mac Roman cannot hold refuses the method, with its line.
std::string MethodText(const std::string& path) {
  const std::string bytes = ReadFile(path);
  std::vector<UniChar> units(bytes.size() + 1);
  SInt32 consumed = 0, produced = 0;
  if (!DecodeUTF8(reinterpret_cast<const UInt8*>(bytes.data()), SInt32(bytes.size()), &consumed,
                  units.data(), SInt32(units.size()), &produced) ||
      consumed != SInt32(bytes.size())) {
    std::fprintf(stderr,
                 "q7sample: warning: %s is not valid UTF-8 (byte %d): its text is read as Mac "
                 "Roman\n",
                 path.c_str(), int(consumed));
    return bytes;
  }
  std::string text;
  int line = 1;
  // A byte-order mark that some editors put first is no character of the text.
  for (SInt32 i = produced > 0 && units[0] == 0xFEFF ? 1 : 0; i < produced; ++i) {
    UInt8 b = 0;
    if (!UnicodeToMacRoman(units[size_t(i)], &b)) {
      UInt32 code = units[size_t(i)];
      if (code >= 0xD800 && code < 0xDC00 && i + 1 < produced)
        code = 0x10000 + ((code - 0xD800) << 10) + (units[size_t(i + 1)] - 0xDC00);
      char hex[16];
      std::snprintf(hex, sizeof hex, "U+%04X", unsigned(code));
      Fail(path + ", line " + std::to_string(line) + ": the character " + hex +
           " has no place in the structure's character set (Mac Roman)");
    }
    if (b == '\n') ++line;
    text.push_back(char(b));
  }
  return text;
}

// The lines of a method's text; a final line break ends the last line.
std::vector<std::string> MethodTextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::string FourChars(ResType type) {
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8) s.push_back(char((type >> shift) & 0xFF));
  return s;
}

// What the program sets up before it writes a structure: the clock and the
// random numbers, the application's resources with the language pack, the
// byte-order templates, the pseudo-resource manager and the shell's way to
// the structure's preferences.
void StartUp(platform::ManualClock* clock) {
  clock->SetUnixSeconds(kSampleUnixSeconds);
  clock->SetLocalOffsetSeconds(0);
  platform::SetClock(clock);
  randSeed = kSampleRandomSeed;

  const std::string resources = app::ApplicationResourceFolder();
  const SInt16 app = platform::OpenResFileAtPath(resources + "/Q7Server.rsrc", fsRdPerm);
  if (app <= 0) Fail("no application resources in " + resources);
  shell::AppGlobals().applicationResFile = app;
  UseResFile(app);
  // A stream form's list box is written by its layout object, whose grid
  // view needs the framework as the server starts it (its memory manager,
  // the list boxes' default fonts and format): the list box makers of the
  // layout readers and of the form writer come with it.
  app::InstallFrameworkHooks();
  if (InitFramework(nullptr, 0) != noErr) Fail("the framework cannot start");
  forms::InstallListBoxLayoutObjects(true);
  std::string error;
  Check(LoadByteSwapTemplates(FSRef{resources + "/ByteSwap.txt"}, &error),
        "the byte-order templates: " + error);
  InstallHandleBufferTemplateReader();

  shell::AppGlobals().tokenizerSettings.fill(0);
  if (Handle h = GetResource('w2mT', 128))
    std::memcpy(
        shell::AppGlobals().tokenizerSettings.data(), *h,
        std::min<size_t>(shell::AppGlobals().tokenizerSettings.size(), size_t(GetHandleSize(h))));
  shell::ReadLanguageSymbols();
  shell::BuildLanguageTables();
  shell::LoadConstantsResources();

  InitPseudoResources();
  shell::ShellServices& services = shell::CurrentShellServices();
  services.getPseudoResource = [](ResType type, SInt16 id) {
    return GetPseudoResource(type, id, false);
  };
  services.addPseudoResource = [](Handle block, ResType type, SInt16 id) {
    platform::gProcessGlobals.resourceError = WritePrefHandle(type, id, block, true);
    DisposeHandle(block);
  };
  app::InstallStructureBuildingServices();
}

void BuildTables(SInt16 file, bool withSubtables) {
  if (!InitStructureFile(file)) Fail("the empty structure", PseudoResError());
  std::map<std::string, SInt16> numbers;
  for (const TableSpec& t : SampleTables()) {
    SInt16 table = 0;
    Check(AddTableToFile(file, t.name, false, false, t.left, t.top, &table), t.name);
    numbers[t.name] = table;
    for (const FieldSpec& f : t.fields) {
      SInt16 field = 0;
      Check(AddFieldToFile(file, f.name, table, 0, f.type, f.length,
                           f.indexed ? SInt16(kFieldIndexed << 8) : SInt16(0), &field),
            std::string(t.name) + "." + f.name);
    }
  }
  // [Invoices]Customer -> [Customers]ID.
  Check(AddRelationToFile(file, numbers["Invoices"], 2, numbers["Customers"], 1),
        "the relation of [Invoices]Customer");
  if (!withSubtables) return;
  // After the tables' own fields, so that these keep their numbers.
  for (const SubtableSpec& s : SubtablesForForms()) {
    const std::string where = std::string(s.table) + "." + s.field;
    SInt16 field = 0;
    Check(AddFieldToFile(file, s.field, numbers[s.table], 0, kFieldSubtable, 0, 0, &field), where);
    for (const FieldSpec& f : s.fields) {
      SInt16 inside = 0;
      Check(AddFieldToFile(file, f.name, numbers[s.table], field, f.type, f.length,
                           f.indexed ? SInt16(kFieldIndexed << 8) : SInt16(0), &inside),
            where + "'" + f.name);
    }
  }
  // -- the fields for forms, after the subtables --
  for (const FieldForFormsSpec& f : FieldsForForms()) {
    SInt16 field = 0;
    Check(AddFieldToFile(file, f.field.name, numbers[f.table], 0, f.field.type, f.field.length, 0,
                         &field),
          std::string(f.table) + "." + f.field.name);
  }
  // -- end of the fields for forms --
}

void BuildUsersAndGroups(const std::vector<UserSpec>& users, const std::vector<GroupSpec>& groups) {
  Check(SecurityManager().InstallProvider(true), "the security provider");
  UserGroupTable& main = UsersAndGroups().main;
  for (const UserSpec& u : users) {
    Str255 name, password, scrambled;
    PString(u.name, name);
    PString(u.password, password);
    Handle user = NewUserRecord(name);
    if (user == nullptr) Fail("no memory for the users");
    ScramblePassword(scrambled, password);
    std::memcpy(*user + kUserPasswordOffset, scrambled, size_t(scrambled[0]) + 1);
    main.users.push_back(user);
  }
  for (const GroupSpec& g : groups) {
    Str255 name;
    PString(g.name, name);
    Handle group = NewGroupRecord(name, kDesignerUser);
    if (group == nullptr) Fail("no memory for the groups");
    SetHandleSize(group, kGroupRecordHeadSize + 2 * Size(g.members.size()));
    Check(MemError(), "the groups");
    UInt8* record = reinterpret_cast<UInt8*>(*group);
    platform::WriteBE16(record + kGroupCountOffset, UInt16(g.members.size()));
    for (size_t i = 0; i < g.members.size(); ++i)
      platform::WriteBE16(record + kGroupMembersOffset + 2 * i, UInt16(g.members[i]));
    main.groups.push_back(group);
  }
  Check(SaveUsersAndGroups(), "the users and groups");
}

// A handle of line handles, as a loaded method is held.
Handle TokenizedMethod(const std::vector<std::string>& lines) {
  Handle list = NewHandleClear(Size(sizeof(Handle) * std::max<size_t>(lines.size(), 1)));
  if (list == nullptr) Fail("no memory for a method");
  for (size_t i = 0; i < lines.size(); ++i) {
    Handle text = nullptr;
    Check(PtrToHand(lines[i].data(), &text, Size(lines[i].size())), "a method line");
    Handle code = language::NewTokenizedLine();
    language::TokenizeMethodText(nullptr, code, text, SInt16(lines[i].size()), true);
    DisposeHandle(text);
    reinterpret_cast<Handle*>(*list)[i] = code;
  }
  return list;
}

// The entry in 'DBPR' 0 of a database method.
SInt32 DatabaseMethodEntry(const MethodSpec& m) {
  const DatabaseMethodSpec* d = FindDatabaseMethod(m.name);
  return d != nullptr ? d->entry : kDatabaseMethods[0].entry;
}

// The attribute byte and access group a method's first line gives.
void MethodAttributes(const std::vector<std::string>& lines, UInt8* attributes, SInt16* group) {
  *attributes = 0;
  *group = 0;
  if (lines.empty()) return;
  std::string line = lines[0];
  const std::string head = "` ";
  if (line.rfind(kAttributesLine, 0) == 0) {
    line = line.substr(std::strlen(kAttributesLine));
    *attributes = UInt8(std::strtol(line.c_str(), nullptr, 10));
    const size_t at = line.find(kGroupWord);
    if (at != std::string::npos)
      *group = SInt16(std::strtol(line.c_str() + at + std::strlen(kGroupWord), nullptr, 10));
  } else if (line.rfind(head + kGroupWord, 0) == 0) {
    *group = SInt16(std::strtol(line.c_str() + head.size() + std::strlen(kGroupWord), nullptr, 10));
  }
}

std::string MethodFile(const MethodSpec& m) { return m.file.empty() ? m.name + ".txt" : m.file; }

// The methods of a folder: every "<name>.txt" a project method of that name
// (the names' order), the start-up and shut-down methods' files those
// database methods. A
// file name the structure cannot hold as a method's name is refused.
std::vector<MethodSpec> MethodsOfFolder(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) Fail(folder + " is not a folder of method texts");
  std::vector<MethodSpec> project;
  std::vector<MethodSpec> startup;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    const fs::path& path = entry.path();
    if (path.extension() != ".txt" || !entry.is_regular_file(ec)) continue;
    const std::string stem = path.stem().string();
    std::string name;
    if (!MacRomanOfUtf8(stem, &name) || name.empty() || name.size() > 31)
      Fail(path.string() + ": a method's name is 1 to 31 Mac Roman characters");
    const bool database = FindDatabaseMethod(stem) != nullptr;
    (database ? startup : project).push_back(MethodSpec{name, !database, path.filename().string()});
  }
  if (ec) Fail("cannot read the folder " + folder + ": " + ec.message());
  std::sort(project.begin(), project.end(),
            [](const MethodSpec& a, const MethodSpec& b) { return a.name < b.name; });
  project.insert(project.end(), startup.begin(), startup.end());
  return project;
}

// Refuses methods whose lines would run other than they read (MethodLineChecks.h),
// naming each such line; the tokenized methods stay the caller's.
void CheckMethods(const std::string& methodsFolder, const std::vector<MethodSpec>& specs,
                  const std::vector<Handle>& codes) {
  std::vector<std::string> given;
  for (Handle code : codes)
    for (SInt32 l = 0; l < language::MethodLineCount(code); ++l)
      language::CollectGivenVariables(language::MethodLines(code)[l], &given);
  std::sort(given.begin(), given.end());
  const auto known = [&given](const std::string& name) {
    return std::binary_search(given.begin(), given.end(), name);
  };
  std::string faults;
  for (size_t i = 0; i < specs.size(); ++i) {
    for (SInt32 l = 0; l < language::MethodLineCount(codes[i]); ++l) {
      for (const language::LineFault& f :
           language::CheckMethodLine(language::MethodLines(codes[i])[l], known)) {
        faults += "\n  " + methodsFolder + "/" + MethodFile(specs[i]) + ", line " +
                  std::to_string(l + 1) + " (method " + Utf8OfMacRoman(specs[i].name) + "): ";
        if (f.kind == language::LineFault::Kind::kTooManyArguments) {
          Str255 name;
          GetIndString(name, language::kCommandNameTexts, f.command);
          faults += Utf8OfMacRoman(FromPString(name)) +
                    (f.most == 0 ? std::string(" takes no arguments")
                                 : " takes at most " + std::to_string(f.most) + " argument" +
                                       (f.most == 1 ? "" : "s")) +
                    ", the line gives it " + std::to_string(f.given) +
                    " (language error 59 when it runs)";
        } else {
          faults += std::string("\"").append(Utf8OfMacRoman(f.name)) +
                    "(\" calls no command, method or loaded plug-in command, and no method "
                    "gives " +
                    Utf8OfMacRoman(f.name) +
                    " a value (load the plug-in with --plugins, or check the name)";
        }
      }
    }
  }
  if (!faults.empty()) {
    for (Handle code : codes) language::DisposeMethodLines(code);
    Fail("methods that would not run as written:" + faults);
  }
}

// The tables of the open structure as a form's text names them: number,
// structure id and the field names (Mac Roman).
struct StructureTable {
  std::string name;
  SInt16 number = 0;
  SInt16 structureId = 0;
  std::vector<std::string> fields;
  // The 'FIQ7' id of each subtable field's structure, by the field's name.
  std::map<std::string, SInt16> subtables;
};

std::vector<StructureTable> StructureTables() {
  Handle prefs = Get1PseudoResource('PRQ7', 0);
  Handle names = Get1PseudoResource('WNQ7', 0);
  if (!prefs || !names) Fail("the table list");
  const auto* p = reinterpret_cast<const UInt8*>(*prefs);
  const SInt32 count = TableListCount(p, GetHandleSize(prefs));
  std::vector<StructureTable> tables;
  for (SInt32 t = 1; t <= count; ++t) {
    StructureTable table;
    table.number = SInt16(t);
    table.name = TableNameAt(reinterpret_cast<const UInt8*>(*names), GetHandleSize(names), t);
    table.structureId = SInt16(platform::ReadBE16(p + TableListEntryOffset(t)));
    Handle h = Get1PseudoResource('FIQ7', table.structureId);
    if (!h) Fail("a table structure");
    const TableStructure structure(std::vector<UInt8>(*h, *h + GetHandleSize(h)));
    for (SInt16 f = 1; f <= structure.FieldCount(); ++f) {
      table.fields.push_back(structure.Field(f).Name());
      if (structure.Field(f).IsSubtable())
        table.subtables[structure.Field(f).Name()] = structure.Field(f).SubtableId();
    }
    tables.push_back(std::move(table));
  }
  return tables;
}

// A form's texts in the structure's character set.
std::string MacRomanOf(const std::string& utf8, const std::string& where) {
  std::string out;
  if (!MacRomanOfUtf8(utf8, &out))
    Fail(where + ": \"" + utf8 + "\" has no place in the structure's character set (Mac Roman)");
  return out;
}

// The form list entry's word holding the form method's code id.
constexpr SInt32 kFormListEntryMethodId = 40;
// The four band markers of a list form.
constexpr SInt32 kFormListEntryMarkers = 222;

// A form's or an object's method: its text beside the form's, tokenized as
// a project method's is and saved as method code of its own; its id.
SInt16 SaveFormMethod(const std::string& folder, const std::string& file,
                      const std::string& where) {
  const std::vector<std::string> lines = MethodTextLines(MethodText(folder + "/" + file));
  Handle code = TokenizedMethod(lines);
  SInt16 id = 0;
  const OSErr err = language::SaveMethodResource(&id, code, SInt16(-SInt16(lines.size())), nullptr);
  language::DisposeMethodLines(code);
  Check(err, where + ": the method " + file);
  return id;
}

// The choice lists of a folder: every "<name>.list" (docs/formats/form-text.md),
// in the order of the file names, added as a 'List' resource under a new id
// and entered by its name in the structure's table of choice lists ('LEQ7'
// 0). The ids by name.
std::map<std::string, SInt16> BuildChoiceLists(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::vector<std::string> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec))
    if (entry.path().extension() == ".list" && entry.is_regular_file(ec))
      files.push_back(entry.path().filename().string());
  if (ec) Fail("cannot read the folder " + folder + ": " + ec.message());
  std::sort(files.begin(), files.end());
  std::map<std::string, SInt16> ids;
  if (files.empty()) return ids;
  for (const std::string& file : files) {
    const std::string where = folder + "/" + file;
    std::vector<std::string> items;
    std::string error;
    if (!toolsform::ParseChoiceListText(ReadFile(where), where, &items, &error)) Fail(error);
    const std::string name = MacRomanOf(file.substr(0, file.size() - 5), where);
    if (name.empty() || name.size() > 31) Fail(where + ": a list's name is 1 to 31 characters");
    // The items as one level of a live list, stored by the program's own
    // writer of choice lists.
    forms::HListRecord list;
    forms::InitHList(&list, 255);
    for (const std::string& item : items) {
      Str255 text;
      PString(MacRomanOf(item, where), text);
      if (!forms::AppendHListItem(&list, text, 0, 0, 0, nullptr, false, false, 0, &list.firstItem,
                                  &list.lastItem))
        Fail(where, memFullErr);
    }
    OSErr err = noErr;
    Handle data = forms::NewChoiceListData(&list, &err);
    forms::DisposeHList(&list);
    Check(err, where);
    Str255 pname;
    PString(name, pname);
    SInt16 id = 0;
    err = forms::AddChoiceList(data, pname, &id, nullptr);
    Check(err, where);
    ids[name] = id;
  }
  return ids;
}

void ResolveFormObjects(std::vector<toolsform::FormObjectText>& objects,
                        const std::vector<StructureTable>& tables,
                        const std::map<std::string, SInt16>& lists, const std::string& folder,
                        const std::string& file) {
  for (toolsform::FormObjectText& o : objects) {
    const std::string where = folder + "/" + file + ":" + std::to_string(o.line);
    for (auto [name, id] :
         {std::pair{&o.choiceList, &o.choiceListId}, std::pair{&o.requiredList, &o.requiredListId},
          std::pair{&o.excludedList, &o.excludedListId}}) {
      if (name->empty()) continue;
      const auto list = lists.find(MacRomanOf(*name, where));
      if (list == lists.end()) Fail(where + ": no choice list " + *name + " (" + *name + ".list)");
      *id = list->second;
    }
    o.name = MacRomanOf(o.name, where);
    o.format = MacRomanOf(o.format, where);
    o.text = MacRomanOf(o.text, where);
    if (!o.sourceText.empty()) {
      const std::string source = MacRomanOf(o.sourceText, where);
      const size_t close = source.find(']');
      const std::string tableName = source.substr(1, close - 1);
      const std::string fieldName = source.substr(close + 1);
      const auto table = std::find_if(tables.begin(), tables.end(),
                                      [&](const StructureTable& t) { return t.name == tableName; });
      if (table == tables.end()) Fail(where + ": no table [" + o.sourceText.substr(1));
      const auto field = std::find(table->fields.begin(), table->fields.end(), fieldName);
      if (field == table->fields.end())
        Fail(where + ": [" + table->name + "] has no field " + fieldName);
      o.table = table->number;
      o.field = SInt16(field - table->fields.begin() + 1);
    }
    if (!o.methodFile.empty()) o.methodId = SaveFormMethod(folder, o.methodFile, where);
    // A list box's variable goes into its record (Mac Roman); its columns'
    // names stay as written, the settings block holds them in UTF-16.
    o.listBox.variable = MacRomanOf(o.listBox.variable, where);
    for (toolsform::ListBoxColumnText& c : o.listBox.columns)
      if (!c.methodFile.empty())
        c.methodId = SaveFormMethod(folder, c.methodFile,
                                    folder + "/" + file + ":" + std::to_string(c.line));
    ResolveFormObjects(o.members, tables, lists, folder, file);
  }
}

// A form's 'FOQ7' bytes: the compact format, or with `format stream` a
// layout chunk stream in the order the text gives.
std::vector<UInt8> FormBytes(const toolsform::FormText& form, const std::string& where) {
  if (!form.stream) return toolsform::WriteCompactForm(form);
  std::vector<UInt8> bytes;
  std::string error;
  if (!toolsform::WriteStreamForm(form, &bytes, &error)) Fail(where + ": " + error);
  return bytes;
}

// A form of no table: a 'FOQ7' known by its name, whose form method is the
// 'CCQ7' of the form's own id (how the form dialog toolkit finds it).
void AddProjectForm(toolsform::FormText& form, const std::string& name, const std::string& folder,
                    const std::string& where) {
  Str255 pname;
  PString(name, pname);
  if (GetNamedPseudoResource('FOQ7', pname, true) != 0)
    Fail(where + ": a form of no table named " + form.name + " exists already");
  const SInt16 id = form.methodFile.empty() ? UniquePseudoResID('FOQ7')
                                            : SaveFormMethod(folder, form.methodFile, where);
  if (id == 0 || GetPseudoResourceSize('FOQ7', id) > 0)
    Fail(where + ": no free form id for " + form.name);
  form.methodId = form.methodFile.empty() ? SInt16(0) : id;
  const std::vector<UInt8> bytes = FormBytes(form, where);
  Handle h = nullptr;
  Check(PtrToHand(bytes.data(), &h, Size(bytes.size())), where);
  AddPseudoResource(h, 'FOQ7', id);
  if (PseudoResError() != noErr) DisposeHandle(h);
  Check(PseudoResError(), where);
  SetPseudoResourceName('FOQ7', id, pname);
  Check(PseudoResError(), where);
}

// The forms of a folder: every "<name>.form" (docs/formats/form-text.md),
// in the order of the file names, written as a compact 'FOQ7' under a new
// id and entered in its table's form list, with its objects' methods; a
// form without a table line is a project form, known by its name.
void BuildForms(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) Fail(folder + " is not a folder of form texts");
  std::vector<std::string> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec))
    if (entry.path().extension() == ".form" && entry.is_regular_file(ec))
      files.push_back(entry.path().filename().string());
  if (ec) Fail("cannot read the folder " + folder + ": " + ec.message());
  std::sort(files.begin(), files.end());
  const std::vector<StructureTable> tables = StructureTables();
  const std::map<std::string, SInt16> choiceLists = BuildChoiceLists(folder);
  // Each table's entries, in the files' order.
  struct Entry {
    std::string name;
    SInt16 id = 0;
    SInt16 methodId = 0;
    std::array<SInt16, 4> bands{};
  };
  // By the 'FIQ7' id of the table's or subtable's structure, with its name
  // as written for messages.
  std::map<SInt16, std::vector<Entry>> lists;
  std::map<SInt16, std::string> listOwners;
  for (const std::string& file : files) {
    toolsform::FormText form;
    std::string error;
    if (!toolsform::ParseFormText(ReadFile(folder + "/" + file), folder + "/" + file, &form, &error,
                                  false))
      Fail(error);
    const std::string where = folder + "/" + file;
    if (form.table.empty()) {
      for (auto& page : form.pages) ResolveFormObjects(page, tables, choiceLists, folder, file);
      AddProjectForm(form, MacRomanOf(form.name, where), folder, where);
      continue;
    }
    // "Table'Field": the forms of the subtable that field of the table holds.
    const std::string owner = MacRomanOf(form.table, where);
    const std::string tableName = owner.substr(0, owner.find('\''));
    const auto table = std::find_if(tables.begin(), tables.end(),
                                    [&](const StructureTable& t) { return t.name == tableName; });
    if (table == tables.end()) Fail(where + ": no table [" + form.table + "]");
    SInt16 structureId = table->structureId;
    if (owner.size() > tableName.size()) {
      const auto subtable = table->subtables.find(owner.substr(tableName.size() + 1));
      if (subtable == table->subtables.end())
        Fail(where + ": [" + table->name + "] has no subtable field " +
             owner.substr(tableName.size() + 1));
      structureId = subtable->second;
    }
    listOwners[structureId] = form.table;
    const std::string name = MacRomanOf(form.name, where);
    auto& entries = lists[structureId];
    for (const Entry& other : entries)
      if (other.name == name)
        Fail(where + ": [" + form.table + "] has a form " + form.name + " already");
    for (auto& page : form.pages) ResolveFormObjects(page, tables, choiceLists, folder, file);
    if (!form.methodFile.empty()) form.methodId = SaveFormMethod(folder, form.methodFile, where);
    OSErr err = noErr;
    const SInt16 id = AddPseudoResourceUnderNewId('FOQ7', FormBytes(form, where), &err);
    Check(err, where);
    entries.push_back(Entry{
        name, id, form.methodId, {form.bands[0], form.bands[1], form.bands[2], form.bands[3]}});
  }
  for (const auto& [structureId, entries] : lists) {
    const std::string& owner = listOwners[structureId];
    Handle h = GetPseudoResource('FIQ7', structureId, false);
    if (!h) Fail("a table structure", PseudoResError());
    const SInt16 listId =
        SInt16(platform::ReadBE16(reinterpret_cast<const UInt8*>(*h) + kTsFormListId));
    Handle list = GetPseudoResource('TFQ7', listId, false);
    if (!list) Fail("the form list of [" + owner + "]", PseudoResError());
    std::vector<UInt8> bytes(size_t(kFormListHeadSize + kFormListEntrySize * entries.size()), 0);
    platform::WriteBE16(bytes.data(), UInt16(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
      UInt8* entry = bytes.data() + kFormListHeadSize + i * kFormListEntrySize;
      Str255 name;
      PString(entries[i].name, name);
      std::memcpy(entry, name, size_t(name[0]) + 1);
      platform::WriteBE16(entry + kFormListEntryId, UInt16(entries[i].id));
      platform::WriteBE16(entry + kFormListEntryMethodId, UInt16(entries[i].methodId));
      // The markers as the list forms read them: footer, header, detail,
      // break.
      const std::array<SInt16, 4>& b = entries[i].bands;
      const SInt16 markers[4] = {b[3], b[0], b[1], b[2]};
      for (size_t m = 0; m < 4; ++m)
        platform::WriteBE16(entry + kFormListEntryMarkers + 2 * m, UInt16(markers[m]));
    }
    SetHandleSize(list, Size(bytes.size()));
    Check(MemError(), "the form list of [" + owner + "]");
    std::memcpy(*list, bytes.data(), bytes.size());
    ChangedPseudoResource(list);
    Check(PseudoResError(), "the form list of [" + owner + "]");
  }
}

// The methods of `specs` and, when `formsFolder` is not empty, the forms of
// that folder, whose methods may call the project methods.
void BuildMethods(const std::string& methodsFolder, const std::vector<MethodSpec>& specs,
                  const std::string& formsFolder = "") {
  std::vector<std::vector<std::string>> texts;
  for (const MethodSpec& m : specs)
    texts.push_back(MethodTextLines(MethodText(methodsFolder + "/" + MethodFile(m))));
  // Every project method gets its code id and its entry first, so that the
  // methods that call it resolve the call when they are tokenized.
  std::vector<SInt16> ids;
  Handle emptyLines = NewHandleClear(sizeof(Handle));
  for (const MethodSpec& m : specs) {
    SInt16 id = 0;
    Check(language::SaveMethodResource(&id, emptyLines, 0, nullptr), m.name);
    ids.push_back(id);
  }
  DisposeHandle(emptyLines);
  std::vector<UInt8> entries;
  for (size_t i = 0; i < specs.size(); ++i) {
    if (!specs[i].project) continue;
    std::vector<UInt8> entry(language::kMethodEntrySize, 0);
    Str255 name;
    PString(specs[i].name, name);
    std::memcpy(entry.data(), name, size_t(name[0]) + 1);
    platform::WriteBE16(&entry[language::kMethodEntryCodeId], UInt16(ids[i]));
    UInt8 attributes = 0;
    SInt16 group = 0;
    MethodAttributes(texts[i], &attributes, &group);
    entry[language::kMethodEntryAttributes] = attributes;
    platform::WriteBE16(&entry[language::kMethodEntryAccessGroup], UInt16(group));
    entries.insert(entries.end(), entry.begin(), entry.end());
  }
  Handle list = GetPseudoResource('TPQ7', 0, false);
  if (list == nullptr) Fail("the method list", PseudoResError());
  Check(PtrToXHand(entries.data(), list, Size(entries.size())), "the method list");
  ChangedPseudoResource(list);
  Check(PseudoResError(), "the method list");
  language::ProjectMethodListState& methods = language::ProjectMethodList();
  methods.table = list;
  methods.count = SInt16(entries.size() / language::kMethodEntrySize);
  language::BuildMethodIndex(true);

  std::vector<Handle> codes;
  for (const std::vector<std::string>& lines : texts) codes.push_back(TokenizedMethod(lines));
  CheckMethods(methodsFolder, specs, codes);

  for (size_t i = 0; i < specs.size(); ++i) {
    const std::vector<std::string>& lines = texts[i];
    Handle code = codes[i];
    SInt16 id = ids[i];
    // A method written as text: a negative line count.
    const OSErr err =
        language::SaveMethodResource(&id, code, SInt16(-SInt16(lines.size())), nullptr);
    language::DisposeMethodLines(code);
    Check(err, specs[i].name);
    UInt8 attributes = 0;
    SInt16 group = 0;
    MethodAttributes(lines, &attributes, &group);
    if (specs[i].project && (attributes & language::kMethodOfferedAsWebService) != 0) {
      // A method offered as a web service carries its prototype, read from
      // its declarations as the server would.
      server::ProcInfoCell cell(id, specs[i].name);
      cell.ParseDeclarations(false);
      Check(cell.WritePrototype(), specs[i].name + "'s prototype");
    }
    if (!specs[i].project) {
      Handle dbpr = GetPseudoResource('DBPR', 0, false);
      if (dbpr == nullptr) Fail("the database methods", PseudoResError());
      platform::WriteBE16(reinterpret_cast<UInt8*>(*dbpr) + 2 * DatabaseMethodEntry(specs[i]),
                          UInt16(id));
      ChangedPseudoResource(dbpr);
      Check(PseudoResError(), "the database methods");
    }
  }
  if (!formsFolder.empty()) BuildForms(formsFolder);
  language::BuildMethodIndex(false);
  methods = language::ProjectMethodListState{};
}

// Who may change the structure: main group `group` (from 1), or 0 for
// everybody.
void WriteDesignAccessGroup(SInt32 group) {
  Handle prefs = GetPseudoResource('PRQ7', 0, false);
  if (prefs == nullptr || GetHandleSize(prefs) < kStructurePrefsHeaderSize)
    Fail("'PRQ7' 0", PseudoResError());
  // An access-group number: main group i is i.
  platform::WriteBE32(reinterpret_cast<UInt8*>(*prefs) + kDesignAccessGroupOffset, UInt32(group));
  ChangedPseudoResource(prefs);
  Check(PseudoResError(), "'PRQ7' 0");
}

// The settings the sample keeps safe, since its passwords are public.
void WritePreferences(SInt16 file) {
  Str255 text;
  PString("Q7 Sample", text);
  Check(WritePrefString('PBNM', -1, text), "'PBNM'");
  PString("Sample", text);
  Check(WritePrefString('SENM', -1, text), "'SENM'");
  Check(WritePrefLong('PUBL', -1, 0), "'PUBL'");
  AddressListRows rows;
  rows.allow.push_back(true);
  rows.patterns.push_back("127.0.0.1");
  Check(SaveAddressListFromDialog(rows, 'ALDN', -1, true), "'ALDN'");
  const UInt8 loopback[4] = {0x7F, 0x00, 0x00, 0x01};
  Check(WritePrefResource('webl', -1, loopback, 4, true), "'webl'");
  Check(WritePrefLong('wgen', -1, 4), "'wgen'");
  // The web server does not start with the database.
  Handle prefs = GetPseudoResource('PRQ7', 0, false);
  if (prefs == nullptr || GetHandleSize(prefs) < kStructurePrefsHeaderSize)
    Fail("'PRQ7' 0", PseudoResError());
  reinterpret_cast<UInt8*>(*prefs)[71] = 0;
  const auto designers =
      std::find_if(kSampleGroups.begin(), kSampleGroups.end(),
                   [](const GroupSpec& g) { return g.name == kDesignGroupName; });
  if (designers == kSampleGroups.end()) Fail("no design access group");
  WriteDesignAccessGroup(SInt32(designers - kSampleGroups.begin() + 1));
  ChangedPseudoResource(prefs);
  Check(PseudoResError(), "'PRQ7' 0");
  UpdatePseudoResFile(file);
  Check(PseudoResError(), "writing the structure");
}

// The forms of the structure's form lists, each object as the forms' own
// reader reads it back (a group's members in its place). Nothing when no
// table has a form.
void ListForms(std::ostringstream& out) {
  bool any = false;
  const std::vector<StructureTable> tables = StructureTables();
  for (const StructureTable& table : tables) {
    Handle h = Get1PseudoResource('FIQ7', table.structureId);
    const SInt16 listId =
        SInt16(platform::ReadBE16(reinterpret_cast<const UInt8*>(*h) + kTsFormListId));
    Handle list = Get1PseudoResource('TFQ7', listId);
    if (!list) continue;
    const auto* l = reinterpret_cast<const UInt8*>(*list);
    const SInt32 size = SInt32(GetHandleSize(list));
    for (SInt16 position = 1;; ++position) {
      const UInt8* entry = language::FormListEntryAt(l, size, position);
      if (entry == nullptr) break;
      const SInt16 id = language::FormEntryId(entry);
      if (id == 0) continue;
      if (!any) out << "\n## Forms\n";
      any = true;
      out << "[" << table.name << "] form \"" << Utf8OfMacRoman(FromPString(entry, 31))
          << "\", 'FOQ7' " << id;
      Handle data = Get1PseudoResource('FOQ7', id);
      OSErr err = noErr;
      // A stream form is read by the run-time stream reader, and named so.
      const bool stream =
          data != nullptr && GetHandleSize(data) >= 4 &&
          (std::memcmp(*data, "FORM", 4) == 0 || std::memcmp(*data, "MROF", 4) == 0);
      if (stream) out << (**data == 'M' ? ", a swapped layout stream" : ", a layout stream");
      Handle form = data == nullptr ? nullptr
                    : stream        ? forms::ReadLayoutStream(data, &err, id)
                                    : forms::ReadCompactForm(reinterpret_cast<const UInt8*>(*data),
                                                             GetHandleSize(data), id, &err);
      if (form == nullptr) {
        out << ", does not load (error " << err << ")\n";
        continue;
      }
      const SInt16 pages = forms::FormRecord::pageCount::Get(form);
      out << ", " << pages << " page" << (pages == 1 ? "" : "s") << "\n";
      for (SInt16 page = 1; page <= pages; ++page) {
        for (Handle r = forms::FormRecord::PageFirst(form, page); r;
             r = forms::FormObjectRecord::next::GetHandle(r)) {
          using namespace forms;
          const UInt8 kind = FormObjectRecord::kind::Get(r);
          const Rect box = FormObjectRecord::GetRect(r);
          out << "  page " << page << ": " << toolsform::FormItemKindName(kind) << " (" << box.top
              << ", " << box.left << ", " << box.bottom << ", " << box.right << ")";
          Str255 text;
          SInt16 method = 0;
          if (kind == kFieldObject) {
            const SInt16 t = FieldObjectRecord::tableNumber::Get(r);
            const SInt16 f = FieldObjectRecord::fieldNumber::Get(r);
            if (t >= 1 && size_t(t) <= tables.size() && f >= 1 &&
                size_t(f) <= tables[size_t(t - 1)].fields.size())
              out << " [" << Utf8OfMacRoman(tables[size_t(t - 1)].name) << "]"
                  << Utf8OfMacRoman(tables[size_t(t - 1)].fields[size_t(f - 1)]);
            else
              out << " table " << t << " field " << f;
            method = FieldObjectRecord::methodId::Get(r);
          } else if (kind == kVariableObject) {
            VariableObjectRecord::variableName::Get(r, text);
            out << " " << Utf8OfMacRoman(FromPString(text)) << ", display kind "
                << int(VariableObjectRecord::displayKind::Get(r));
            method = VariableObjectRecord::methodId::Get(r);
          } else if (kind == kTextObject || kind == kGroupBoxObject) {
            if (Handle t = TextObjectRecord::text::GetHandle(r)) {
              std::string s(*t, *t + GetHandleSize(t));
              s = s.substr(0, std::min(s.find('\0'), size_t(40)));
              out << " \"" << Utf8OfMacRoman(s) << "\"";
            }
          } else if (kind == kListBoxObject) {
            FormObjectRecord::name::Get(r, text);
            out << " \"" << Utf8OfMacRoman(FromPString(text)) << "\"";
            ListBoxObjectRecord::variableName::Get(r, text);
            if (text[0] != 0) out << " variable " << Utf8OfMacRoman(FromPString(text));
            Handle settings = ListBoxObjectRecord::settings::GetHandle(r);
            out << ", settings " << (settings ? GetHandleSize(settings) : 0) << " bytes";
            method = ListBoxObjectRecord::methodId::Get(r);
          } else if (kind == kSubformObject) {
            SubformObjectRecord::secondFormName::Get(r, text);
            out << " table " << SubformObjectRecord::source::Get(r) << " form \""
                << Utf8OfMacRoman(FromPString(text)) << "\"";
            SubformObjectRecord::listFormName::Get(r, text);
            if (text[0] != 0) out << " list \"" << Utf8OfMacRoman(FromPString(text)) << "\"";
          }
          if (method != 0) out << ", method 'CCQ7' " << method;
          out << "\n";
        }
      }
      forms::DisposeObjectList(form);
    }
  }
}

// The listing, read back from the finished structure.
std::string Listing(const std::string& structurePath, const std::vector<MethodSpec>& specs) {
  const SInt16 file = OpenPseudoResFile(platform::ColonPathFromPosix(structurePath), true);
  if (file <= 0) Fail("cannot reopen the structure", PseudoResError());
  UsePseudoResFile(file);
  std::ostringstream out;
  out << "# The sample database, as q7sample wrote it (target " << kRegenerateTarget
      << "). Generated: do not edit.\n\n## Resources (type, id, size, name)\n";
  const SInt32 types = CountPseudoResourceTypes();
  std::vector<ResType> sortedTypes;
  for (SInt32 i = 1; i <= types; ++i) sortedTypes.push_back(GetIndPseudoResourceType(i));
  std::sort(sortedTypes.begin(), sortedTypes.end());
  for (const ResType type : sortedTypes) {
    SInt32 count = 0;
    Handle ids = GetPseudoResourceIds(type, &count);
    std::vector<SInt16> sorted;
    for (SInt32 i = 0; ids && i < count; ++i)
      sorted.push_back(SInt16(platform::ReadBE16(reinterpret_cast<UInt8*>(*ids) + 2 * i)));
    if (ids) DisposeHandle(ids);
    std::sort(sorted.begin(), sorted.end());
    for (const SInt16 id : sorted) {
      Str255 name{};
      GetPseudoResourceName(type, id, name);
      out << "'" << FourChars(type) << "' " << id << " " << GetPseudoResourceSize(type, id);
      if (name[0]) out << " \"" << FromPString(name) << "\"";
      out << "\n";
    }
  }

  out << "\n## Tables\n";
  Handle prefs = Get1PseudoResource('PRQ7', 0);
  Handle names = Get1PseudoResource('WNQ7', 0);
  if (!prefs || !names) Fail("the table list");
  const auto* p = reinterpret_cast<const UInt8*>(*prefs);
  const SInt32 tables = TableListCount(p, GetHandleSize(prefs));
  static const std::map<UInt8, const char*> kTypeNames = {
      {kFieldAlpha, "alpha"},       {kFieldReal, "real"},       {kFieldText, "text"},
      {kFieldPicture, "picture"},   {kFieldDate, "date"},       {kFieldBoolean, "boolean"},
      {kFieldSubtable, "subtable"}, {kFieldInteger, "integer"}, {kFieldLongint, "longint"},
      {kFieldTime, "time"},         {kFieldBlob, "BLOB"}};
  for (SInt32 t = 1; t <= tables; ++t) {
    const SInt16 id = SInt16(platform::ReadBE16(p + TableListEntryOffset(t)));
    Handle h = Get1PseudoResource('FIQ7', id);
    if (!h) Fail("a table structure");
    TableStructure table(std::vector<UInt8>(*h, *h + GetHandleSize(h)));
    const Rect box = table.Box();
    out << "[" << TableNameAt(reinterpret_cast<const UInt8*>(*names), GetHandleSize(names), t)
        << "] table " << t << ", 'FIQ7' " << id << ", box (" << box.left << ", " << box.top
        << ") to (" << box.right << ", " << box.bottom << ")"
        << (table.HasLargeValues() ? ", large values" : "") << "\n";
    for (SInt16 f = 1; f <= table.FieldCount(); ++f) {
      const FieldDescriptor d = table.Field(f);
      const auto type = kTypeNames.find(d.Type());
      out << "  " << f << " " << d.Name() << ": "
          << (type != kTypeNames.end() ? type->second : "type " + std::to_string(d.Type()));
      if (d.Type() == kFieldAlpha) out << " " << d.AlphaLength();
      if (d.IsIndexed()) out << ", indexed";
      if (d.IsIndexMissing()) out << " (index to build)";
      if (d.RelatedTable() != 0)
        out << ", related to table " << d.RelatedTable() << " field " << d.RelatedField();
      out << "\n";
    }
  }

  out << "\n## Users and groups (passwords left out)\n";
  Handle stored = Get1PseudoResource('PAQ7', 0);
  if (!stored) Fail("the users");
  std::vector<UInt8> bytes(*stored, *stored + GetHandleSize(stored));
  UnscrambleUsersContent(bytes.data(), SInt32(bytes.size()));
  UserGroupTable lists;
  Check(ReadUsersAndGroupsBytes(bytes.data(), SInt32(bytes.size()), false, &lists), "the users");
  for (SInt16 u = 0; u < lists.UserCount(); ++u)
    out << "user " << u + 1 << " \"" << FromPString(UserName(lists.users[size_t(u)]), 31) << "\""
        << (UserPassword(lists.users[size_t(u)])[0] ? ", with a password" : ", no password")
        << "\n";
  for (SInt16 g = 0; g < lists.GroupCount(); ++g) {
    Handle group = lists.groups[size_t(g)];
    out << "group " << kFirstMainGroupNumber + g << " \"" << FromPString(GroupName(group), 31)
        << "\" members";
    for (SInt16 m = 0; m < GroupMemberCount(group); ++m) out << " " << GroupMember(group, m);
    out << "\n";
  }
  FreeUserGroupTable(&lists);
  if (GetHandleSize(prefs) < kDesignAccessGroupOffset + 4) Fail("the design access group");
  const SInt32 designGroup =
      SInt32(platform::ReadBE32(reinterpret_cast<const UInt8*>(*prefs) + kDesignAccessGroupOffset));
  // Access group +i is main group i, -i the second table's group i.
  out << "design access: ";
  if (designGroup == 0)
    out << "everybody\n";
  else
    out << "group "
        << (designGroup > 0 ? kFirstMainGroupNumber - 1 + designGroup
                            : -kFirstMainGroupNumber + 1 + designGroup)
        << "\n";

  out << "\n## Methods\n";
  Handle dbpr = Get1PseudoResource('DBPR', 0);
  const auto databaseMethod = [dbpr](const MethodSpec& m) {
    return dbpr ? SInt16(platform::ReadBE16(reinterpret_cast<UInt8*>(*dbpr) +
                                            2 * DatabaseMethodEntry(m)))
                : SInt16(0);
  };
  Handle list = Get1PseudoResource('TPQ7', 0);
  const SInt32 entries = list ? SInt32(GetHandleSize(list) / language::kMethodEntrySize) : 0;
  std::map<std::string, SInt16> codeIds;
  for (SInt32 i = 0; i < entries; ++i) {
    const auto* e = reinterpret_cast<const UInt8*>(*list) + i * language::kMethodEntrySize;
    codeIds[FromPString(e, 31)] = SInt16(platform::ReadBE16(e + language::kMethodEntryCodeId));
  }
  for (const MethodSpec& m : specs) {
    SInt16 id = m.project ? codeIds[m.name] : databaseMethod(m);
    SInt16 count = 0;
    Handle code = language::LoadMethodResource(id, &count, nullptr);
    const DatabaseMethodSpec* database = FindDatabaseMethod(m.name);
    out << (m.project || database == nullptr ? "project method " : database->listed) << m.name
        << ", 'CCQ7' " << id << ", " << (count < 0 ? -count : count)
        << " lines, as the tokens read back:\n";
    for (SInt32 i = 0; code && i < language::MethodLineCount(code); ++i) {
      language::CTokens2Text converter(language::MethodLines(code)[i], nullptr);
      const std::u16string text = language::StripEmbeddedMarks(language::GetTokensText(&converter));
      out << "  ";
      for (const char16_t c : text) {
        std::string utf8;
        if (c < 0x80) {
          utf8.push_back(char(c));
        } else if (c < 0x800) {
          utf8.push_back(char(0xC0 | (c >> 6)));
          utf8.push_back(char(0x80 | (c & 0x3F)));
        } else {
          utf8.push_back(char(0xE0 | (c >> 12)));
          utf8.push_back(char(0x80 | ((c >> 6) & 0x3F)));
          utf8.push_back(char(0x80 | (c & 0x3F)));
        }
        out << utf8;
      }
      out << "\n";
    }
    if (code) language::DisposeMethodLines(code);
  }
  ListForms(out);
  ClosePseudoResFile(file, false);
  return out.str();
}

// The plug-ins' commands, so that a method naming one tokenizes to its call
// as the server would tokenize it: the built-in registrations and the
// plug-ins of `folder` (none when empty), loaded by the server's own loading
// with `folder` as the trusted plug-in folder, under the same trust rules.
// What is refused is logged; a folder refused as a whole refuses the run.
void LoadPluginCommands(const std::string& folder) {
  if (!folder.empty()) {
    shell::ParseServerSettings(std::string(shell::kTrustedPluginFolderSetting) + " = " + folder +
                               "\n");
    if (shell::TrustedPluginFolder().posixPath.empty())
      Fail("the plug-in folder " + folder + " is refused (the line above says why)");
  }
  Check(plugins::LoadPlugins(), "the plug-ins");
}

// Writes the three files into `folder`, replacing the earlier ones; the
// methods may call the plug-in commands of `pluginsFolder`.
void Generate(const std::string& folder, const std::string& methodsFolder,
              const std::vector<MethodSpec>& specs = kSampleMethods,
              const std::string& pluginsFolder = "", const std::string& formsFolder = "") {
  const std::string structure = folder + "/" + kStructureName;
  const std::string companion = folder + "/" + kCompanionName;
  for (const std::string& path : {structure, companion, folder + "/" + kListingName})
    std::remove(path.c_str());

  platform::ManualClock clock;
  StartUp(&clock);
  LoadPluginCommands(pluginsFolder);
  const SInt16 file = CreatePseudoResFile(platform::ColonPathFromPosix(structure), 'Q706', 'BAS5');
  if (file <= 0) Fail("cannot create " + structure, PseudoResError());
  UsePseudoResFile(file);
  try {
    BuildTables(file, !formsFolder.empty());
    BuildUsersAndGroups(kSampleUsers, kSampleGroups);
    // The tokenizer resolves "[Table]Field" against the open structure's
    // tables, so they are loaded as an opening loads them before any method
    // is tokenized.
    Check(LoadTableStructures(), "the tables");
    BuildMethods(methodsFolder, specs, formsFolder);
  } catch (const Failure&) {
    // A refused structure is not left behind half made.
    OpenTableStructures().Clear();
    SecurityManager().UninstallSecurityProvider();
    ClosePseudoResFile(file, false);
    std::remove(structure.c_str());
    plugins::ReleasePlugins();
    platform::CloseAllResFiles();
    platform::SetClock(nullptr);
    throw;
  }
  OpenTableStructures().Clear();
  WritePreferences(file);
  SecurityManager().UninstallSecurityProvider();
  ClosePseudoResFile(file, true);
  Check(FSCreateResourceFile(FSRef{companion}), "the companion resource file");

  const std::string listing = Listing(structure, specs);
  std::ofstream(folder + "/" + kListingName, std::ios::binary) << listing;
  plugins::ReleasePlugins();
  platform::CloseAllResFiles();
  platform::SetClock(nullptr);
}

// Where `offset` of a structure file lies: a resource's data block, or the
// file's own bookkeeping.
std::string PlaceInStructure(const std::vector<UInt8>& b, size_t offset) {
  using namespace pseudores;
  if (b.size() < size_t(kHeaderBlockSize)) return "the header";
  if (offset < size_t(kHeaderBlockSize)) return "the header";
  const UInt32 listOffset = platform::ReadBE32(&b[kHeaderTypeListOffset]);
  const UInt32 listLength = platform::ReadBE32(&b[kHeaderTypeListLength]);
  if (SInt64(offset) >= SInt64(listOffset) && SInt64(offset) < SInt64(listOffset) + listLength)
    return "the type list";
  if (SInt64(listOffset) + listLength <= SInt64(b.size()) && listLength >= 2) {
    size_t at = listOffset + 2;
    const size_t end = listOffset + listLength;
    const UInt16 typeCount = platform::ReadBE16(&b[listOffset]);
    for (UInt16 t = 0; t < typeCount && at + kTypeRecordHeadSize <= end; ++t) {
      const UInt16 count = platform::ReadBE16(&b[at]);
      const ResType type = platform::ReadBE32(&b[at + 2]);
      at += kTypeRecordHeadSize;
      for (UInt16 e = 0; e < count && at + kEntrySize <= end; ++e, at += kEntrySize) {
        const UInt32 address = platform::ReadBE32(&b[at + kEntryAddress]);
        const UInt32 length = platform::ReadBE32(&b[at + kEntryLength]);
        const SInt16 id = SInt16(platform::ReadBE16(&b[at + kEntryId]));
        if (SInt64(offset) >= SInt64(address) &&
            SInt64(offset) < SInt64(address) + kBlockHeaderSize + length)
          return "resource '" + FourChars(type) + "' " + std::to_string(id);
      }
    }
  }
  return "the allocation map or free space";
}

// 0 when every file matches; else says where the first difference is.
int CheckAgainst(const std::string& samples) {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/q7sample.XXXXXX";
  std::vector<char> buffer(tmpl.begin(), tmpl.end());
  buffer.push_back('\0');
  const char* made = mkdtemp(buffer.data());
  if (made == nullptr) Fail("cannot make a temporary folder in " + tmpl);
  const std::string folder = made;
  int status = 0;
  try {
    Generate(folder, samples + "/methods");
    for (const char* name : {kStructureName, kCompanionName, kListingName}) {
      const std::string fresh = ReadFile(folder + "/" + name);
      std::ifstream in(samples + "/" + name, std::ios::binary);
      const std::string kept = in ? std::string(std::istreambuf_iterator<char>(in), {}) : "";
      if (fresh == kept) continue;
      const size_t at =
          size_t(std::mismatch(fresh.begin(), fresh.end(), kept.begin(), kept.end()).first -
                 fresh.begin());
      std::string where;
      if (std::string(name) == kStructureName) {
        where = " in " + PlaceInStructure(std::vector<UInt8>(fresh.begin(), fresh.end()), at);
      } else if (std::string(name) == kListingName) {
        where = " (line " +
                std::to_string(1 + std::count(fresh.begin(), fresh.begin() + at, '\n')) + ")";
      }
      std::fprintf(stderr,
                   "q7sample: %s/%s differs from a fresh generation at offset %zu%s (sizes %zu "
                   "kept, %zu fresh); regenerate with `cmake --build <build folder> --target %s`, "
                   "read the diff of %s and commit\n",
                   samples.c_str(), name, at, where.c_str(), kept.size(), fresh.size(),
                   kRegenerateTarget, kListingName);
      status = 1;
    }
  } catch (...) {
    std::filesystem::remove_all(folder);
    throw;
  }
  std::filesystem::remove_all(folder);
  return status;
}

// ---- q7sample --new: a database of one's own ----
//
// The tables file has one line per field, "TABLE FIELD TYPE [LENGTH]
// [OPTION...]" (docs/own-database.md): the tables in the order they first
// appear. Each table is made as a client's table definition is (request
// 67): a 'FIQ7' image that AddTableToNewStructure checks, normalises and
// stores over a table CreateTable adds. The users file names the users and
// groups with their passwords; it must be its owner's alone.

// Words of a line: blanks apart, "..." keeps blanks inside (\" and \\ in
// it); a "#" outside quotes starts a comment. False with `what` when a quote
// is left open.
bool LineWords(const std::string& line, std::vector<std::string>* words, std::string* what) {
  words->clear();
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      std::string word;
      for (++i; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        word.push_back(line[i]);
      }
      if (i >= line.size()) {
        *what = "a closing quote";
        return false;
      }
      ++i;
      words->push_back(word);
    } else {
      const size_t end = line.find_first_of(" \t\r", i);
      words->push_back(line.substr(i, end == std::string::npos ? std::string::npos : end - i));
      i = end == std::string::npos ? line.size() : end;
    }
  }
  return true;
}

// Each line of a tables or users file that holds words, with its place
// ("FILE, line N") for the faults; a line that cannot be cut into words
// fails there.
void ForEachWordLine(std::istream& in, const std::string& path,
                     const std::function<void(const std::string& place,
                                              const std::vector<std::string>& words)>& each) {
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const std::string place = path + ", line " + std::to_string(number);
    std::vector<std::string> w;
    std::string what;
    if (!LineWords(line, &w, &what)) Fail(place + ": expected " + what);
    if (!w.empty()) each(place, w);
  }
}

std::string Lower(std::string text) {
  for (char& c : text) c = char(std::tolower(UInt8(c)));
  return text;
}

// A table's, field's, user's or group's name from the file, in Mac Roman:
// 1 to `most` characters, none a control character or a bracket (which
// would end "[Table]Field" early).
std::string NameOf(const std::string& place, const std::string& word, const char* kind,
                   size_t most = kMaxFieldNameLength) {
  std::string name;
  if (!MacRomanOfUtf8(word, &name))
    Fail(place + ": the " + kind + " name \"" + word +
         "\" is not UTF-8 text that Mac Roman, the structure's character set, can hold");
  if (name.empty() || name.size() > most)
    Fail(place + ": expected a " + kind + " name of 1 to " + std::to_string(most) +
         " characters, found \"" + word + "\"");
  for (const char c : name)
    if (UInt8(c) < 0x20 || c == '[' || c == ']' || c == 0x7F)
      Fail(place + ": the " + kind + " name \"" + word +
           "\" holds a bracket or a control character, which a name cannot");
  return name;
}

struct NewField {
  std::string name;  // Mac Roman
  UInt8 type = kFieldAlpha;
  SInt16 length = 0;
  bool indexed = false, unique = false, mandatory = false;
  SInt16 relatedTable = 0, relatedField = 0;
  UInt8 relationBits = 0;  // the relation byte's options (RelationModes.h)
};
struct NewTable {
  std::string name;  // Mac Roman
  std::vector<NewField> fields;
};

struct TypeWord {
  const char* word;
  UInt8 type;
};
// The types a table of one's own may hold; subtables are made by the
// structure editor only.
constexpr TypeWord kTypeWords[] = {{"alpha", kFieldAlpha},     {"text", kFieldText},
                                   {"real", kFieldReal},       {"integer", kFieldInteger},
                                   {"longint", kFieldLongint}, {"date", kFieldDate},
                                   {"time", kFieldTime},       {"boolean", kFieldBoolean},
                                   {"picture", kFieldPicture}, {"blob", kFieldBlob}};
constexpr SInt16 kLongestAlpha = 80;

std::string TypeWordsList() {
  std::string list;
  for (const TypeWord& t : kTypeWords) list += std::string(list.empty() ? "" : ", ") + t.word;
  return list;
}
const char* TypeWordOf(UInt8 type) {
  for (const TypeWord& t : kTypeWords)
    if (t.type == type) return t.word;
  return "?";
}

// The relation byte's bit an option after "related TABLE.FIELD" sets; 0
// for a word that is none.
UInt8 RelationOptionBit(const std::string& option) {
  if (option == "automatic") return UInt8(kRelationManyToOneAutomatic);
  if (option == "wildcard") return UInt8(kRelationWildcardChoice);
  if (option == "offer-create") return UInt8(kRelationProposeCreation);
  if (option == "offer-create-empty") return UInt8(kRelationCreateEvenWhenEmpty);
  return 0;
}

// The tables of a tables file; every fault names the file, the line and
// what was expected there.
std::vector<NewTable> ReadTablesFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read the tables file " + path + ": " + std::strerror(errno));
  std::vector<NewTable> tables;
  const auto tableNamed = [&tables](const std::string& name) -> NewTable* {
    for (NewTable& t : tables)
      if (Lower(t.name) == Lower(name)) return &t;
    return nullptr;
  };
  ForEachWordLine(in, path, [&](const std::string& place, const std::vector<std::string>& w) {
    if (w.size() < 3)
      Fail(place + ": expected TABLE FIELD TYPE [LENGTH] [OPTION...], found " +
           std::to_string(w.size()) + " word" + (w.size() == 1 ? "" : "s"));
    NewField f;
    const std::string tableName = NameOf(place, w[0], "table");
    f.name = NameOf(place, w[1], "field");
    const std::string typeWord = Lower(w[2]);
    const auto type = std::find_if(std::begin(kTypeWords), std::end(kTypeWords),
                                   [&typeWord](const TypeWord& t) { return typeWord == t.word; });
    if (type == std::end(kTypeWords))
      Fail(place + ": expected a type (" + TypeWordsList() + "), found \"" + w[2] + "\"");
    f.type = type->type;
    size_t i = 3;
    if (f.type == kFieldAlpha) {
      char* end = nullptr;
      const long length = i < w.size() ? std::strtol(w[i].c_str(), &end, 10) : 0;
      if (i >= w.size() || *end != '\0' || w[i].empty() || length < 1 || length > kLongestAlpha)
        Fail(place + ": expected the alpha field's length, 1 to " + std::to_string(kLongestAlpha) +
             ", after \"alpha\"" + (i < w.size() ? ", found \"" + w[i] + "\"" : ""));
      f.length = SInt16(length);
      ++i;
    }
    for (; i < w.size(); ++i) {
      const std::string option = Lower(w[i]);
      if (option == "indexed" || option == "unique") {
        if (!IsIndexableFieldType(f.type))
          Fail(place + ": a " + TypeWordOf(f.type) + " field cannot be " + option +
               " (only alpha, real, integer, longint, date, time and boolean fields have an "
               "index)");
        f.indexed = true;
        f.unique |= option == "unique";
      } else if (option == "mandatory") {
        f.mandatory = true;
      } else if (option == "related") {
        const std::string target = i + 1 < w.size() ? w[i + 1] : "";
        const size_t dot = target.find('.');
        if (dot == std::string::npos)
          Fail(place + ": expected TABLE.FIELD after \"related\"" +
               (target.empty() ? "" : ", found \"" + target + "\""));
        const NewTable* to = tableNamed(NameOf(place, target.substr(0, dot), "table"));
        if (to == nullptr || Lower(to->name) == Lower(tableName))
          Fail(place + ": \"related " + target +
               "\" names no table of the lines above (a relation goes to a table defined "
               "before this one)");
        const std::string fieldName = Lower(NameOf(place, target.substr(dot + 1), "field"));
        size_t n = 0;
        while (n < to->fields.size() && Lower(to->fields[n].name) != fieldName) ++n;
        if (n == to->fields.size())
          Fail(place + ": \"related " + target + "\" names no field of " + w[i + 1].substr(0, dot));
        if (to->fields[n].type != f.type)
          Fail(place + ": a " + TypeWordOf(f.type) + " field cannot be related to the " +
               TypeWordOf(to->fields[n].type) + " field " + target +
               " (expected a field of the same type)");
        if (f.type == kFieldText || f.type == kFieldPicture || f.type == kFieldBlob ||
            f.type == kFieldInteger)
          Fail(place + ": a " + TypeWordOf(f.type) +
               " field cannot be related (alpha, real, longint, date, time and boolean fields "
               "can)");
        f.relatedTable = SInt16(to - tables.data() + 1);
        f.relatedField = SInt16(n + 1);
        ++i;
      } else if (const UInt8 bit = RelationOptionBit(option); bit != 0) {
        if (f.relatedTable == 0)
          Fail(place + ": \"" + option + "\" is an option of a relation: expected it after " +
               "\"related TABLE.FIELD\"");
        f.relationBits |= bit;
      } else {
        Fail(place + ": expected an option (indexed, unique, mandatory, related TABLE.FIELD)" +
             (f.type != kFieldAlpha && i == 3 && std::isdigit(UInt8(w[i][0]))
                  ? std::string(", found a length, which only an alpha field takes")
                  : ", found \"" + w[i] + "\""));
      }
    }
    NewTable* table = tableNamed(tableName);
    if (table == nullptr) {
      if (tables.size() >= size_t(kMaxTables))
        Fail(place + ": a structure holds at most " + std::to_string(kMaxTables) + " tables");
      tables.push_back(NewTable{tableName, {}});
      table = &tables.back();
    }
    for (const NewField& other : table->fields)
      if (Lower(other.name) == Lower(f.name))
        Fail(place + ": the table " + w[0] + " has a field " + w[1] + " already");
    if (table->fields.size() >= size_t(kMaxFieldsPerTable))
      Fail(place + ": a table holds at most " + std::to_string(kMaxFieldsPerTable) + " fields");
    table->fields.push_back(f);
  });
  if (tables.empty()) Fail(path + ": expected at least one line TABLE FIELD TYPE, found none");
  return tables;
}

struct NewUsers {
  std::vector<UserSpec> users;
  std::vector<GroupSpec> groups;
  SInt32 designGroup = 0;  // main group number from 1; 0 everybody
};

// The users file's text, read only when the file is its owner's alone: a
// password file others may read is refused before a byte of it is read.
std::string ReadOwnerOnlyFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) Fail("cannot open the users file " + path + ": " + std::strerror(errno));
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    Fail("the users file " + path + " is not a plain file");
  }
  if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0 || st.st_uid != geteuid()) {
    close(fd);
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
    Fail("the users file " + path + " holds passwords but " +
         (st.st_uid != geteuid()
              ? "belongs to another user (uid " + std::to_string(st.st_uid) +
                    "): copy it to a file of your own and chmod 600 it"
              : std::string("has mode ") + mode + ", which lets other users read it: chmod 600 " +
                    path + " and change the passwords it held"));
  }
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int e = errno;
      close(fd);
      Fail("cannot read the users file " + path + ": " + std::strerror(e));
    }
    if (n == 0) break;
    text.append(buffer, size_t(n));
  }
  close(fd);
  return text;
}

// "user NAME [PASSWORD]", "group NAME MEMBER..." (users and groups of the
// lines above) and "design GROUP" lines; the first user is the Designer,
// the second the Administrator.
NewUsers ReadUsersFile(const std::string& path) {
  NewUsers out;
  std::istringstream in(ReadOwnerOnlyFile(path));
  const auto userNumber = [&out](const std::string& name) {
    for (size_t u = 0; u < out.users.size(); ++u)
      if (Lower(out.users[u].name) == Lower(name)) return SInt16(u + 1);
    return SInt16(0);
  };
  const auto groupNumber = [&out](const std::string& name) {
    for (size_t g = 0; g < out.groups.size(); ++g)
      if (Lower(out.groups[g].name) == Lower(name)) return SInt16(g + 1);
    return SInt16(0);
  };
  ForEachWordLine(in, path, [&](const std::string& place, const std::vector<std::string>& w) {
    const std::string kind = Lower(w[0]);
    if (kind == "user") {
      if (w.size() < 2 || w.size() > 3)
        Fail(place + ": expected user NAME [PASSWORD] (quote a name or password with blanks)");
      UserSpec u{NameOf(place, w[1], "user"), ""};
      if (userNumber(u.name) != 0) Fail(place + ": the user " + w[1] + " is named above already");
      if (w.size() == 3 && (!MacRomanOfUtf8(w[2], &u.password) || u.password.empty() ||
                            u.password.size() > size_t(kUserPasswordMax)))
        Fail(place + ": expected a password of 1 to " + std::to_string(kUserPasswordMax) +
             " Mac Roman characters (leave it out for none)");
      // The Designer's password turns the passwords on: without one the
      // server lets every log-in in as the Designer, whatever the others'.
      if (out.users.empty() && u.password.empty())
        Fail(place + ": expected a password for " + w[1] +
             ", the first user and so the Designer: without it every log-in is the "
             "Designer's, whatever the other passwords");
      out.users.push_back(u);
    } else if (kind == "group") {
      if (w.size() < 2) Fail(place + ": expected group NAME MEMBER...");
      GroupSpec g{NameOf(place, w[1], "group"), {}};
      if (groupNumber(g.name) != 0) Fail(place + ": the group " + w[1] + " is named above already");
      for (size_t i = 2; i < w.size(); ++i) {
        std::string member;
        if (!MacRomanOfUtf8(w[i], &member)) member.clear();
        if (const SInt16 user = userNumber(member)) {
          g.members.push_back(user);
        } else if (const SInt16 group = groupNumber(member)) {
          g.members.push_back(SInt16(kGroupNumberBase + group));
        } else {
          Fail(place + ": expected a member that a user or group line above names, found \"" +
               w[i] + "\"");
        }
      }
      out.groups.push_back(g);
    } else if (kind == "design") {
      if (w.size() != 2) Fail(place + ": expected design GROUP");
      if (out.designGroup != 0) Fail(place + ": the design access group is named above already");
      out.designGroup = groupNumber(w[1]);
      if (out.designGroup == 0)
        Fail(place + ": expected a group that a group line above names, found \"" + w[1] + "\"");
    } else {
      Fail(place +
           ": expected a line user NAME [PASSWORD], group NAME MEMBER... or design "
           "GROUP, found \"" +
           w[0] + "\"");
    }
  });
  if (out.users.empty())
    Fail(path + ": expected at least one user line (the Designer), found none");
  return out;
}

// A table's definition, as a client sends it with request 67: the header,
// its box, and one descriptor per field.
std::vector<UInt8> TableDefinition(const NewTable& t, const Rect& box) {
  TableStructure structure;
  structure.SetBox(box);
  for (const NewField& f : t.fields) {
    const SInt16 n = structure.AddField(f.name, f.type);
    if (n == 0) Fail("[" + Utf8OfMacRoman(t.name) + "] has too many fields");
    FieldDescriptor d = structure.Field(n);
    if (f.type == kFieldAlpha) d.SetAlphaLength(f.length);
    d.SetFlags(UInt8((f.indexed ? kFieldIndexed : 0) | (f.unique ? kFieldUnique : 0) |
                     (f.mandatory ? kFieldMandatory : 0)));
    d.SetRelatedTable(f.relatedTable);
    d.SetRelatedField(f.relatedField);
    d.SetFlags2(f.relationBits);
  }
  return structure.Bytes();
}

// Boxes side by side, as the sample's are: 40 units apart, each as high as
// its field lines.
Rect NewTableBox(size_t index, const NewTable& t) {
  const SInt16 left = SInt16(40 + 220 * SInt16(index % 8));
  const SInt16 top = SInt16(40 + 300 * SInt16(index / 8));
  const SInt16 lines = SInt16(std::min<size_t>(t.fields.size(), 20));
  return Rect{top, left, SInt16(top + 16 + 13 * lines + 14), SInt16(left + 180)};
}

void BuildNewTables(SInt16 file, const std::vector<NewTable>& tables) {
  if (!InitStructureFile(file)) Fail("the empty structure", PseudoResError());
  SetBaseFile(FindPseudoResFile(file));
  for (size_t i = 0; i < tables.size(); ++i) {
    const std::vector<UInt8> definition = TableDefinition(tables[i], NewTableBox(i, tables[i]));
    NewTableInfo info;
    Check(server::AddTableToNewStructure(definition.data(), SInt64(definition.size()), &info),
          std::string("[").append(Utf8OfMacRoman(tables[i].name)) + "]");
    // The name, as a client names its new table: its entry of 'WNQ7' 0.
    Handle names = GetPseudoResource('WNQ7', 0, false);
    if (names == nullptr || info.table < 1 || GetHandleSize(names) < kTableNameSize * info.table)
      Fail("the table names", PseudoResError());
    UInt8* slot = reinterpret_cast<UInt8*>(*names) + kTableNameSize * (info.table - 1);
    std::memset(slot, 0, kTableNameSize);
    PString(tables[i].name, slot);
    ChangedPseudoResource(names);
    UpdatePseudoResFile(file);
    Check(PseudoResError(), "the name of [" + Utf8OfMacRoman(tables[i].name) + "]");
  }
  SetBaseFile(nullptr);
  OpenTableStructures().Clear();
}

// Writes the new structure and its companion resource file. Everything is
// read and checked first; the files are made under passing names beside the
// output and take their own only when whole, so a failed or killed run
// leaves no database behind, and an existing one is never written over.
void GenerateNew(const std::string& structure, const std::vector<NewTable>& tables,
                 const NewUsers* users, const std::string& methodsFolder,
                 const std::string& formsFolder) {
  const std::vector<MethodSpec> specs =
      methodsFolder.empty() ? std::vector<MethodSpec>{} : MethodsOfFolder(methodsFolder);
  const std::string companion = structure.substr(0, structure.size() - 4) + ".RSR";
  for (const std::string& path : {structure, companion})
    if (access(path.c_str(), F_OK) == 0)
      Fail(path + " exists: --new never writes over a database (remove it, or name another)");
  const std::string making = structure + ".making";
  const std::string makingCompanion = companion + ".making";
  for (const std::string& path : {making, makingCompanion}) std::remove(path.c_str());

  platform::ManualClock clock;
  StartUp(&clock);
  clock.SetUnixSeconds(std::time(nullptr));
  LoadPluginCommands("");
  const auto cleanUp = [&] {
    plugins::ReleasePlugins();
    platform::CloseAllResFiles();
    platform::SetClock(nullptr);
  };
  const SInt16 file = CreatePseudoResFile(platform::ColonPathFromPosix(making), 'Q706', 'BAS5');
  if (file <= 0) {
    cleanUp();
    Fail("cannot create " + making, PseudoResError());
  }
  UsePseudoResFile(file);
  try {
    BuildNewTables(file, tables);
    BuildUsersAndGroups(users ? users->users : std::vector<UserSpec>{},
                        users ? users->groups : std::vector<GroupSpec>{});
    if (users != nullptr) WriteDesignAccessGroup(users->designGroup);
    Check(LoadTableStructures(), "the tables");
    if (!specs.empty() || !formsFolder.empty()) BuildMethods(methodsFolder, specs, formsFolder);
    OpenTableStructures().Clear();
    UpdatePseudoResFile(file);
    Check(PseudoResError(), "writing the structure");
  } catch (const Failure&) {
    SetBaseFile(nullptr);
    OpenTableStructures().Clear();
    SecurityManager().UninstallSecurityProvider();
    ClosePseudoResFile(file, false);
    std::remove(making.c_str());
    cleanUp();
    throw;
  }
  SecurityManager().UninstallSecurityProvider();
  ClosePseudoResFile(file, true);
  const OSErr made = FSCreateResourceFile(FSRef{makingCompanion});
  cleanUp();
  if (made != noErr) {
    std::remove(making.c_str());
    Fail("cannot create " + makingCompanion, made);
  }
  // Each file reaches the disk before its name does, and link() refuses a
  // name someone took meanwhile. The structure holds the users' passwords,
  // so both files are their owner's alone, as the server's copy of the
  // sample is.
  for (const std::string& path : {making, makingCompanion}) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && fchmod(fd, 0600) == 0 && fsync(fd) == 0;
    if (fd >= 0) close(fd);
    if (!synced) {
      std::remove(making.c_str());
      std::remove(makingCompanion.c_str());
      Fail("cannot write " + path + " to the disk: " + std::strerror(errno));
    }
  }
  if (link(makingCompanion.c_str(), companion.c_str()) != 0 ||
      link(making.c_str(), structure.c_str()) != 0) {
    const int e = errno;
    if (access(structure.c_str(), F_OK) != 0) std::remove(companion.c_str());
    std::remove(making.c_str());
    std::remove(makingCompanion.c_str());
    Fail("cannot name the new database " + structure + ": " + std::strerror(e));
  }
  std::remove(making.c_str());
  std::remove(makingCompanion.c_str());
  const std::string folder = std::filesystem::path(structure).parent_path().string();
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool dirSynced = dir >= 0 && fsync(dir) == 0;
  if (dir >= 0) close(dir);
  if (!dirSynced)
    Fail("cannot write the folder " + folder + " to the disk: " + std::strerror(errno));
}

}  // namespace

// The sample's label file (--labels), beside the database: [Customers]
// on a US Letter sheet of 3 x 7 labels, each a title, a field block of the
// name with the credit on the line below, and a frame.
void WriteSampleLabels(const std::string& folder) {
  using namespace tools::labels;
  constexpr SInt16 kCustomersTable = 1;
  constexpr SInt16 kNameField = 2;
  constexpr SInt16 kCreditField = 4;
  LabelFileLayout layout;  // 3 columns of 192, 7 rows of 108 points
  LabelFileElement title;
  title.kind = 1;
  title.bounds = Rect{6, 8, 22, 184};
  title.text = "Customer";
  std::fill(std::begin(title.fillPattern), std::end(title.fillPattern), UInt8(0));
  LabelFileElement block;
  block.kind = 7;
  block.bounds = Rect{28, 8, 70, 184};
  block.references = {{kCustomersTable, kNameField}, {kCustomersTable, SInt16(-kCreditField)}};
  std::fill(std::begin(block.fillPattern), std::end(block.fillPattern), UInt8(0));
  LabelFileElement frame;
  frame.kind = 2;
  frame.bounds = Rect{2, 2, 106, 190};
  frame.frameThickness = 1;
  std::fill(std::begin(frame.fillPattern), std::end(frame.fillPattern), UInt8(0));
  const std::string path = folder + "/Address.lbl";
  if (SaveLabelFile(platform::ColonPathFromPosix(path),
                    WriteLabelIffFile(layout, {title, block, frame})) != noErr)
    Fail("cannot write " + path);
}

int main(int argc, char** argv) {
  bool check = false;
  std::string methods;
  std::string plugins;
  std::string output;
  std::string tablesFile;
  std::string usersFile;
  std::string formsFolder;
  bool labels = false;
  bool usage = false;
  std::vector<std::string> folders;
  for (int i = 1; i < argc && !usage; ++i) {
    const std::string arg = argv[i];
    const bool valued = i + 1 < argc;
    if (arg == "--check") {
      check = true;
    } else if (arg == "--methods" && valued && methods.empty()) {
      methods = argv[++i];
    } else if (arg == "--plugins" && valued && plugins.empty()) {
      plugins = argv[++i];
    } else if (arg == "--new" && valued && output.empty()) {
      output = argv[++i];
    } else if (arg == "--tables" && valued && tablesFile.empty()) {
      tablesFile = argv[++i];
    } else if (arg == "--forms" && valued && formsFolder.empty()) {
      formsFolder = argv[++i];
    } else if (arg == "--labels" && !labels) {
      labels = true;
    } else if (arg == "--users" && valued && usersFile.empty()) {
      usersFile = argv[++i];
    } else if (!arg.empty() && arg[0] != '-') {
      folders.push_back(arg);
    } else {
      usage = true;
    }
  }
  const bool makeNew = !output.empty();
  if (makeNew)
    usage |= !folders.empty() || check || !plugins.empty() || tablesFile.empty() || labels;
  else
    usage |= folders.size() != 1 || (check && !methods.empty()) ||
             (methods.empty() && (!plugins.empty() || !formsFolder.empty() || labels)) ||
             !tablesFile.empty() || !usersFile.empty();
  if (usage) {
    std::fprintf(stderr,
                 "usage: q7sample [--check] samples_folder\n"
                 "       q7sample --methods methods_folder [--plugins plugins_folder] "
                 "[--forms forms_folder] [--labels] output_folder\n"
                 "       q7sample --new OUTPUT.Q7B --tables FILE [--methods FOLDER] [--forms "
                 "FOLDER] [--users FILE]\n"
                 "(the passwords come from the users file, which must be its owner's alone; "
                 "docs/own-database.md)\n");
    return 2;
  }
  const auto absolute = [](const std::string& path) {
    std::error_code ec;
    std::string made = std::filesystem::absolute(path, ec).lexically_normal().string();
    if (!made.empty() && made.back() == '/') made.pop_back();
    return made;
  };
  try {
    if (makeNew) {
      // The structure's own name: the extension the server looks for.
      std::filesystem::path structure = absolute(output);
      const std::string name = NewStructureName(structure.filename().string());
      structure.replace_filename(name);
      const std::vector<NewTable> tables = ReadTablesFile(tablesFile);
      NewUsers users;
      if (!usersFile.empty()) users = ReadUsersFile(usersFile);
      std::error_code ec;
      std::filesystem::create_directories(structure.parent_path(), ec);
      if (ec) Fail("cannot make " + structure.parent_path().string() + ": " + ec.message());
      GenerateNew(structure.string(), tables, usersFile.empty() ? nullptr : &users,
                  methods.empty() ? "" : absolute(methods),
                  formsFolder.empty() ? "" : absolute(formsFolder));
      size_t fields = 0;
      for (const NewTable& t : tables) fields += t.fields.size();
      std::printf("q7sample: made %s: %zu table%s, %zu field%s, %zu user%s\n",
                  std::filesystem::path(output).replace_filename(name).string().c_str(),
                  tables.size(), tables.size() == 1 ? "" : "s", fields, fields == 1 ? "" : "s",
                  users.users.size(), users.users.size() == 1 ? "" : "s");
      return 0;
    }
    const std::string folder = absolute(folders[0]);
    if (check) return CheckAgainst(folder);
    if (!methods.empty()) {
      // The sample's tables, users and preferences with the methods of the
      // folder in place of the sample's own.
      const std::string from = absolute(methods);
      const std::vector<MethodSpec> specs = MethodsOfFolder(from);
      std::error_code ec;
      std::filesystem::create_directories(folder, ec);
      if (ec) Fail("cannot make " + folder + ": " + ec.message());
      Generate(folder, from, specs, plugins.empty() ? "" : absolute(plugins),
               formsFolder.empty() ? "" : absolute(formsFolder));
      if (labels) WriteSampleLabels(folder);
    } else {
      Generate(folder, folder + "/methods");
    }
  } catch (const Failure& f) {
    std::fprintf(stderr, "q7sample: %s\n", f.text.c_str());
    return 1;
  }
  return 0;
}
