/*
 * Runs the resource calls against real files in a temporary folder, from the byte layout on disk
 * up to the errors a caller sees. A typical test builds a file through the fixture, opens it
 * again, works on its handles, then closes and reopens it to learn what reached the disk. The open
 * files form a chain kept in process-wide state, next to the current file, the load flag and the
 * last error. Teardown therefore has to close whatever a test left open, and an error has to be
 * read before a later resource call replaces it.
 */
#include "platform/Resources.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "platform/ResourceFileFormat.h"
#include "platform/TestTempFolder.h"

namespace {

constexpr ResType kTEST = MakeOSType("TEST");
constexpr ResType kOTHR = MakeOSType("OTHR");

// A length-prefixed copy of a C string, for names.
struct P {
  // The length has to fit in one byte, so s may have at most 255 characters; "New" becomes 3, 'N',
  // 'e', 'w'. No terminator is copied, because readers go by the length byte.
  explicit P(const char* s) {
    buf[0] = UInt8(std::strlen(s));
    std::memcpy(buf + 1, s, buf[0]);
  }
  // The pointer leads into this object, so a temporary P is good until the end of the full
  // expression, which covers the call it is passed to.
  operator ConstStr255Param() const { return buf; }
  unsigned char buf[256];
};

// Goes by the handle's size, not by a terminator, so zero bytes inside the data survive. The
// resource must be loaded, since the master pointer is read.
std::string Text(Handle h) { return std::string(*h, size_t(GetHandleSize(h))); }

// The caller owns the new handle until AddResource succeeds; from then on it belongs to the
// resource file and goes away with it.
Handle HandleOf(const std::string& s) {
  Handle h = nullptr;
  PtrToHand(s.data(), &h, Size(s.size()));
  return h;
}

std::vector<UInt8> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<UInt8>(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::string& path, const std::vector<UInt8>& bytes) {
  // Truncating lets a test reuse a name for shorter contents without an old tail staying behind.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::test::MakeTempFolder("q7res-");
    ASSERT_FALSE(dir_.empty());
    SetResLoad(true);
  }
  // Files are closed before their folder is removed. The chain and the load flag both outlive the
  // fixture object, so they would otherwise carry over into the next test.
  void TearDown() override {
    platform::CloseAllResFiles();
    SetResLoad(true);
    platform::test::RemoveTempFolder(dir_);
  }
  std::string Path(const char* name) { return dir_ + "/" + name; }

  // A file holding the given (type, id, name, data) resources, closed again.
  struct Item {
    ResType type;
    SInt16 id;
    // Null gives a resource without a name.
    const char* name;
    std::string data;
  };
  // The items go to the file just opened, because opening makes it current, and closing writes
  // them out. The file has left the chain on return, so a test picks its own permission and
  // opening order. The checks are EXPECT because ASSERT needs a function that returns void.
  std::string MakeFile(const char* name, const std::vector<Item>& items) {
    std::string path = Path(name);
    EXPECT_EQ(platform::CreateResFileAtPath(path), noErr);
    SInt16 ref = platform::OpenResFileAtPath(path, fsRdWrPerm);
    EXPECT_GT(ref, 0);
    for (const Item& it : items) {
      AddResource(HandleOf(it.data), it.type, it.id,
                  it.name ? static_cast<ConstStr255Param>(P(it.name)) : nullptr);
      EXPECT_EQ(ResError(), noErr);
    }
    CloseResFile(ref);
    EXPECT_EQ(ResError(), noErr);
    return path;
  }

  std::string dir_;
};

TEST_F(ResourcesTest, WrittenResourcesReadBackWithNamesAndAttributes) {
  // One named resource, one with neither name nor data, and one with a negative ID and a longer
  // body.
  std::string path = MakeFile("a.rsrc", {{kTEST, 128, "First", "hello"},
                                         {kTEST, 129, nullptr, ""},
                                         {kOTHR, -5, "neg", std::string(1000, 'x')}});
  SInt16 ref = platform::OpenResFileAtPath(path, fsRdPerm);
  ASSERT_GT(ref, 0);
  EXPECT_EQ(CurResFile(), ref);
  Handle h = GetResource(kTEST, 128);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(Text(h), "hello");
  SInt16 id = 0;
  ResType type = 0;
  Str255 name;
  GetResInfo(h, &id, &type, name);
  EXPECT_EQ(id, 128);
  EXPECT_EQ(type, kTEST);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "First");
  EXPECT_EQ(GetResAttrs(h), 0) << "the changed bit is never stored";
  EXPECT_EQ(GetResource(kTEST, 128), h) << "one handle per resource";

  Handle empty = GetResource(kTEST, 129);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(GetHandleSize(empty), 0);
  // Results the caller does not want may be null. The name buffer still holds "First" from the
  // call above, so a length of 0 shows that it was overwritten.
  GetResInfo(empty, nullptr, nullptr, name);
  EXPECT_EQ(name[0], 0);
  // The name was stored as "neg", so this lookup also shows that names are compared without regard
  // to case.
  EXPECT_EQ(Text(GetNamedResource(kOTHR, P("NEG"))), std::string(1000, 'x'));
  EXPECT_EQ(Count1Types(), 2);

  // The file is compact: header area, then the data, then the map.
  std::vector<UInt8> bytes = ReadFileBytes(path);
  ASSERT_GE(bytes.size(), 16u);
  EXPECT_EQ(platform::ReadBE32(bytes.data()), 256u);
  const UInt32 dataLength = platform::ReadBE32(bytes.data() + 8);
  // A four-byte length precedes the data of each resource: 9 bytes for "hello", 4 for the empty
  // one and 1004 for the x's make 1017. The map then starts at 256 + 1017 = 1273.
  EXPECT_EQ(dataLength, 4u + 5 + 4 + 0 + 4 + 1000);
  EXPECT_EQ(platform::ReadBE32(bytes.data() + 4), 256 + dataLength);
  // The fourth header number is the map's length, so the sum leaves no room for gaps or for bytes
  // after the map.
  EXPECT_EQ(bytes.size(), 256 + dataLength + platform::ReadBE32(bytes.data() + 12));
}

TEST_F(ResourcesTest, EmptyFileHasTheClassicEmptyMap) {
  std::string path = Path("empty.rsrc");
  ASSERT_EQ(platform::CreateResFileAtPath(path), noErr);
  std::vector<UInt8> bytes = ReadFileBytes(path);
  // 256 bytes of header area, then a 30-byte map: 28 bytes of map header and the two-byte type
  // count.
  ASSERT_EQ(bytes.size(), 286u);
  EXPECT_EQ(platform::ReadBE16(bytes.data() + 256 + 28), 0xFFFF) << "type count minus one";
  // Creating never replaces a file that is already there.
  EXPECT_EQ(platform::CreateResFileAtPath(path), dupFNErr);
  SInt16 ref = platform::OpenResFileAtPath(path, fsRdPerm);
  ASSERT_GT(ref, 0);
  EXPECT_EQ(Count1Types(), 0);
}

TEST_F(ResourcesTest, ChainIsSearchedFromTheCurrentFileDown) {
  std::string lower =
      MakeFile("lower.rsrc", {{kTEST, 1, nullptr, "lower1"}, {kTEST, 2, nullptr, "lower2"}});
  std::string upper =
      MakeFile("upper.rsrc", {{kTEST, 1, nullptr, "upper1"}, {kTEST, 3, nullptr, "upper3"}});
  // The order of opening makes the chain: the file opened last is current and searched first.
  // Upper therefore hides lower's resource 1, while resource 2 is still found further down.
  SInt16 a = platform::OpenResFileAtPath(lower, fsRdPerm);
  SInt16 b = platform::OpenResFileAtPath(upper, fsRdPerm);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  EXPECT_EQ(CurResFile(), b);
  EXPECT_EQ(Text(GetResource(kTEST, 1)), "upper1");
  EXPECT_EQ(Text(GetResource(kTEST, 2)), "lower2");
  EXPECT_EQ(Get1Resource(kTEST, 2), nullptr);
  EXPECT_EQ(ResError(), resNotFound);
  // Duplicates are not merged: two in upper and two in lower give 4, although ID 1 occurs in both.
  EXPECT_EQ(CountResources(kTEST), 4);
  EXPECT_EQ(Count1Resources(kTEST), 2);
  // Indexes start at 1 and run on through the chain. Upper takes 1 and 2, so 3 is the first one in
  // lower, while 0 and 5 lie outside the range.
  EXPECT_EQ(Text(GetIndResource(kTEST, 3)), "lower1");
  EXPECT_EQ(GetIndResource(kTEST, 5), nullptr);
  EXPECT_EQ(GetIndResource(kTEST, 0), nullptr);
  EXPECT_EQ(HomeResFile(GetResource(kTEST, 2)), a);

  UseResFile(a);
  EXPECT_EQ(Text(GetResource(kTEST, 1)), "lower1");
  EXPECT_EQ(GetResource(kTEST, 3), nullptr) << "files above the current one are not searched";
  UseResFile(0);
  EXPECT_EQ(CurResFile(), a) << "0 names the bottom of the chain";
  // An unknown reference is an error and leaves the current file as it was.
  UseResFile(999);
  EXPECT_EQ(ResError(), resFNotFound);
  EXPECT_EQ(CurResFile(), a);

  // The same file opened again answers its reference and stays in place.
  EXPECT_EQ(platform::OpenResFileAtPath(upper, fsRdPerm), b);
  EXPECT_EQ(CurResFile(), a);
  UseResFile(b);
  CloseResFile(b);
  EXPECT_EQ(CurResFile(), a) << "closing the current file makes the next one down current";
  // A reference ends with its file, so closing it a second time is reported and not ignored.
  CloseResFile(b);
  EXPECT_EQ(ResError(), resFNotFound);
}

TEST_F(ResourcesTest, ResLoadOffGivesEmptyHandlesThatLoadResourceFills) {
  std::string path = MakeFile("a.rsrc", {{kTEST, 7, nullptr, "seven"}});
  ASSERT_GT(platform::OpenResFileAtPath(path, fsRdPerm), 0);
  // With loading off, a resource that is found still gets a real handle, but its master pointer is
  // null. The flag goes back on straight after the lookup because it governs later calls too.
  SetResLoad(false);
  Handle h = GetResource(kTEST, 7);
  SetResLoad(true);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(*h, nullptr);
  // The size is known although no data is in memory yet.
  EXPECT_EQ(GetMaxResourceSize(h), 5);
  // The same handle is filled, so any copy of h becomes usable as well.
  LoadResource(h);
  EXPECT_EQ(ResError(), noErr);
  EXPECT_EQ(Text(h), "seven");
  EmptyHandle(h);
  EXPECT_EQ(GetResource(kTEST, 7), h) << "an emptied resource is read again";
  EXPECT_EQ(Text(h), "seven");
}

TEST_F(ResourcesTest, UpdateCompactsAndKeepsUnloadedData) {
  std::string path = MakeFile(
      "a.rsrc", {{kTEST, 1, nullptr, std::string(5000, 'a')}, {kTEST, 2, nullptr, "keep me"}});
  const size_t before = ReadFileBytes(path).size();
  SInt16 ref = platform::OpenResFileAtPath(path, fsRdWrPerm);
  ASSERT_GT(ref, 0);
  Handle big = GetResource(kTEST, 1);
  // Removal cuts the handle loose from the file, which makes it the test's to dispose of. Resource
  // 2 has not been loaded at this point, so the update has to carry its bytes over from the old
  // file.
  RemoveResource(big);
  EXPECT_EQ(ResError(), noErr);
  DisposeHandle(big);
  Handle extra = HandleOf("new");
  AddResource(extra, kOTHR, 10, P("Extra"));
  UpdateResFile(ref);
  EXPECT_EQ(ResError(), noErr);
  // Dropping resource 1 saves 5000 bytes plus its length prefix and map entry. The new resource
  // costs a few tens of bytes for its data, name and type, and the margin of 100 leaves room for
  // them.
  EXPECT_LT(ReadFileBytes(path).size(), before - 4900);
  EXPECT_EQ(GetResAttrs(extra) & resChanged, 0);

  // A changed resource is written; an unchanged handle edited in memory is not.
  Handle keep = GetResource(kTEST, 2);
  (*keep)[0] = 'K';
  Handle changed = GetResource(kOTHR, 10);
  // The handle grows from 3 to 6 bytes before it is marked, and it is marked before WriteResource,
  // which acts on resources flagged as changed.
  SetHandleSize(changed, 6);
  std::memcpy(*changed, "newer!", 6);
  ChangedResource(changed);
  WriteResource(changed);
  EXPECT_EQ(ResError(), noErr);
  CloseResFile(ref);
  ASSERT_GT(platform::OpenResFileAtPath(path, fsRdPerm), 0);
  EXPECT_EQ(Text(GetResource(kTEST, 2)), "keep me");
  EXPECT_EQ(Text(GetResource(kOTHR, 10)), "newer!");
  EXPECT_EQ(GetResource(kTEST, 1), nullptr);
}

TEST_F(ResourcesTest, UniqueIdsStartAt128AndSkipUsedOnes) {
  std::string lower = MakeFile("lower.rsrc", {{kTEST, 129, nullptr, "x"}});
  std::string upper = MakeFile("upper.rsrc", {{kTEST, 128, nullptr, "y"}});
  ASSERT_GT(platform::OpenResFileAtPath(lower, fsRdWrPerm), 0);
  ASSERT_GT(platform::OpenResFileAtPath(upper, fsRdWrPerm), 0);
  // The current file uses only 128, so 129 is free there even though lower has it. Across the
  // whole chain both are taken, which gives 130.
  EXPECT_EQ(Unique1ID(kTEST), 129);
  EXPECT_EQ(UniqueID(kTEST), 130);
  EXPECT_EQ(UniqueID(kOTHR), 128);
}

TEST_F(ResourcesTest, InfoAndAttributesChange) {
  std::string path = MakeFile("a.rsrc", {{kTEST, 1, "Old", "data"}});
  SInt16 ref = platform::OpenResFileAtPath(path, fsRdWrPerm);
  Handle h = GetResource(kTEST, 1);
  // The handle stays the same while its ID goes from 1 to 44, and the new name can be looked up
  // before anything is written.
  SetResInfo(h, 44, P("New"));
  EXPECT_EQ(ResError(), noErr);
  EXPECT_EQ(GetNamedResource(kTEST, P("new")), h);
  EXPECT_EQ(GetNamedResource(kTEST, P("Old")), nullptr);
  SetResInfo(h, 44, P(""));
  EXPECT_EQ(GetNamedResource(kTEST, P("New")), nullptr) << "an empty name removes it";
  // No ChangedResource call follows, yet the new ID, the missing name and this attribute are all
  // expected after reopening. Edits to the map alone must be enough to make closing write the
  // file.
  SetResAttrs(h, resPurgeable);
  CloseResFile(ref);
  ASSERT_GT(platform::OpenResFileAtPath(path, fsRdPerm), 0);
  Handle again = GetResource(kTEST, 44);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(GetResAttrs(again), resPurgeable);
  Str255 name;
  GetResInfo(again, nullptr, nullptr, name);
  EXPECT_EQ(name[0], 0);
}

TEST_F(ResourcesTest, ErrorsAreTheToolboxCodes) {
  std::string path = MakeFile("a.rsrc", {{kTEST, 1, nullptr, "a"}, {kTEST, 2, nullptr, "b"}});
  std::string other = MakeFile("b.rsrc", {{kOTHR, 1, nullptr, "c"}});
  Handle plain = NewHandle(4);

  // A failed open returns -1 and leaves the reason in ResError().
  EXPECT_EQ(platform::OpenResFileAtPath(Path("missing"), fsRdPerm), -1);
  EXPECT_EQ(ResError(), fnfErr);

  // This file is opened first and read-only, so it lies below the writable one, which is on top
  // and current. The cases below depend on that order.
  SInt16 low = platform::OpenResFileAtPath(other, fsRdPerm);
  SInt16 ref = platform::OpenResFileAtPath(path, fsRdWrPerm);
  ASSERT_GT(ref, 0);
  Handle fromOther = GetResource(kOTHR, 1);
  ASSERT_NE(fromOther, nullptr);

  // The calls run one after another on the same open files and handles, so a refused call must
  // leave them unchanged for the cases that follow.
  struct Case {
    const char* what;
    std::function<void()> call;
    OSErr expected;
  };
  Handle a = GetResource(kTEST, 1);
  Handle b = GetResource(kTEST, 2);
  // This attribute is what makes the calls on b fail: removing it gives rmvResFailed, while
  // changing or renaming it gives resAttrErr.
  SetResAttrs(b, resProtected);
  UpdateResFile(ref);
  // Lookups go down the chain, but RemoveResource works on the current file alone, so fromOther
  // can be found and still not be removed. Type index 9 is past the two types that the chain
  // holds.
  const Case cases[] = {
      {"missing resource", [] { GetResource(kTEST, 99); }, resNotFound},
      {"missing name", [] { GetNamedResource(kTEST, P("nope")); }, resNotFound},
      {"info of a plain handle", [&] { GetResInfo(plain, nullptr, nullptr, nullptr); },
       resNotFound},
      {"release a plain handle", [&] { ReleaseResource(plain); }, resNotFound},
      {"add a nil handle", [] { AddResource(nullptr, kTEST, 5, nullptr); }, addResFailed},
      {"add a resource twice", [&] { AddResource(a, kTEST, 5, nullptr); }, addResFailed},
      {"remove a protected one", [&] { RemoveResource(b); }, rmvResFailed},
      {"remove from another file", [&] { RemoveResource(fromOther); }, rmvResFailed},
      {"remove a plain handle", [&] { RemoveResource(plain); }, rmvResFailed},
      {"change a protected one", [&] { ChangedResource(b); }, resAttrErr},
      {"rename a protected one", [&] { SetResInfo(b, 3, nullptr); }, resAttrErr},
      {"update an unknown file", [] { UpdateResFile(999); }, resFNotFound},
      {"index type out of range",
       [] {
         ResType t;
         GetIndType(&t, 9);
       },
       resNotFound},
  };
  for (const Case& c : cases) {
    c.call();
    EXPECT_EQ(ResError(), c.expected) << c.what;
  }

  // Unwritten changes are never thrown away by release or detach.
  ChangedResource(a);
  ReleaseResource(a);
  EXPECT_EQ(ResError(), resAttrErr);
  // The refused release left the handle attached, so detaching meets the same pending change;
  // afterwards its home is still ref.
  DetachResource(a);
  EXPECT_EQ(ResError(), resAttrErr);
  EXPECT_EQ(HomeResFile(a), ref);

  // A read-only file refuses additions and reports changes it cannot write.
  UseResFile(low);
  Handle extra = NewHandle(1);
  AddResource(extra, kOTHR, 2, nullptr);
  EXPECT_EQ(ResError(), addResFailed);
  // The change is marked in memory. The error expected here comes from UpdateResFile, which would
  // have to write the file.
  ChangedResource(fromOther);
  UpdateResFile(low);
  EXPECT_EQ(ResError(), wrPermErr);
  // AddResource failed, so the file never took ownership of this handle.
  DisposeHandle(extra);
  DisposeHandle(plain);
}

TEST_F(ResourcesTest, DetachedHandleOutlivesItsFile) {
  std::string path = MakeFile("a.rsrc", {{kTEST, 1, nullptr, "mine"}});
  SInt16 ref = platform::OpenResFileAtPath(path, fsRdPerm);
  Handle h = GetResource(kTEST, 1);
  // Detaching keeps the loaded data but gives the handle no home file, which HomeResFile reports
  // as -1. Closing the file then passes it by, and the caller has to dispose of it.
  DetachResource(h);
  EXPECT_EQ(ResError(), noErr);
  EXPECT_EQ(HomeResFile(h), -1);
  CloseResFile(ref);
  EXPECT_EQ(Text(h), "mine");
  DisposeHandle(h);
}

TEST_F(ResourcesTest, StringsAndStringLists) {
  // 'STR#': count 3, then "one", "", "three"
  std::string list("\x00\x03\x03one\x00\x05three", 14);
  // Explicit lengths keep the zero bytes inside the literals. "\x02" is split from "ab" because a
  // and b are hex digits and would be read as part of the escape. List 201 claims five items, but
  // its five bytes hold only the first.
  std::string path =
      MakeFile("s.rsrc", {{MakeOSType("STR#"), 200, nullptr, list},
                          {MakeOSType("STR#"), 201, nullptr,
                           std::string("\x00\x05\x02"
                                       "ab",
                                       5)},
                          {MakeOSType("STR "), 300, nullptr, std::string("\x04text", 5)}});
  ASSERT_GT(platform::OpenResFileAtPath(path, fsRdPerm), 0);
  Str255 s;
  struct Case {
    SInt16 list, index;
    std::string expected;
    bool found;  // an empty item is there; a damaged list's missing one is not
  };
  // In list 200, index 4 is past the count and 0 is before the first item. In list 201, items 2
  // and 5 are within the claimed count but past the data, so the walk has to stop at the end of
  // the handle.
  const Case cases[] = {{200, 1, "one", true}, {200, 2, "", true},  {200, 3, "three", true},
                        {200, 4, "", false},   {200, 0, "", false}, {999, 1, "", false},
                        {201, 1, "ab", true},  {201, 2, "", false}, {201, 5, "", false}};
  for (const Case& c : cases) {
    // A buffer left untouched would read as a string of length 122, so this shows that a failed
    // call writes an empty string itself.
    std::memset(s, 'z', sizeof s);
    GetIndString(s, c.list, c.index);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s + 1), s[0]), c.expected)
        << c.list << "/" << c.index;
    std::memset(s, 'z', sizeof s);
    EXPECT_EQ(GetIndStringItem(s, c.list, c.index), c.found) << c.list << "/" << c.index;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s + 1), s[0]), c.expected);
  }
  StringHandle str = GetString(300);
  ASSERT_NE(str, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(*str + 1), (*str)[0]), "text");
}

TEST_F(ResourcesTest, DamagedFilesAreRefusedBeforeAnyAllocation) {
  std::string good = MakeFile("good.rsrc", {{kTEST, 1, "name", "data"}});
  const std::vector<UInt8> bytes = ReadFileBytes(good);
  // The single resource takes 4 + 4 bytes, which puts the map at 256 + 8 = 264 and the type list,
  // 28 bytes further, at 292.
  const UInt32 mapAt = platform::ReadBE32(bytes.data() + 4);
  const UInt32 typeList = mapAt + platform::ReadBE16(bytes.data() + mapAt + 24);
  // After the two-byte count comes one eight-byte entry: type, count minus one, and the offset of
  // its references, here 10, so they start at 302. In a reference the name offset is at byte 2 and
  // the three-byte data offset at byte 5.
  const UInt32 refList = typeList + platform::ReadBE16(bytes.data() + typeList + 2 + 6);
  struct Case {
    const char* what;
    size_t offset;
    std::vector<UInt8> patch;
  };
  // Each case overwrites one field in a fresh copy, so the refusal can be traced to that field.
  // The huge values also catch sums that wrap: in 32 bits, 256 + 0xFFFFFFFF is 255, which would
  // look as if it fitted in the file.
  const Case cases[] = {
      {"map beyond the end", 4, {0x7F, 0xFF, 0xFF, 0xF0}},
      {"data longer than the file", 8, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"map length huge", 12, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"type list offset outside the map", mapAt + 24, {0xFF, 0xF0}},
      {"too many types", typeList, {0x7F, 0xFF}},
      {"too many references", typeList + 2 + 4, {0x7F, 0xFF}},
      {"reference list outside the map", typeList + 2 + 6, {0xFF, 0x00}},
      {"name outside the map", refList + 2, {0x7F, 0x00}},
      {"data offset outside the data", refList + 5, {0x7F, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    std::vector<UInt8> damaged = bytes;
    std::copy(c.patch.begin(), c.patch.end(), damaged.begin() + ptrdiff_t(c.offset));
    WriteFileBytes(Path("bad.rsrc"), damaged);
    EXPECT_EQ(platform::OpenResFileAtPath(Path("bad.rsrc"), fsRdPerm), -1) << c.what;
    EXPECT_EQ(ResError(), mapReadErr) << c.what;
  }

  // A data length that runs past the data area shows when the data is read.
  std::vector<UInt8> damaged = bytes;
  // Offset 256 holds the length prefix of the only resource. The map itself is intact, so the open
  // succeeds and the error waits for GetResource.
  platform::WriteBE32(damaged.data() + 256, 0x7FFFFFFF);
  WriteFileBytes(Path("bad.rsrc"), damaged);
  ASSERT_GT(platform::OpenResFileAtPath(Path("bad.rsrc"), fsRdPerm), 0);
  EXPECT_EQ(GetResource(kTEST, 1), nullptr);
  EXPECT_EQ(ResError(), mapReadErr);

  // Ten bytes cannot even hold the four header numbers, which take 16.
  WriteFileBytes(Path("text.rsrc"), std::vector<UInt8>(10, 'x'));
  EXPECT_EQ(platform::OpenResFileAtPath(Path("text.rsrc"), fsRdPerm), -1);
  EXPECT_EQ(ResError(), mapReadErr);
}

TEST_F(ResourcesTest, WriteOpenIsExclusiveAcrossProcesses) {
  std::string path = MakeFile("a.rsrc", {{kTEST, 1, nullptr, "x"}});
  ASSERT_GT(platform::OpenResFileAtPath(path, fsRdWrPerm), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Locks are not inherited: closing the inherited copies leaves the
    // parent's lock in place, and the fresh open must meet it.
    platform::CloseAllResFiles();
    SInt16 ref = platform::OpenResFileAtPath(path, fsRdWrPerm);
    // _exit skips the fixture's teardown, which would delete the folder the parent is still using.
    // A failed check in the child would not reach the parent, so the result travels as the exit
    // status: 0 for opWrErr, 1 for another error, 2 if the file opened.
    _exit(ref > 0 ? 2 : (ResError() == opWrErr ? 0 : 1));
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(ResourcesTest, ProcessSwitchRestoresTheGlobals) {
  std::string a = MakeFile("a.rsrc", {});
  std::string b = MakeFile("b.rsrc", {});
  SInt16 ra = platform::OpenResFileAtPath(a, fsRdPerm);
  platform::ResourceGlobals saved = platform::SaveResourceGlobals();
  SInt16 rb = platform::OpenResFileAtPath(b, fsRdPerm);
  // Both files are empty, so this leaves resNotFound behind. With the newer current file and
  // loading off, all three values now differ from the saved ones.
  GetResource(kTEST, 1);
  SetResLoad(false);
  EXPECT_EQ(CurResFile(), rb);
  platform::RestoreResourceGlobals(saved);
  EXPECT_EQ(CurResFile(), ra);
  EXPECT_TRUE(GetResLoad());
  EXPECT_EQ(ResError(), noErr);
  // Only b stays open, so the saved reference no longer names a file in the chain.
  CloseResFile(ra);
  platform::RestoreResourceGlobals(saved);
  EXPECT_EQ(CurResFile(), rb) << "a closed file gives way to the top of the chain";

  // The process switch carries them with the rest of a process's globals.
  SInt16 rc = platform::OpenResFileAtPath(a, fsRdPerm);
  SetResLoad(false);
  GetResource(kTEST, 1);
  platform::ProcessGlobals area;
  platform::SaveProcessGlobals(&area);
  // The current file and the load flag are changed once more, so that the restore has something to
  // undo.
  UseResFile(rb);
  SetResLoad(true);
  CurResFile();
  platform::RestoreProcessGlobals(area);
  EXPECT_EQ(CurResFile(), rc);
  EXPECT_FALSE(GetResLoad());
  SetResLoad(true);
}

TEST_F(ResourcesTest, FailedWritesReportTheErrorAndKeepTheChanges) {
  std::string path = MakeFile("a.rsrc", {{kTEST, 1, nullptr, "old"}});
  // Compared with the count after closing, so forks that were already open do not matter.
  const SInt32 forksBefore = platform::OpenForkCount();
  SInt16 ref = platform::OpenResFileAtPath(path, fsRdWrPerm);
  ASSERT_GT(ref, 0);
  Handle h = GetResource(kTEST, 1);
  PtrToXHand("new data", h, 8);
  ChangedResource(h);
  // File operations fail from here until ResetFileHooks().
  platform::sim::FailFileIOAfter(1, 1000);
  UpdateResFile(ref);
  EXPECT_EQ(ResError(), ioErr);
  // If the failed update cleared this bit, the release below would drop the edit and the second
  // update would have nothing to write.
  EXPECT_NE(GetResAttrs(h) & resChanged, 0) << "the change is still pending";
  ReleaseResource(h);
  EXPECT_EQ(ResError(), resAttrErr);
  platform::sim::ResetFileHooks();
  UpdateResFile(ref);
  EXPECT_EQ(ResError(), noErr);
  CloseResFile(ref);
  EXPECT_EQ(platform::OpenForkCount(), forksBefore) << "closing gives the file back";
  ASSERT_GT(platform::OpenResFileAtPath(path, fsRdPerm), 0);
  EXPECT_EQ(Text(GetResource(kTEST, 1)), "new data");
}

TEST_F(ResourcesTest, OpenByFileReference) {
  std::string path = MakeFile("a.rsrc", {{kTEST, 1, nullptr, "x"}});
  FSRef ref;
  ASSERT_EQ(FSMakeRefFromColonPath(platform::ColonPathFromPosix(path), &ref), noErr);
  SInt16 refNum = 0;
  // Starts as true, so the false expected below must have been written by the call.
  Boolean inChain = true;
  EXPECT_FALSE(FSResourceFileAlreadyOpen(ref, &inChain, &refNum));
  EXPECT_FALSE(inChain);
  ASSERT_EQ(FSOpenResourceFile(ref, fsCurPerm, &refNum), noErr);
  SInt16 again = 0;
  EXPECT_TRUE(FSResourceFileAlreadyOpen(ref, &inChain, &again));
  EXPECT_EQ(again, refNum);
  EXPECT_EQ(GetResFileAttrs(refNum) & mapReadOnly, 0) << "fsCurPerm writes when it can";
  // A second writer through the File Manager meets the resource file's lock.
  SInt16 fork = 0;
  EXPECT_EQ(FSOpenFork(ref, fsRdWrPerm, &fork), opWrErr);
  FSRef missing;
  // A reference can be made for a name that does not exist; the error comes when it is opened.
  EXPECT_EQ(FSMakeRefFromColonPath(platform::ColonPathFromPosix(dir_) + ":nothing", &missing),
            noErr);
  EXPECT_EQ(FSOpenResourceFile(missing, fsRdPerm, &refNum), fnfErr);
  EXPECT_EQ(FSCreateResourceFile(ref), dupFNErr);
}

// A resource file an operator reached through a symbolic link is written
// back (copy and rename) to the link's target: the link stays, and the
// target keeps its own mode whatever the process's umask, never the link's
// 0777.
TEST_F(ResourcesTest, AFileReachedThroughALinkIsWrittenBackToItsTarget) {
  // Under the umask 077 set below, a newly created file gets at most 0600. Modes 0640 and 0664
  // therefore survive only if saving sets them explicitly, and 0600 shows that nothing is widened.
  for (const mode_t mode : {mode_t(0640), mode_t(0600), mode_t(0664)}) {
    SCOPED_TRACE(mode);
    // CreateResFileAtPath refuses a name that exists, so each round gets a new folder. dir_
    // follows it, which leaves the last one for TearDown.
    platform::test::RemoveTempFolder(dir_);
    dir_ = platform::test::MakeTempFolder("q7res-");
    const std::string target = MakeFile("kept.rsrc", {{kTEST, 1, nullptr, "before"}});
    ASSERT_EQ(chmod(target.c_str(), mode), 0);
    const std::string link = Path("link.rsrc");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    // The umask belongs to the whole process, so it is put back right after the write.
    const mode_t was = umask(077);
    SInt16 ref = platform::OpenResFileAtPath(link, fsRdWrPerm);
    ASSERT_GT(ref, 0);
    AddResource(HandleOf("after"), kTEST, 2, nullptr);
    CloseResFile(ref);
    umask(was);
    EXPECT_EQ(ResError(), noErr);
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link became a file";
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
    // The temporary copy must be gone after the rename, whether it would lie beside the target or
    // beside the link.
    EXPECT_EQ(lstat((target + ".saving").c_str(), &st), -1);
    EXPECT_EQ(lstat((link + ".saving").c_str(), &st), -1);
    ref = platform::OpenResFileAtPath(target, fsRdPerm);
    ASSERT_GT(ref, 0);
    Handle h = Get1Resource(kTEST, 2);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Text(h), "after");
    CloseResFile(ref);
  }
}

// Damaged files in bulk: random bytes of a valid file are changed (a fixed
// seed, so every run sees the same files). Opening and reading every
// resource must either work or fail with an error; never read outside the
// file or allocate what the file merely claims (the sanitizer build checks).
TEST_F(ResourcesTest, RandomlyDamagedFilesNeverCrash) {
  std::string good = MakeFile("good.rsrc", {{kTEST, 1, "one", "first data"},
                                            {kTEST, 2, nullptr, std::string(300, 'z')},
                                            {kOTHR, 3, "three", "x"}});
  const std::vector<UInt8> bytes = ReadFileBytes(good);
  std::mt19937 random(20261214);
  int opened = 0;
  for (int round = 0; round < 300; ++round) {
    std::vector<UInt8> damaged = bytes;
    const int changes = 1 + int(random() % 4);
    for (int c = 0; c < changes; ++c) {
      // Aim at the header and the map, where offsets and counts live.
      const size_t at = random() % 2 ? random() % 16 : 256 + random() % (damaged.size() - 256);
      // The new value may equal the old one, and two changes may hit the same byte, so a round can
      // leave the file valid.
      damaged[at] = UInt8(random());
    }
    WriteFileBytes(Path("fuzz.rsrc"), damaged);
    SInt16 ref = platform::OpenResFileAtPath(Path("fuzz.rsrc"), fsRdPerm);
    if (ref < 0) {
      EXPECT_NE(ResError(), noErr);
      continue;
    }
    ++opened;
    for (SInt16 t = 1; t <= Count1Types(); ++t) {
      ResType type = 0;
      Get1IndType(&type, t);
      for (SInt16 i = 1; i <= Count1Resources(type); ++i) {
        Handle h = Get1IndResource(type, i);
        if (h) {
          Str255 name;
          GetResInfo(h, nullptr, nullptr, name);
          // A length that the file only claims must not turn into a handle larger than the file.
          EXPECT_LE(GetHandleSize(h), SInt32(damaged.size()));
        } else {
          EXPECT_NE(ResError(), noErr);
        }
      }
    }
    // Opening a file that is already in the chain answers the existing reference, so a file left
    // open here would keep later rounds from reading their own damage.
    CloseResFile(ref);
  }
  // Without this the test would pass even if every open failed and no resource were ever read.
  EXPECT_GT(opened, 0) << "some damage leaves the map readable";
}

}  // namespace
