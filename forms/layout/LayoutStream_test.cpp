/*
 * Builds layout chunk streams and compact forms in memory, loads them, and compares the resulting
 * records, objects and codes with expected values. Stream assembles chunks in either byte order;
 * ReadRunTime and ReadDesign feed the bytes to the two stream readers and leave the outcome in
 * result structs that free it. The LayoutEditor tests take the same streams and the compact format
 * through LoadFormData. Later tests write objects with their own WriteToIFF and read them back.
 * The tests share program-wide state, namely the name counters, the loading hooks and the process
 * context, so a test that depends on one sets it and puts it back or clears it.
 */
#include "forms/layout/LayoutStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "forms/layout/DrawingObject.h"
#include "forms/layout/EditableObject.h"
#include "forms/layout/GroupObject.h"
#include "forms/layout/IFFChunkFilesForTests.h"
#include "forms/layout/LayoutEditor.h"
#include "forms/layout/LayoutTestSupport.h"
#include "forms/layout/TextObject.h"
#include "forms/runtime/CompactFormBytesForTests.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormResources.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "shell/TaskUser.h"

namespace forms {
namespace {

using test::ChunkBytes;

// A hand-written stream: chunks of the LAYO group in `little` order.
struct Stream {
  // Both members take the same order, because the chunk headers come from `inner` while the values
  // inside a chunk come from D(). If the two differed, a chunk's size and its contents would be
  // stored in opposite orders.
  explicit Stream(bool littleEndian = false) : inner(littleEndian), little(littleEndian) {}
  // Gives an empty buffer in the stream's order. Chunk data built from it has its 16-bit and
  // 32-bit values swapped when the stream is little-endian; Raw and U8 data go in byte by byte and
  // must already be in the stored form.
  ChunkBytes D() const { return ChunkBytes(little); }
  Stream& Add(const char* id, const ChunkBytes& data) {
    inner.Chunk(id, data);
    return *this;
  }
  // Has to be added before any PAGE or object chunk and only once, or the stream answers -9. The
  // tests use that on purpose by calling it late or twice.
  Stream& PageCount(SInt16 n) { return Add("PAG#", D().U16(UInt16(n))); }
  // An empty chunk that moves the reader on to the next page. Objects added before the first one
  // belong to page 0, and a form of n pages closes with its PAGE number n + 1.
  Stream& Page() { return Add("PAGE", D()); }
  // A rectangle object: its rect alone (the rest of its chunk is optional).
  Stream& Rect(SInt16 top, SInt16 left, SInt16 bottom, SInt16 right) {
    return Add("RECT",
               D().U16(UInt16(top)).U16(UInt16(left)).U16(UInt16(bottom)).U16(UInt16(right)));
  }
  // `children` is a Stream only for its chunk builder: its `inner` bytes go in without a LAYO
  // wrapper. It must have been made with the same byte order as this stream.
  Stream& Group(const char* type, const Stream& children) {
    inner.Group("FORM", type, children.inner);
    return *this;
  }
  // Wraps a copy of the chunks gathered so far in the FORM LAYO group, so the stream can be
  // extended and asked for its bytes again.
  std::vector<UInt8> Bytes() const {
    ChunkBytes file(little);
    file.Group("FORM", "LAYO", inner);
    return file.b;
  }
  ChunkBytes inner;
  bool little;
};

// The handle holds its own copy of the bytes, and the caller disposes it. An empty vector is
// allowed too: the cut tests start with a length of 0.
Handle ToHandle(const std::vector<UInt8>& bytes) {
  Handle h = nullptr;
  EXPECT_EQ(PtrToHand(bytes.data(), &h, Size(bytes.size())), noErr);
  return h;
}

// Owns the form and disposes it with its whole object list at the end of the scope, also when an
// ASSERT leaves the test early. A copy would dispose the same form twice, so it is filled through
// a pointer.
struct RunTimeResult {
  Handle form = nullptr;
  OSErr err = 0;
  ~RunTimeResult() {
    if (form != nullptr) DisposeObjectList(form);
  }
};

// Reads the same bytes twice, once from a handle and once in place, and expects both entries to
// give the same code, the same null or non-null answer and the same page count. Only the first
// form is kept in `out`; the second is disposed here. Each test that calls this therefore covers
// both entries.
void ReadRunTime(const std::vector<UInt8>& bytes, RunTimeResult* out) {
  Handle h = ToHandle(bytes);
  out->form = ReadLayoutStream(h, &out->err);
  DisposeHandle(h);
  // The server reads a stored form in place: that entry answers alike (the
  // default names it takes are given back, so the first read's stand).
  const LayoutNameCounters names = ProgramNameCounters();
  OSErr inPlaceErr = 0;
  Handle inPlace = ReadLayoutStreamBytes(bytes.data(), Size(bytes.size()), &inPlaceErr);
  // Puts the counters back to where the first read left them. Without this each call would use up
  // two reads' worth of default names.
  ProgramNameCounters() = names;
  EXPECT_EQ(inPlaceErr, out->err);
  EXPECT_EQ(inPlace != nullptr, out->form != nullptr);
  if (inPlace != nullptr) {
    EXPECT_EQ(FormRecord::pageCount::Get(inPlace), FormRecord::pageCount::Get(out->form));
    DisposeObjectList(inPlace);
  }
}

// Owns the page table and frees it at the end of the scope, so objects taken from `pages` are
// valid only as long as the result lives. The properties start with the design-time defaults
// because the reader changes only what the stream gives.
struct DesignResult {
  std::vector<LayoutPage> pages;
  LayoutFormProperties properties = DefaultFormProperties(false);
  SInt32 err = 0;
  ~DesignResult() { DisposePageTable(&pages); }
};

// The handle is disposed right after the parse, so whatever the tests look at afterwards must not
// point into the stream's bytes.
void ReadDesign(const std::vector<UInt8>& bytes, DesignResult* out) {
  Handle h = ToHandle(bytes);
  out->err = ReadLayoutObjectsFromStream(h, &out->pages, &out->properties, 1);
  DisposeHandle(h);
}

// Follows the records' `next` handles to the null that ends the list; a null `first`, as for an
// empty page, gives 0.
SInt32 CountList(Handle first) {
  SInt32 n = 0;
  for (Handle r = first; r != nullptr; r = FormObjectRecord::next::GetHandle(r)) ++n;
  return n;
}

// A two-page form: one object on page 0, two on page 1.
Stream TwoObjectsForm(bool little, const ChunkBytes& flag) {
  // The first rectangle stands before any PAGE and so lands on page 0, the other two between the
  // PAGE chunks and so on page 1. With a count of 1 the two PAGE chunks are all that is allowed,
  // so an object or PAGE added later is past the limit.
  Stream s(little);
  s.Add("FLAG", flag)
      .PageCount(1)
      .Rect(1, 2, 3, 4)
      .Page()
      .Rect(10, 20, 30, 40)
      .Rect(5, 6, 7, 8)
      .Page();
  return s;
}

// Default names come from the application's 'STR#' 803.
class LayoutStreamNamed : public layout_test::AppResourcesTest {};

// Runs the same form in both byte orders. It needs the application's resources because it expects
// the rectangle's record to have a non-empty default name.
TEST_F(LayoutStreamNamed, PagesAndRecordsInEitherOrder) {
  for (bool little : {false, true}) {
    SCOPED_TRACE(little ? "MROF" : "FORM");
    // The FLAG data is made with the same order as the stream; a mask written in the other order
    // would read back with its bytes reversed.
    Stream s = TwoObjectsForm(little, ChunkBytes(little).U8(3).U32(0x00000006));
    RunTimeResult r;
    ReadRunTime(s.Bytes(), &r);
    ASSERT_NE(r.form, nullptr) << r.err;
    EXPECT_EQ(FormObjectRecord::kind::Get(r.form), kFormObject);
    EXPECT_EQ(FormRecord::pageCount::Get(r.form), 1);
    EXPECT_EQ(CountList(FormRecord::PageFirst(r.form, 0)), 1);
    Handle first = FormRecord::PageFirst(r.form, 1);
    EXPECT_EQ(CountList(first), 2);
    // The form record heads a list of its own: its `next` is the first object of page 1, not the
    // object on page 0.
    EXPECT_EQ(FormObjectRecord::next::GetHandle(r.form), first);
    // Page 1 holds two records, so the one after the first must also be the page's last. This
    // catches a last link that is not moved on when a second object joins.
    EXPECT_EQ(FormRecord::PageLast(r.form, 1), FormObjectRecord::next::GetHandle(first));
    const ::Rect box = FormObjectRecord::GetRect(first);
    EXPECT_EQ(box.top, 10);
    EXPECT_EQ(box.right, 40);
    EXPECT_EQ(FormObjectRecord::kind::Get(first), kRectObject);
    // Objects read from a stream are named by kind.
    Str255 name;
    FormObjectRecord::name::Get(first, name);
    EXPECT_GT(name[0], 0);
  }
}

// The FLAG chunk's items, each later group read only while bytes are left.
TEST(LayoutStreamRunTime, FormFlagsTable) {
  // One row of the table: `flag` writes the chunk's bytes, the remaining fields are what the form
  // record must then hold. Properties the chunk ends before keep the run-time defaults, such as -5
  // for the minimum width.
  struct Case {
    const char* what;
    SInt16 version;  // 0: no Vers chunk
    std::function<void(ChunkBytes&)> flag;
    UInt32 mask1, mask2;
    SInt16 minWidth, maxWidth, widthSetting;
    UInt8 fixedWidth;
    std::string formName;
  };
  const std::vector<Case> cases = {
      {"option and mask only: run-time defaults", 2, [](ChunkBytes& f) { f.U8(1).U32(0xFFFFFFFF); },
       0xFFFFFFFF, 0, -5, 32767, -5, 0, ""},
      {"version 1 ending after item 2: old mask", 1, [](ChunkBytes& f) { f.U8(1).U32(0xFFFFFFFF); },
       0x1EBD27FF, 0, -5, 32767, -5, 0, ""},
      {"no Vers reads as version 0", 0, [](ChunkBytes& f) { f.U8(1).U32(0xFFFFFFFF); }, 0x1EBD27FF,
       0, -5, 32767, -5, 0, ""},
      {"sizes, mode 0 fixes both sides, names", 2,
       [](ChunkBytes& f) {
         // The six words after the mask are the width limits 100 and 500, the height limits 50 and
         // 400, then the width and height settings 300 and 0xFFF6, which is -10 as a signed word.
         // The mode byte 0 sets fixedWidth to 1 although the fixed bytes after it are 0.
         f.U8(0).U32(6).U16(100).U16(500).U16(50).U16(400).U16(300).U16(0xFFF6);
         f.U8(0).U8(0).U8(0).U8(0).U8(4).Raw({'E', 'd', 'i', 't'});
       },
       6, 0, 100, 500, 300, 1, "Edit"},
      {"size object name beyond 31 ends the reading", 2,
       [](ChunkBytes& f) {
         f.U8(0).U32(6).U16(1).U16(2).U16(3).U16(4).U16(5).U16(6).U8(3).U8(0).U8(0);
         // The length byte 40 is over the limit of 31, so reading stops there. The well-formed
         // name "Edit" behind it is not reached and the form name stays empty, while the sizes
         // read earlier keep their values 1, 2 and 5.
         f.U8(40).Raw(std::vector<UInt8>(40, 'n')).U8(4).Raw({'E', 'd', 'i', 't'});
       },
       6, 0, 1, 2, 5, 0, ""},
      {"item 9 replaces both mask words", 1,
       [](ChunkBytes& f) {
         f.U8(0).U32(6).U16(1).U16(2).U16(3).U16(4).U16(5).U16(6).U8(3).U8(0).U8(0);
         // Version 1 reduces the mask when the chunk ends after item 2, but this chunk goes on.
         // Its last item has a byte count of 8 and two words, which replace the earlier mask 6
         // with 0xFFFFFFFF and 0x12, unreduced.
         f.U8(0).U8(1).Raw({'F'}).U32(2).U16(7).U8(0).U32(8).U32(0xFFFFFFFF).U32(0x12);
       },
       0xFFFFFFFF, 0x12, 1, 2, 5, 0, "F"},
      {"item 9 beyond 8 bytes: the first 8, the rest passed", 2,
       [](ChunkBytes& f) {
         f.U8(0).U32(6).U16(1).U16(2).U16(3).U16(4).U16(5).U16(6).U8(3).U8(0).U8(0);
         // The byte count 12 covers the words 1, 2 and 3. The first two become the mask words, the
         // third is skipped, and the byte 9 then stands where the next item would begin.
         f.U8(0).U8(0).U32(2).U16(7).U8(0).U32(12).U32(1).U32(2).U32(3).U8(9);
       },
       1, 2, 1, 2, 5, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Uses the default big-endian order, the same as the default Stream it goes into.
    ChunkBytes flag;
    c.flag(flag);
    Stream s;
    // Vers goes in ahead of FLAG because the mask rule uses the version read so far. Version 0 in
    // the table means the chunk is left out, which must give the same reduced mask as version 1.
    if (c.version != 0) s.Add("Vers", s.D().U16(UInt16(c.version)));
    s.Add("FLAG", flag).PageCount(1).Page().Rect(0, 0, 10, 10).Page();
    RunTimeResult r;
    ReadRunTime(s.Bytes(), &r);
    ASSERT_NE(r.form, nullptr) << r.err;
    EXPECT_EQ(FormRecord::eventMask1::Get(r.form), c.mask1);
    EXPECT_EQ(FormRecord::eventMask2::Get(r.form), c.mask2);
    EXPECT_EQ(FormRecord::minWidth::Get(r.form), c.minWidth);
    EXPECT_EQ(FormRecord::maxWidth::Get(r.form), c.maxWidth);
    EXPECT_EQ(FormRecord::widthProperty::Get(r.form), c.widthSetting);
    EXPECT_EQ(FormRecord::fixedWidth::Get(r.form), c.fixedWidth);
    Str255 name;
    FormObjectRecord::name::Get(r.form, name);
    // A Str255 keeps its length in byte 0 and the characters from byte 1, with no terminating
    // zero, so the length is passed along to the string.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), c.formName);
  }
}

TEST(LayoutStreamFlags, SizingModesAndDesignDefaults) {
  // `mode`, `fixedW` and `fixedH` are the three bytes stored in the chunk; the `out` and `auto`
  // fields are the properties they must lead to.
  struct Case {
    UInt8 mode, fixedW, fixedH;
    UInt8 outFixedW, outFixedH, autoA, autoB;
  };
  // Mode 0 turns both fixed flags on although the stored bytes are 0; the other rows get the
  // stored flags back. The auto flags come from the mode: 1 gives 0 and 1, 2 gives 1 and 1, and 0
  // and 7 give 0 and 0.
  const Case cases[] = {
      {0, 0, 0, 1, 1, 0, 0}, {1, 1, 0, 1, 0, 0, 1}, {2, 0, 1, 0, 1, 1, 1}, {7, 1, 1, 1, 1, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    ChunkBytes f;
    f.U8(0).U32(0).U16(1).U16(2).U16(3).U16(4).U16(5).U16(6).U8(c.mode).U8(c.fixedW).U8(c.fixedH);
    LayoutFormProperties p = DefaultFormProperties(false);
    // The chunk body is read straight from the buffer, without a stream around it. The order
    // passed must match the one `f` was built in, and `f` has to outlive the reader.
    ChunkBodyReader in(f.b.data(), Size(f.b.size()), platform::kBigEndianOrder);
    ASSERT_EQ(ReadFormFlags(in, 2, &p), 0);
    EXPECT_EQ(p.fixedWidth, c.outFixedW);
    EXPECT_EQ(p.fixedHeight, c.outFixedH);
    EXPECT_EQ(p.autoA, c.autoA);
    EXPECT_EQ(p.autoB, c.autoB);
  }
  const LayoutFormProperties design = DefaultFormProperties(false);
  EXPECT_EQ(design.minWidth, 0);
  EXPECT_EQ(design.widthSetting, 0);
  EXPECT_EQ(design.maxHeight, 32767);
  const LayoutFormProperties run = DefaultFormProperties(true);
  EXPECT_EQ(run.minHeight, -5);
  EXPECT_EQ(run.heightSetting, -5);
}

// What a stream that breaks the model's limits gives, and the chunks the
// run-time reader passes over.
TEST(LayoutStreamRunTime, LimitsAndPassedChunks) {
  struct Case {
    const char* what;
    std::function<void(Stream&)> build;
    OSErr err;  // 0: loads
    // Looked at only when the stream loads; for a failing row the test checks instead that no form
    // came back.
    SInt32 page1Objects;
  };
  const std::vector<Case> cases = {
      {"CCQ7, Layr, KhPr, Nam# and Thm# passed over",
       [](Stream& s) {
         // The passed-over chunks stand between two rectangles. Finding both on page 1 shows that
         // each chunk was skipped by exactly its own length, since a wrong step would lose the
         // second rectangle or fail the load.
         s.PageCount(1).Page().Rect(0, 0, 1, 1).Add("CCQ7", s.D().U32(0xDEADBEEF));
         s.Add("Thm#", s.D().U32(1).U32(5)).Add("KhPr", s.D().U16(1)).Add("Nam#", s.D().U32(9));
         s.Add("Layr", s.D().U16(0).U8(3)).Add("FON#", s.D().U16(0)).Rect(0, 0, 2, 2).Page();
       },
       0, 2},
      {"DfSt after a shape ignored",
       [](Stream& s) {
         s.PageCount(1).Page().Rect(0, 0, 1, 1).Add("DfSt", s.D().Raw({'#', 'R', 'T', 'S', 0, 0}));
         s.Page();
       },
       0, 1},
      {"PAG# after the first PAGE", [](Stream& s) { s.Page().PageCount(1).Page(); }, -9, 0},
      {"PAG# after the first object", [](Stream& s) { s.Rect(0, 0, 1, 1).PageCount(1); }, -9, 0},
      {"a second PAG#", [](Stream& s) { s.PageCount(1).PageCount(3); }, -9, 0},
      {"more PAGE chunks than pages + 1", [](Stream& s) { s.PageCount(1).Page().Page().Page(); },
       -9, 0},
      {"an object after the last page",
       [](Stream& s) { s.PageCount(1).Page().Page().Rect(0, 0, 1, 1); }, -9, 0},
      {"no PAG# at all", [](Stream& s) { s.Add("FLAG", s.D().U8(0)); }, -9, 0},
      {"a negative page count", [](Stream& s) { s.PageCount(-1); }, -9, 0},
      {"a list box without its reader",
       [](Stream& s) { s.PageCount(1).Page().Add("GDTL", s.D().U32(0)).Add("GRID", s.D()).Page(); },
       -9, 0},
      {"a cut object chunk", [](Stream& s) { s.PageCount(1).Page().Add("RECT", s.D().U16(1)); }, -9,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stream s;
    c.build(s);
    RunTimeResult r;
    ReadRunTime(s.Bytes(), &r);
    EXPECT_EQ(r.err, c.err);
    if (c.err == 0) {
      ASSERT_NE(r.form, nullptr);
      EXPECT_EQ(CountList(FormRecord::PageFirst(r.form, 1)), c.page1Objects);
    } else {
      EXPECT_EQ(r.form, nullptr);
    }
  }
}

TEST(LayoutStreamRunTime, NotALayoutStream) {
  RunTimeResult r;
  // The first bytes are neither FORM nor MROF, so this is no chunk stream at all, which gives -4
  // and not the -9 of a stream that breaks a limit.
  ReadRunTime({13, 0, 0, 1, 0, 0, 0, 0, 0, 0}, &r);
  EXPECT_EQ(r.form, nullptr);
  EXPECT_EQ(r.err, -4);
  // Another group type at the top loads nothing: no form record.
  ChunkBytes other;
  other.Group("FORM", "ILBM", ChunkBytes().Chunk("PAG#", ChunkBytes().U16(1)));
  RunTimeResult r2;
  ReadRunTime(other.b, &r2);
  EXPECT_EQ(r2.form, nullptr);
}

// A group's children stand in its place in the list, as the compact reader
// leaves them.
TEST(LayoutStreamRunTime, GroupChildrenSplicedIntoThePage) {
  Stream children;
  children.Rect(1, 1, 2, 2).Rect(3, 3, 4, 4);
  Stream s;
  s.PageCount(1).Page().Rect(0, 0, 5, 5);
  // The GRUP chunk carries only the group's rectangle; its children follow in the FORM OBJG
  // directly behind it, and that order ties them to the group.
  s.Add("GRUP", s.D().U16(0).U16(0).U16(9).U16(9)).Group("OBJG", children);
  s.Rect(6, 6, 7, 7).Page();
  RunTimeResult r;
  ReadRunTime(s.Bytes(), &r);
  ASSERT_NE(r.form, nullptr) << r.err;
  Handle first = FormRecord::PageFirst(r.form, 1);
  std::vector<SInt16> tops;
  for (Handle h = first; h != nullptr; h = FormObjectRecord::next::GetHandle(h)) {
    EXPECT_EQ(FormObjectRecord::kind::Get(h), kRectObject);
    tops.push_back(FormObjectRecord::GetRect(h).top);
  }
  // The group leaves no record of its own at run time: its children 1 and 3 take its place between
  // the neighbours 0 and 6, and all four are plain rectangles. The design-time reader keeps the
  // group instead.
  EXPECT_EQ(tops, (std::vector<SInt16>{0, 1, 3, 6}));
  EXPECT_EQ(FormObjectRecord::GetRect(FormRecord::PageLast(r.form, 1)).top, 6);
}

// Every cut of a valid stream either loads or fails cleanly; the sanitizer
// run shows nothing leaks on any path.
TEST(LayoutStreamDamaged, CutAtEveryByteAndFlippedBytes) {
  Stream children;
  children.Rect(1, 1, 2, 2)
      .Add("TEXT", children.D()
                       .U16(0)
                       .U16(0)
                       .U16(5)
                       .U16(5)
                       .Raw(std::vector<UInt8>(8, 0))
                       .U8(0)
                       .U32(2)
                       .Raw({'h', 'i'}));
  Stream s = TwoObjectsForm(false, ChunkBytes().U8(1).U32(7).U16(1).U16(2));
  s.Add("DRAW", s.D().Raw(std::vector<UInt8>(32, 1))).Add("FONT", s.D().U16(1).U16(2));
  s.Add("GRUP", s.D().U16(0).U16(0).U16(9).U16(9)).Group("OBJG", children);
  const std::vector<UInt8> whole = s.Bytes();
  // Begins with no bytes at all and ends one byte short of the whole. A run-time read that gives
  // no form must give a code with it, and a failing design-time read must leave the page table
  // empty.
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    std::vector<UInt8> part(whole.begin(), whole.begin() + SInt64(cut));
    RunTimeResult r;
    ReadRunTime(part, &r);
    if (r.form == nullptr) {
      EXPECT_NE(r.err, 0) << cut;
    }
    DesignResult d;
    ReadDesign(part, &d);
    if (d.err != 0) {
      EXPECT_TRUE(d.pages.empty()) << cut;
    }
  }
  // A fixed seed makes a failing round repeatable, because the standard fixes the numbers mt19937
  // gives.
  std::mt19937 rng(139);
  for (int round = 0; round < 300; ++round) {
    std::vector<UInt8> bytes = whole;
    // Up to three bytes change, fewer when the positions or values coincide. Since C++17 the right
    // side is evaluated first, so the new value is drawn before the position. No result is
    // expected of these rounds beyond the agreement of the two entries that ReadRunTime checks.
    for (int k = 0; k < 3; ++k) bytes[rng() % bytes.size()] = UInt8(rng());
    RunTimeResult r;
    ReadRunTime(bytes, &r);
    DesignResult d;
    ReadDesign(bytes, &d);
  }
}

TEST(LayoutStreamDesign, ObjectsStateChunksAndThemes) {
  for (bool little : {false, true}) {
    SCOPED_TRACE(little ? "MROF" : "FORM");
    Stream s(little);
    ChunkBytes draw(little);
    // The 32-byte form of DRAW: two 8-byte patterns, two pen words, two 32-bit colours and four
    // single bytes. The rectangle read next must take the pattern 0xAA, the pen width 2 and these
    // colours.
    draw.Raw(std::vector<UInt8>(8, 0xAA)).Raw(std::vector<UInt8>(8, 0x55)).U16(2).U16(3);
    draw.U32(0x00112233).U32(0xFFFF00FF).U8(1).U8(1).U8(0).U8(0);
    s.Add("Vers", s.D().U16(3).U32(77)).PageCount(2).Page();
    // The order matters: DRAW sets the state for the objects after it, whereas Thm# belongs to the
    // object just before it.
    s.Add("DRAW", draw).Rect(1, 2, 3, 4).Add("Thm#", s.D().U32(2).U32(11).U32(22));
    s.Add("FONT", s.D().U16(4).U16(9).U16(1).U16(0))  // 8 bytes: no style
        .Add("TEXT", s.D().U16(0).U16(0).U16(5).U16(5).Raw(std::vector<UInt8>(8, 0)).U8(0).U32(0));
    s.Page().Page();
    DesignResult d;
    ReadDesign(s.Bytes(), &d);
    ASSERT_EQ(d.err, 0);
    // Two pages plus page 0 give three entries, and the empty ones are present with a null head.
    ASSERT_EQ(d.pages.size(), 3u);
    EXPECT_EQ(d.pages[0].head, nullptr);
    EXPECT_EQ(d.pages[2].head, nullptr);
    auto* rect = dynamic_cast<RectObject*>(d.pages[1].head);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->penWidth, 2);
    EXPECT_EQ(rect->fillPattern[0], 0xAA);
    SInt32 fore = 0, back = 0;
    rect->GetColors(&fore, &back);
    EXPECT_EQ(fore, 0x00112233);
    EXPECT_EQ(back, 0x00FFFFFF);  // the stored white
    ASSERT_EQ(rect->Themes().GetThemes().GetCount(), 2);
    EXPECT_EQ(rect->Themes().GetThemes().GetLongAt(0), 11);
    auto* text = dynamic_cast<TextObject*>(rect->GetNext());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(d.pages[1].tail, text);
    EXPECT_EQ(text->font, 4);
    EXPECT_EQ(text->size, 9);
    // The 8-byte FONT stops before the style word, and -1 is how the object says that none was
    // given.
    EXPECT_EQ(text->textStyle, -1);
    EXPECT_EQ(d.properties.versionValue, 77);
  }
}

TEST(LayoutStreamDesign, GroupChildrenAndLooseObjects) {
  Stream children;
  children.Rect(1, 1, 2, 2).Rect(3, 3, 4, 4);
  Stream loose;
  loose.Rect(8, 8, 9, 9);
  Stream s;
  s.PageCount(1).Page();
  s.Add("GRUP", s.D().U16(0).U16(0).U16(9).U16(9)).Group("OBJG", children);
  s.Group("OBJS", loose).Page();
  DesignResult d;
  ReadDesign(s.Bytes(), &d);
  ASSERT_EQ(d.err, 0);
  auto* group = dynamic_cast<GroupObject*>(d.pages[1].head);
  // The design-time reader keeps the group as an object in the page list with its children below
  // it, each child pointing back to the group, so the page's head is the group and not the first
  // rectangle.
  ASSERT_NE(group, nullptr);
  ASSERT_NE(group->GetFirstChild(), nullptr);
  EXPECT_EQ(group->GetFirstChild()->GetGroup(), group);
  EXPECT_EQ(group->GetLastChild()->Bounds().top, 3);
  // The loose list joins the page after the group.
  ASSERT_NE(group->GetNext(), nullptr);
  EXPECT_EQ(group->GetNext()->Bounds().top, 8);
  // Joining the loose list must also move the page's tail, or an object added later would be
  // linked behind the group and cut the loose one off.
  EXPECT_EQ(d.pages[1].tail, group->GetNext());
}

TEST(LayoutStreamDesign, LayerTable) {
  LayoutFormProperties p = DefaultFormProperties(false);
  EXPECT_EQ(p.layers[0].flagA, 1);
  EXPECT_GT(p.layers[9].name[0], 0);
  ChunkBytes layr;
  layr.U16(0).U8(12);  // a current layer beyond 9 reads as 0
  // Only layer 0 is stored: flags 0 and 1 and a three-letter name. The chunk ends there, so the
  // layers after it keep the fresh table's values, as the check on layer 1 shows.
  layr.U8(0).U8(1).U8(3).Raw({'B', 'a', 'g'});
  ChunkBodyReader in(layr.b.data(), Size(layr.b.size()), platform::kBigEndianOrder);
  ASSERT_EQ(ReadLayerTable(in, &p), 0);
  EXPECT_EQ(p.currentLayer, 0);
  EXPECT_EQ(p.layers[0].flagA, 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p.layers[0].name + 1), p.layers[0].name[0]), "Bag");
  EXPECT_EQ(p.layers[1].flagA, 1);
}

TEST(LayoutStreamVersion, VersValue) {
  struct Case {
    const char* what;
    std::vector<UInt8> bytes;
    SInt32 value;
  };
  Stream with;
  // Vers stands behind FLAG here, so the search has to step over other chunks to find it. The
  // value is the 32-bit number after the 16-bit version; a Vers with only the version gives 0.
  with.Add("FLAG", with.D().U8(0)).Add("Vers", with.D().U16(2).U32(0x01020304)).PageCount(0);
  Stream without;
  without.Add("Vers", without.D().U16(2));
  Stream none;
  none.PageCount(0);
  Stream little(true);
  little.Add("Vers", little.D().U16(2).U32(99));
  const Case cases[] = {{"value", with.Bytes(), 0x01020304},
                        {"version only", without.Bytes(), 0},
                        {"no Vers", none.Bytes(), 0},
                        {"swapped", little.Bytes(), 99},
                        {"compact form", {13, 0, 0, 0}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Handle h = ToHandle(c.bytes);
    EXPECT_EQ(GetFormStreamVersion(h), c.value);
    DisposeHandle(h);
  }
  EXPECT_EQ(GetFormStreamVersion(Handle(nullptr)), 0);
}

TEST(LayoutStreamNames, VariableNamesCountUntilCleared) {
  // The counter is shared by the whole program and earlier tests may have moved it on, so it has
  // to be cleared before the names can be compared with fixed numbers.
  ClearNameCounters();
  Str255 a, b;
  NewVariableName(a);
  NewVariableName(b);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(a + 1), a[0]), "Variable1");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b + 1), b[0]), "Variable2");
  ClearNameCounters();
  NewVariableName(a);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(a + 1), a[0]), "Variable1");
}

TEST(LayoutStreamThemes, WrittenLastFirst) {
  RectObject rect;
  rect.Themes().GetThemes().AddLong(1);
  rect.Themes().GetThemes().AddLong(2);
  layout_test::RecordingSink sink;
  ASSERT_EQ(WriteThemeList(sink, rect), 0);
  // A count of 2, then the ids 2 and 1: the one added last is written first, each as a big-endian
  // 32-bit value.
  EXPECT_EQ(sink.Last("Thm#"), (std::vector<UInt8>{0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1}));
  RectObject none;
  layout_test::RecordingSink empty;
  ASSERT_EQ(WriteThemeList(empty, none), 0);
  // An object without themes writes no chunk at all, not one with a count of 0.
  EXPECT_TRUE(empty.written.empty());
}

}  // namespace
}  // namespace forms

namespace forms {
namespace {

// The text object after a FONT chunk takes the words the chunk holds.
TEST(LayoutStreamDesign, FontChunkSizes) {
  struct Case {
    const char* what;
    std::vector<UInt16> words;
    SInt16 font, size, style;
  };
  // The first word is the font, the second the size and the fifth the style. A chunk that ends
  // earlier leaves the rest at its defaults: a single word 6 gives font 6 with size 12 and style
  // -1. The two surplus words 0x7777 must neither change a value nor upset the chunk that follows.
  const Case cases[] = {
      {"12 bytes with a style", {4, 9, 1, 0, 3, 14}, 4, 9, 3},
      {"8 bytes drop the style", {4, 9, 1, 0}, 4, 9, -1},
      {"longer than 12: the first 12", {5, 10, 0, 0, 2, 14, 0x7777, 0x7777}, 5, 10, 2},
      {"2 bytes: the font only, no style", {6}, 6, 12, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stream s;
    ChunkBytes font;
    for (UInt16 w : c.words) font.U16(w);
    s.PageCount(1).Page().Add("FONT", font);
    // A group box can be checked through TextObject because the cast below finds it to be one; it
    // takes its font from the FONT chunk as text does.
    s.Add("GRPB", s.D().U16(0).U16(0).U16(5).U16(5).Raw(std::vector<UInt8>(8, 0)).U8(0).U32(0));
    s.Page();
    DesignResult d;
    ReadDesign(s.Bytes(), &d);
    ASSERT_EQ(d.err, 0);
    auto* text = dynamic_cast<TextObject*>(d.pages[1].head);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->font, c.font);
    EXPECT_EQ(text->size, c.size);
    EXPECT_EQ(text->textStyle, c.style);
  }
}

// The older 28-byte DRAW names its colours by palette index.
TEST(LayoutStreamDesign, OldDrawChunkWithPaletteIndices) {
  auto& hooks = GetFormLoadingHooks();
  const auto saved = hooks.paletteColor;
  // Stands in for the palette with colours that can be worked out: index 3 as foreground gives
  // 0x00030000 and index 5 as background 0x00000500. The different factors would show up swapped
  // indices.
  hooks.paletteColor = [](SInt16 f, SInt16 b, SInt32* fo, SInt32* bo) {
    *fo = 0x00010000 * f;
    *bo = 0x00000100 * b;
  };
  Stream s;
  ChunkBytes draw;
  draw.Raw(std::vector<UInt8>(16, 0)).U16(1).U16(1).U16(3).U16(5).U8(1).U8(0).U8(0).U8(0);
  ASSERT_EQ(draw.b.size(), 28u);
  s.PageCount(1).Page().Add("DRAW", draw).Rect(0, 0, 4, 4).Page();
  DesignResult d;
  ReadDesign(s.Bytes(), &d);
  // Put back before the first ASSERT, as a failing ASSERT returns from the test at once and would
  // leave the test's palette in place for the tests after it.
  hooks.paletteColor = saved;
  ASSERT_EQ(d.err, 0);
  auto* rect = dynamic_cast<RectObject*>(d.pages[1].head);
  ASSERT_NE(rect, nullptr);
  SInt32 fore = 0, back = 0;
  rect->GetColors(&fore, &back);
  EXPECT_EQ(fore, 0x00030000);
  EXPECT_EQ(back, 0x00000500);
  EXPECT_EQ(rect->filled, 1);
}

}  // namespace
}  // namespace forms

namespace forms {
namespace {

Handle ToHandle(const test::Bytes& bytes) { return ToHandle(bytes.b); }

// Lists the top edge of each object at the list's own level, which is enough to identify them
// because the tests give them different tops. The children of a group are not entered, and a null
// list gives an empty vector.
std::vector<SInt16> Tops(LayoutObject* first) {
  std::vector<SInt16> tops;
  for (LayoutObjectIterator it(first, false, false); it.Current() != nullptr; it.Next())
    tops.push_back(it.Current()->Bounds().top);
  return tops;
}

TEST(LayoutEditorTest, FormIdZeroLoadsNothing) {
  LayoutEditor editor(0);
  editor.SetTableRef(1);
  EXPECT_EQ(editor.LoadForm(), 1);
  EXPECT_EQ(editor.GetPageObjects(-1), nullptr);
  // A page count of -1 means that no page table was loaded, which differs from a loaded layout
  // whose pages are empty.
  EXPECT_EQ(editor.GetPageCount(), -1);
  EXPECT_EQ(editor.GetFormIdAlias(), 0);
}

// The compact format: pages kept as far as the bytes go; a damaged object
// leaves an empty one-page layout.
TEST(LayoutEditorTest, CompactForms) {
  struct Case {
    const char* what;
    test::Bytes bytes;
    SInt32 pageCount;
    std::vector<std::vector<SInt16>> tops;  // pages 1..n
  };
  const Case cases[] = {
      {"three pages ending after the second list",
       test::FormHead(3)
           .Append(test::ShapeItem(2, 1, 0, 5, 5))
           .Append(test::ShapeItem(4, 2, 0, 5, 5))
           .Step(0)
           .Append(test::ShapeItem(3, 3, 0, 5, 5))
           .Step(0),
       3,
       {{1, 2}, {3}, {}}},
      {"a damaged object",
       test::FormHead(2).Append(test::ShapeItem(2, 1, 0, 5, 5)).Step(0).U8(2).U8(0).W(7),
       1,
       {{}}},
      {"a group's list becomes its children",
       test::FormHead(1)
           .Step(18)
           .Rect4(0, 0, 9, 9)
           .Append(test::ShapeItem(2, 4, 0, 5, 5))
           .Step(0)
           .Append(test::ShapeItem(6, 8, 0, 9, 5))
           .Step(0),
       1,
       {{0, 8}}},
      {"an older single list", test::ShapeItem(2, 6, 0, 9, 9).Step(0), 1, {{6}}},
      // This program's own list box item: stepped over whole, its settings
      // with it, so the objects after it and the next page read in step.
      {"a list box item",
       test::FormHead(2)
           .Append(test::ShapeItem(2, 1, 0, 5, 5))
           .Step(22)
           .Rect4(20, 0, 30, 9)
           .PStr("lb")
           .PStr("v")
           .U8(1)
           .U8(0)
           .W(0)
           .L(0)
           .L(0)
           .W(0)
           .L(3)
           .U8(1)
           .U8(2)
           .U8(3)
           .U8(0)
           .Append(test::ShapeItem(4, 40, 0, 45, 5))
           .Step(0)
           .Append(test::ShapeItem(3, 60, 0, 65, 5))
           .Step(0),
       2,
       {{1, 20, 40}, {60}}},
      {"a list box item whose settings pass the form",
       test::FormHead(1)
           .Step(22)
           .Rect4(20, 0, 30, 9)
           .PStr("lb")
           .PStr("v")
           .U8(1)
           .U8(0)
           .W(0)
           .L(0)
           .L(0)
           .W(0)
           .L(99)
           .Step(0),
       1,
       {{}}},
  };
  // Loading reports nothing here, so the page count and the lists tell the outcome. A damaged form
  // comes out as one empty page even when its first page was read in full, as in the second row.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LayoutEditor editor(128);
    Handle h = ToHandle(c.bytes);
    editor.LoadFormData(h);
    DisposeHandle(h);
    ASSERT_EQ(editor.GetPageCount(), c.pageCount);
    EXPECT_EQ(editor.GetCurrentPage(), 1);
    EXPECT_EQ(editor.GetPageObjects(0), nullptr);
    for (size_t page = 0; page < c.tops.size(); ++page)
      EXPECT_EQ(Tops(editor.GetPageObjects(SInt16(page + 1))), c.tops[page]) << page + 1;
    // Page -1 stands for the current page, which is 1 after loading, so its list must equal the
    // first expected one.
    EXPECT_EQ(Tops(editor.GetPageObjects(-1)), c.tops[0]);
  }
}

TEST(LayoutEditorTest, StreamInEitherOrderGivesTheSameObjects) {
  std::vector<std::vector<SInt16>> seen;
  for (bool little : {false, true}) {
    // A FLAG without a mask keeps the design-time events.
    Stream s = TwoObjectsForm(little, ChunkBytes(little).U8(0));
    LayoutEditor editor(5);
    Handle h = ToHandle(s.Bytes());
    editor.LoadFormData(h);
    DisposeHandle(h);
    ASSERT_EQ(editor.GetPageCount(), 1);
    seen.push_back(Tops(editor.GetPageObjects(-1)));
    EXPECT_EQ(Tops(editor.GetPageObjects(0)), (std::vector<SInt16>{1}));
    EXPECT_EQ(editor.Properties().eventMask[0] & 0x1800u, 0x1800u);
  }
  // The tops come out as 10 and then 5, the order in which they were stored: the list is not
  // sorted by position.
  EXPECT_EQ(seen[0], (std::vector<SInt16>{10, 5}));
  EXPECT_EQ(seen[0], seen[1]);
}

TEST(LayoutEditorTest, InvalidPagesAnswerNone) {
  Stream s = TwoObjectsForm(false, ChunkBytes().U8(0).U32(0));
  LayoutEditor editor(5);
  Handle h = ToHandle(s.Bytes());
  editor.LoadFormData(h);
  DisposeHandle(h);
  EXPECT_EQ(editor.GetPageObjects(7), nullptr);
  // With one page, 2 is the first number past the end; -1 is the only negative number that names a
  // page, so -2 gives nothing.
  EXPECT_EQ(editor.GetPageObjects(2), nullptr);
  EXPECT_EQ(editor.GetPageObjects(-2), nullptr);
  EXPECT_NE(editor.GetPageObjects(1), nullptr);
  // A damaged stream leaves no table.
  std::vector<UInt8> cut = s.Bytes();
  // An empty PAGE takes 8 bytes, so cutting 12 removes the last PAGE and also the last 4 bytes of
  // the rectangle before it.
  cut.resize(cut.size() - 12);
  LayoutEditor damaged(6);
  Handle d = ToHandle(cut);
  damaged.LoadFormData(d);
  DisposeHandle(d);
  EXPECT_EQ(damaged.GetPageCount(), -1);
  EXPECT_EQ(damaged.GetPageObjects(-1), nullptr);
}

TEST(LayoutEditorTest, LiveCount) {
  // Compared with the count at the start and not with 0, so editors alive elsewhere do not disturb
  // the test.
  const SInt32 before = LayoutEditor::LiveCount();
  {
    LayoutEditor a(1), b(2);
    EXPECT_EQ(LayoutEditor::LiveCount(), before + 2);
  }
  EXPECT_EQ(LayoutEditor::LiveCount(), before);
}

// Mutated compact forms never read outside their bytes nor leak.
TEST(LayoutEditorDamaged, MutatedCompactForms) {
  const test::Bytes whole = test::FormHead(2)
                                .Append(test::ShapeItem(2, 1, 0, 5, 5))
                                .Append(test::TextItem(5, "Label"))
                                .Step(18)
                                .Rect4(0, 0, 9, 9)
                                .Append(test::ShapeItem(19, 4, 0, 5, 5))
                                .W(2)
                                .W(2)
                                .Step(0)
                                .Step(0)
                                .Append(test::ShapeItem(6, 3, 0, 5, 5))
                                .Step(0);
  std::mt19937 rng(1139);
  // Goes up to and including the full length, so the undamaged form is loaded as well.
  for (size_t cut = 0; cut <= whole.b.size(); ++cut) {
    std::vector<UInt8> part(whole.b.begin(), whole.b.begin() + SInt64(cut));
    LayoutEditor editor(9);
    Handle h = ToHandle(part);
    editor.LoadFormData(h);
    DisposeHandle(h);
  }
  for (int round = 0; round < 300; ++round) {
    std::vector<UInt8> bytes = whole.b;
    for (int k = 0; k < 3; ++k) bytes[rng() % bytes.size()] = UInt8(rng());
    LayoutEditor editor(9);
    Handle h = ToHandle(bytes);
    editor.LoadFormData(h);
    DisposeHandle(h);
  }
}

}  // namespace
}  // namespace forms

namespace forms {
namespace {

// The record's bytes with its slots cleared (ids differ between copies).
std::vector<UInt8> RecordImage(Handle record, std::initializer_list<Size> slots) {
  // The image keeps the record's full size, so two records of different lengths compare as
  // different even when their common part agrees.
  std::vector<UInt8> b(reinterpret_cast<UInt8*>(*record),
                       reinterpret_cast<UInt8*>(*record) + GetHandleSize(record));
  for (Size at : slots)
    for (Size i = at; i < at + 4 && i < Size(b.size()); ++i) b[size_t(i)] = 0;
  // Objects read from a stream are named by kind; the compact format's are
  // not.
  for (Size i = FormObjectRecord::name::offset;
       i < FormObjectRecord::name::offset + FormObjectRecord::name::width && i < Size(b.size());
       ++i)
    b[size_t(i)] = 0;
  return b;
}

void TestPalette(SInt16 f, SInt16 b, SInt32* fo, SInt32* bo) {
  *fo = 0x10000 + f;
  *bo = 0x20000 + b;
}

// One form, two stored formats: an object read from its compact block and
// written as a layout stream (either order) loads into the record the
// compact reader builds from the block.
TEST(LayoutStreamEquivalence, StreamRecordsEqualCompactRecords) {
  shell::taskuser process;
  platform::gProcessGlobals.processContext = &process;
  const FormLoadingHooks saved = GetFormLoadingHooks();
  GetFormLoadingHooks().paletteColor = TestPalette;
  // `item` is the object's stored compact form and `make` creates an empty object of the matching
  // class. `slots` gives the offsets of the 4-byte fields holding ids that differ between two
  // equal records; they are zeroed before comparing.
  const struct {
    const char* what;
    test::Bytes item;
    std::function<LayoutObject*()> make;
    std::initializer_list<Size> slots;
  } cases[] = {
      {"rectangle", test::ShapeItem(2, 5, 6, 50, 60, 2, 3), [] { return new RectObject; }, {92}},
      {"oval", test::ShapeItem(4, 0, 0, 10, 10), [] { return new OvalObject; }, {92}},
      {"rising line", test::ShapeItem(6, 40, 5, 10, 50), [] { return new LineObject; }, {92}},
      {"matrix",
       test::Bytes().Append(test::ShapeItem(19, 0, 0, 30, 40)).W(3).W(4),
       [] { return new MatrixObject; },
       {96}},
      {"text", test::TextItem(5, "Label"), [] { return new TextObject; }, {90}},
      {"group box", test::TextItem(20, "Box"), [] { return new GroupBoxObj; }, {90}},
  };
  for (const auto& c : cases) {
    for (bool little : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (little ? " MROF" : " FORM"));
      test::Bytes compactForm = test::FormHead(1).Append(c.item).Step(0);
      OSErr err = noErr;
      Handle compact = ReadCompactForm(compactForm.b.data(), Size(compactForm.b.size()), 500, &err);
      ASSERT_NE(compact, nullptr) << err;
      Handle expected = FormRecord::PageFirst(compact, 1);
      ASSERT_NE(expected, nullptr);

      Layout layout;
      LayoutObject* object = c.make();
      const SInt32 blockBytes = SInt32(c.item.b.size()) - 2;
      // The two bytes at the start of the item belong to the form's list and not to the object's
      // block, so they are skipped. The reader must report exactly the rest as used; a smaller
      // number would mean that part of the block was not understood.
      ASSERT_EQ(object->ReadFromBlock(c.item.b.data() + 2, blockBytes), blockBytes);
      layout.AppendToPage(1, object);
      Handle h = NewHandle(0);
      IFFFile* file = IFFOpenFile(h, 0);
      IFFGroupContext top, layo;
      IFFOpenWriter(file, &top);
      // Must be set before the group is opened, because the group's header is written in this
      // order: the check below expects MROF as the first four bytes.
      top.swap = little ? 1 : 0;
      ASSERT_EQ(IFFStartWriteGroup(&top, kIFFFormId, kIFFPendingSize, test::ChunkId("LAYO"), &layo),
                0);
      const UInt8 one[] = {0, 1};
      ASSERT_EQ(IFFWriteChunk(&layo, test::ChunkId("PAG#"), 2, one), 0);
      ASSERT_EQ(IFFWriteChunk(&layo, test::ChunkId("PAGE"), 0, nullptr), 0);
      LayoutWriteState state;
      ASSERT_EQ(object->WriteToIFF(state, &layo), 0);
      ASSERT_EQ(IFFWriteChunk(&layo, test::ChunkId("PAGE"), 0, nullptr), 0);
      ASSERT_EQ(IFFEndWriteGroup(&layo), 0);
      (void)IFFCloseFile(file);
      EXPECT_EQ(std::memcmp(*h, little ? "MROF" : "FORM", 4), 0);
      Handle form = ReadLayoutStream(h, &err);
      DisposeHandle(h);
      ASSERT_NE(form, nullptr) << err;
      Handle mine = FormRecord::PageFirst(form, 1);
      ASSERT_NE(mine, nullptr);
      // Equal images mean that the detour through an object and a chunk stream lost nothing the
      // record keeps, apart from the cleared ids and the name.
      EXPECT_EQ(RecordImage(mine, c.slots), RecordImage(expected, c.slots));
      DisposeObjectList(form);
      DisposeObjectList(compact);
    }
  }
  GetFormLoadingHooks() = saved;
  // `process` is a local of this test, so the global pointer to it must be cleared before the test
  // returns.
  platform::gProcessGlobals.processContext = nullptr;
}

}  // namespace
}  // namespace forms

namespace forms {
namespace {

// A stream of objects written by their own WriteToIFF on page 1, each
// followed by the chunks `after` gives it (none when empty).
std::vector<UInt8> WriteObjectsForm(
    const std::vector<LayoutObject*>& objects,
    const std::vector<std::vector<std::pair<const char*, ChunkBytes>>>& after, bool little) {
  // The file writes into this handle, so after closing, the handle's size is the length of the
  // stream.
  Handle h = NewHandle(0);
  IFFFile* file = IFFOpenFile(h, 0);
  IFFGroupContext top, layo;
  IFFOpenWriter(file, &top);
  top.swap = little ? 1 : 0;
  SInt32 err = IFFStartWriteGroup(&top, kIFFFormId, kIFFPendingSize, test::ChunkId("LAYO"), &layo);
  // The page count's word in the stream's order.
  const UInt8 one[] = {UInt8(little ? 1 : 0), UInt8(little ? 0 : 1)};
  if (err == 0) err = IFFWriteChunk(&layo, test::ChunkId("PAG#"), 2, one);
  if (err == 0) err = IFFWriteChunk(&layo, test::ChunkId("PAGE"), 0, nullptr);
  LayoutWriteState state;
  // The first failing write stops all later ones through `err`, which is checked once at the end.
  // `after` may be shorter than `objects`; the objects beyond it get no extra chunks.
  for (size_t i = 0; i < objects.size(); ++i) {
    if (err == 0) err = objects[i]->WriteToIFF(state, &layo);
    if (i < after.size())
      for (const auto& [id, data] : after[i])
        if (err == 0)
          err = IFFWriteChunk(&layo, SInt32(platform::ReadBE32(id)), SInt32(data.b.size()),
                              data.b.data());
  }
  if (err == 0) err = IFFWriteChunk(&layo, test::ChunkId("PAGE"), 0, nullptr);
  if (err == 0) err = IFFEndWriteGroup(&layo);
  (void)IFFCloseFile(file);
  EXPECT_EQ(err, 0);
  std::vector<UInt8> bytes(reinterpret_cast<UInt8*>(*h),
                           reinterpret_cast<UInt8*>(*h) + GetHandleSize(h));
  DisposeHandle(h);
  return bytes;
}

// Default strings belong to a variable: after a field they are ignored.
TEST(LayoutStreamDesign, DefaultStringsFollowOnlyVariables) {
  for (bool little : {false, true}) {
    SCOPED_TRACE(little ? "MROF" : "FORM");
    FieldObject field;
    field.SetRect(::Rect{0, 0, 20, 100});
    field.fieldNumber = 3;
    VarObject variable;
    variable.SetRect(::Rect{30, 0, 50, 100});
    // The first byte is the length of the name. The escape ends before the v because that is no
    // hex digit; a name starting with a letter from a to f would be swallowed by it.
    const unsigned char name[] = "\x04vAge";
    variable.SetVariableName(name);
    // A 'STR#' list of one string, as stored ("#RTS" with its count swapped
    // in a swapped stream).
    ChunkBytes list(false);
    // In a swapped stream both the type and the count are stored reversed. The strings themselves
    // are single bytes and are the same in either order.
    if (little)
      list.Raw({'#', 'R', 'T', 'S', 1, 0});
    else
      list.Raw({'S', 'T', 'R', '#', 0, 1});
    list.U8(2).Raw({'o', 'k'});
    const std::vector<UInt8> bytes =
        WriteObjectsForm({&field, &variable}, {{{"DfSt", list}}, {{"DfSt", list}}}, little);
    DesignResult d;
    ReadDesign(bytes, &d);
    ASSERT_EQ(d.err, 0);
    auto* readField = dynamic_cast<FieldObject*>(d.pages[1].head);
    ASSERT_NE(readField, nullptr);
    EXPECT_EQ(readField->fieldNumber, 3);
    auto* readVariable = dynamic_cast<VarObject*>(readField->GetNext());
    ASSERT_NE(readVariable, nullptr);
    Str255 readName;
    readVariable->GetVariableName(readName);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(readName + 1), readName[0]), "vAge");
    Handle strings = readVariable->GetDefaultStrings();
    ASSERT_NE(strings, nullptr);
    ASSERT_EQ(GetHandleSize(strings), 9);
    // The list comes back in its unswapped form from either order: type, count 1, then a length
    // byte and two characters, 4 + 2 + 1 + 2 = 9 bytes.
    EXPECT_EQ(std::memcmp(*strings, "STR#\0\x01\x02ok", 9), 0);

    // The run-time reader makes their records; the variable's record holds
    // the strings as the design-time object does (the entry's items of a
    // list-fed variable), the field's none.
    RunTimeResult r;
    ReadRunTime(bytes, &r);
    ASSERT_NE(r.form, nullptr) << r.err;
    Handle first = FormRecord::PageFirst(r.form, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FormObjectRecord::kind::Get(first), kFieldObject);
    Handle second = FormObjectRecord::next::GetHandle(first);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(FormObjectRecord::kind::Get(second), kVariableObject);
    Handle recordStrings = VariableObjectRecord::designData::GetHandle(second);
    ASSERT_NE(recordStrings, nullptr);
    ASSERT_EQ(GetHandleSize(recordStrings), 9);
    EXPECT_EQ(std::memcmp(*recordStrings, "STR#\0\x01\x02ok", 9), 0);
  }
}

// At run time the strings go to the record of the variable just read; a
// second list replaces the first, and a damaged list fails the stream.
TEST(LayoutStreamRunTime, DefaultStringsReachTheVariablesRecord) {
  VarObject variable;
  variable.SetRect(::Rect{30, 0, 50, 100});
  const unsigned char name[] = "\x02vA";
  variable.SetVariableName(name);
  ChunkBytes one(false), two(false), damaged(false);
  one.Raw({'S', 'T', 'R', '#', 0, 1}).U8(1).Raw({'a'});
  two.Raw({'S', 'T', 'R', '#', 0, 1}).U8(2).Raw({'b', 'c'});
  // Claims two strings, the first of them 9 characters long, but only one character is left in the
  // chunk, so the list runs past its end.
  damaged.Raw({'S', 'T', 'R', '#', 0, 2}).U8(9).Raw({'x'});
  {
    RunTimeResult r;
    ReadRunTime(WriteObjectsForm({&variable}, {{{"DfSt", one}, {"DfSt", two}}}, false), &r);
    ASSERT_NE(r.form, nullptr) << r.err;
    Handle record = FormRecord::PageFirst(r.form, 1);
    ASSERT_NE(record, nullptr);
    Handle strings = VariableObjectRecord::designData::GetHandle(record);
    ASSERT_NE(strings, nullptr);
    ASSERT_EQ(GetHandleSize(strings), 9);
    // The literal is split because a hex escape takes every hex digit that follows: written in one
    // piece, the length byte 2 and the letters b and c would be read as a single escape.
    EXPECT_EQ(std::memcmp(*strings,
                          "STR#\0\x01\x02"
                          "bc",
                          9),
              0);
  }
  {
    RunTimeResult r;
    ReadRunTime(WriteObjectsForm({&variable}, {{{"DfSt", damaged}}}, false), &r);
    // Although the variable itself was read correctly, its damaged strings cost the whole form: no
    // partly filled form is handed out.
    EXPECT_EQ(r.form, nullptr);
    EXPECT_EQ(r.err, kIFFDamaged);
  }
}

}  // namespace
}  // namespace forms
