// Byte-order converters of resource data: each family of types converts to
// the big-endian order from a foreign file and back to the file's order, and
// walks stop at the data's end.
#include "engine/structure/ResourceByteOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/data/base/ByteSwap.h"
#include "engine/data/base/ByteSwapTestSupport.h"
#include "engine/structure/PseudoResTestSupport.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Log.h"

using namespace pseudorestest;

namespace {

// Builds the same layout in both orders: each piece is a 16- or 32-bit
// number (converted) or raw bytes (kept).
struct Layout {
  std::vector<UInt8> big, little;
  Layout& W(UInt16 v) {
    big.push_back(UInt8(v >> 8)), big.push_back(UInt8(v));
    little.push_back(UInt8(v)), little.push_back(UInt8(v >> 8));
    return *this;
  }
  Layout& L(UInt32 v) {
    for (int s = 24; s >= 0; s -= 8) big.push_back(UInt8(v >> s));
    for (int s = 0; s <= 24; s += 8) little.push_back(UInt8(v >> s));
    return *this;
  }
  Layout& B(std::vector<UInt8> bytes) {
    big.insert(big.end(), bytes.begin(), bytes.end());
    little.insert(little.end(), bytes.begin(), bytes.end());
    return *this;
  }
};

class ResourceByteOrderTest : public ::testing::Test {
 protected:
  void SetUp() override { LoadShippedByteSwapTemplates(); }
};

std::vector<UInt8> Name32(const std::string& s) {
  std::vector<UInt8> b(32, 0);
  b[0] = UInt8(s.size());
  std::copy(s.begin(), s.end(), b.begin() + 1);
  return b;
}

TEST_F(ResourceByteOrderTest, EachFamilyConvertsBothWays) {
  struct Case {
    ResType type;
    Layout layout;
  };
  std::vector<Case> cases;
  cases.push_back({'schd', Layout().W(5).W(0).W(256)});
  cases.push_back({'offs', Layout().L(0x01020304).L(0xA0B0C0D0)});
  cases.push_back({'wlog', Layout().L(7).B({1, 2, 3, 4})});
  cases.push_back({'PICT', Layout().W(1).W(2).W(3).W(4).W(5).B({9, 9, 9, 9})});
  cases.push_back({'QTim', Layout().L(1).L(2).L(3).L(4).L(5).W(6).L(7).L(8).L(9).L(10)});
  cases.push_back({'PIWZ', Layout().L(1).L(2).W(3).W(4).B({0, 0}).W(5).W(6)});
  cases.push_back({'cdQ7', Layout().L(1).L(2).W(3).W(4)});
  cases.push_back({'mabc', Layout().W(1).W(2).W(3).W(4)});  // 'm', 8 bytes: all words
  cases.push_back(
      {'NAM#', Layout().L(1).L('FORM').L(2).W(3).B(Name32("Input")).W(0xFFFE).B(Name32("Output"))});
  cases.push_back(
      {'FON#', Layout().W(2).W(4).B({5, 'T', 'i', 'm', 'e', 's'}).W(20).B({2, 'a', 'b', 0})});
  cases.push_back({'PIC#', Layout().W(1).B(std::vector<UInt8>(32, 'p')).W(0x1234)});
  cases.push_back({'clut', Layout().L(99).W(0x8000).W(0).W(0).W(0xFFFF).W(0x7FFF).W(1)});
  Layout help;
  help.L('HELP').L(1).L(2).W(1).L(3).W(1).W(2).W(3).W(4).W(5).W(6).W(7).W(8).L(4);
  cases.push_back({'Q7HE', help});
  cases.push_back({'xyHE', help});
  Layout styles;
  styles.W(1).W(0).B(std::vector<UInt8>(32, 0)).W(12).B(std::vector<UInt8>(204, 0));
  cases.push_back({'Styl', styles});
  // Method code: one line holding a command token and the end of line.
  Layout code;
  code.W(1).W(2).W(3).W(4).W(1);                            // head, one line
  code.W(22).W(0).W(6).W(0).B({1, 2}).W(0).W(0).W(0).W(0);  // length, 16-byte line head
  code.B({1, 0}).W(402).B({8, 0});                          // command 402, end of line
  cases.push_back({'CCQ7', code});
  // A table structure: an indexed alpha field, then a subtable field whose
  // flag bytes hold the 16-bit id of its own structure.
  Layout table;
  table.W(2).W(5).W(6).W(1).B({1, 1}).L(0).W(10).W(20).W(110).W(220).W(0).B({1, 0, 1, 0}).W(0);
  table.B(Name32("Name")).B({0, 0}).W(20).W(0).W(0).W(3).W(4).W(0xFFFF).W(0xFFFF);
  table.B({0x80, 0x04}).W(1).W(7).W(0).W(0).W(0).W(0x4000).W(0).W(0);
  table.B(Name32("Lines")).B({7, 0}).W(0).W(0).W(0).W(0).W(0).W(0xFFFF).W(0xFFFF);
  table.W(0x1234).W(0).W(0).W(0).W(0).W(0).W(0x4000).W(0).W(0);
  cases.push_back({'FIQ7', table});

  for (Case& c : cases) {
    SCOPED_TRACE(std::string(reinterpret_cast<const char*>(&c.type), 4));
    std::vector<UInt8> data = c.layout.little;
    ASSERT_TRUE(ConvertResourceFromFile(true, c.type, SInt32(data.size()), data.data()));
    EXPECT_FALSE(ConversionOverrun());
    EXPECT_EQ(data, c.layout.big);
    ASSERT_TRUE(ConvertResourceToFile(true, c.type, SInt32(data.size()), data.data()));
    EXPECT_FALSE(ConversionOverrun());
    EXPECT_EQ(data, c.layout.little);
  }
}

TEST_F(ResourceByteOrderTest, UnknownKnownAndShortData) {
  std::vector<UInt8> data = {1, 2, 3, 4, 5, 6, 7, 8};
  const std::vector<UInt8> original = data;
  EXPECT_FALSE(ConvertResourceFromFile(true, 'zzzz', 8, data.data()));
  EXPECT_TRUE(ConvertResourceFromFile(true, 'STR ', 8, data.data()));
  EXPECT_TRUE(ConvertResourceFromFile(true, 'Fixx', 8, data.data()));
  EXPECT_TRUE(ConvertResourceFromFile(false, 'schd', 8, data.data()));
  EXPECT_EQ(data, original);
  // Method code shorter than its head.
  EXPECT_TRUE(ConvertResourceFromFile(true, 'CCQ7', 8, data.data()));
  EXPECT_TRUE(ConversionOverrun());
  EXPECT_EQ(data, original);
  // A chunk-file form in either order is not touched.
  for (const char* tag : {"FORM", "MROF"}) {
    std::vector<UInt8> form = {
        UInt8(tag[0]), UInt8(tag[1]), UInt8(tag[2]), UInt8(tag[3]), 0, 1, 0, 2};
    const std::vector<UInt8> kept = form;
    EXPECT_TRUE(ConvertResourceFromFile(true, 'FOQ7', 8, form.data()));
    EXPECT_EQ(form, kept);
  }
  // A names list claiming more groups than it holds stops at the end.
  Layout names;
  names.L(3).L('FORM').L(1).W(7);
  std::vector<UInt8> short_names = names.little;
  EXPECT_TRUE(
      ConvertResourceFromFile(true, 'NAM#', SInt32(short_names.size()), short_names.data()));
  EXPECT_TRUE(ConversionOverrun());
}

class ForeignFileTest : public PseudoResTest {
 protected:
  void SetUp() override {
    PseudoResTest::SetUp();
    const char* src = std::getenv("Q7_SOURCE_DIR");
    ASSERT_NE(src, nullptr);
    FSRef ref;
    ASSERT_EQ(FSMakeRefFromColonPath(
                  platform::ColonPathFromPosix(std::string(src) + "/resources/ByteSwap.txt"), &ref),
              noErr);
    ASSERT_EQ(LoadByteSwapTemplates(ref), noErr);
  }
};

TEST_F(ForeignFileTest, ResourcesReadInHostOrderAndWriteBackUnchanged) {
  ImgOptions le;
  le.littleEndian = true;
  const Layout schd = Layout().W(0).W(256).W(4096);
  const Layout offs = Layout().L(0x11223344).L(5);
  volume_.SetContents("Disk:Foreign.Q7B",
                      BuildImage({{'schd', {{1, schd.little}}}, {'offs', {{2, offs.little}}}}, le));
  const std::vector<UInt8> before = volume_.Contents("Disk:Foreign.Q7B");

  SInt16 ref = OpenPseudoResFile("Disk:Foreign.Q7B", false);
  ASSERT_NE(ref, 0) << PseudoResError();
  EXPECT_EQ(HandleBytes(GetPseudoResource('schd', 1, false)), schd.big);
  EXPECT_EQ(HandleBytes(GetPseudoResource('offs', 2, false)), offs.big);
  ChangedPseudoResource(GetPseudoResource('schd', 1, false));
  ChangedPseudoResource(GetPseudoResource('offs', 2, false));
  UpdatePseudoResFile(ref);
  // The data is still in host order in memory after the write.
  EXPECT_EQ(HandleBytes(GetPseudoResource('schd', 1, false)), schd.big);
  ClosePseudoResFile(ref, true);
  // Only the stamps moved (the clock did not): the file is as it was.
  EXPECT_EQ(UpTo(volume_.Contents("Disk:Foreign.Q7B"), before.size()), before);

  // Written at once, the data goes out in the file's order too.
  ref = OpenPseudoResFile("Disk:Foreign.Q7B", false);
  ASSERT_TRUE(FindPseudoResFile(ref)->WriteResourceData(schd.big.data(), 6, 'schd', 3, 9));
  SInt32 stamp = 0;
  Handle copy = FindPseudoResFile(ref)->ReadResourceCopy('schd', 3, &stamp);
  EXPECT_EQ(HandleBytes(copy), schd.big);
  DisposeHandle(copy);
}

// A conversion that stops short (a layout no template describes yet, data
// shorter than its layout) leaves the rest of the resource as it was and
// says so once per resource, with its type and id, however often the
// resource is read or written; a resource converted whole says nothing.
TEST_F(ForeignFileTest, AConversionThatStopsShortIsSaidOncePerResource) {
  std::vector<std::string> said;
  platform::SetLogSink(
      [&said](platform::LogLevel, std::string_view line) { said.emplace_back(line); });
  ImgOptions le;
  le.littleEndian = true;
  const std::vector<UInt8> list = {1, 0, 2, 0, 3, 0, 4, 0};  // 'WLQ7': template 23 is missing
  const std::vector<UInt8> code = {8, 0, 0, 0, 0, 0, 0, 0};  // 'CCQ7' shorter than its head
  const Layout schd = Layout().W(0).W(256).W(4096);
  volume_.SetContents(
      "Disk:Foreign.Q7B",
      BuildImage({{'WLQ7', {{5, list}}}, {'CCQ7', {{7, code}}}, {'schd', {{1, schd.little}}}}, le));
  const SInt16 ref = OpenPseudoResFile("Disk:Foreign.Q7B", false);
  ASSERT_NE(ref, 0) << PseudoResError();
  CPseudoResFile* file = FindPseudoResFile(ref);
  for (int round = 0; round < 2; ++round) {
    for (const auto& [type, id] :
         {std::pair<ResType, SInt16>{'WLQ7', 5}, {'CCQ7', 7}, {'schd', 1}}) {
      Handle h = GetPseudoResource(type, id, false);
      ASSERT_NE(h, nullptr);
      ChangedPseudoResource(h);
      SInt32 stamp = 0;
      DisposeHandle(file->ReadResourceCopy(type, id, &stamp));
    }
    UpdatePseudoResFile(ref);
  }
  // What could not be converted stays as the file holds it.
  EXPECT_EQ(HandleBytes(GetPseudoResource('WLQ7', 5, false)), list);
  EXPECT_EQ(HandleBytes(GetPseudoResource('schd', 1, false)), schd.big);
  ClosePseudoResFile(ref, true);
  platform::SetLogSink({});
  auto count = [&said](const std::string& part) {
    return std::count_if(said.begin(), said.end(), [&part](const std::string& line) {
      return line.find(part) != std::string::npos;
    });
  };
  EXPECT_EQ(count("'WLQ7' 5 of Disk:Foreign.Q7B is not wholly converted"), 1);
  EXPECT_EQ(count("no byte-order template describes its layout yet"), 1);
  EXPECT_EQ(count("'CCQ7' 7 of Disk:Foreign.Q7B is not wholly converted"), 1);
  EXPECT_EQ(count("its data is shorter than its layout says"), 1);
  EXPECT_EQ(count("'schd'"), 0);
}

}  // namespace
