// Component modules: their stored form, the opening's version checks and the
// availability of the objects they list.
#include "plugins/host/ComponentModules.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/structure/PseudoResTestSupport.h"
#include "language/core/MethodLookup.h"

namespace plugins {
namespace {

// The damage test works out byte offsets from these texts' lengths, so changing a name, the
// description or the fifth name moves its offsets too. The empty third name still takes its length
// byte in the image.
Module SampleModule(SInt32 version) {
  Module m;
  m.version = version;
  m.names = {"Accounts", "second", "", "fourth"};
  m.number = 77;
  // The longest description allowed: 255 characters fill the length byte completely, so one
  // character more could not be counted.
  m.description = std::string(255, 'd');
  m.fifthName = "fifth";
  // One list mixes the states 3, 0 and 2 and holds a negative id, so an id read back as unsigned
  // would show up as 65529 instead of -7.
  m.objects[2] = {{5, 3}, {6, 0}, {-7, 2}};  // 'CCQ7'
  m.objects[4] = {{1, 1}};                   // 'FOQ7'
  m.objects[9] = {{20, 3}};                  // 'Styl' and 'Stlx'
  // The second entry has an empty text and a negative id, the edge values of both key parts.
  m.map = {{"Total", 4, 40}, {"", -1, 9}};
  return m;
}

// Compares field by field rather than as a whole, so that a failure names the field that differs.
// A field added to Module needs its own line here, or a loss of it in the stored form goes
// unnoticed.
void ExpectSameModule(const Module& a, const Module& b) {
  EXPECT_EQ(a.version, b.version);
  EXPECT_EQ(a.names, b.names);
  EXPECT_EQ(a.number, b.number);
  EXPECT_EQ(a.description, b.description);
  EXPECT_EQ(a.fifthName, b.fifthName);
  EXPECT_EQ(a.objects, b.objects);
  EXPECT_EQ(a.map, b.map);
}

TEST(ComponentModuleFormTest, WritingAndReadingGiveTheSameLists) {
  // 767 and 768 stand on either side of kLastPlainModuleVersion, so both forms of the object lists
  // are tried at their border.
  for (SInt32 version : {600, 767, 768, 769}) {
    SCOPED_TRACE(version);
    const Module written = SampleModule(version);
    const std::vector<UInt8> image = WriteModule(written);
    const std::vector<UInt8> map = WriteModuleMap(written);
    // The map has its own image, so both readers must fill the same Module before it can equal the
    // one written.
    Module read;
    ASSERT_TRUE(ReadModule(image.data(), image.size(), &read));
    ASSERT_TRUE(ReadModuleMap(map.data(), map.size(), &read));
    ExpectSameModule(read, written);
  }
  // Later versions do not show their lists plainly.
  const std::vector<UInt8> plain = WriteModule(SampleModule(767));
  std::vector<UInt8> scrambled = WriteModule(SampleModule(769));
  ASSERT_EQ(plain.size(), scrambled.size());
  // The first 6 bytes are the mark (2) and the version (4). The versions differ by themselves, so
  // comparing those bytes too would let the check pass even with plain lists.
  EXPECT_NE(std::vector<UInt8>(plain.begin() + 6, plain.end()),
            std::vector<UInt8>(scrambled.begin() + 6, scrambled.end()));
}

TEST(ComponentModuleFormTest, LittleEndianImagesReadByTheirMark) {
  // mark, version 600, four empty names, number 1, empty texts, one 'BAQ7'
  // object (id 9, state 3), the other lists empty; all least byte first.
  std::vector<UInt8> image = {0xFF, 0xFE, 0x58, 0x02, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
  // Each list has its 4-byte count even when it is empty, so the image needs all ten.
  for (size_t list = 0; list < kModuleObjectKinds.size(); ++list) {
    if (list == 1) {
      // Count 1 in four bytes, id 9 in two, state 3 in two. Read in the wrong order the count
      // would be 0x01000000, far past the image's end.
      image.insert(image.end(), {1, 0, 0, 0, 9, 0, 3, 0});
    } else {
      image.insert(image.end(), {0, 0, 0, 0});
    }
  }
  Module read;
  ASSERT_TRUE(ReadModule(image.data(), image.size(), &read));
  EXPECT_EQ(read.version, 600);
  EXPECT_EQ(read.number, 1);
  ASSERT_EQ(read.objects[1].size(), 1u);
  // The parentheses keep the macro from taking the comma inside the braces as the end of an
  // argument.
  EXPECT_EQ(read.objects[1][0], (ModuleObject{9, 3}));
}

TEST(ComponentModuleFormTest, DamagedImagesAreRefusedWithinTheirBytes) {
  const Module sample = SampleModule(769);
  const std::vector<UInt8> image = WriteModule(sample);
  const std::vector<UInt8> map = WriteModuleMap(sample);
  // Every cut short image is refused, never read past.
  for (size_t n = 0; n < image.size(); ++n) {
    // Each cut is a vector of its own with n bytes, so a read past the end leaves the vector
    // instead of finding the rest of the whole image. At n = 0 the data pointer may be null.
    std::vector<UInt8> cut(image.begin(), image.begin() + std::ptrdiff_t(n));
    Module read;
    EXPECT_FALSE(ReadModule(cut.data(), cut.size(), &read)) << n;
  }
  for (size_t n = 0; n < map.size(); ++n) {
    std::vector<UInt8> cut(map.begin(), map.begin() + std::ptrdiff_t(n));
    Module read;
    EXPECT_FALSE(ReadModuleMap(cut.data(), cut.size(), &read)) << n;
  }
  struct Case {
    const char* what;
    size_t at;
    UInt8 value;
  };
  // Version 600 keeps its lists plain, so a byte changed at a known offset changes just the field
  // meant. In a scrambled image the same byte would not hold the plain value.
  const std::vector<UInt8> plain = WriteModule(SampleModule(600));
  // The first list's count sits after the mark, version, names, number,
  // description and fifth name.
  const size_t firstCount = 2 + 4 + (1 + 8) + (1 + 6) + 1 + (1 + 6) + 4 + 256 + 6;
  // firstCount comes to 296. Offset 6 is the first name's length byte, right after mark and
  // version. Counts are stored high byte first, so 0x40 at 296 makes the count 0x40000000 and 0x80
  // sets its sign bit.
  const Case cases[] = {
      {"no mark", 0, 0x00},
      {"a name longer than 31", 6, 40},
      {"a count past the bytes", firstCount, 0x40},
      {"a negative count", firstCount, 0x80},
  };
  for (const Case& c : cases) {
    std::vector<UInt8> bad = plain;
    bad[c.at] = c.value;
    Module read;
    EXPECT_FALSE(ReadModule(bad.data(), bad.size(), &read)) << c.what;
  }
  // A state past 3: 'CCQ7''s first object, state word.
  std::vector<UInt8> badState = plain;
  // Past the empty '#GMO' and 'BAQ7' counts and the 'CCQ7' count, 4 bytes each: 296 + 12 = 308.
  // The object there is a 2-byte id and a 2-byte state, so the state's low byte is at 311.
  const size_t ccq7 = firstCount + 4 + 4 + 4;
  // Proves that the offset really hits the state 3 of object 5 before it is changed; otherwise the
  // refusal below could come from damage to some other field.
  ASSERT_EQ(badState[ccq7 + 3], 3);
  badState[ccq7 + 3] = 4;
  Module read;
  EXPECT_FALSE(ReadModule(badState.data(), badState.size(), &read));
}

TEST(ComponentModuleLookupTest, StateThreeIsUnavailableAndUnfoundAvailable) {
  ModuleMgr manager;
  manager.AddModule(SampleModule(769));
  Module later = SampleModule(769);
  later.names[0] = "Later";
  later.objects[2] = {{6, 3}, {8, 3}};  // 6 is found first in Accounts
  manager.AddModule(later);
  struct Case {
    ResType kind;
    SInt16 id;
    bool available;
    bool low;
  };
  // Id -7 in state 2 is available but not low, which tells the two questions apart. Id 8 is listed
  // in the second module alone, so the search must go on past the first. Id 99 and the unlisted
  // kind 'ABCD' count as state 0. 'Stlx' 20 is found through the 'Styl' list.
  const Case cases[] = {
      {'CCQ7', 5, false, false}, {'CCQ7', 6, true, true},    {'CCQ7', -7, true, false},
      {'CCQ7', 8, false, false}, {'CCQ7', 99, true, true},   {'FOQ7', 5, true, true},
      {'FOQ7', 1, true, true},   {'Stlx', 20, false, false}, {'Styl', 20, false, false},
      {'CCQ7', 5, false, false}, {'ABCD', 5, true, true},
  };
  // In this order the one-entry cache is asked both for a repeat and for
  // the same id of another kind.
  for (const Case& c : cases) {
    EXPECT_EQ(manager.IsObjectAvailable(c.kind, c.id), c.available) << c.id;
    EXPECT_EQ(manager.IsObjectStateLow(c.kind, c.id), c.low) << c.id;
  }
  EXPECT_EQ(manager.FindMappedValue("Accounts", "Total", 4, -5), 40);
  // Text and id must both match: "Total" is mapped for id 4 but not for 3, so the caller's own
  // value -5 comes back, as it does for an unknown module name.
  EXPECT_EQ(manager.FindMappedValue("Accounts", "Total", 3, -5), -5);
  EXPECT_EQ(manager.FindMappedValue("Nobody", "Total", 4, -5), -5);
}

// A resource's id maps through the entry of its type's four characters.
TEST(ComponentModuleLookupTest, ResourceIdsMapByTypeAndId) {
  ModuleMgr manager;
  Module m = SampleModule(769);
  // The key is the type's four characters as text together with the id, so 'STR#' 128 becomes
  // -300, while another id or another type keeps the id it was asked with.
  m.map.push_back({"STR#", 128, -300});
  manager.AddModule(m);
  EXPECT_EQ(manager.MapResourceId("Accounts", 'STR#', 128), -300);
  EXPECT_EQ(manager.MapResourceId("Accounts", 'STR#', 129), 129);
  EXPECT_EQ(manager.MapResourceId("Accounts", 'PICT', 128), 128);
  EXPECT_EQ(manager.MapResourceId("Nobody", 'STR#', 128), 128);
}

class ComponentModuleLoadTest : public pseudorestest::PseudoResTest {
 protected:
  // The base class is set up first, since the file is created and made current through the
  // resource calls it prepares. The assertion ends the setup when no file could be made, and the
  // test body then does not run.
  void SetUp() override {
    PseudoResTest::SetUp();
    file_ = CreatePseudoResFile("Disk:Base", 'Q706', 'BAS5');
    ASSERT_GT(file_, 0);
    UsePseudoResFile(file_);
  }
  // Takes things down in reverse order. The lookup is reset while methods_ is still valid, because
  // SetMethods puts that same handle into ProjectMethodList().
  void TearDown() override {
    UnloadComponentModules();
    language::ResetMethodLookupForTests();
    if (methods_ != nullptr) DisposeHandle(methods_);
    PseudoResTest::TearDown();
  }
  // An empty vector's data pointer may be null, so the copy is skipped for it. A failed assertion
  // in here leaves this helper, not the test that called it.
  void AddImage(ResType type, SInt16 id, const std::vector<UInt8>& bytes) {
    Handle h = NewHandle(Size(bytes.size()));
    if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
    AddPseudoResource(h, type, id);
    ASSERT_EQ(PseudoResError(), noErr);
  }
  // Both resources get the same id, since the loader finds a module's map by the module's id.
  void AddModule(SInt16 id, const Module& m) {
    AddImage(kModuleResourceType, id, WriteModule(m));
    AddImage(kModuleMapResourceType, id, WriteModuleMap(m));
  }
  // Two project methods: "Open" with code 5, "Close" with code 6.
  void SetMethods() {
    methods_ = NewHandle(2 * language::kMethodEntrySize);
    // Clears both entries, so that fields not set below are zero. This includes the first byte of
    // each code id, of which only the second byte is written.
    std::memset(*methods_, 0, 2 * language::kMethodEntrySize);
    UInt8* p = reinterpret_cast<UInt8*>(*methods_);
    std::memcpy(p, "\x04Open", 5);
    p[language::kMethodEntryCodeId + 1] = 5;
    // The literal is split because C is a hexadecimal digit: written together, \x05C would be read
    // as one escape. "\x04Open" has no such trouble, as O is no digit.
    std::memcpy(p + language::kMethodEntrySize,
                "\x05"
                "Close",
                6);
    p[language::kMethodEntrySize + language::kMethodEntryCodeId + 1] = 6;
    language::ProjectMethodList().table = methods_;
    language::ProjectMethodList().count = 2;
    // The index is built last, once the table and its count are in place.
    language::BuildMethodIndex(true);
  }
  // Answers the method's position in the table counted from 1, or 0 when none is found. With `all`
  // true, methods hidden from ordinary lookups are found too.
  SInt16 Find(const char* name, bool all) {
    Str255 text;
    text[0] = UInt8(std::strlen(name));
    std::memcpy(text + 1, name, text[0]);
    return language::FindMethodByName(methods_, 2, text, all);
  }
  SInt16 file_ = 0;
  Handle methods_ = nullptr;
};

TEST_F(ComponentModuleLoadTest, VersionsDecideTheOpening) {
  struct Case {
    std::vector<SInt32> versions;  // one module each, ids 1, 2, ...
    SInt16 result;
    size_t kept;
  };
  // 512 and 1023 are the outermost accepted versions, 511 and 1024 the first ones outside. In
  // {769, 511} the first module is fine and the second refuses, and still none may be kept.
  const Case cases[] = {
      {{}, 0, 0},         {{512}, 0, 1},  {{1023, 769}, 0, 2}, {{511}, 1, 0},
      {{769, 511}, 1, 0}, {{1024}, 2, 0}, {{769, 2000}, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.versions.size() << " modules, result " << c.result);
    // A case adds two modules at the most, with ids from 1, so clearing ids 1 to 4 keeps one
    // case's resources out of the next.
    for (SInt16 id = 1; id <= 4; ++id) {
      RemovePseudoResourceById(kModuleResourceType, id, true);
      RemovePseudoResourceById(kModuleMapResourceType, id, true);
    }
    SInt16 id = 1;
    for (SInt32 v : c.versions) AddModule(id++, SampleModule(v));
    EXPECT_EQ(LoadComponentModules(), c.result);
    ModuleMgr* manager = CurrentModuleManager();
    EXPECT_EQ(manager != nullptr ? manager->Modules().size() : 0u, c.kept);
    if (manager != nullptr) {
      EXPECT_EQ(manager->Modules()[0].map, SampleModule(769).map);
    }
    // Runs after refused openings too, when there is no manager to drop.
    UnloadComponentModules();
    EXPECT_EQ(CurrentModuleManager(), nullptr);
  }
}

TEST_F(ComponentModuleLoadTest, ADamagedModuleRefusesTheOpening) {
  std::vector<UInt8> image = WriteModule(SampleModule(769));
  // The last list holds one object, so without its last byte the image ends in the middle of that
  // object's state.
  image.resize(image.size() - 1);
  AddImage(kModuleResourceType, 1, image);
  EXPECT_EQ(LoadComponentModules(), ModuleMgr::kRefused);
  EXPECT_EQ(CurrentModuleManager(), nullptr);

  AddImage(kModuleResourceType, 2, WriteModule(SampleModule(769)));
  RemovePseudoResourceById(kModuleResourceType, 1, true);
  // The module with id 2 is whole, so this refusal can come only from its map, which ends four
  // bytes after its mark. Module 1, the damaged one, was removed for the same reason.
  AddImage(kModuleMapResourceType, 2, {0xFE, 0xFF, 0x7F, 0, 0, 0});
  EXPECT_EQ(LoadComponentModules(), ModuleMgr::kRefused) << "a damaged map";
}

TEST_F(ComponentModuleLoadTest, MethodsOfUnavailableCodeAreNotFoundByName) {
  // The methods must be in place before the load, as it is the load that hides those whose code is
  // unavailable.
  SetMethods();
  AddModule(1, SampleModule(769));  // code 5 in state 3
  ASSERT_EQ(LoadComponentModules(), 0);
  EXPECT_EQ(Find("Open", false), 0);
  EXPECT_EQ(Find("Open", true), 1) << "a lookup of every method still finds it";
  // Code 6 is listed in state 0, so "Close" stays visible although its module lists it.
  EXPECT_EQ(Find("Close", false), 2);
  UnloadComponentModules();
  EXPECT_EQ(Find("Open", false), 1) << "without modules every method is visible";
}

}  // namespace
}  // namespace plugins
