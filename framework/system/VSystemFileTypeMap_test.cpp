#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VMacResFile.h"
#include "framework/system/VResourceFile.h"
#include "framework/system/VSystem.h"
#include "platform/Endian.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"

namespace {

constexpr OSType C(const char (&s)[5]) { return MakeOSType(s); }
// A code from four raw bytes (zero bytes allowed).
OSType Raw(UInt8 a, UInt8 b, UInt8 c, UInt8 d) {
  return (OSType(a) << 24) | (OSType(b) << 16) | (OSType(c) << 8) | d;
}

struct Row {
  OSType type, native, extension;
  bool flag;
};

std::vector<UInt8> FileMap(const std::vector<Row>& rows, SInt16 declared = -1) {
  std::vector<UInt8> bytes(2 + 14 * rows.size());
  platform::WriteBE16(bytes.data(), UInt16(declared < 0 ? SInt16(rows.size()) : declared));
  for (size_t i = 0; i < rows.size(); ++i) {
    UInt8* e = bytes.data() + 2 + 14 * i;
    platform::WriteBE32(e, rows[i].type);
    platform::WriteBE32(e + 4, rows[i].native);
    platform::WriteBE32(e + 8, rows[i].extension);
    platform::WriteBE16(e + 12, rows[i].flag ? 0x8001 : 0x0001);  // only the top bit counts
  }
  return bytes;
}

class FileTypeMapTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    path_ = platform::test::TempRoot() + "/q7-fmap-" + std::to_string(getpid()) + ".rsrc";
    unlink(path_.c_str());
    ASSERT_EQ(platform::CreateResFileAtPath(path_), noErr);
    refNum_ = platform::OpenResFileAtPath(path_, fsRdWrPerm);
    ASSERT_GT(refNum_, 0);
    file_ = new VMacResFile(refNum_);
    saved_ = Framework().resFile;
    Framework().resFile = file_;
  }
  void TearDown() override {
    Framework().resFile = saved_;
    delete file_;
    CloseResFile(refNum_);
    unlink(path_.c_str());
    FrameworkTest::TearDown();
  }
  void AddMap(SInt16 id, const std::vector<UInt8>& bytes) {
    ASSERT_EQ(file_->AddResource(C("FMAP"), id, nullptr, bytes.data(), SInt32(bytes.size())), id);
  }

  std::string path_;
  SInt16 refNum_ = -1;
  VMacResFile* file_ = nullptr;
  VResourceFile* saved_ = nullptr;
};

TEST(FileTypeCodeTest, NormalizeTypeCode) {
  struct Case {
    OSType in, expected;
  } cases[] = {
      {C(".jpg"), Raw('J', 'P', 'G', 0)},
      {C("TXT "), Raw('T', 'X', 'T', 0)},
      {C("GIF9"), C("GIF9")},              // digits and capitals stay
      {C("tx  "), Raw('T', 'X', 0, 0)},    // several trailing spaces
      {C(".Q7A"), Raw('Q', '7', 'A', 0)},  // the dot goes, nothing else changes
      {Raw('h', 't', 'm', 0), Raw('H', 'T', 'M', 0)},
      {Raw('.', 'c', ' ', ' '), Raw('C', 0, 0, 0)},
      {Raw(0, 0, 0, 0), Raw(0, 0, 0, 0)},
      {C("a b "), C("A B\0")},  // an inner space is no trailing space
  };
  for (const Case& c : cases) {
    OSType code = c.in;
    VSystem::NormalizeTypeCode(&code);
    EXPECT_EQ(code, c.expected) << std::hex << c.in;
  }
}

TEST(FileTypeCodeTest, ExtensionCodeFromName) {
  struct Case {
    const char* name;
    OSType expected;
  } cases[] = {
      {"notes.txt", Raw('T', 'X', 'T', 0)},
      {"photo.JPEG", C("JPEG")},
      {"archive.tar.gz", Raw('G', 'Z', 0, 0)},
      {"file.", 0},               // a dot in the last position
      {"file.abcde", C("ABCD")},  // five characters: the dot is still in reach, four kept
      {"file.abcdef", 0},         // the dot is too far from the end
      {"noextension", 0},
      {"", 0},
      {".x", Raw('X', 0, 0, 0)},
      {"caf\xc3\xa9.csv", Raw('C', 'S', 'V', 0)},  // positions count characters
  };
  for (const Case& c : cases)
    EXPECT_EQ(VSystem::ExtensionCodeFromName(c.name), c.expected) << c.name;
}

TEST_F(FileTypeMapTest, LoadsResourcesInIdOrderThenTheAnyRow) {
  AddMap(200, FileMap({{C("SECD"), C("SEC "), C("sec "), false}}));
  AddMap(128, FileMap({{C("FRST"), C("FST "), C(".fst"), true}, {C("TWO "), C("TWO "), 0, false}}));
  AddMap(150, FileMap({}));
  // A count beyond what the resource holds reads only the whole entries.
  AddMap(300, FileMap({{C("LAST"), C("LST "), 0, false}}, 5));
  VSystem sys;
  sys.LoadFileTypeMap();
  ASSERT_EQ(sys.CountFileTypes(), 5);
  EXPECT_EQ(sys.RegisterFileType(C("FRST"), 0, 0), 1);
  EXPECT_EQ(sys.RegisterFileType(C("TWO "), 0, 0), 2);
  EXPECT_EQ(sys.RegisterFileType(C("SECD"), 0, 0), 3);
  EXPECT_EQ(sys.RegisterFileType(C("LAST"), 0, 0), 4);
  EXPECT_EQ(sys.RegisterFileType(C("????"), 0, 0), 5);
  EXPECT_EQ(sys.GetExtensionCodeForType(C("FRST")), Raw('F', 'S', 'T', 0)) << "normalised";
  EXPECT_EQ(sys.GetExtensionCodeForType(C("SECD")), Raw('S', 'E', 'C', 0));
  EXPECT_TRUE(sys.GetFileTypeFlag(C("FRST")));
  EXPECT_FALSE(sys.GetFileTypeFlag(C("TWO ")));
  EXPECT_EQ(sys.CountFileTypes(), 5) << "registering known types adds nothing";
}

TEST_F(FileTypeMapTest, LookupsAndTheAnyType) {
  VSystem sys;
  sys.LoadFileTypeMap();
  ASSERT_EQ(sys.CountFileTypes(), 1) << "only the any-type row without resources";
  sys.RegisterFileType(C("BASA"), C(".Q7A"), C("Q7BA"));
  struct Case {
    const char* what;
    OSType got, expected;
  } cases[] = {
      {"native of BASA", sys.GetNativeFileType(C("BASA")), C("Q7BA")},
      {"extension of BASA", sys.GetExtensionCodeForType(C("BASA")), Raw('Q', '7', 'A', 0)},
      {"type of extension", sys.GetTypeForExtension(Raw('Q', '7', 'A', 0)), C("BASA")},
      {"type of native", sys.GetTypeForNativeType(C("Q7BA")), C("BASA")},
      {"unknown native", sys.GetNativeFileType(C("NONE")), 0},
      {"unknown extension", sys.GetExtensionCodeForType(C("NONE")), 0},
      {"unknown type of extension", sys.GetTypeForExtension(C("ZZZ\0")), 0},
      {"any native", sys.GetNativeFileType(C("????")), C("????")},
      {"any extension", sys.GetExtensionCodeForType(C("????")), C("????")},
      {"any by extension", sys.GetTypeForExtension(C("????")), C("????")},
      {"any mapped", sys.MapFileType(C("????"), true, nullptr), C("????")},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
  EXPECT_TRUE(sys.IsRegisteredType(C("????")));
  EXPECT_FALSE(sys.GetFileTypeFlag(C("????")));
  EXPECT_FALSE(sys.IsRegisteredType(C("NONE")));
}

TEST_F(FileTypeMapTest, MapFileTypeByNativeTypeAndFlag) {
  AddMap(128, FileMap({
                  {C("CSV1"), C("TEXT"), C("csv "), true},
                  {C("FIRS"), C("DUPL"), 0, false},
                  {C("SECO"), C("DUPL"), 0, false},  // same flag as the first row
                  {C("ONLY"), C("ONE "), 0, true},
                  {C("TXT2"), C("TEXT"), C("txt "), false},
              }));
  VSystem sys;
  sys.LoadFileTypeMap();
  const std::string csv = "table.csv", txt = "note.TXT", none = "README", other = "x.doc";
  struct Case {
    const char* what;
    OSType native;
    bool flag;
    const std::string* name;
    OSType expected;
  } cases[] = {
      {"text by extension, flag matches", C("TEXT"), true, &csv, C("CSV1")},
      {"text by extension, flag differs", C("TEXT"), false, &csv, C("TEXT")},
      {"text with an upper-case extension", C("TEXT"), false, &txt, C("TXT2")},
      {"text without extension", C("TEXT"), true, &none, C("TEXT")},
      {"text with an unknown extension", C("TEXT"), true, &other, C("TEXT")},
      {"text without a name: by native type", C("TEXT"), true, nullptr, C("CSV1")},
      {"first of two rows, same flag", C("DUPL"), false, nullptr, C("FIRS")},
      {"other flag: the next row, whatever its flag", C("DUPL"), true, nullptr, C("SECO")},
      {"other flag and no next row", C("ONE "), false, nullptr, 0},
      {"unknown native type", C("NONE"), false, nullptr, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sys.MapFileType(c.native, c.flag, c.name), c.expected) << c.what;
}

TEST_F(FileTypeMapTest, RegisteringAndUnregistering) {
  VSystem sys;
  sys.LoadFileTypeMap();  // row 1: '????'
  EXPECT_EQ(sys.RegisterFileType(C("DOC1"), C(".doc"), C("WDOC")), 2);
  // Generated codes: 0x08 and the decimal row number, zero-padded.
  const OSType native = sys.RegisterNativeType(C("PNGf"));
  EXPECT_EQ(native, Raw(0x08, '3', 0, 0));
  EXPECT_EQ(sys.GetNativeFileType(native), C("PNGf"));
  EXPECT_EQ(sys.GetExtensionCodeForType(native), native);
  for (int i = 4; i < 12; ++i) sys.RegisterNativeType(C("FILL"));
  const OSType extension = sys.RegisterExtension(C("md  "));
  EXPECT_EQ(extension, Raw(0x08, '1', '2', 0));
  EXPECT_EQ(sys.GetTypeForExtension(Raw('M', 'D', 0, 0)), extension);
  EXPECT_EQ(sys.GetNativeFileType(extension), extension);

  EXPECT_EQ(sys.RegisterFileType(C("DOC1"), C("xxxx"), C("xxxx")), 2) << "known: its position";
  EXPECT_EQ(sys.GetNativeFileType(C("DOC1")), C("WDOC"));

  const SInt32 before = sys.CountFileTypes();
  sys.UnregisterFileType(C("DOC1"));
  EXPECT_EQ(sys.CountFileTypes(), before - 1);
  EXPECT_FALSE(sys.IsRegisteredType(C("DOC1")));
  EXPECT_EQ(sys.RegisterFileType(native, 0, 0), 2) << "later rows move up";
  sys.UnregisterFileType(C("NONE"));
  EXPECT_EQ(sys.CountFileTypes(), before - 1);
}

}  // namespace
