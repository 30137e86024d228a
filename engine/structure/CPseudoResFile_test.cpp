// The pseudo-resource file format and file object: byte-exact layouts,
// placement rules, both byte orders, scrambling and damaged files.
#include "engine/structure/CPseudoResFile.h"

#include "engine/structure/PseudoResTestSupport.h"
#include "engine/structure/StructureKeys.h"

using namespace pseudorestest;
using namespace pseudores;

namespace {

const std::string kPath = "Disk:Sales.Q7B";

// Gives the tests two views of one file: the open file object, for placements held in memory, and
// the raw bytes of the volume, for what has been written. They differ until a write-back, so tests
// call UpdatePseudoResFile before they compare bytes.
class PseudoResFileTest : public PseudoResTest {
 protected:
  // The file object behind a reference number.
  CPseudoResFile* File(SInt16 ref) { return FindPseudoResFile(ref); }
  // The entry must exist and the file must be open: FindEntry hands back one-based positions,
  // hence the subtraction of 1 on both. The result is the byte offset of the resource's block,
  // prefix included, not of its data. It works for scrambled entries too, which ordinary lookups
  // hide.
  SInt32 AddressOf(SInt16 ref, ResType type, SInt16 id) {
    CPseudoResFile* f = File(ref);
    SInt32 ti = 0, ei = 0;
    EXPECT_TRUE(f->FindEntry(type, id, &ti, &ei, true));
    return f->TypeList()[size_t(ti - 1)].entries[size_t(ei - 1)].address;
  }
  // Reads big-endian whatever the file's own order, so it suits native files and not the
  // little-endian image.
  UInt32 HeaderField(const std::vector<UInt8>& b, size_t at) { return platform::ReadBE32(&b[at]); }
  // Map bits count from the low end of each byte. Unit 73, for example, is bit 1 of byte 9 in page
  // 0. The unit number is relative to the page, which covers 4,096 units.
  bool UnitUsed(const std::vector<UInt8>& b, SInt64 pageOffset, SInt64 unitInPage) {
    return (b[size_t(pageOffset + unitInPage / 8)] >> (unitInPage % 8)) & 1;
  }
};

// The 5,696 bytes are 89 units of 64. Unit 0 is the header, units 1 to 64 the map table (4,096
// bytes at 64), units 65 to 72 the first map page (512 bytes at 4,160) and units 73 to 88 the type
// list's extent (1,024 bytes at 4,672). Later tests build on these numbers.
TEST_F(PseudoResFileTest, NewFileHasTheFixedLayout) {
  SInt16 ref = CreatePseudoResFile(kPath, 'Q706', 'BAS5');
  ASSERT_NE(ref, 0);
  EXPECT_EQ(PseudoResError(), noErr);
  EXPECT_EQ(CurPseudoResFile(), ref);

  std::vector<UInt8> expected(5696, 0);
  platform::WriteBE32(&expected[0], 'DDUX');
  platform::WriteBE32(&expected[4], 5696);
  platform::WriteBE32(&expected[8], 4672);
  platform::WriteBE32(&expected[12], 64);
  // The used length of the type list, not its extent: an empty list is just its two-byte type
  // count.
  platform::WriteBE32(&expected[16], 2);
  platform::WriteBE32(&expected[64], 4160);
  // The map accounts for the file's own structures as well, so all 89 units are set: eleven bytes
  // of 0xFF, then 0x01.
  for (int u = 0; u <= 88; ++u) expected[size_t(4160 + u / 8)] |= UInt8(1 << (u % 8));
  // Comparing the whole file also proves the rest is zero, including the open mark at 20 and the
  // magic at 24, which a newly created file does not have yet.
  EXPECT_EQ(volume_.Contents(kPath), expected);
  EXPECT_EQ(volume_.FileType(kPath), OSType('BAS5'));

  // It reads back as an empty file, and its first write-back marks it open.
  ClosePseudoResFile(ref, true);
  ref = OpenPseudoResFile(kPath, false);
  ASSERT_NE(ref, 0);
  EXPECT_EQ(CountPseudoResourceTypes(), 0);
  EXPECT_EQ(File(ref)->TotalSize(), 5696);
  EXPECT_FALSE(File(ref)->WasOpen());
  std::vector<UInt8> open = volume_.Contents(kPath);
  EXPECT_EQ(HeaderField(open, 20), 1u);
  EXPECT_EQ(HeaderField(open, 24), UInt32('Mgic'));
  ClosePseudoResFile(ref, true);
  // A close with write-back must clear the mark, or the next opening would report the file as left
  // open.
  EXPECT_EQ(HeaderField(volume_.Contents(kPath), 20), 0u);
}

// An opening that may still be refused writes nothing: with its mark
// deferred, the file is opened for writing but keeps every byte, whatever
// was changed in memory, until the opening goes on and marks it.
TEST_F(PseudoResFileTest, AnOpeningWithItsMarkDeferredWritesNothingUntilItGoesOn) {
  const std::vector<UInt8> closed = BuildImage({{'DATA', {{1, Bytes("abc")}}}});
  volume_.SetContents(kPath, closed);
  SInt16 ref = OpenPseudoResFileUnmarked(kPath);
  ASSERT_NE(ref, 0);
  EXPECT_TRUE(File(ref)->IsWritable());
  EXPECT_TRUE(File(ref)->OpenMarkDeferred());
  EXPECT_EQ(volume_.Contents(kPath), closed);
  Handle more = NewHandle(2);
  AddPseudoResource(more, 'DATA', 2);
  ASSERT_EQ(PseudoResError(), noErr);
  // Refused: closed without a write-back, the file is as it was.
  ClosePseudoResFile(ref, false);
  // The added resource lived in memory alone, so closing without a write-back drops it.
  EXPECT_EQ(volume_.Contents(kPath), closed);

  // Gone on: the mark is written, and the close takes it away again.
  ref = OpenPseudoResFileUnmarked(kPath);
  ASSERT_NE(ref, 0);
  ASSERT_TRUE(File(ref)->MarkOpenForWriting());
  EXPECT_FALSE(File(ref)->OpenMarkDeferred());
  EXPECT_EQ(HeaderField(volume_.Contents(kPath), 20), 1u);
  ClosePseudoResFile(ref, false);
  // Even a close without write-back clears the mark. The image already had the magic, so marking
  // and unmarking leave no trace.
  EXPECT_EQ(volume_.Contents(kPath), closed);
}

// Compares the written file with an image built independently from the same resources, then reads
// it back. This pins down block placement and entry order as well as content.
TEST_F(PseudoResFileTest, WriteBackAndReopenIsByteExact) {
  SInt16 ref = CreatePseudoResFile(kPath, 'Q706', 'BAS5');
  AddPseudoResource(NewHandleWith(Bytes("0123456789")), 'TEST', 1);
  AddPseudoResource(NewHandleWith(std::vector<UInt8>(100, 0xAB)), 'TEST', -7);
  AddPseudoResource(NewHandleWith(Bytes("xyz")), 'STR ', 3);
  // A null handle makes an entry with no data block, which the expected image describes with
  // noData.
  AddPseudoResource(nullptr, 'EMPT', 5);
  UpdatePseudoResFile(ref);
  EXPECT_EQ(PseudoResError(), noErr);
  ClosePseudoResFile(ref, true);

  ImgEntry empty;
  empty.id = 5;
  empty.noData = true;
  std::vector<UInt8> expected = BuildImage({
      {'TEST', {{1, Bytes("0123456789")}, {-7, std::vector<UInt8>(100, 0xAB)}}},
      {'STR ', {{3, Bytes("xyz")}}},
      {'EMPT', {empty}},
  });
  std::vector<UInt8> actual = volume_.Contents(kPath);
  // The comparison stops at the length of the built image, so bytes the file may hold beyond it do
  // not count.
  EXPECT_EQ(UpTo(actual, expected.size()), expected);

  ref = OpenPseudoResFile(kPath, false);
  ASSERT_NE(ref, 0);
  EXPECT_EQ(HandleBytes(GetPseudoResource('TEST', 1, false)), Bytes("0123456789"));
  EXPECT_EQ(HandleBytes(GetPseudoResource('TEST', -7, false)), std::vector<UInt8>(100, 0xAB));
  // The clock has not been advanced, so the stamp is still the starting one.
  EXPECT_EQ(GetPseudoResourceStamp('STR ', 3, false), kStartStamp);
  Handle empty_handle = GetPseudoResource('EMPT', 5, false);
  // An entry without data yields an empty handle. Null is kept for a resource that was not found,
  // so callers can tell the two apart.
  ASSERT_NE(empty_handle, nullptr);
  EXPECT_EQ(GetHandleSize(empty_handle), 0);
  std::vector<ResType> types = File(ref)->GetTypes();
  // Types and ids come back in the order they were added, not sorted: -7 stays behind 1.
  EXPECT_EQ(types, (std::vector<ResType>{'TEST', 'STR ', 'EMPT'}));
  EXPECT_EQ(File(ref)->GetResourceIds('TEST'), (std::vector<SInt16>{1, -7}));
  // The directory is a flat run of 18-byte records, one for each resource, and the entry without
  // data is counted too.
  SInt32 directoryCount = GetHandleSize(File(ref)->GetDirectory()) / 18;
  EXPECT_EQ(directoryCount, 4);
  EXPECT_TRUE(File(ref)->CheckAllocation(nullptr, nullptr));
}

// A block is 8 prefix bytes plus the data, rounded up to whole 64-byte units. 100 bytes need 108,
// so two units. 120 bytes need exactly 128 and still fit, while 150 need 158, a third unit, which
// the neighbour behind already holds, so the block must move.
TEST_F(PseudoResFileTest, ChangingSizeKeepsOrMovesTheBlock) {
  SInt16 ref = CreatePseudoResFile(kPath, 'Q706', 'BAS5');
  AddPseudoResource(NewHandleWith(std::vector<UInt8>(100, 1)), 'DATA', 1);
  AddPseudoResource(NewHandleWith(std::vector<UInt8>(10, 2)), 'DATA', 2);  // right behind it
  const SInt32 first = AddressOf(ref, 'DATA', 1);
  Handle h = GetPseudoResource('DATA', 1, false);

  struct Case {
    Size size;
    bool moves;
  };
  for (Case c : {Case{120, false}, Case{150, true}}) {
    SCOPED_TRACE(c.size);
    SetHandleSize(h, c.size);
    // Resizing the handle changes memory alone. This call is what makes the file object take the
    // new length and place the block again.
    ChangedPseudoResource(h);
    EXPECT_EQ(PseudoResError(), noErr);
    EXPECT_EQ(AddressOf(ref, 'DATA', 1) != first, c.moves);
    EXPECT_EQ(GetPseudoResourceSize('DATA', 1), c.size);
  }
  UpdatePseudoResFile(ref);
  // After a move the old units must be released and the new ones claimed, with no block sharing a
  // unit. The full check covers this.
  EXPECT_TRUE(File(ref)->CheckAllocation(nullptr, nullptr));
  ClosePseudoResFile(ref, true);
  ref = OpenPseudoResFile(kPath, false);
  EXPECT_EQ(GetHandleSize(GetPseudoResource('DATA', 1, false)), 150);
}

// The list is 2 bytes of type count, 6 for the one type and 20 for each entry. 44 entries take 888
// bytes and stay in the 1,024-byte extent. 50 take 1,008 and just fit, but 55 take 1,108 and need
// a larger one.
TEST_F(PseudoResFileTest, TypeListGrowsInPlaceOrMovesToALargerExtent) {
  struct Case {
    int before, after;  // entries of one type: 8 + 20 n bytes
    bool moves;
  };
  for (Case c : {Case{24, 44, false}, Case{50, 55, true}}) {
    SCOPED_TRACE(c.after);
    SInt16 ref = CreatePseudoResFile(kPath + std::to_string(c.after), 'Q706', 'BAS5');
    // Entries without data take no blocks, so any growth of the file comes from the type list
    // alone.
    for (int i = 0; i < c.before; ++i) AddPseudoResource(nullptr, 'LIST', SInt16(i));
    // This first write-back settles the shorter list in its extent, so that the second one has to
    // deal with growth.
    UpdatePseudoResFile(ref);
    for (int i = c.before; i < c.after; ++i) AddPseudoResource(nullptr, 'LIST', SInt16(i));
    UpdatePseudoResFile(ref);
    std::vector<UInt8> b = volume_.Contents(kPath + std::to_string(c.after));
    EXPECT_EQ(HeaderField(b, 16), UInt32(8 + 20 * c.after));
    if (!c.moves) {
      EXPECT_EQ(HeaderField(b, 8), 4672u);
      EXPECT_EQ(HeaderField(b, 4), 5696u);
    } else {
      // A 2,048-byte extent at the old end; the old 1,024 bytes are free.
      EXPECT_EQ(HeaderField(b, 8), 5696u);
      EXPECT_EQ(HeaderField(b, 4), 5696u + 2048u);
      // Units 73 to 88 are the 16 units at 4,672. They must be given back after the move, or each
      // move would lose 1,024 bytes.
      for (int u = 73; u <= 88; ++u) EXPECT_FALSE(UnitUsed(b, 4160, u)) << u;
      // The new extent starts at unit 89, which is 5,696 / 64, and its 2,048 bytes cover 32 units.
      for (int u = 89; u < 89 + 32; ++u) EXPECT_TRUE(UnitUsed(b, 4160, u)) << u;
    }
    ClosePseudoResFile(ref, true);
    ref = OpenPseudoResFile(kPath + std::to_string(c.after), false);
    EXPECT_EQ(CountPseudoResources('LIST', false), c.after);
    ClosePseudoResFile(ref, false);
  }
}

// A free run must be followed over a page border. Page 0 maps units 0 to 4095 and page 1 starts at
// unit 4096, so the free units 4090 to 4099 form one run of ten, although neither page alone has
// enough room.
TEST_F(PseudoResFileTest, BlockFitsAFreeRunAcrossTwoMapPages) {
  // Page 0 full but for its last 6 units, page 1 free in its first 4 units
  // and used up to the end of the file.
  std::vector<UInt8> b = BuildImage({});
  // 4,106 units: all of page 0's and ten of page 1's, so the last unit of the file is 4105.
  const SInt64 total = (4096 + 10) * 64;
  b.resize(size_t(total), 0);
  platform::WriteBE32(&b[4], UInt32(total));
  platform::WriteBE32(&b[8], 5184);  // type list after page 1
  platform::WriteBE32(&b[64], 4160);
  platform::WriteBE32(&b[68], 4672);
  std::memset(&b[4160], 0xFF, 512);
  b[4160 + 511] = 0x03;  // units 4090..4095 free
  std::memset(&b[4672], 0, 512);
  b[4672] = 0xF0;  // units 4100..4103 used
  b[4673] = 0x03;  // units 4104..4105 used
  platform::WriteBE16(&b[5184], 0);
  volume_.SetContents(kPath, b);

  SInt16 ref = OpenPseudoResFile(kPath, false);
  ASSERT_NE(ref, 0) << PseudoResError();
  AddPseudoResource(NewHandleWith(std::vector<UInt8>(600, 7)), 'BIG ', 1);  // 608 bytes: 10 units
  // 600 bytes and the prefix make 608, which is nine and a half units and so takes ten: the run
  // fits exactly. Had the search stopped at the page border, the block would have gone to the end
  // and the total would have grown.
  EXPECT_EQ(AddressOf(ref, 'BIG ', 1), 4090 * 64);
  EXPECT_EQ(File(ref)->TotalSize(), total);
  UpdatePseudoResFile(ref);
  b = volume_.Contents(kPath);
  // Both halves of the run must be marked: 0x03 gains its upper six bits, and 0xF0 in page 1 its
  // lower four.
  EXPECT_EQ(b[4160 + 511], 0xFF);
  EXPECT_EQ(b[4672], 0xFF);
}

TEST_F(PseudoResFileTest, MapTableMovesOnceTheFileNeeds1023Pages) {
  // 1,022 full pages: the next block needs page 1,022, the 1,023rd entry.
  const SInt64 pages = 1022;
  // A page has 4,096 bits for units of 64 bytes, so it maps 262,144 bytes and the file is
  // 267,911,168 bytes long. That is why the test pokes and reads single ranges instead of handling
  // the whole file as one vector.
  const SInt64 total = pages * kBytesPerPage;
  // The map pages lie one behind the other from 4,160, and the type list follows the last of them.
  const SInt64 listOffset = 4160 + 512 * pages;
  UInt8 header[36] = {};
  platform::WriteBE32(header, 'DDUX');
  platform::WriteBE32(header + 4, UInt32(total));
  platform::WriteBE32(header + 8, UInt32(listOffset));
  platform::WriteBE32(header + 12, 64);
  platform::WriteBE32(header + 16, 2);
  platform::WriteBE32(header + 24, 'Mgic');
  volume_.Poke(kPath, 0, header, 36);
  // Every unit is marked used, including those with nothing in them, so no block can be placed
  // below the total size.
  std::vector<UInt8> page(512, 0xFF);
  for (SInt64 p = 0; p < pages; ++p) {
    UInt8 entry[4];
    platform::WriteBE32(entry, UInt32(4160 + 512 * p));
    volume_.Poke(kPath, 64 + 4 * p, entry, 4);
    volume_.Poke(kPath, 4160 + 512 * p, page.data(), 512);
  }
  UInt8 zero[2] = {};
  volume_.Poke(kPath, listOffset, zero, 2);
  volume_.Poke(kPath, total - 1, zero, 1);  // the fork reaches the total size

  SInt16 ref = OpenPseudoResFile(kPath, false);
  ASSERT_NE(ref, 0) << PseudoResError();
  AddPseudoResource(NewHandleWith(Bytes("after the last page")), 'TAIL', 1);
  // With no free unit left, the block goes to the very end: 19 bytes and the prefix fit into one
  // unit there.
  EXPECT_EQ(AddressOf(ref, 'TAIL', 1), total);
  UpdatePseudoResFile(ref);
  ASSERT_EQ(PseudoResError(), noErr);

  std::vector<UInt8> head(64);
  auto fork = std::unique_ptr<PseudoResFork>();
  ASSERT_EQ(volume_.OpenFork(kPath, false, &fork), noErr);
  ASSERT_EQ(fork->Read(0, 64, head.data()), noErr);
  const UInt32 tableOffset = platform::ReadBE32(&head[12]);
  const UInt32 newTotal = platform::ReadBE32(&head[4]);
  // The table can no longer stay behind the header. Its new offset must be a multiple of 64, as
  // the map counts whole units.
  EXPECT_NE(tableOffset, 64u);
  EXPECT_EQ(tableOffset % 64, 0u);
  std::vector<UInt8> table(4 * 1023);
  ASSERT_EQ(fork->Read(tableOffset, SInt32(table.size()), table.data()), noErr);
  const UInt32 lastPage = platform::ReadBE32(&table[4 * 1022]);
  EXPECT_EQ(lastPage, UInt32(total + 512));  // the first 512-aligned place after the block
  // The entries already in use have to move along with the table: page 0 is still found at its old
  // place.
  EXPECT_EQ(platform::ReadBE32(&table[0]), 4160u);
  // Units 1..64 (the old table area) are free again in page 0.
  std::vector<UInt8> page0(512);
  ASSERT_EQ(fork->Read(4160, 512, page0.data()), noErr);
  // Unit 0, the header, stays used. Bytes 1 to 7 clear units 8 to 63. In byte 8 unit 64 is free,
  // while units 65 to 71 belong to map page 0 itself, which gives 0xFE.
  EXPECT_EQ(page0[0], 0x01);
  for (int i = 1; i < 8; ++i) EXPECT_EQ(page0[size_t(i)], 0x00) << i;
  EXPECT_EQ(page0[8], 0xFE);
  // The moved table has an extent of 32,768 bytes, room for 8,192 page entries, and the total size
  // must cover it.
  EXPECT_GE(newTotal, tableOffset + 32768);
  fork.reset();

  ClosePseudoResFile(ref, true);
  ref = OpenPseudoResFile(kPath, false);
  ASSERT_NE(ref, 0) << PseudoResError();
  EXPECT_EQ(HandleBytes(GetPseudoResource('TAIL', 1, false)), Bytes("after the last page"));
  // Reopening proves that the moved table is found through the header, and the check that the
  // moved structures share no unit with a block.
  EXPECT_TRUE(File(ref)->CheckAllocation(nullptr, nullptr));
}

TEST_F(PseudoResFileTest, WritingPastTheForkEndExtendsItWithZeroBlocks) {
  SInt16 ref = CreatePseudoResFile(kPath, 'Q706', 'BAS5');
  // The block is given unit 89 but is not written yet, so the fork still ends at 5,696 when the
  // next block is placed behind it.
  AddPseudoResource(NewHandleWith(Bytes("kept in memory")), 'MEMO', 1);  // placed at 5,696
  // Written at once at 5,760, 64 bytes past the fork's end: one zero block first.
  ASSERT_TRUE(File(ref)->WriteResourceData("now", 3, 'NOW ', 1, 77));
  std::vector<UInt8> b = volume_.Contents(kPath);
  // The fork grows by one 512-byte block to 6,208. That already covers the 11 bytes written at
  // 5,760, so it grows no further.
  EXPECT_EQ(b.size(), 5696u + 512u);
  for (size_t i = 5696; i < 5760; ++i) EXPECT_EQ(b[i], 0) << i;
  // Every block starts with an 8-byte prefix: 0x4446, the type at +2, and the data from +8.
  EXPECT_EQ(platform::ReadBE16(&b[5760]), 0x4446);
  EXPECT_EQ(platform::ReadBE32(&b[5762]), UInt32('NOW '));
  EXPECT_EQ(std::string(b.begin() + 5768, b.begin() + 5771), "now");
  // The last argument of WriteResourceData becomes the entry's stamp in place of the clock's time.
  EXPECT_EQ(GetPseudoResourceStamp('NOW ', 1, false), 77);
}

// Each big-endian word is XORed with the key and with the table word of the same index. Bytes left
// over after the last whole word are stored plain.
TEST_F(PseudoResFileTest, ScrambledDataIsStoredXoredWordByWord) {
  struct Key : PseudoResKeyProvider {
    // A key of 0 means that the provider has none, and the entry's stamp serves as the key
    // instead.
    UInt32 GetResourceKey(ResType type, SInt16) override { return type == 'KEYD' ? 0x11223344 : 0; }
  } provider;
  struct Case {
    ResType type;
    SInt16 op;
    bool variant;
  };
  const std::vector<UInt8> plain = Bytes("ABCDEFGHIJ");  // 2 words and 2 bytes
  for (Case c : {Case{'STMP', CPseudoResFile::kOpScramble, false},
                 Case{'VARI', CPseudoResFile::kOpScrambleVariant, true},
                 Case{'KEYD', CPseudoResFile::kOpScramble, false}}) {
    SCOPED_TRACE(c.type);
    SInt16 ref = CreatePseudoResFile(kPath, 'Q706', 'BAS5');
    File(ref)->SetKeyProvider(&provider);
    AddPseudoResource(NewHandleWith(plain), c.type, 1);
    Handle h = GetPseudoResource(c.type, 1, false);
    // The operation marks the entry, and the scrambling shows in the file with the next
    // write-back. The handle in memory stays plain.
    ASSERT_TRUE(File(ref)->HandleOperation(h, c.op));
    UpdatePseudoResFile(ref);
    const SInt32 address = AddressOf(ref, c.type, 1);
    std::vector<UInt8> b = volume_.Contents(kPath);
    UInt32 key = c.type == 'KEYD' ? 0x11223344u : UInt32(kStartStamp);
    // The variant multiplies the key before use. The product wraps at 32 bits, so the arithmetic
    // must stay unsigned.
    if (c.variant) key *= structurekeys::kPseudoResKeyFactor;
    for (int w = 0; w < 2; ++w)
      EXPECT_EQ(platform::ReadBE32(&b[size_t(address + 8 + 4 * w)]),
                platform::ReadBE32(&plain[size_t(4 * w)]) ^ key ^
                    structurekeys::kPseudoResScrambleTable[w]);
    // The two bytes behind the second word, at +8 and +9 of the data, are unchanged.
    EXPECT_EQ(b[size_t(address + 16)], 'I');
    EXPECT_EQ(b[size_t(address + 17)], 'J');

    ClosePseudoResFile(ref, true);
    ref = OpenPseudoResFile(kPath, false);
    // The provider belongs to the file object, not to the file, so it must be set again after each
    // opening and before scrambled data is read.
    File(ref)->SetKeyProvider(&provider);
    // Hidden from ordinary lookups, found by index and with hidden included.
    EXPECT_EQ(GetPseudoResource(c.type, 1, false), nullptr);
    EXPECT_EQ(PseudoResError(), kPseudoResNotFoundErr);
    EXPECT_EQ(CountPseudoResources(c.type, false), 0);
    EXPECT_EQ(CountPseudoResources(c.type, true), 1);
    EXPECT_EQ(HandleBytes(GetIndPseudoResource(c.type, 1)), plain);
    EXPECT_EQ(HandleBytes(GetPseudoResource(c.type, 1, true)), plain);
    SInt32 stamp = 0;
    // This copy holds the bytes as stored, still scrambled, unlike the handles from the lookups
    // above. It belongs to the caller, who disposes of it.
    Handle copy = File(ref)->ReadResourceCopy(c.type, 1, &stamp);
    EXPECT_EQ(HandleBytes(copy),
              std::vector<UInt8>(b.begin() + address + 8, b.begin() + address + 18));
    DisposeHandle(copy);
    ClosePseudoResFile(ref, false);
    CloseAll();
    volume_.SetContents(kPath, {});
    // The next case creates a file at the same path, so it starts from a fresh volume.
    volume_ = MemoryPseudoResVolume();
  }
}

// Without a key provider the stamp is the key. A new stamp therefore requires the data to be
// scrambled and written again, or it could no longer be read.
TEST_F(PseudoResFileTest, AStampChangeReScramblesTheData) {
  SInt16 ref = CreatePseudoResFile(kPath, 'Q706', 'BAS5');
  AddPseudoResource(NewHandleWith(Bytes("secret words")), 'HIDE', 1);
  Handle h = GetPseudoResource('HIDE', 1, false);
  File(ref)->HandleOperation(h, CPseudoResFile::kOpScramble);
  UpdatePseudoResFile(ref);
  const SInt32 address = AddressOf(ref, 'HIDE', 1);
  std::vector<UInt8> before = volume_.Contents(kPath);
  clock_.AdvanceMicroseconds(5'000'000);
  ChangedPseudoResource(h);
  UpdatePseudoResFile(ref);
  std::vector<UInt8> after = volume_.Contents(kPath);
  // 20 bytes are the prefix and the 12 characters. The text has not changed, so a difference shows
  // that the new stamp was used.
  EXPECT_NE(std::vector<UInt8>(before.begin() + address, before.begin() + address + 20),
            std::vector<UInt8>(after.begin() + address, after.begin() + address + 20));
  // Adding without data to a scrambled entry not in memory keeps its key.
  ClosePseudoResFile(ref, true);
  ref = OpenPseudoResFile(kPath, false);
  clock_.AdvanceMicroseconds(5'000'000);
  // Five seconds later this would normally bring a new stamp. The stored bytes are not in memory
  // to be scrambled again, so the old key has to remain for the read below to succeed.
  AddPseudoResource(nullptr, 'HIDE', 1);
  UpdatePseudoResFile(ref);
  ClosePseudoResFile(ref, true);
  ref = OpenPseudoResFile(kPath, false);
  EXPECT_EQ(HandleBytes(GetPseudoResource('HIDE', 1, true)), Bytes("secret words"));
}

// A little-endian file keeps its order when written back: numbers are swapped, resource bytes are
// not. The tag 'DDUX' appears as "XUDD", which is how the opening can tell the two orders apart.
TEST_F(PseudoResFileTest, ForeignFileIsReadAndWrittenBackInItsOwnOrder) {
  ImgOptions le;
  le.littleEndian = true;
  volume_.SetContents(kPath, BuildImage({{'RAW ', {{4, Bytes("payload!")}}}}, le));
  std::vector<UInt8> original = volume_.Contents(kPath);
  EXPECT_EQ(std::string(original.begin(), original.begin() + 4), "XUDD");

  SInt16 ref = OpenPseudoResFile(kPath, false);
  ASSERT_NE(ref, 0) << PseudoResError();
  EXPECT_FALSE(IsNativePseudoResFile(ref));
  EXPECT_EQ(HandleBytes(GetPseudoResource('RAW ', 4, false)), Bytes("payload!"));
  AddPseudoResource(NewHandleWith(Bytes("more")), 'RAW ', 9);
  UpdatePseudoResFile(ref);
  ClosePseudoResFile(ref, true);

  std::vector<UInt8> expected =
      BuildImage({{'RAW ', {{4, Bytes("payload!")}, {9, Bytes("more")}}}}, le);
  std::vector<UInt8> actual = UpTo(volume_.Contents(kPath), expected.size());
  // Comparing byte by byte names the first offset that differs, which a comparison of whole
  // vectors would not show as clearly.
  for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(actual[i], expected[i]) << "at " << i;
  ref = OpenPseudoResFile(kPath, false);
  EXPECT_EQ(HandleBytes(GetPseudoResource('RAW ', 9, false)), Bytes("more"));
}

TEST_F(PseudoResFileTest, HeaderWithoutMagicOpensAsClosedAndGetsTheMagic) {
  ImgOptions older;
  older.magic = false;
  older.flags = 1;  // meaningless without the magic
  volume_.SetContents(kPath, BuildImage({}, older));
  SInt16 ref = OpenPseudoResFile(kPath, false);
  ASSERT_NE(ref, 0);
  EXPECT_FALSE(File(ref)->WasOpen());
  std::vector<UInt8> b = volume_.Contents(kPath);
  EXPECT_EQ(HeaderField(b, 20), 1u);
  EXPECT_EQ(HeaderField(b, 24), UInt32('Mgic'));

  // A file left open by its last writer opens all the same.
  ClosePseudoResFile(ref, false);
  ImgOptions crashed;
  crashed.flags = 1;
  volume_.SetContents(kPath, BuildImage({}, crashed));
  ref = OpenPseudoResFile(kPath, false);
  ASSERT_NE(ref, 0);
  // With the magic present the same flag counts, so WasOpen reports it. That is information for
  // the caller, not a reason to refuse.
  EXPECT_TRUE(File(ref)->WasOpen());
}

// Each case damages one field of a good image, so the error must come from the check for that
// field. Header and map damage gives kPseudoResNotAFileErr, type list and entry damage
// kPseudoResTypeListErr.
TEST_F(PseudoResFileTest, DamagedFilesAreRefused) {
  const std::vector<UInt8> good = BuildImage({{'DATA', {{1, Bytes("abc")}}}});
  // The first entry, at 4,680, comes after the 2-byte type count and the 6-byte type header.
  // Within an entry the block's address is at +4 and the data length at +8.
  const size_t entry = 4672 + 2 + 6;
  struct Case {
    const char* what;
    size_t at;
    UInt32 value;
    OSErr expected;
  };
  // 0x00100000 is a multiple of 64, so it can fail for lying past the end but not for alignment.
  // 5,700 is the opposite: near the end of the file, but not a multiple of 64.
  for (Case c : {Case{"tag", 0, 'ABCD', kPseudoResNotAFileErr},
                 Case{"total not in units", 4, 5700, kPseudoResNotAFileErr},
                 Case{"map page outside", 64, 0x00100000, kPseudoResNotAFileErr},
                 Case{"type list outside", 8, 0x00100000, kPseudoResTypeListErr},
                 Case{"entry address outside", entry + 4, 0x00100000, kPseudoResTypeListErr},
                 Case{"entry address not a unit", entry + 4, 5700, kPseudoResTypeListErr},
                 Case{"entry length past the end", entry + 8, 5000, kPseudoResTypeListErr}}) {
    SCOPED_TRACE(c.what);
    std::vector<UInt8> b = good;
    platform::WriteBE32(&b[c.at], c.value);
    volume_.SetContents(kPath, b);
    EXPECT_EQ(OpenPseudoResFile(kPath, false), 0);
    EXPECT_EQ(PseudoResError(), c.expected);
    // A refused opening must not leave a half-opened file object registered with the manager.
    EXPECT_TRUE(PseudoResManager().AllFiles().empty());
  }
  // A file cut short is refused, never read as the zeros the seek rule
  // would add, and left as it was.
  struct Cut {
    const char* what;
    size_t size;
    OSErr expected;
  };
  // 5,700 leaves 4 bytes of the block at 5,696, and 4,680 ends the list just before its first
  // entry. 66 cuts the first map table entry in half. A cut inside the map page is reported as a
  // type list error, because the list behind it is gone too.
  for (Cut c : {Cut{"inside the last resource", 5700, kPseudoResTypeListErr},
                Cut{"inside the type list", 4680, kPseudoResTypeListErr},
                Cut{"inside the map page, before the type list", 4200, kPseudoResTypeListErr},
                Cut{"inside the map table", 66, kPseudoResNotAFileErr}}) {
    SCOPED_TRACE(c.what);
    const std::vector<UInt8> b(good.begin(), good.begin() + std::ptrdiff_t(c.size));
    volume_.SetContents(kPath, b);
    const SInt64 writes = volume_.writes;
    EXPECT_EQ(OpenPseudoResFile(kPath, false), 0);
    EXPECT_EQ(PseudoResError(), c.expected);
    EXPECT_EQ(volume_.writes, writes);
    EXPECT_EQ(volume_.Contents(kPath), b);
  }
  volume_.SetContents(kPath, {});
  EXPECT_EQ(OpenPseudoResFile(kPath, false), 0);
  EXPECT_EQ(PseudoResError(), kPseudoResNotAFileErr);
  EXPECT_EQ(OpenPseudoResFile("Disk:Missing", false), 0);
  EXPECT_EQ(PseudoResError(), fnfErr);
}

TEST_F(PseudoResFileTest, CheckAllocationFindsOverlapsAndDuplicateIds) {
  std::vector<UInt8> b = BuildImage({{'DATA', {{1, Bytes("one")}, {1, Bytes("two")}}}});
  // Both entries point at the first block: the opening refuses the file,
  // naming both, and writes nothing.
  const size_t second = 4672 + 2 + 6 + 20;
  std::vector<UInt8> shared = b;
  platform::WriteBE32(&shared[second + 4], 5696);
  volume_.SetContents(kPath, shared);
  const SInt64 writes = volume_.writes;
  // Two entries sharing a block is tested on opening, but a repeated id is not: the image used
  // below has two entries with id 1 and opens.
  EXPECT_EQ(OpenPseudoResFile(kPath, true), 0);
  EXPECT_EQ(PseudoResError(), kPseudoResTypeListErr);
  EXPECT_EQ(volume_.writes, writes);
  // The allocation map says the first block's unit (89) is free: only the
  // full check finds it.
  b[kNewMapPageOffset + 89 / 8] &= UInt8(~(1 << (89 % 8)));
  volume_.SetContents(kPath, b);
  SInt16 ref = OpenPseudoResFile(kPath, true);
  ASSERT_NE(ref, 0);
  std::vector<SInt32> calls;
  // The callback returns false to go on and true to stop. It captures nothing, so the vector
  // reaches it through the user pointer.
  auto progress = [](SInt32 done, SInt32, void* user) {
    static_cast<std::vector<SInt32>*>(user)->push_back(done);
    return false;
  };
  EXPECT_FALSE(File(ref)->CheckAllocation(progress, &calls));
  EXPECT_EQ(PseudoResError(), kPseudoResOverlapErr);
  EXPECT_NE(File(ref)->DamageFound().find("resource 'DATA' 1 at 5696 (11 bytes) takes the 64-byte "
                                          "unit at 5696"),
            std::string::npos)
      << File(ref)->DamageFound();
  Handle dups = File(ref)->FindDuplicateIds(nullptr, nullptr);
  // The two entries with id 1 give a single record: the type at 0, the id at 4 and the data length
  // at 6. The caller disposes of the handle.
  ASSERT_EQ(GetHandleSize(dups), 18);
  EXPECT_EQ(platform::ReadBE32(*dups), UInt32('DATA'));
  EXPECT_EQ(platform::ReadBE16(*dups + 4), 1);
  EXPECT_EQ(platform::ReadBE32(*dups + 6), 3u);
  DisposeHandle(dups);
  // Refusing at the progress call stops with -128.
  auto refuse = [](SInt32, SInt32, void*) { return true; };
  EXPECT_FALSE(File(ref)->CheckAllocation(refuse, nullptr));
  EXPECT_EQ(PseudoResError(), userCanceledErr);
}

TEST_F(PseudoResFileTest, WriteFailureKeepsChangesForTheNextWriteBack) {
  SInt16 ref = CreatePseudoResFile(kPath, 'Q706', 'BAS5');
  AddPseudoResource(NewHandleWith(Bytes("durable")), 'KEEP', 1);
  volume_.FailWritesAfter(1);
  UpdatePseudoResFile(ref);
  EXPECT_EQ(PseudoResError(), ioErr);
  // Zero lifts the failure. The second write-back adds no change of its own, so the resource can
  // reach the file only if the failed attempt left it marked as unwritten.
  volume_.FailWritesAfter(0);
  UpdatePseudoResFile(ref);
  EXPECT_EQ(PseudoResError(), noErr);
  ClosePseudoResFile(ref, true);
  ref = OpenPseudoResFile(kPath, false);
  EXPECT_EQ(HandleBytes(GetPseudoResource('KEEP', 1, false)), Bytes("durable"));
}

// Old entries have 16 bytes and no stamp. The conversion gives them the time of opening, here 60
// seconds after the start, and the next write-back stores 20-byte entries.
TEST_F(PseudoResFileTest, OldGenerationFileIsConvertedToTwentyByteEntries) {
  ImgOptions old;
  old.tag = 'DDUU';
  old.entrySize = 16;
  volume_.SetContents(kPath, BuildImage({{'CODE', {{2, Bytes("old code")}}}}, old));
  clock_.AdvanceMicroseconds(60'000'000);
  SInt16 ref = OpenOldPseudoResFile(kPath);
  ASSERT_NE(ref, 0) << PseudoResError();
  EXPECT_EQ(GetPseudoResourceStamp('CODE', 2, false), kStartStamp + 60);
  UpdatePseudoResFile(ref);
  ClosePseudoResFile(ref, true);
  ref = OpenPseudoResFile(kPath, false);
  ASSERT_NE(ref, 0) << PseudoResError();
  // The converted file keeps its old tag, yet the ordinary opening reads it with its new entries
  // and stored stamps.
  EXPECT_EQ(File(ref)->VersionTag(), OSType('DDUU'));
  EXPECT_EQ(HandleBytes(GetPseudoResource('CODE', 2, false)), Bytes("old code"));
  EXPECT_EQ(GetPseudoResourceStamp('CODE', 2, false), kStartStamp + 60);
  ClosePseudoResFile(ref, false);
  // The conversion reader admits only big-endian 'DDUU' files.
  volume_.SetContents(kPath, BuildImage({}));
  EXPECT_EQ(OpenOldPseudoResFile(kPath), 0);
  EXPECT_EQ(PseudoResError(), kPseudoResNotAFileErr);
}

// The single byte of resource 'RWDB' -2 decides whether the user is asked when the file is locked.
// In the first case the answer would be no, yet the file opens, which shows that the question did
// not count there.
TEST_F(PseudoResFileTest, ReadOnlyStructureAsksBeforeOpening) {
  struct Case {
    bool warn;
    bool answer;
    bool opens;
  };
  // Static, so that the hook below can read it without capturing it.
  static bool answer = false;
  structure::ServiceHooks().confirm = [](const std::string&) { return answer; };
  for (Case c : {Case{false, false, true}, Case{true, false, false}, Case{true, true, true}}) {
    SCOPED_TRACE(testing::Message() << c.warn << c.answer);
    answer = c.answer;
    ImgEntry rwdb;
    rwdb.id = -2;
    rwdb.data = {UInt8(c.warn ? 1 : 0)};
    volume_.SetContents(kPath, BuildImage({{'RWDB', {rwdb}}}));
    volume_.SetLocked(kPath, true);
    SInt16 ref = OpenPseudoResFile(kPath, false);
    EXPECT_EQ(ref != 0, c.opens);
    if (!c.opens) {
      EXPECT_EQ(PseudoResError(), userCanceledErr);
    }
    if (ref) ClosePseudoResFile(ref, true);
  }
}

// A file that opened read-only (another writer holds it, or it is locked)
// is never written back, not even by replacing it with a copy.
TEST_F(PseudoResFileTest, AFileOpenedReadOnlyIsNotWrittenBack) {
  volume_.SetContents(kPath, BuildImage({{'KEEP', {{1, Bytes("as it was")}}}}));
  volume_.SetLocked(kPath, true);
  const std::vector<UInt8> before = volume_.Contents(kPath);
  SInt16 ref = OpenPseudoResFile(kPath, false);
  ASSERT_NE(ref, 0);
  EXPECT_FALSE(File(ref)->IsWritable());
  // Changes in memory are still accepted. The refusal comes with the write-back, as wrPermErr, and
  // a close that asks for a write-back leaves the file alone as well.
  AddPseudoResource(NewHandleWith(Bytes("new")), 'NEW ', 1);
  UpdatePseudoResFile(ref);
  EXPECT_EQ(PseudoResError(), wrPermErr);
  ClosePseudoResFile(ref, true);
  EXPECT_EQ(volume_.Contents(kPath), before);
}

}  // namespace
