/*
 * Drives the overlay and a simple list model through the same steps and compares their walks,
 * their reads and their oldest floors. Fixed cases cover overlaps, equal starts and range edges;
 * two seeded random runs cover collisions and compaction; a last test changes the overlay in the
 * middle of a walk. Where the model is used, each step must go to both sides with equal arguments,
 * or a difference would say nothing about the index.
 */
#include "engine/data/cache/DataFileOverlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/data/DataAddress.h"

namespace {

// The overlay as a plain list in commit order, answered by passes over all
// of it: what the index must agree with.
struct PlainOverlay {
  // Add and Rewrite push at the back, so of two entries the one further on is the newer.
  std::vector<DataFileOverlayWrite> writes;

  static SInt64 At(const DataFileOverlayWrite& w) {
    return OffsetOfAddress(w.blockAddress) + w.offset;
  }

  void Add(DataFileOverlayWrite w) {
    for (auto it = writes.rbegin(); it != writes.rend(); ++it) {
      if (it->blockAddress == w.blockAddress && it->offset == w.offset &&
          it->bytes.size() == w.bytes.size()) {
        w.floor = std::min(w.floor, it->floor);
        // next(it).base() is the forward iterator to the element that it stands on; it.base()
        // alone would be the one after.
        writes.erase(std::next(it).base());
        break;
      }
    }
    writes.push_back(std::move(w));
  }
  std::vector<UInt64> EraseInside(SInt32 segment, SInt64 from, SInt64 to) {
    std::vector<UInt64> floors;
    std::erase_if(writes, [&](const DataFileOverlayWrite& w) {
      const bool inside = SegmentOfAddress(w.blockAddress) == segment && At(w) >= from &&
                          At(w) + SInt64(w.bytes.size()) <= to;
      if (inside) floors.push_back(w.floor);
      return inside;
    });
    return floors;
  }
  bool Rewrite(SInt32 block, SInt32 offset, SInt32 length, SInt32 at,
               const std::vector<UInt8>& bytes, UInt64 sequence) {
    for (auto it = writes.rbegin(); it != writes.rend(); ++it) {
      if (it->blockAddress == block && it->offset == offset && SInt32(it->bytes.size()) == length) {
        DataFileOverlayWrite w = *it;
        std::copy(bytes.begin(), bytes.end(), w.bytes.begin() + at);
        w.sequence = sequence;
        w.floor = std::min(w.floor, sequence);
        writes.erase(std::next(it).base());
        writes.push_back(std::move(w));
        return true;
      }
    }
    return false;
  }
  void EraseUpTo(UInt64 sequence) {
    std::erase_if(writes, [&](const DataFileOverlayWrite& w) { return w.sequence <= sequence; });
  }
  // Later writes go over earlier ones simply by the order of the list. Bytes that no write covers
  // keep what the buffer held.
  void Patch(SInt32 segment, SInt64 position, std::vector<UInt8>& buffer) const {
    const SInt64 end = position + SInt64(buffer.size());
    for (const DataFileOverlayWrite& w : writes) {
      if (SegmentOfAddress(w.blockAddress) != segment) continue;
      // For a write that misses the buffer, from is not below to and nothing is copied. A write of
      // 100 bytes at 64, read from 150 for 64 bytes, gives the bytes from 150 up to 164.
      const SInt64 from = std::max(At(w), position),
                   to = std::min(At(w) + SInt64(w.bytes.size()), end);
      for (SInt64 p = from; p < to; ++p)
        buffer[std::size_t(p - position)] = w.bytes[std::size_t(p - At(w))];
    }
  }
};

// The same read through ForEachReaching, which must show writes in commit order for the last copy
// to win. Writes that miss the read are checked for by themselves, since copying nothing from them
// would leave no trace in the buffer.
void Patch(const DataFileOverlay& overlay, SInt32 segment, SInt64 position,
           std::vector<UInt8>& buffer) {
  const SInt64 end = position + SInt64(buffer.size());
  overlay.ForEachReaching(segment, position, end, [&](const DataFileOverlayWrite& w) {
    const SInt64 at = OffsetOfAddress(w.blockAddress) + w.offset;
    ASSERT_EQ(SegmentOfAddress(w.blockAddress), segment);
    ASSERT_TRUE(at < end && at + SInt64(w.bytes.size()) > position)
        << "a write not reaching the read";
    const SInt64 from = std::max(at, position), to = std::min(at + SInt64(w.bytes.size()), end);
    for (SInt64 p = from; p < to; ++p)
      buffer[std::size_t(p - position)] = w.bytes[std::size_t(p - at)];
  });
}

// Both answer the same: the writes in order, every read of the first
// segments, the oldest floor.
void ExpectSame(const DataFileOverlay& overlay, const PlainOverlay& plain,
                const std::string& where) {
  SCOPED_TRACE(where);
  // Stops at differing sizes, so that the walk below does not index past the end of plain.writes.
  ASSERT_EQ(overlay.size(), plain.writes.size());
  std::size_t k = 0;
  UInt64 oldest = UINT64_MAX;
  for (const DataFileOverlayWrite& w : overlay) {
    const DataFileOverlayWrite& p = plain.writes[k++];
    EXPECT_EQ(w.blockAddress, p.blockAddress);
    EXPECT_EQ(w.offset, p.offset);
    EXPECT_EQ(w.bytes, p.bytes);
    EXPECT_EQ(w.sequence, p.sequence);
    EXPECT_EQ(w.floor, p.floor);
    oldest = std::min(oldest, p.floor);
  }
  EXPECT_EQ(overlay.OldestFloor(), oldest);
  // Reads of every length at every place, in each segment used (also
  // across the 4 KB mark, where the writes of the mixed run cross it).
  for (SInt32 segment : {1, 2}) {
    // Places run 0, 7 and so on to 399, then jump to 4000 and go on by 7 to below 4500. Writes
    // lying in between are still compared by the walk above.
    for (SInt64 position = 0; position < 4500; position += position == 399 ? 3601 : 7) {
      for (SInt64 length : {1, 5, 64, 200}) {
        std::vector<UInt8> a(std::size_t(length), 0xEE), b = a;
        Patch(overlay, segment, position, a);
        plain.Patch(segment, position, b);
        ASSERT_EQ(a, b) << "segment " << segment << " read at " << position << " of " << length;
      }
    }
  }
}

// A floor of 0 stands for none given and becomes the sequence, as for a write that carries a
// single commit.
DataFileOverlayWrite Write(SInt32 segment, SInt64 block, SInt32 offset, SInt32 length, UInt8 fill,
                           UInt64 sequence, UInt64 floor = 0) {
  return DataFileOverlayWrite{MakeDataAddress(segment, block), offset,
                              std::vector<UInt8>(std::size_t(length), fill), sequence,
                              floor ? floor : sequence};
}

// Each case a series of steps on both, compared after every step.
TEST(DataFileOverlay, AnswersAsThePlainList) {
  enum Kind { kAdd, kEraseInside, kEraseUpTo };
  struct Step {
    Kind kind;
    DataFileOverlayWrite write;  // kAdd
    SInt32 segment = 1;          // kEraseInside
    SInt64 from = 0, to = 0;
    UInt64 sequence = 0;  // kEraseUpTo
  };
  auto add = [](DataFileOverlayWrite w) { return Step{kAdd, std::move(w)}; };
  auto eraseInside = [](SInt32 segment, SInt64 from, SInt64 to) {
    return Step{kEraseInside, {}, segment, from, to};
  };
  auto eraseUpTo = [](UInt64 sequence) { return Step{kEraseUpTo, {}, 1, 0, 0, sequence}; };
  // In the case of the range's edges the writes cover 64 to 128 and 128 to 192, ends excluded.
  // Erasing [64, 127) takes neither, [65, 192) takes only the second, and [64, 128) then takes the
  // first. In the case of two blocks, 64 + 64 and 128 + 0 are the same start, yet the third write
  // replaces only the first.
  struct Case {
    std::string name;
    std::vector<Step> steps;
  } cases[] = {
      {"a later write over an earlier one it overlaps",
       {add(Write(1, 64, 0, 100, 1, 1)), add(Write(1, 64, 50, 100, 2, 2))}},
      {"an earlier write over a later one it overlaps, when rewritten",
       {add(Write(1, 64, 0, 100, 1, 1)), add(Write(1, 64, 50, 100, 2, 2)),
        add(Write(1, 64, 0, 100, 3, 3, 3))}},
      {"the rewrite keeps the oldest floor",
       {add(Write(1, 64, 0, 32, 1, 4, 2)), add(Write(1, 64, 0, 32, 2, 6, 5))}},
      {"a write of the same start but another length stays beside it",
       {add(Write(1, 128, 0, 40, 1, 1)), add(Write(1, 128, 0, 20, 2, 2)),
        add(Write(1, 128, 0, 40, 3, 3))}},
      {"one start from two blocks (block and offset differ)",
       {add(Write(1, 64, 64, 30, 1, 1)), add(Write(1, 128, 0, 30, 2, 2)),
        add(Write(1, 64, 64, 30, 3, 3))}},
      {"a long write reaches reads far past its start",
       {add(Write(1, 0, 0, 300, 1, 1)), add(Write(1, 256, 0, 10, 2, 2)),
        add(Write(1, 0, 0, 300, 3, 3))}},
      {"segments apart",
       {add(Write(1, 64, 0, 50, 1, 1)), add(Write(2, 64, 0, 50, 2, 2)), eraseInside(2, 0, 400)}},
      {"erase inside takes only writes wholly inside",
       {add(Write(1, 64, 0, 50, 1, 1)), add(Write(1, 64, 40, 50, 2, 2)),
        add(Write(1, 192, 0, 20, 3, 3)), eraseInside(1, 64, 120), eraseInside(1, 150, 400)}},
      {"erase inside at the range's edges",
       {add(Write(1, 64, 0, 64, 1, 1)), add(Write(1, 128, 0, 64, 2, 2)), eraseInside(1, 64, 127),
        eraseInside(1, 65, 192), eraseInside(1, 64, 128)}},
      {"erase up to a sequence, then more, then empty and start again",
       {add(Write(1, 64, 0, 250, 1, 1)), add(Write(1, 64, 10, 10, 2, 2)),
        add(Write(1, 192, 0, 10, 3, 3)), add(Write(1, 64, 10, 10, 4, 4)), eraseUpTo(2),
        eraseUpTo(4), add(Write(1, 320, 0, 5, 5, 5)), add(Write(1, 320, 4, 5, 6, 5))}},
      {"writes of one commit keep their order",
       {add(Write(1, 64, 0, 20, 1, 7)), add(Write(1, 64, 10, 20, 2, 7)),
        add(Write(1, 64, 5, 20, 3, 7)), add(Write(1, 64, 0, 20, 4, 8))}},
  };
  for (Case& c : cases) {
    DataFileOverlay overlay;
    PlainOverlay plain;
    for (std::size_t k = 0; k < c.steps.size(); ++k) {
      Step& s = c.steps[k];
      if (s.kind == kAdd) {
        plain.Add(s.write);
        overlay.Add(s.write);
      } else if (s.kind == kEraseInside) {
        std::vector<UInt64> floors;
        overlay.EraseInside(s.segment, s.from, s.to,
                            [&](const DataFileOverlayWrite& w) { floors.push_back(w.floor); });
        std::vector<UInt64> expected = plain.EraseInside(s.segment, s.from, s.to);
        // The overlay shows removed writes as its index finds them, by place, and the list gives
        // them in commit order, so both are sorted before comparing.
        std::sort(floors.begin(), floors.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(floors, expected) << c.name << ", step " << k;
      } else {
        plain.EraseUpTo(s.sequence);
        overlay.EraseUpTo(s.sequence);
      }
      ExpectSame(overlay, plain, c.name + ", step " + std::to_string(k));
    }
  }
}

// Many writes at few places, so that starts collide and writes overlap,
// rewrite and erase one another in every way.
TEST(DataFileOverlay, AnswersAsThePlainListOverAMixedRun) {
  std::mt19937 rng(65);
  DataFileOverlay overlay;
  PlainOverlay plain;
  UInt64 sequence = 1;
  for (int k = 0; k < 3000; ++k) {
    const int what = int(rng() % 10);
    const SInt32 segment = SInt32(1 + rng() % 2);
    if (what < 7) {
      sequence += rng() % 2;
      // Blocks lie at 0 to 256 in steps of 64, or 3968 further on. A write of 81 bytes at 3968 +
      // 64 + 32 = 4064 ends at 4145, past the 4096 where a new chunk begins.
      const SInt64 block = SInt64(rng() % 5) * 64 + SInt64(rng() % 2) * 3968;
      const SInt32 offset = SInt32(rng() % 3) * 16, length = SInt32(1 + rng() % 3 * 40);
      // The floor lies up to two commits back but not below 1, since Write takes 0 for none given.
      DataFileOverlayWrite w = Write(segment, block, offset, length, UInt8(k), sequence,
                                     sequence - std::min<UInt64>(sequence - 1, rng() % 3));
      plain.Add(w);
      overlay.Add(w);
    } else if (what < 9) {
      const SInt64 from = SInt64(rng() % 400) + SInt64(rng() % 2) * 3968;
      // The end can equal the start, and such an empty range must remove nothing.
      const SInt64 to = from + SInt64(rng() % 200);
      plain.EraseInside(segment, from, to);
      overlay.EraseInside(segment, from, to);
    } else {
      const UInt64 upTo = sequence - rng() % 4;
      plain.EraseUpTo(upTo);
      overlay.EraseUpTo(upTo);
    }
    if (k % 50 == 0) ExpectSame(overlay, plain, "step " + std::to_string(k));
    // The range covers each place where a write can begin here, 4256 being the highest, so the
    // answer has to be exact: true just when a write is left. Asked at every step, it checks the
    // chunk counts between the full comparisons.
    EXPECT_EQ(overlay.MayStartIn(1, 0, 4500) || overlay.MayStartIn(2, 0, 4500),
              !plain.writes.empty());
  }
  ExpectSame(overlay, plain, "the end");
}

// A rewrite of a few bytes of a write moves it after every other with its
// bytes patched, as an Add of the whole would; a range with no write is
// left alone.
TEST(DataFileOverlay, RewriteActsAsAnAddOfTheWhole) {
  struct Case {
    std::string name;
    std::vector<DataFileOverlayWrite> before;
    // The first three name the range, and at is counted from the range's start, not the segment's.
    // In the first case, 60 is byte 124 of the segment, which the later write at 114 covered until
    // the rewrite went on top.
    SInt32 block, offset, length, at;
    std::vector<UInt8> bytes;
    UInt64 sequence;
    bool found;
  } cases[] = {
      {"a rewrite goes over a later write it overlaps",
       {Write(1, 64, 0, 100, 1, 1), Write(1, 64, 50, 100, 2, 2)},
       MakeDataAddress(1, 64),
       0,
       100,
       60,
       {7, 7, 7},
       3,
       true},
      {"the rewrite keeps the oldest floor",
       {Write(1, 64, 0, 32, 1, 4, 2)},
       MakeDataAddress(1, 64),
       0,
       32,
       0,
       {9},
       6,
       true},
      {"another length of the same start is not the range",
       {Write(1, 128, 0, 40, 1, 1)},
       MakeDataAddress(1, 128),
       0,
       20,
       0,
       {9},
       2,
       false},
      {"another block of the same start is not the range",
       {Write(1, 64, 64, 30, 1, 1)},
       MakeDataAddress(1, 128),
       0,
       30,
       0,
       {9},
       2,
       false},
      {"a range with no write",
       {Write(1, 64, 0, 30, 1, 1)},
       MakeDataAddress(2, 64),
       0,
       30,
       0,
       {9},
       2,
       false},
      {"a rewrite of nothing but the order",
       {Write(1, 64, 0, 30, 1, 1), Write(1, 192, 0, 30, 2, 2)},
       MakeDataAddress(1, 64),
       0,
       30,
       30,
       {},
       3,
       true},
  };
  for (const Case& c : cases) {
    DataFileOverlay overlay;
    PlainOverlay plain;
    for (const DataFileOverlayWrite& w : c.before) {
      overlay.Add(w);
      plain.Add(w);
    }
    // With no bytes to replace, at may equal the length: 30 + 0 <= 30 still holds, and only the
    // order and the sequence change.
    EXPECT_EQ(overlay.Rewrite(c.block, c.offset, c.length, c.at, c.bytes.data(),
                              SInt32(c.bytes.size()), c.sequence),
              c.found)
        << c.name;
    EXPECT_EQ(plain.Rewrite(c.block, c.offset, c.length, c.at, c.bytes, c.sequence), c.found)
        << c.name;
    ExpectSame(overlay, plain, c.name);
  }
}

// Structures rewritten commit after commit among blocks released at rising
// and falling places, long enough for the removed entries to be compacted
// many times over.
TEST(DataFileOverlay, AnswersAsThePlainListOverRewritesAndCompaction) {
  std::mt19937 rng(131);
  DataFileOverlay overlay;
  PlainOverlay plain;
  UInt64 sequence = 1;
  // The first block released is at 576. Blocks wrap at 4096, so 4032 is followed by 0, and starts
  // can then fall below the last one of the sorted list and go to the tree. Wrapped blocks at 0,
  // 128 and 256 also replace the structures' writes, being the same ranges.
  SInt64 rising = 512;
  for (int k = 0; k < 4000; ++k) {
    const int what = int(rng() % 12);
    ++sequence;
    if (what < 5) {
      // One of three structures, a few bytes of it.
      const SInt64 block = SInt64(rng() % 3) * 128;
      // The last byte touched is at most 59 + 3 = 62, so the patch fits in the 64.
      const SInt32 at = SInt32(rng() % 60);
      std::vector<UInt8> bytes(1 + rng() % 4, UInt8(k));
      const SInt32 address = MakeDataAddress(1, block);
      // The list decides whether the range has a write. When it has none, both sides get the whole
      // write and the overlay's Rewrite is not tried.
      if (!plain.Rewrite(address, 0, 64, at, bytes, sequence)) {
        plain.Add(Write(1, block, 0, 64, UInt8(k), sequence));
        overlay.Add(Write(1, block, 0, 64, UInt8(k), sequence));
      } else {
        // A miss here ends the test: the list has already moved its write, and later comparisons
        // would only repeat the difference.
        ASSERT_TRUE(
            overlay.Rewrite(address, 0, 64, at, bytes.data(), SInt32(bytes.size()), sequence));
      }
    } else if (what < 9) {
      // A block released at a rising place, now and then at a lower one.
      const SInt64 block = what == 8 ? SInt64(rng() % 8) * 64 + 384 : (rising += 64) % 4096;
      DataFileOverlayWrite w = Write(1, block, 0, 64, UInt8(k), sequence);
      plain.Add(w);
      overlay.Add(w);
    } else if (what < 11) {
      const SInt64 from = SInt64(rng() % 4096), to = from + SInt64(rng() % 300);
      plain.EraseInside(1, from, to);
      overlay.EraseInside(1, from, to);
    } else {
      const UInt64 upTo = sequence - rng() % 40;
      plain.EraseUpTo(upTo);
      overlay.EraseUpTo(upTo);
    }
    if (k % 100 == 0) ExpectSame(overlay, plain, "step " + std::to_string(k));
  }
  ExpectSame(overlay, plain, "the end");
}

// A walk by Next(At() + 1) goes on past writes added and dropped under it,
// as the checkpoint's walk does across its yields.
TEST(DataFileOverlay, WalkGoesOnAcrossChanges) {
  DataFileOverlay overlay;
  // The starts are 64, 128, 192 and 256, and the orders 1 to 4 equal the sequences.
  for (UInt64 s = 1; s <= 4; ++s) overlay.Add(Write(1, SInt64(s) * 64, 0, 8, UInt8(s), s));
  std::vector<UInt64> seen;
  UInt64 next = 0;
  for (auto it = overlay.Next(next); it != overlay.end(); it = overlay.Next(next)) {
    // Taken before the changes below, since they may move the slots the iterator points to. After
    // them it is not read until Next has set it anew.
    next = it.At() + 1;
    seen.push_back(it->sequence);
    if (it->sequence == 2) {
      overlay.EraseInside(1, 64, 128);            // the first, already seen
      overlay.Add(Write(1, 4 * 64, 0, 8, 9, 5));  // the fourth rewritten: moves last
    }
  }
  // The walk asks for orders 0, 2, 3, 4 and 6. At 4 the old slot is removed, so it goes on to
  // order 5, the rewritten write of sequence 5; at 6 there is nothing left.
  EXPECT_EQ(seen, (std::vector<UInt64>{1, 2, 3, 5}));
}

}  // namespace
