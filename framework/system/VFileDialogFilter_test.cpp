#include "framework/system/VFileDialogFilter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/DialogResourceBytes.h"
#include "framework/system/VMacResFile.h"
#include "framework/system/VSystem.h"
#include "platform/Endian.h"
#include "platform/TestTempFolder.h"

namespace {

using namespace dialogbytes;

std::vector<UInt8> Header(UInt8 flags, SInt16 h, SInt16 v, const std::string& message,
                          SInt16 position, SInt16 count) {
  std::vector<UInt8> bytes = {flags, 0};
  Append16(bytes, UInt16(h));
  Append16(bytes, UInt16(v));
  Append(bytes, StringRef(message));
  Append16(bytes, UInt16(position));
  Append16(bytes, UInt16(count));
  return bytes;
}

struct OpenEntry {
  std::string description;
  OSType main;
  std::vector<OSType> further;
};

std::vector<UInt8> OpenResource(UInt8 flags, const std::string& message, SInt16 position,
                                const std::vector<OpenEntry>& entries) {
  std::vector<UInt8> bytes = Header(flags, 20, 40, message, position, SInt16(entries.size()));
  for (const OpenEntry& e : entries) {
    Append(bytes, StringRef(e.description));
    Append32(bytes, e.main);
    Append16(bytes, UInt16(e.further.size()));
    for (OSType t : e.further) Append32(bytes, t);
  }
  return bytes;
}

struct SaveEntry {
  std::string description;
  OSType defaultType, type, companion;
};

std::vector<UInt8> SaveResource(UInt8 flags, SInt16 position,
                                const std::vector<SaveEntry>& entries) {
  std::vector<UInt8> bytes = Header(flags, -1, -1, "Save as", position, SInt16(entries.size()));
  for (const SaveEntry& e : entries) {
    Append(bytes, StringRef(e.description));
    Append32(bytes, e.defaultType);
    Append32(bytes, e.type);
    Append32(bytes, e.companion);
  }
  return bytes;
}

// A framework with a file-type map of a few rows: plain text, a document
// stored as text under an extension of its own (CSV), a picture and a
// binary document.
class FileDialogFilterTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    system_ = Framework().system;
    ASSERT_NE(system_, nullptr);
    system_->RegisterFileType('TEXT', 'TXT\0', 'TEXT');
    system_->RegisterFileType('CSVd', 'CSV\0', 'TEXT');
    system_->RegisterFileType('PICT', 'PICT', 'PICT');
    system_->RegisterFileType('Q7DB', 'Q7D\0', 'Q7DB');
    path_ = platform::test::TempRoot() + "/q7-filters-" + std::to_string(getpid()) + ".rsrc";
    unlink(path_.c_str());
    ASSERT_EQ(platform::CreateResFileAtPath(path_), noErr);
    refNum_ = platform::OpenResFileAtPath(path_, fsRdWrPerm);
    ASSERT_GT(refNum_, 0);
    file_ = std::make_unique<VMacResFile>(refNum_);
  }
  void TearDown() override {
    file_.reset();
    CloseResFile(refNum_);
    unlink(path_.c_str());
    FrameworkTest::TearDown();
  }
  void Add(ResType type, SInt16 id, const std::vector<UInt8>& bytes) {
    ASSERT_EQ(file_->AddResource(type, id, nullptr, bytes.data(), SInt32(bytes.size())), id);
  }

  VSystem* system_ = nullptr;
  std::string path_;
  SInt16 refNum_ = -1;
  std::unique_ptr<VMacResFile> file_;
};

TEST_F(FileDialogFilterTest, FilesAgainstFilters) {
  VFileDialogFilter plain;
  VFileDialogFilter byName;
  byName.AddAcceptedType('CSVd');
  VFileDialogFilter all;
  all.acceptAllTypes = true;
  struct Case {
    const char* what;
    std::vector<OSType> types;
    std::string name;
    OSType nativeType;
    const VFileDialogFilter* set;
    bool matches;
  } cases[] = {
      {"no types shows everything", {}, "x.bin", 'APPL', &plain, true},
      {"'????' shows everything", {'????'}, "x.bin", 'APPL', &plain, true},
      {"text file, text filter", {'TEXT'}, "notes", 'TEXT', &plain, true},
      // Without name matching the native type alone decides.
      {"text file, text-stored type, no name matching", {'CSVd'}, "a.txt", 'TEXT', &plain, true},
      {"text file, text-stored type, by name", {'CSVd'}, "a.csv", 'TEXT', &byName, true},
      {"text file, text-stored type, by name, other name",
       {'CSVd'},
       "a.txt",
       'TEXT',
       &byName,
       false},
      {"by native type", {'PICT'}, "whatever", 'PICT', &plain, true},
      {"wrong native type", {'PICT'}, "a.pict", 'Q7DB', &plain, false},
      {"no native type: the extension decides", {'Q7DB'}, "Base.q7d", 0, &plain, true},
      {"no native type, other extension", {'Q7DB'}, "Base.txt", 0, &plain, false},
      {"no native type, no extension", {'Q7DB'}, "Base", 0, &plain, false},
      {"accept all: a name match", {'PICT'}, "x.pict", 'APPL', &all, true},
      {"second type of the list", {'TEXT', 'PICT'}, "p", 'PICT', &plain, true},
      {"no set given: native types only", {'CSVd'}, "a.txt", 'TEXT', nullptr, true},
      {"no set given, other native type", {'CSVd'}, "a.csv", 'PICT', nullptr, false},
  };
  for (const Case& c : cases) {
    VFileFilter f;
    for (OSType t : c.types) f.AddType(t, 0);
    EXPECT_EQ(f.MatchesNameAndType(c.name, c.nativeType, c.set), c.matches) << c.what;
  }
}

TEST_F(FileDialogFilterTest, OnlyRegisteredTypesAreAdded) {
  VFileFilter f("Pictures", 'NONE', 'crea');
  EXPECT_TRUE(f.GetTypes().empty());
  EXPECT_EQ(f.GetDefaultType(), OSType('NONE'));
  f.AddType('PICT', 'ttxt');
  f.AddType('TEXT', 'R*ch');
  EXPECT_EQ(f.GetTypes(), (std::vector<OSType>{'PICT', 'TEXT'}));
  EXPECT_EQ(f.GetCompanions(), (std::vector<OSType>{'ttxt', 'R*ch'}));
  EXPECT_EQ(f.GetDefaultType(), OSType('NONE'));  // already set

  VFileFilter g;
  g.AddType('Q7DB', 0);
  EXPECT_EQ(g.GetDefaultType(), OSType('Q7DB'));
  g.AddTypeIdentifier(std::string(300, 'u'));
  EXPECT_EQ(g.GetTypeIdentifierCount(), 1);
  EXPECT_EQ(g.GetTypeIdentifierAt(1).size(), 255u);
  EXPECT_EQ(g.GetTypeIdentifierAt(2), "");
}

// Nothing is compared: a text already listed, or an empty one, is appended
// all the same, and the filter keeps its own copy.
TEST_F(FileDialogFilterTest, TypeIdentifiersAreAppendedWithoutComparing) {
  VFileFilter f;
  std::string identifier = "public.text";
  f.AddTypeIdentifier(identifier);
  f.AddTypeIdentifier(identifier);
  f.AddTypeIdentifier("");
  identifier = "changed by the caller";
  ASSERT_EQ(f.GetTypeIdentifierCount(), 3);
  EXPECT_EQ(f.GetTypeIdentifierAt(1), "public.text");
  EXPECT_EQ(f.GetTypeIdentifierAt(2), "public.text");
  EXPECT_EQ(f.GetTypeIdentifierAt(3), "");
}

TEST_F(FileDialogFilterTest, AnOpenResourceIsReadWhole) {
  const SInt32 rowsBefore = system_->CountFileTypes();
  Add('FGET', 128,
      OpenResource(0x80 | 0x20 | 0x08 | 0x01, "Open a document", 2,
                   {{"Text", 'TEXT', {'CSVd'}},
                    {"Databases", 'Q7DB', {'PICT', 'ZZZZ'}},
                    {"Unregistered", 'NOPE', {}}}));
  {
    VGetFileDialogFilter set(file_.get(), 128);
    EXPECT_EQ(set.GetMessage(), "Open a document");
    SInt16 h = 0, v = 0;
    set.GetLocation(&h, &v);
    EXPECT_EQ(h, 20);
    EXPECT_EQ(v, 40);
    EXPECT_TRUE(set.allowTranslation);
    EXPECT_TRUE(set.allowPreviews);
    EXPECT_TRUE(set.doNotResolveAliases);
    EXPECT_TRUE(set.allowSeveralFiles);
    EXPECT_FALSE(set.acceptAllTypes);
    EXPECT_FALSE(set.selectAllReadable);
    ASSERT_EQ(set.CountFileFilters(), 3);
    EXPECT_EQ(set.GetDefaultFilter(), 2);
    EXPECT_EQ(set.GetFileFilterAt(1)->GetDescription(), "Text");
    EXPECT_EQ(set.GetFileFilterAt(1)->GetTypes(), (std::vector<OSType>{'TEXT', 'CSVd'}));
    // 'ZZZZ' is known neither as a code nor as a native type: it is
    // registered as an extension for the life of the set.
    const std::vector<OSType>& types = set.GetFileFilterAt(2)->GetTypes();
    ASSERT_EQ(types.size(), 3u);
    EXPECT_EQ(types[0], OSType('Q7DB'));
    EXPECT_EQ(types[1], OSType('PICT'));
    ASSERT_EQ(set.GetRegisteredOnTheFly(), (std::vector<OSType>{types[2]}));
    EXPECT_EQ(system_->GetExtensionCodeForType(types[2]), OSType('ZZZZ'));
    EXPECT_TRUE(set.GetFileFilterAt(3)->GetTypes().empty());
    EXPECT_EQ(set.GetFileFilterAt(3)->GetDefaultType(), OSType('NOPE'));
    EXPECT_EQ(set.GetChosenType(), OSType('Q7DB'));
    set.SetChosenFilter(3);
    EXPECT_EQ(set.GetChosenType(), OSType('NOPE'));
    set.SetChosenFilter(4);
    EXPECT_EQ(set.GetChosenType(), 0u);
  }
  EXPECT_EQ(system_->CountFileTypes(), rowsBefore);
}

TEST_F(FileDialogFilterTest, DefaultPositionsAndDamagedResources) {
  struct Case {
    const char* what;
    std::vector<UInt8> bytes;
    SInt32 filters;
    SInt32 defaultFilter;
    OSType chosenType;
  } cases[] = {
      {"position above the count", OpenResource(0, "m", 5, {{"a", 'TEXT', {}}}), 1, 1, 'TEXT'},
      {"negative position", OpenResource(0, "m", -2, {{"a", 'TEXT', {}}}), 1, 1, 'TEXT'},
      {"position 0 chooses nothing", OpenResource(0, "m", 0, {{"a", 'TEXT', {}}}), 1, 0, 0},
      {"an entry cut short ends the list",
       [] {
         auto b = OpenResource(0, "m", 1, {{"a", 'TEXT', {}}, {"b", 'PICT', {'TEXT'}}});
         b.resize(b.size() - 2);
         return b;
       }(),
       1, 1, 'TEXT'},
      {"a count past the data",
       [] {
         auto b = OpenResource(0, "m", 1, {{"a", 'PICT', {}}});
         b[41] = 40;
         return b;
       }(),
       1, 1, 'PICT'},
      {"shorter than the header", std::vector<UInt8>(20, 0), 0, 1, 0},
  };
  SInt16 id = 300;
  for (const Case& c : cases) {
    Add('FGET', ++id, c.bytes);
    VGetFileDialogFilter set(file_.get(), id);
    EXPECT_EQ(set.CountFileFilters(), c.filters) << c.what;
    EXPECT_EQ(set.GetDefaultFilter(), c.defaultFilter) << c.what;
    EXPECT_EQ(set.GetChosenType(), c.chosenType) << c.what;
  }
  VGetFileDialogFilter missing(file_.get(), 999);
  EXPECT_EQ(missing.CountFileFilters(), 0);
  EXPECT_EQ(missing.GetMessage(), "");
}

TEST_F(FileDialogFilterTest, GraphicsImportersAddTheirTypesAsAccepted) {
  Add('FGET', 140, OpenResource(0, "Pictures", 1, {{"Any picture", 'grip', {'TEXT'}}}));
  VGetFileDialogFilter set(file_.get(), 140);
  ASSERT_EQ(set.CountFileFilters(), 1);
  const std::vector<OSType>& types = set.GetFileFilterAt(1)->GetTypes();
  EXPECT_NE(std::find(types.begin(), types.end(), OSType('PICT')), types.end());
  EXPECT_NE(std::find(types.begin(), types.end(), OSType('PNGf')), types.end());
  EXPECT_EQ(std::find(types.begin(), types.end(), OSType('TEXT')), types.end());
  EXPECT_TRUE(set.AcceptsType('PNGf'));
  EXPECT_TRUE(set.HasAcceptedTypes());
  // A PNG without a native type is found by its name.
  EXPECT_TRUE(set.GetFileFilterAt(1)->MatchesNameAndType("shot.png", 0, &set));
}

TEST_F(FileDialogFilterTest, ASaveResourceGivesTypesAndCompanions) {
  Add('FPUT', 150,
      SaveResource(0x40 | 0x20, 2,
                   {{"Text", 0, 'TEXT', 'ttxt'}, {"Comma separated", 'CSVd', 'TEXT', 'Q7SV'}}));
  VPutFileDialogFilter set(file_.get(), 150);
  EXPECT_EQ(set.GetMessage(), "Save as");
  EXPECT_TRUE(set.acceptAllTypes);
  EXPECT_TRUE(set.noTypePopupForOne);
  EXPECT_FALSE(set.allowTranslation);
  ASSERT_EQ(set.CountFileFilters(), 2);
  EXPECT_EQ(set.GetFileFilterAt(1)->GetDefaultType(), OSType('TEXT'));
  EXPECT_EQ(set.GetFileFilterAt(2)->GetDefaultType(), OSType('CSVd'));
  EXPECT_EQ(set.GetFileFilterAt(2)->GetCompanions(), (std::vector<OSType>{'Q7SV'}));
  EXPECT_EQ(set.GetChosenType(), OSType('CSVd'));

  Add('FPUT', 151, SaveResource(0, 1, {{"Text", 0, 'TEXT', 'ttxt'}}));
  VPutFileDialogFilter noFlag(file_.get(), 151);
  EXPECT_FALSE(noFlag.noTypePopupForOne);
}

TEST_F(FileDialogFilterTest, ListsInEachMode) {
  const SInt32 rowsBefore = system_->CountFileTypes();
  {
    // Mode 0: native types; 'JUNK' is unknown and registered on the fly.
    VGetFileDialogFilter native({'TEXT', '????', 'JUNK'}, {"Text", "All", "Junk"}, 0);
    ASSERT_EQ(native.CountFileFilters(), 3);
    EXPECT_EQ(native.GetFileFilterAt(1)->GetDefaultType(), OSType('TEXT'));
    EXPECT_EQ(native.GetFileFilterAt(2)->GetDefaultType(), OSType('????'));
    ASSERT_EQ(native.GetRegisteredOnTheFly().size(), 1u);
    EXPECT_EQ(native.GetFileFilterAt(3)->GetDefaultType(), native.GetRegisteredOnTheFly()[0]);
    // Mode 1: normalised first (".q7d " -> 'Q7D'), then a native type.
    VGetFileDialogFilter normalized({'Q7DB', 'pict'}, {"Base", "Picture"}, 1);
    EXPECT_EQ(normalized.GetFileFilterAt(1)->GetDefaultType(), OSType('Q7DB'));
    EXPECT_EQ(normalized.GetFileFilterAt(2)->GetDefaultType(), OSType('PICT'));
    // Mode 2 as given; another mode keeps the previous entry's type.
    VPutFileDialogFilter put({'CSVd', 'XXXX'}, {"CSV", "Again"}, 2, 'Q7SV');
    EXPECT_EQ(put.GetFileFilterAt(1)->GetCompanions(), (std::vector<OSType>{'Q7SV'}));
    VPutFileDialogFilter other({'CSVd', 'TEXT'}, {"CSV", "Again"}, 7, 0);
    EXPECT_EQ(other.GetFileFilterAt(2)->GetDefaultType(), 0u);
    // More descriptions than types: the missing type is 0.
    VGetFileDialogFilter shortList({}, {"Nothing"}, 2);
    EXPECT_EQ(shortList.GetFileFilterAt(1)->GetDefaultType(), 0u);
  }
  EXPECT_EQ(system_->CountFileTypes(), rowsBefore);
}

TEST_F(FileDialogFilterTest, ButtonsAndAcceptedTypes) {
  VFileDialogFilter set;
  std::string title;
  EXPECT_FALSE(set.GetCustomButtonTitle(1, &title));
  set.SetCustomButtons(std::string(100, 'b'), "Second");
  ASSERT_TRUE(set.GetCustomButtonTitle(1, &title));
  EXPECT_EQ(title.size(), 80u);
  ASSERT_TRUE(set.GetCustomButtonTitle(2, &title));
  EXPECT_EQ(title, "Second");
  EXPECT_FALSE(set.GetCustomButtonTitle(3, &title));
  set.SetCustomButtons("First", "");
  EXPECT_FALSE(set.GetCustomButtonTitle(2, &title));
  EXPECT_FALSE(set.HasAcceptedTypes());
  set.AddAcceptedType('PICT');
  EXPECT_TRUE(set.AcceptsType('PICT'));
  EXPECT_FALSE(set.AcceptsType('TEXT'));
  set.acceptAllTypes = true;
  EXPECT_TRUE(set.AcceptsType('TEXT'));
}

}  // namespace
