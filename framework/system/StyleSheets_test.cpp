// The style sheet table: where it comes from (the structure's newer table,
// its older one converted, a style file beside it, the application's
// default), how ids are looked up, and tables that cannot be read.
#include "framework/system/StyleSheets.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "framework/system/AppResourcesFixture.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/TextMetrics.h"

namespace {

// The font numbers that the names DejaVu Sans, DejaVu Sans Mono and DejaVu Serif are expected to
// resolve to. The expectations depend on these exact values, so they must follow the platform's
// font numbering.
constexpr SInt16 kSheetSans = 3;
constexpr SInt16 kSheetMono = 4;
constexpr SInt16 kSheetSerif = 20;

// A default one, written {} in the tables below, leaves an empty name with size and face 0; it
// fills the specifications a test does not look at.
struct SheetSpec {
  std::string name;  // a leading "\xFE" is a reserved font's length byte
  UInt8 size = 0;
  UInt8 face = 0;
};

// Writes into a zeroed 68-byte specification and leaves the font number at offset 64 alone, since
// loading fills that in. An ordinary name gets its length byte first: "DejaVu Sans" puts 11 at
// byte 0 and the text at bytes 1 to 11. A name that starts with a high-bit byte is copied as it
// stands, so that byte lands where the length belongs. Names must fit the 64-byte field, as
// nothing here cuts them.
void PutSheetSpec(UInt8* at, const SheetSpec& spec) {
  if (!spec.name.empty() && UInt8(spec.name[0]) & 0x80) {
    std::memcpy(at, spec.name.data(), spec.name.size());
  } else {
    at[0] = UInt8(spec.name.size());
    std::memcpy(at + 1, spec.name.data(), spec.name.size());
  }
  at[kStyleFontSpecSizeOffset] = spec.size;
  at[kStyleFontSpecFaceOffset] = spec.face;
}

struct SheetEntry {
  SInt16 id;
  std::vector<SheetSpec> specs;  // 5 (newer) or 3 (older)
  // Written for newer entries only; the older layout has no such field.
  UInt16 variantCount = 5;
};

// A table of the newer (376) or older (238) layout; the count word may lie.
Handle MakeSheetTable(const std::vector<SheetEntry>& entries, bool older = false,
                      int countWord = -1) {
  const Size entryBytes = older ? kOldStyleSheetEntryBytes : kStyleSheetEntryBytes;
  // Cleared memory leaves the name tails, font numbers and absent specifications at zero, so whole
  // byte ranges can be compared later.
  Handle h = NewHandleClear(kStyleSheetTableHeaderBytes + Size(entries.size()) * entryBytes);
  auto* bytes = reinterpret_cast<UInt8*>(*h);
  // The test is for 0 or more because a count word of 0 is one of the false counts used below;
  // only the default -1 means the real count.
  platform::WriteBE16(bytes, UInt16(countWord >= 0 ? countWord : int(entries.size())));
  // A header word that is neither 376 nor 1, so a test can tell whether it was carried over or
  // replaced.
  platform::WriteBE16(bytes + 2, 7);
  for (size_t i = 0; i < entries.size(); ++i) {
    // The second entry starts at 4 + 376 = 380 in the newer layout and at 4 + 238 = 242 in the
    // older one.
    UInt8* e = bytes + kStyleSheetTableHeaderBytes + i * entryBytes;
    const std::string name = "sheet " + std::to_string(entries[i].id);
    e[0] = UInt8(name.size());
    std::memcpy(e + 1, name.data(), name.size());
    platform::WriteBE16(e + kStyleSheetEntryIdOffset, UInt16(entries[i].id));
    const Size specs = older ? kOldStyleSheetEntrySpecsOffset : kStyleSheetEntryVariantsOffset;
    if (!older)
      platform::WriteBE16(e + kStyleSheetEntryVariantCountOffset, entries[i].variantCount);
    for (size_t v = 0; v < entries[i].specs.size(); ++v)
      PutSheetSpec(e + specs + v * kStyleFontSpecBytes, entries[i].specs[v]);
  }
  return h;
}

// With all five variants alike, the expected font does not depend on which variant is read.
std::vector<SheetSpec> SameVariants(const SheetSpec& spec) {
  return {spec, spec, spec, spec, spec};
}

// Stands in for the open structure with a map of handles that the fixture owns. The sources are
// plain function pointers and cannot capture the fixture, so the lambdas reach it through the
// static current_, which has to be set before anything loads the table.
class StyleSheetsTest : public AppResourcesTest {
 protected:
  void SetUp() override {
    AppResourcesTest::SetUp();
    current_ = this;
    StyleSheetSources& s = CurrentStyleSheetSources();
    s.getResource = [](ResType type, SInt16 id) -> Handle {
      auto it = current_->structure_.find({type, id});
      return it == current_->structure_.end() ? nullptr : it->second;
    };
    // Put takes the handle over, as the source's contract asks; the map disposes it later.
    s.addResource = [](Handle h, ResType type, SInt16 id) { current_->Put(type, id, h); };
    s.save = [] { return ++current_->saves_, OSErr(noErr); };
  }
  void TearDown() override {
    for (auto& [key, h] : structure_) DisposeHandle(h);
    AppResourcesTest::TearDown();
    current_ = nullptr;
  }
  // Takes ownership of the handle and disposes the one it replaces. Passing the handle already
  // stored under that key would store a disposed one.
  void Put(ResType type, SInt16 id, Handle h) {
    if (structure_.count({type, id})) DisposeHandle(structure_[{type, id}]);
    structure_[{type, id}] = h;
  }
  static std::tuple<SInt16, SInt16, Style> FontOf(SInt16 id) {
    // No test expects -9 or 99, so an output that the call leaves unwritten makes the comparison
    // fail.
    SInt16 font = -9;
    SInt16 size = -9;
    Style face = 99;
    GetStyleSheetFont(id, &font, &size, &face);
    return {font, size, face};
  }
  // Works for the newer layout only. The pointer goes straight into the handle's block, so it is
  // good only while that block is neither resized, moved nor disposed.
  static const UInt8* EntryOf(Handle table, int index) {
    return reinterpret_cast<const UInt8*>(*table) + kStyleSheetTableHeaderBytes +
           index * kStyleSheetEntryBytes;
  }
  // The default length of 64 covers just the name and stops before the font number, which loading
  // may have filled in on one side of a comparison.
  static std::string SpecBytes(const UInt8* entry, int variant,
                               Size length = kStyleFontSpecNumberOffset) {
    const UInt8* spec = entry + kStyleSheetEntryVariantsOffset + variant * kStyleFontSpecBytes;
    return std::string(reinterpret_cast<const char*>(spec), size_t(length));
  }

  std::map<std::pair<ResType, SInt16>, Handle> structure_;
  int saves_ = 0;
  static inline StyleSheetsTest* current_ = nullptr;
};

TEST_F(StyleSheetsTest, AnOlderTableIsWidenedAndWrittenBackAsTheNewerOne) {
  // Each of the three older specifications has its own font and size, so the checks can tell which
  // one was copied where. In the first entry, Serif 14 has to reach variant 3 for the lookup of id
  // 1 to find it.
  Put('Styl', 128,
      MakeSheetTable(
          {{1, {{"DejaVu Serif", 14, 1}, {"DejaVu Sans", 9, 0}, {"DejaVu Sans Mono", 11, 2}}},
           {2, {{"DejaVu Sans Mono", 10, 0}, {"", 0, 0}, {"DejaVu Sans", 18, 4}}}},
          true));
  LoadStyleSheets();
  ASSERT_TRUE(structure_.count({'Stlx', 128}));
  EXPECT_EQ(saves_, 1);
  Handle stored = structure_[{'Stlx', 128}];
  ASSERT_EQ(GetHandleSize(stored), kStyleSheetTableHeaderBytes + 2 * kStyleSheetEntryBytes);
  EXPECT_EQ(platform::ReadBE16(*stored), 2);
  EXPECT_EQ(platform::ReadBE16(*stored + 2), 7);  // the old table's word
  const UInt8* old =
      reinterpret_cast<const UInt8*>(*structure_[{'Styl', 128}]) + kStyleSheetTableHeaderBytes;
  for (int i = 0; i < 2; ++i) {
    const UInt8* entry = EntryOf(stored, i);
    const UInt8* was = old + i * kOldStyleSheetEntryBytes;
    // The first 34 bytes, the name and the id, sit at the same offsets in both layouts.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry), 34),
              std::string(reinterpret_cast<const char*>(was), 34));
    EXPECT_EQ(platform::ReadBE16(entry + kStyleSheetEntryVariantCountOffset), 5);
    for (int v = 0; v < 3; ++v)
      EXPECT_EQ(SpecBytes(entry, v, kStyleFontSpecBytes),
                std::string(reinterpret_cast<const char*>(was + kOldStyleSheetEntrySpecsOffset +
                                                          v * kStyleFontSpecBytes),
                            size_t(kStyleFontSpecBytes)));
    // The two variants the older layout lacks are filled from its own: variant 3 from the first
    // specification and variant 4 from the third.
    EXPECT_EQ(SpecBytes(entry, 3), SpecBytes(entry, 0)) << i;
    EXPECT_EQ(SpecBytes(entry, 4), SpecBytes(entry, 2)) << i;
  }
  // The stored copy still has 7 here while the table in memory has 376, so the two must be
  // separate blocks.
  EXPECT_EQ(platform::ReadBE16(*StyleSheetTable() + 2), kLoadedStyleSheetTableWord);
  EXPECT_EQ(FontOf(1), std::make_tuple(kSheetSerif, SInt16(14), Style(1)));
  EXPECT_EQ(FontOf(2), std::make_tuple(kSheetMono, SInt16(10), Style(0)));
}

TEST_F(StyleSheetsTest, IdsAreLookedUpInVariantThree) {
  // Fills every variant but number 3; a lookup that read the wrong variant would answer size 30.
  const SheetSpec other{"DejaVu Serif", 30, 0};
  auto variants = [&](const SheetSpec& third) {
    return std::vector<SheetSpec>{other, other, other, third, other};
  };
  // Id 7 appears twice to show which entry wins. The 0xFE name is split into two literals because
  // the D and e of "DejaVu" are hex digits and would join the escape. As signed bytes 0xFE is -2
  // and 0xFD is -3, so -(-2) - 2 gives font 0 and -(-3) - 2 gives font 1.
  Put('Stlx', 128,
      MakeSheetTable({{5, variants({"DejaVu Serif", 14, bold})},
                      {7, variants({"DejaVu Sans Mono", 9, 0})},
                      {7, variants({"DejaVu Sans", 18, italic})},
                      {9, variants({"\xFE"
                                    "DejaVu Serif",
                                    11, 0})},
                      {10, variants({"\xFD", 8, 0})},
                      {11, variants({"No Such Family", 12, 0})}}));
  struct Case {
    const char* what;
    SInt16 id;
    std::tuple<SInt16, SInt16, Style> expected;
  };
  // The order matters: id 7 is asked twice in a row to reach the cache, and id 5 comes again after
  // -1 has cleared it.
  const Case cases[] = {
      {"one entry", 5, {kSheetSerif, 14, bold}},
      {"two entries: the later", 7, {kSheetSans, 18, italic}},
      {"asked again from the cache", 7, {kSheetSans, 18, italic}},
      {"0xFE: font 0, not the name", 9, {systemFont, 11, 0}},
      {"0xFD: font 1", 10, {applicationFont, 8, 0}},
      {"an unknown name", 11, {0, 12, 0}},
      {"no entry", 8, {applicationFont, 0, 0}},
      {"-1: the defaults", -1, {applicationFont, 0, 0}},
      {"after -1", 5, {kSheetSerif, 14, bold}},
  };
  for (const Case& c : cases) EXPECT_EQ(FontOf(c.id), c.expected) << c.what;
  EXPECT_EQ(saves_, 0);  // a newer table is not written back

  // Null outputs must be skipped while the font is still written.
  SInt16 font = 0;
  GetStyleSheetFont(5, &font, nullptr, nullptr);
  EXPECT_EQ(font, kSheetSerif);

  GrafPtr outer = nullptr;
  GetPort(&outer);
  GrafPtr port = CreateNewPort();
  SetPort(port);
  // Starts the port on a font and size that differ from the sheet's, so the checks show that the
  // call changed them.
  TextFont(kSheetMono);
  TextSize(9);
  SetStyleSheetFont(5, underline);
  EXPECT_EQ(GetPortTextFont(port), kSheetSerif);
  EXPECT_EQ(GetPortTextSize(port), 14);
  EXPECT_EQ(GetPortTextFace(port), Style(bold | underline));
  // Font 0 of a sheet is set as the theme system font's family.
  SetStyleSheetFont(9, normal);
  EXPECT_EQ(GetPortTextFont(port), kSheetSans);
  // Measures the expected height with the sheet's own font, then moves the port to another font.
  // The line height call must therefore switch fonts to get the number right, and switch back
  // afterwards.
  SetStyleSheetFont(5, underline);
  FontInfo expected{};
  GetFontInfo(&expected);
  TextFont(kSheetMono);
  TextSize(9);
  TextFace(normal);
  EXPECT_EQ(GetStyleSheetLineHeight(5), expected.ascent + expected.descent + expected.leading);
  EXPECT_EQ(GetPortTextFont(port), kSheetMono);  // put back
  EXPECT_EQ(GetPortTextSize(port), 9);
  EXPECT_EQ(GetPortTextFace(port), normal);
  // The height must come out the same when no port is current.
  SetPort(nullptr);
  EXPECT_EQ(GetStyleSheetLineHeight(5), expected.ascent + expected.descent + expected.leading);
  SetPort(outer);
  DisposePort(port);
}

TEST_F(StyleSheetsTest, TheNewerKindNeedsEveryVariantCountAtFiveWhenSizesAgree) {
  // 119 entries of 376 bytes are also 188 of 238.
  std::vector<SheetEntry> entries(119, SheetEntry{1, SameVariants({"DejaVu Sans", 12, 0})});
  Handle all = MakeSheetTable(entries);
  EXPECT_TRUE(IsExtendedStyleTable(all));
  EXPECT_EQ(ConvertStyleSheets(all), all);
  // Only the last entry is changed, so a check that stopped early would miss it.
  entries[118].variantCount = 3;
  Handle one = MakeSheetTable(entries);
  EXPECT_FALSE(IsExtendedStyleTable(one));
  Handle converted =
      ConvertStyleSheets(one);  // read as 188 older entries, but the count word says 119
  EXPECT_EQ(converted, nullptr);

  // 376 is not a multiple of 238, so the size alone decides and the variant count of 2 does not
  // matter.
  Handle single =
      MakeSheetTable({{1, SameVariants({"DejaVu Sans", 12, 0}), 2}});  // 376: no 238 reading
  EXPECT_TRUE(IsExtendedStyleTable(single));
  Handle older = MakeSheetTable({{1, {{}, {}, {}}}}, true);
  EXPECT_FALSE(IsExtendedStyleTable(older));
  Handle widened = ConvertStyleSheets(older);
  ASSERT_NE(widened, nullptr);
  EXPECT_NE(widened, older);
  EXPECT_EQ(GetHandleSize(widened), kStyleSheetTableHeaderBytes + kStyleSheetEntryBytes);
  EXPECT_FALSE(IsExtendedStyleTable(nullptr));
  EXPECT_EQ(ConvertStyleSheets(nullptr), nullptr);
  // The first conversion answered its own argument, so that handle is listed once; the widened
  // table is a new block and is disposed beside the older one.
  for (Handle h : {all, one, single, older, widened}) DisposeHandle(h);
}

// Without a table of its own the structure gets the application's default
// entry; a table that cannot be read is refused (never read past) and the
// default serves without overwriting it.
TEST_F(StyleSheetsTest, TheDefaultServesWhenTheStructureHasNoReadableTable) {
  struct Case {
    const char* what;
    ResType type;
    // Ownership passes to the structure when the case runs; the next case or TearDown disposes it.
    Handle table;  // null: the structure has none
    bool written;
  };
  Handle tooShort = NewHandleClear(3);
  Handle ragged = MakeSheetTable({{4, SameVariants({"DejaVu Serif", 20, 0})}});
  // Leaves 366 bytes of entries, a whole number of neither 376 nor 238.
  SetHandleSize(ragged, GetHandleSize(ragged) - 10);
  const Case cases[] = {
      {"no table", 0, nullptr, true},
      {"newer table, count word too big", 'Stlx',
       MakeSheetTable({{4, SameVariants({"DejaVu Serif", 20, 0})}}, false, 3), false},
      {"newer table, count word too small", 'Stlx',
       MakeSheetTable({{4, SameVariants({"DejaVu Serif", 20, 0})}}, false, 0), false},
      {"newer table cut short", 'Stlx', ragged, false},
      {"shorter than its header", 'Stlx', tooShort, false},
      {"older table, count word wrong", 'Styl',
       MakeSheetTable({{4, {{"DejaVu Serif", 20, 0}, {}, {}}}}, true, 9), false},
  };
  for (const Case& c : cases) {
    // Each case needs an empty structure and no loaded table. Loading does nothing while a table
    // is there, so without DisposeStyleSheets the first case's table would answer for all the
    // others.
    for (auto& [key, h] : structure_) DisposeHandle(h);
    structure_.clear();
    DisposeStyleSheets();
    saves_ = 0;
    if (c.table) Put(c.type, 128, c.table);
    // The lookup loads the table by itself. Id 0 comes from the default entry, while id 4 exists
    // only in the refused tables, where it would have given Serif 20.
    EXPECT_EQ(FontOf(0), std::make_tuple(kSheetSans, SInt16(12), Style(0))) << c.what;
    EXPECT_EQ(FontOf(4), std::make_tuple(applicationFont, SInt16(0), Style(0))) << c.what;
    Handle table = StyleSheetTable();
    ASSERT_NE(table, nullptr) << c.what;
    EXPECT_EQ(platform::ReadBE16(*table), 1) << c.what;
    EXPECT_EQ(platform::ReadBE16(*table + 2), kLoadedStyleSheetTableWord) << c.what;
    if (c.written) {
      ASSERT_TRUE(structure_.count({'Stlx', 128})) << c.what;
      Handle stored = structure_[{'Stlx', 128}];
      // The stored default keeps the word 1 of a table the program makes, while the one in memory
      // has 376.
      EXPECT_EQ(platform::ReadBE16(*stored + 2), kNewStyleSheetTableWord);
      EXPECT_EQ(SpecBytes(EntryOf(stored, 0), 3), SpecBytes(EntryOf(table, 0), 3));
      EXPECT_EQ(saves_, 1);
    } else {
      // The same handle must still be there: the unreadable table is neither replaced nor saved.
      EXPECT_EQ((structure_[{c.type, 128}]), c.table) << c.what;
      EXPECT_EQ(saves_, 0) << c.what;
    }
  }
}

TEST_F(StyleSheetsTest, AStyleFileBesideTheStructureReplacesItsTable) {
  const std::string folder = platform::test::MakeTempFolder("styles.");
  // Static because the source below is a plain function pointer, whose lambda cannot capture a
  // local.
  static std::string file;
  file = folder + "/" + kStyleResourceFileName;
  ASSERT_EQ(platform::CreateResFileAtPath(file), noErr);
  const SInt16 ref = platform::OpenResFileAtPath(file, fsRdWrPerm);
  ASSERT_GT(ref, 0);
  static const unsigned char kNoName[] = {0};
  AddResource(MakeSheetTable({{3, SameVariants({"DejaVu Sans Mono", 16, 0})}}), 'Stlx', 128,
              kNoName);
  // Closing writes the added resource to the file. The application's file is then made current, so
  // that the later check can show that loading leaves the current file as it found it.
  CloseResFile(ref);
  UseResFile(appResFile_);
  CurrentStyleSheetSources().styleResourceFile = [](FSRef* out) {
    out->posixPath = file;
    return true;
  };
  // Uses the same id with another font and size, so the answer shows which of the two tables was
  // taken.
  Put('Stlx', 128, MakeSheetTable({{3, SameVariants({"DejaVu Serif", 9, 0})}}));

  EXPECT_EQ(FontOf(3), std::make_tuple(kSheetMono, SInt16(16), Style(0)));
  EXPECT_EQ(saves_, 1);
  EXPECT_EQ(CurResFile(), appResFile_);
  platform::test::RemoveTempFolder(folder);
}

TEST_F(StyleSheetsTest, ResourceTablesStandInAndTheCallerPutsThePreviousBack) {
  Put('Stlx', 128, MakeSheetTable({{3, SameVariants({"DejaVu Serif", 9, 0})}}));
  LoadStyleSheets();
  Handle loaded = StyleSheetTable();

  const std::string folder = platform::test::MakeTempFolder("stl.");
  const std::string file = folder + "/lists.rsrc";
  ASSERT_EQ(platform::CreateResFileAtPath(file), noErr);
  const SInt16 ref = platform::OpenResFileAtPath(file, fsRdWrPerm);
  ASSERT_GT(ref, 0);
  static const unsigned char kNoName[] = {0};
  // Sizes 21 to 24 mark the resources, so each answer tells which one was read. The 'Stl#' tables
  // are of the older kind and have to be converted on the way.
  AddResource(MakeSheetTable({{3, {{"DejaVu Sans", 21, 0}, {}, {}}}}, true), 'Stl#', 601, kNoName);
  AddResource(MakeSheetTable({{3, {{"DejaVu Sans Mono", 22, 0}, {}, {}}}}, true), 'Stl#', 600,
              kNoName);
  AddResource(MakeSheetTable({{3, {{"DejaVu Serif", 23, 0}, {}, {}}}}, true), 'Stl#', 700, kNoName);
  AddResource(MakeSheetTable({{3, SameVariants({"DejaVu Serif", 24, 0})}}), 'Stlx', 700, kNoName);
  // The file stays open after the update, which keeps its resources in the chain for the lookups
  // below.
  UpdateResFile(ref);

  struct Case {
    SInt16 id;
    std::tuple<SInt16, SInt16, Style> expected;
  };
  const Case cases[] = {
      {600, {kSheetSans, 21, 0}},      // 'Stl#' id + 1 before 'Stl#' id
      {599, {kSheetMono, 22, 0}},      // 'Stl#' id
      {700, {kSheetSerif, 24, 0}},     // 'Stlx' first
      {800, {applicationFont, 0, 0}},  // nothing: no table (the structure's is loaded again)
  };
  for (const Case& c : cases) {
    Handle previous = LoadStyleSheetsFromResources(c.id);
    // Holds in each round because the round before put the loaded table back.
    EXPECT_EQ(previous, loaded) << c.id;
    if (c.id != 800) {
      EXPECT_EQ(FontOf(3), c.expected) << c.id;
    }
    SetStyleSheetTable(previous);
    EXPECT_EQ(FontOf(3), std::make_tuple(kSheetSerif, SInt16(9), Style(0))) << c.id;
  }
  CloseResFile(ref);
  platform::test::RemoveTempFolder(folder);
}

}  // namespace
