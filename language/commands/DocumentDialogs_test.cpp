/*
 * Runs path splitting, path resolution, file creation, the file-type table, DOCUMENT and both
 * dialogs against real files in a scratch folder that stands in for the database folder.
 * Expectations are mostly rows of a local case table, and results are compared as POSIX paths, so
 * a specification is judged by the item it leads to. The table, DOCUMENT, the script switches, the
 * memory hooks and the list of asked questions are process-wide. Tests therefore set them before a
 * call, and the fixture or the test itself puts them back afterwards.
 */
#include "language/commands/DocumentDialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "framework/system/PathConversions.h"
#include "framework/system/TextSettings.h"
#include "language/commands/DocumentTestSupport.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/ResponderTestSupport.h"
#include "platform/Script.h"
#include "shell/ApplicationGlobals.h"

namespace language::commands {
namespace {

using language::commands::test::PathString;

// Adds readers for specifications, catalog data and the raw type table to the document fixture.
// Its SetUp is inherited and forgets the type table, so a test starts with none built.
class DocumentDialogsTest : public language::commands::test::DocumentFixture {
 protected:
  // The switches set by tests are put back before the base teardown, so that its cleanup runs with
  // normal allocation and single-byte text.
  void TearDown() override {
    platform::sim::ResetMemoryHooks();
    platform::sim::SetDoubleByteScript(false);
    TextSettings().doubleByteScriptActive = 0;
    language::commands::test::DocumentFixture::TearDown();
  }

  // The POSIX path a specification names, "" when it cannot be built.
  static std::string PosixOf(const FSSpec& spec) {
    std::string posix;
    return FSSpecToPosixPath(spec, &posix) ? posix : std::string();
  }
  // A failed catalog call is recorded but does not stop the test. The caller then compares against
  // a default FSCatalogInfo, so the failure carrying the file name is the one to read first.
  FSCatalogInfo Catalog(const std::string& name) {
    FSCatalogInfo info;
    EXPECT_EQ(FSGetCatalogInfo(FSRef{Posix(name)}, &info), noErr) << name;
    return info;
  }
  // The types of the table in order, up to its terminator.
  static std::vector<OSType> TableTypes() {
    // Reads the table but never builds it: before a lookup or a load the handle is nil and the
    // answer is an empty list.
    std::vector<OSType> types;
    Handle table = FileTypeTable();
    if (!table) return types;
    const UInt8* p = reinterpret_cast<const UInt8*>(*table);
    // Only the zero type ends this walk, not the handle's size. With two entries it reads offsets
    // 0 and 40, then finds the terminator at 80. A table without one would be read past its end.
    for (Size at = 0; platform::ReadBE32(p + at) != 0; at += kFileTypeEntrySize)
      types.push_back(platform::ReadBE32(p + at));
    return types;
  }
  // Locates the terminator from the handle's size instead of walking to it, so leftover bytes or a
  // partial entry show up. Two entries make 88 bytes: 88 - 8 is a multiple of 40, and the
  // terminator starts at 80. An ASSERT here leaves only this helper, not the calling test.
  static void ExpectTerminated() {
    Handle table = FileTypeTable();
    ASSERT_NE(table, nullptr);
    const Size size = GetHandleSize(table);
    ASSERT_EQ((size - kFileTypeTerminatorSize) % kFileTypeEntrySize, 0);
    const UInt8* end = reinterpret_cast<const UInt8*>(*table) + size - kFileTypeTerminatorSize;
    EXPECT_EQ(platform::ReadBE32(end), 0u);
    EXPECT_EQ(platform::ReadBE32(end + 4), 0x003F3F3Fu);
  }
};

TEST_F(DocumentDialogsTest, SplitPathNameCutsAfterTheLastSingleByteColon) {
  struct Case {
    std::string path, folder, name;
    bool doubleByte;
  };
  // The last two rows hold the same bytes and differ only in the script flag. With it the final
  // ':' belongs to the name, without it the same ':' ends the folder part and the name is empty.
  const Case cases[] = {
      {"Disk:Folder:File", "Disk:Folder:", "File", false},
      {"Disk:Folder:", "Disk:Folder:", "", false},
      {"File", "", "File", false},
      {"", "", "", false},
      {":File", ":", "File", false},
      // 0x81 starts a double-byte character whose second byte is ':'.
      {"Disk:\x81:", "Disk:", "\x81:", true},
      {"Disk:\x81:", "Disk:\x81:", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The simulated script and the program's own setting are two separate switches and must agree,
    // otherwise the split would run in a mixed state.
    platform::sim::SetDoubleByteScript(c.doubleByte);
    TextSettings().doubleByteScriptActive = c.doubleByte ? 1 : 0;
    PathString path(c.path);
    Str255 folder, name;
    SplitPathName(path, folder, name);
    EXPECT_EQ(PathString("").Text(), "");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(folder + 1), folder[0]), c.folder);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), c.name);
    // In place: the path itself may receive either part.
    SplitPathName(path, nullptr, path);
    // Source and destination were the same buffer in that call, so the name had to move to the
    // front intact: "Disk:Folder:File" becomes "File".
    EXPECT_EQ(path.Text(), c.name);
  }
}

TEST_F(DocumentDialogsTest, PathsResolveAsTheCommandResolverDoes) {
  MakeFolder("Out");
  WriteFile("Out/a.txt", "a");
  // 44 characters, beyond the 31 that HFS allowed in a file name, so a resolver that shortens
  // names would miss this file.
  const std::string longName = std::string(40, 'n') + ".txt";
  WriteFile(longName, "long");
  SInt16 vRefNum = 0;
  SInt32 dirID = 0;
  {
    // Gets the volume and directory numbers of Out by way of specification, reference and folder
    // ID. The rows below that pass them are relative to Out, not to the database folder.
    FSSpec out;
    ASSERT_EQ(FSMakeFSSpec(0, 0, Colon("Out"), &out), noErr);
    FSRef ref;
    ASSERT_EQ(FSpMakeFSRef(out, &ref), noErr);
    ASSERT_EQ(FSGetFolderID(ref, &vRefNum, &dirID), noErr);
  }
  struct Case {
    SInt16 vRefNum;
    SInt32 dirID;
    std::string path;
    OSErr err;
    std::string posix;  // "" when nothing may be filled
  };
  // The same name lands in different places depending on the folder given: "a.txt" with Out's
  // numbers is Out/a.txt, while a full path ignores those numbers. A missing item still has a
  // location, but a missing folder part has none, which is why those rows expect no path.
  const Case cases[] = {
      {0, 0, ":Out:a.txt", noErr, "Out/a.txt"},
      {0, 0, longName, noErr, longName},
      {0, 0, Colon("Out:a.txt"), noErr, "Out/a.txt"},
      {0, 0, Posix("Out/a.txt"), noErr, "Out/a.txt"},
      {vRefNum, dirID, "a.txt", noErr, "Out/a.txt"},
      {vRefNum, dirID, Colon(longName), noErr, longName},
      {0, 0, ":Out:new.txt", fnfErr, "Out/new.txt"},
      {0, 0, ":Missing:a.txt", fnfErr, ""},
      {0, 0, Colon("Missing:a.txt"), fnfErr, ""},
      {0, 0, ":" + longName + ":a.txt", fnfErr, ""},  // a file is no folder
      {vRefNum, dirID, ":Missing:a.txt", fnfErr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    FSSpec spec;
    // A marker value: when the folder part cannot be found, the specification must come back
    // untouched, and the check below looks for this zero.
    spec.parID = 0;
    FSRef ref;
    EXPECT_EQ(PathToFSSpec(c.vRefNum, c.dirID, PathString(c.path), &spec, &ref), c.err);
    if (c.posix.empty()) {
      EXPECT_EQ(spec.parID, 0);
      continue;
    }
    // Also reached by the fnfErr row for new.txt: specification and reference must both lead to
    // the place where the file would be, since a caller creates it from them.
    EXPECT_EQ(PosixOf(spec), Posix(c.posix));
    EXPECT_EQ(ref.posixPath, Posix(c.posix));
  }
}

TEST_F(DocumentDialogsTest, MakingAFileOrFolderNeedsItsFolder) {
  const std::string path = ":Missing:x";
  FSSpec spec;
  EXPECT_EQ(PathToFileRef(0, 0, PathString(path), true, 'TEXT', 'Q706', &spec), fnfErr);
  EXPECT_EQ(CreateFolderAtPath(0, 0, PathString(path)), fnfErr);
  // Neither call may create the missing parent on the way to the item.
  EXPECT_FALSE(Exists("Missing"));

  const std::string longFolder = std::string(40, 'f');
  ASSERT_EQ(CreateFolderAtPath(0, 0, PathString(longFolder)), noErr);
  EXPECT_TRUE(std::filesystem::is_directory(Posix(longFolder)));
  EXPECT_EQ(CreateFolderAtPath(0, 0, PathString(longFolder)), dupFNErr);
  // The leading ':' makes the path relative. Without it the first part would be read as a volume
  // name. The long name now serves as the folder part, so it has to survive that lookup too.
  ASSERT_EQ(CreateFolderAtPath(0, 0, PathString(":" + longFolder + ":Inner")), noErr);
  EXPECT_TRUE(std::filesystem::is_directory(Posix(longFolder + "/Inner")));
}

TEST_F(DocumentDialogsTest, PathToFileRefReplacesOrTakesAnExistingFile) {
  struct Case {
    bool replace;
    std::string contentAfter;
  };
  const Case cases[] = {{true, ""}, {false, "old bytes"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.replace);
    // Written anew for both rows, because the replacing row leaves the file empty.
    WriteFile("doc.txt", "old bytes");
    // Foreign type, creator and an invisible flag make the later checks meaningful. In the row
    // that keeps the file, they can change only if the call sets them explicitly.
    ASSERT_EQ(FSSetFinderInfo(FSRef{Posix("doc.txt")}, 'XXXX', 'YYYY', kIsInvisible), noErr);
    FSSpec spec;
    ASSERT_EQ(PathToFileRef(0, 0, PathString("doc.txt"), c.replace, 'SETT', 'Q706', &spec), noErr);
    EXPECT_EQ(PosixOf(spec), Posix("doc.txt"));
    EXPECT_EQ(ReadFile("doc.txt"), c.contentAfter);
    const FSCatalogInfo info = Catalog("doc.txt");
    EXPECT_EQ(info.fileType, OSType('SETT'));
    EXPECT_EQ(info.fileCreator, OSType('Q706'));
    EXPECT_EQ(info.finderFlags, 0);
  }
  // A new file, and a folder in the way that is never deleted for a document.
  FSSpec spec;
  // Replacing when nothing is there yet is not an error.
  ASSERT_EQ(PathToFileRef(0, 0, PathString("new.txt"), true, 'TEXT', 'Q706', &spec), noErr);
  EXPECT_EQ(Catalog("new.txt").fileType, OSType('TEXT'));
  MakeFolder("Box");
  EXPECT_EQ(PathToFileRef(0, 0, PathString("Box"), true, 'TEXT', 'Q706', &spec), dupFNErr);
  EXPECT_TRUE(std::filesystem::is_directory(Posix("Box")));
}

TEST_F(DocumentDialogsTest, DocumentTakesThePathAsItsDeclarationAllows) {
  const std::string path = Colon("Folder:A document with a long name.txt");
  struct Case {
    bool declared;
    bool doubleByte;
    std::string path;
    std::string expected;
  };
  // In the double-byte case character 20 is the first byte of a pair: it
  // is left out rather than split.
  const std::string wide = std::string(19, 'a') + "\x81\x40" + "tail";
  // The declared length is 20. The long path is cut to exactly 20 bytes, the short one is not
  // padded, and in the wide row byte 20 would be half a pair, so 19 bytes remain.
  const Case cases[] = {
      {false, false, path, path},      {true, false, path, path.substr(0, 20)},
      {true, false, "short", "short"}, {true, true, wide, std::string(19, 'a')},
      {false, false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    platform::sim::SetDoubleByteScript(c.doubleByte);
    TextSettings().doubleByteScriptActive = c.doubleByte ? 1 : 0;
    // DOCUMENT is reset for each row because the previous one left its own value. The longint
    // shows that a variable of an unrelated type is turned into a text, even for an empty path.
    if (c.declared)
      Put("DOCUMENT", language::test::MakeFixed(20, "before"));
    else
      Put("DOCUMENT", language::test::MakeLongint(3));
    SetDocumentVariable(PathString(c.path));
    EXPECT_EQ(DocumentType(), c.declared ? kFixedStringType : kTextType);
    EXPECT_EQ(Document(), c.expected);
  }
}

TEST_F(DocumentDialogsTest, TheFileTypeTableComesFromTheResourcesAndStaysTerminated) {
  char extension[4];
  char name[33];
  // The fixture forgot the table, so this first lookup also builds it from the application's
  // resources.
  ASSERT_EQ(LookupFileTypeExtension('TEXT', extension, name), 1);
  EXPECT_STREQ(extension, "txt");
  EXPECT_STREQ(name, "Text document");
  EXPECT_EQ(LookupFileTypeExtension('SETT', nullptr, nullptr), 1);
  EXPECT_EQ(LookupFileTypeExtension('none', extension, name), 0);
  ExpectTerminated();

  // Kept for two comparisons: after a refused duplicate and after the rebuild at the end, both of
  // which must give exactly this list.
  const std::vector<OSType> loaded = TableTypes();
  EXPECT_NE(AddFileType('TEXT', "abc", "Other"), 0);
  EXPECT_EQ(TableTypes(), loaded);
  ASSERT_EQ(LookupFileTypeExtension('TEXT', extension, name), 1);
  EXPECT_STREQ(extension, "txt");

  EXPECT_EQ(AddFileType('NEW1', "ne1", "New one"), 0);
  ASSERT_EQ(LookupFileTypeExtension('NEW1', extension, name), 1);
  EXPECT_STREQ(extension, "ne1");
  EXPECT_STREQ(name, "New one");
  ExpectTerminated();

  // A growth that fails keeps the table as it was, terminated. The handle
  // has spare room, so the failure comes once an addition needs more.
  platform::sim::FailAllocationAfter(1);
  // Zero can mean "none failed yet" because a zero type marks the end of the table and is not
  // among those tried.
  OSType failed = 0;
  // Types are counted up as plain integers, so they are distinct and a refusal cannot come from a
  // duplicate. The bound of 1000 entries, 40000 bytes, ends the loop should growth never fail.
  for (OSType type = 'N000'; type < 'N000' + 1000 && failed == 0; ++type)
    if (AddFileType(type, "nnn", "Numbered") != 0) failed = type;
  // Allocation has to work again before the retry below, which adds the refused type successfully
  // and so shows that the failure left no trace of it.
  platform::sim::ResetMemoryHooks();
  ASSERT_NE(failed, 0u);
  ExpectTerminated();
  EXPECT_EQ(LookupFileTypeExtension(failed, nullptr, nullptr), 0);
  // The type just before the refused one was added, so the failure must not have cost the table
  // its last good entry. This relies on at least one addition having succeeded.
  EXPECT_EQ(LookupFileTypeExtension(failed - 1, nullptr, nullptr), 1);
  EXPECT_EQ(AddFileType(failed, "nnn", "Numbered"), 0);

  // Rebuilding starts from an empty table.
  LoadFileTypeTable();
  EXPECT_EQ(TableTypes(), loaded);
  EXPECT_EQ(LookupFileTypeExtension('NEW1', nullptr, nullptr), 0);
}

TEST_F(DocumentDialogsTest, TheTableTakesResourcesFromTheHighestIndexDown) {
  const std::string file = Posix("Types.rsrc");
  ASSERT_EQ(platform::CreateResFileAtPath(file), noErr);
  const SInt16 refNum = platform::OpenResFileAtPath(file, fsRdWrPerm);
  ASSERT_GT(refNum, 0);
  // Two resources, one of them with a stray tail that must not shift the
  // entries after it.
  const auto entry = [](const char* type, const char* ext, const char* name) {
    // Starting from 40 zero bytes supplies the name's terminator. The name begins at offset 7,
    // after four bytes of type and three of extension.
    std::string bytes(kFileTypeEntrySize, '\0');
    std::memcpy(bytes.data(), type, 4);
    std::memcpy(bytes.data() + 4, ext, 3);
    std::memcpy(bytes.data() + 7, name, std::strlen(name));
    return bytes;
  };
  // 82 bytes: two whole entries and two stray ones. The loader may take offsets 0 and 40 only, as
  // an entry at 80 would need 120 bytes.
  const std::string first = entry("ONE1", "on1", "One") + entry("TEXT", "zzz", "Shadow") + "xy";
  const std::string second = entry("TWO2", "tw2", "Two");
  for (const auto& [id, bytes] : {std::pair{300, first}, std::pair{301, second}}) {
    Handle h = NewHandle(Size(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    // AddResource hands the handle to the Resource Manager, so it is not disposed of here. The
    // name is an empty Pascal string, a single zero length byte.
    AddResource(h, kFileTypeTableResource, SInt16(id), reinterpret_cast<const UInt8*>("\x00"));
    ASSERT_EQ(ResError(), noErr);
  }
  std::vector<OSType> expected;
  std::string firstTextExtension;
  // Resources of the application's file count here too, so the expected list is gathered by the
  // same downward walk instead of being written out. Indexes start at 1.
  for (SInt16 i = CountResources(kFileTypeTableResource); i >= 1; --i) {
    Handle h = GetIndResource(kFileTypeTableResource, i);
    ASSERT_NE(h, nullptr);
    const UInt8* p = reinterpret_cast<const UInt8*>(*h);
    for (Size at = 0; at + kFileTypeEntrySize <= GetHandleSize(h); at += kFileTypeEntrySize) {
      expected.push_back(platform::ReadBE32(p + at));
      // TEXT can occur in more than one resource. The extension met first in this order is the one
      // a lookup must give.
      if (expected.back() == OSType('TEXT') && firstTextExtension.empty())
        firstTextExtension.assign(reinterpret_cast<const char*>(p + at + 4), 3);
    }
  }
  // Loads explicitly, since reading the raw table would not build it.
  LoadFileTypeTable();
  EXPECT_EQ(TableTypes(), expected);
  ExpectTerminated();
  // A lookup stops at the first entry of the type.
  char extension[4];
  ASSERT_EQ(LookupFileTypeExtension('TEXT', extension, nullptr), 1);
  EXPECT_EQ(std::string(extension), firstTextExtension);
  CloseResFile(refNum);
}

TEST_F(DocumentDialogsTest, LanguageCallersNeverAskAndNameNoDocumentWithAnEmptyPath) {
  platform::test::ScriptedResponder script;  // any question fails the test
  Put("DOCUMENT", language::test::MakeText("before"));
  PathString empty("");
  DocumentReply reply;
  // Neither 0 nor 1, so a zero afterwards proves that the call wrote the field.
  reply.good = 7;
  OSErr error = 0;
  // File creation is requested, yet an empty path leaves no step to run, so the error keeps its
  // starting value of -666.
  EXPECT_EQ(CreateDocumentDialog(empty, nullptr, false, 0, true, &reply, true, true, &error), 0);
  EXPECT_EQ(reply.good, 0);
  EXPECT_EQ(error, -666);
  EXPECT_EQ(Document(), "");
  EXPECT_EQ(DocumentType(), kTextType);

  // The first call emptied DOCUMENT. Without a new value the check after opening would pass even
  // if that call left it alone.
  Put("DOCUMENT", language::test::MakeText("before"));
  reply.good = 7;
  EXPECT_EQ(OpenDocumentDialog(empty, 0, true, &reply, nullptr, false, true), 0);
  EXPECT_EQ(reply.good, 0);
  EXPECT_EQ(Document(), "");
}

TEST_F(DocumentDialogsTest, CreatingWithoutADialogMakesTheFileWithTheReplaceFlag) {
  MakeFolder("Out");
  WriteFile("Out/a.txt", "old");
  struct Case {
    std::string path;
    OSType type;
    bool createFile;
    OSErr error;
    OSType madeType;    // 0: nothing made
    std::string posix;  // relative to the database folder
  };
  // The rows cover the default type for 0, a given type, a path resolved without making a file,
  // and a folder that does not exist.
  const Case cases[] = {
      {":Out:a.txt", 0, true, noErr, 'TEXT', "Out/a.txt"},
      {":Out:b.set", 'SETT', true, noErr, 'SETT', "Out/b.set"},
      {":Out:c.txt", 0, false, noErr, 0, "Out/c.txt"},
      {":Missing:c.txt", 0, true, fnfErr, 0, "Missing/c.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    PathString path(c.path);
    DocumentReply reply;
    OSErr error = 1;
    EXPECT_EQ(CreateDocumentDialog(path, nullptr, false, c.type, true, &reply, true, c.createFile,
                                   &error),
              0);
    // Holds for the missing folder as well: good says only that a path was given, and whether the
    // file could be made is told by error alone.
    EXPECT_EQ(reply.good, 1);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(path.Text(), c.path);  // the caller's path is left as it was
    EXPECT_EQ(Document(), c.path);
    const std::string posix = Posix(c.posix);
    if (c.madeType == 0) {
      EXPECT_FALSE(std::filesystem::exists(posix));
      continue;
    }
    EXPECT_EQ(PosixOf(reply.spec), posix);
    FSCatalogInfo info;
    ASSERT_EQ(FSGetCatalogInfo(FSRef{posix}, &info), noErr);
    EXPECT_EQ(info.fileType, c.madeType);
    EXPECT_EQ(info.fileCreator, shell::kApplicationCreator);
    // For a.txt this shows the replacement, as its three old bytes are gone.
    EXPECT_EQ(info.dataLogicalSize, 0);
  }
}

TEST_F(DocumentDialogsTest, OpeningWithoutADialogFollowsAnAlias) {
  MakeFolder("Out");
  WriteFile("Out/a.txt", "a");
  // A symbolic link plays the alias. The reply must name its target, while DOCUMENT keeps the path
  // as the caller wrote it.
  std::filesystem::create_symlink(Posix("Out/a.txt"), Posix("link"));
  PathString path("link");
  DocumentReply reply;
  OpenDocumentDialog(path, 'TEXT', true, &reply, nullptr, false, true);
  EXPECT_EQ(reply.good, 1);
  EXPECT_EQ(PosixOf(reply.spec), Posix("Out/a.txt"));
  EXPECT_EQ(Document(), "link");

  // A folder may be named with its colon, which is dropped.
  PathString folder(":Out:");
  OpenDocumentDialog(folder, 0, true, &reply, nullptr, true, true);
  EXPECT_EQ(folder.Text(), ":Out");
  EXPECT_EQ(Document(), ":Out");
}

TEST_F(DocumentDialogsTest, TheProgramsOwnCallersAskTheResponder) {
  MakeFolder("Out");
  WriteFile("Out/old.txt", "old");
  // The daemon cancels: no document, an empty path.
  {
    PathString path("");
    DocumentReply reply;
    OSErr error = 0;
    // No responder is scripted here, so the question is cancelled. A chosen filter gives a
    // positive index, hence the check for zero or less.
    EXPECT_LE(
        CreateDocumentDialog(path, nullptr, false, 'TEXT', false, &reply, false, false, &error), 0);
    EXPECT_EQ(reply.good, 0);
    EXPECT_EQ(error, -666);
    EXPECT_LE(OpenDocumentDialog(path, 0, false, &reply, nullptr, false, false), 0);
    EXPECT_EQ(reply.good, 0);
  }
  // Save with the start-at-path flag: starts in the path's folder proposing
  // its name; the chosen path comes back.
  platform::sim::TakeAskedQuestions();
  {
    platform::test::ScriptedResponder script;
    script.Expect(platform::QuestionKind::kFileDialog, "CreateDocumentDialog",
                  platform::Answer{noErr, 0, Colon("Out:new.txt")});
    // The path is not empty, so it is the start-at-path argument that makes the dialog run. The
    // answer names another file, which tells the chosen path from the proposed one.
    PathString path(":Out:proposed.txt");
    DocumentReply reply;
    OSErr error = 0;
    EXPECT_GT(CreateDocumentDialog(path, PathString("Save it"), true, 0, false, &reply, false,
                                   false, &error),
              0);
    const std::vector<platform::Question> asked = platform::sim::TakeAskedQuestions();
    ASSERT_EQ(asked.size(), 1u);
    const std::vector<std::string>& texts = asked[0].texts;
    // Looks for a text at any position, so the order of the dialog's texts is not fixed by this
    // test.
    const auto has = [&](const std::string& t) {
      return std::find(texts.begin(), texts.end(), t) != texts.end();
    };
    EXPECT_TRUE(has("Save it"));
    EXPECT_TRUE(has("proposed.txt"));
    EXPECT_TRUE(has(Colon("Out:"))) << ::testing::PrintToString(texts);
    EXPECT_EQ(reply.good, 1);
    EXPECT_EQ(error, noErr);
    EXPECT_EQ(path.Text(), Colon("Out:new.txt"));
    EXPECT_EQ(PosixOf(reply.spec), Posix("Out/new.txt"));
    EXPECT_FALSE(Exists("Out/new.txt"));  // only the create-file flag makes it
  }
  // Open lists the types with their names and the "Custom" entry.
  struct Case {
    OSType type;
    std::vector<std::string> entries;
  };
  // Here the whole list is compared, order included. The data file code expands to two named
  // types, and a single type shows the display name found in the file-type table.
  const Case cases[] = {
      {0, {"Custom", "Custom"}},
      {'$$$$', {"Data file", "Data segment", "Custom"}},
      {'SETT', {"Set document", "Custom"}},
      {'Q7UG', {"Document", "Custom", "Custom"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    platform::test::ScriptedResponder script;
    script.Expect(platform::QuestionKind::kFileDialog, "OpenDocumentDialog",
                  platform::Answer{noErr, 0, Colon("Out:old.txt")});
    // Must be empty in each round: opening asks only then, and the answer fills the path.
    PathString path("");
    DocumentReply reply;
    OpenDocumentDialog(path, c.type, false, &reply, nullptr, false, false);
    const std::vector<platform::Question> asked = platform::sim::TakeAskedQuestions();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].texts, c.entries);
    EXPECT_EQ(reply.good, 1);
    EXPECT_EQ(path.Text(), Colon("Out:old.txt"));
  }
}

}  // namespace
}  // namespace language::commands
