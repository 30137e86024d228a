// Pages are changed in place through their pinned bytes; a split or a merge
// first gathers the entries it moves into a small local list, so every page
// is rewritten from a consistent copy and no entry is read after its bytes
// were overwritten.
#include "engine/index/btree/BTree.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineYield.h"
#include "platform/Assert.h"

namespace {

// One entry copied out of a page.
struct Entry {
  SInt32 rightChild;
  SInt32 record;
  UInt8 key[kMaxIndexKeyWidth];
};

void ReadEntries(const IndexPageView& v, SInt32 from, SInt32 to, std::vector<Entry>* out) {
  for (SInt32 i = from; i < to; ++i) {
    Entry e;
    e.rightChild = v.RightChild(i);
    e.record = v.Record(i);
    std::memcpy(e.key, v.Key(i), size_t(v.EntrySize() - 8));
    out->push_back(e);
  }
}

void WriteEntries(IndexPageView& v, const Entry* entries, SInt32 n) {
  for (SInt32 i = 0; i < n; ++i)
    v.SetEntry(i, entries[i].rightChild, entries[i].record, entries[i].key);
  v.SetCount(n);
}

// A page's head against what a page of keys of `width` can be: a count in
// [0, capacity], a used-bytes word that says the same, and, on an inner
// page, children that the store handed out (`limit`: one past the last).
// A leaf's right-child words are never followed, so only Check looks at them.
OSErr CheckPageHead(const IndexPageView& v, SInt16 width, SInt32 limit) {
  const SInt32 n = v.Count();
  if (n < 0 || n > IndexPageCapacity(width)) return kErrDamagedIndexPage;
  if (SInt32(SInt16(platform::ReadBE16(v.Bytes()))) != n * (width + 4)) return kErrDamagedIndexPage;
  if (v.IsLeaf()) return noErr;
  for (SInt32 i = 0; i <= n; ++i) {
    const SInt32 child = v.Child(i);
    if (child < 0 || child >= limit) return kErrIndexPageOutOfRange;
  }
  return noErr;
}

// The whole used part of a page, as changed.
void NoteWholePage(IndexPageStore& store, SInt32 page, const IndexPageView& v) {
  store.PageChanged(page, 0, v.UsedSize());
}

}  // namespace

BTree::BTree(IndexPageStore& store, UInt8 keyType, SInt32 root, SInt32 keyCount)
    : store_(store),
      type_(keyType),
      width_(IndexKeyWidth(keyType)),
      capacity_(IndexPageCapacity(IndexKeyWidth(keyType))),
      root_(root),
      keyCount_(keyCount) {}

void BTree::SetCapacity(SInt32 entries) {
  capacity_ = std::clamp<SInt32>(entries, 3, IndexPageCapacity(width_));
}

OSErr BTree::EnterPage(PinnedIndexPage* p, SInt32 page) const {
  SInt32 limit = 0;
  if (OSErr err = store_.PageLimit(&limit)) return err;
  if (page < 0 || page >= limit) return kErrIndexPageOutOfRange;
  if (OSErr err = p->Pin(store_, page)) return err;
  if (OSErr err = CheckPageHead(IndexPageView(p->Bytes(), width_), width_, limit)) {
    p->Release();
    return err;
  }
  return noErr;
}

int BTree::CompareAt(const IndexPageView& v, SInt32 i, const UInt8* key, SInt32 record) const {
  if (int c = CompareIndexKeys(type_, v.Key(i), key)) return c;
  const SInt32 r = v.Record(i);
  return r < record ? -1 : (r > record ? 1 : 0);
}

// First entry at or above (key, record). The entries either side of the
// answer were both compared, so they bound it even on a page whose order is
// damaged: an entry put there keeps its neighbours in order.
SInt32 BTree::LowerBound(const IndexPageView& v, const UInt8* key, SInt32 record) const {
  SInt32 lo = 0, hi = v.Count();
  while (lo < hi) {
    const SInt32 mid = (lo + hi) / 2;
    if (CompareAt(v, mid, key, record) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  Q7_ASSERT(lo == 0 || CompareAt(v, lo - 1, key, record) < 0);
  Q7_ASSERT(lo == v.Count() || CompareAt(v, lo, key, record) >= 0);
  return lo;
}

// Number of entries at or below (key, record).
SInt32 BTree::UpperBound(const IndexPageView& v, const UInt8* key, SInt32 record) const {
  SInt32 lo = 0, hi = v.Count();
  while (lo < hi) {
    const SInt32 mid = (lo + hi) / 2;
    if (CompareAt(v, mid, key, record) <= 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  Q7_ASSERT(lo == 0 || CompareAt(v, lo - 1, key, record) <= 0);
  Q7_ASSERT(lo == v.Count() || CompareAt(v, lo, key, record) > 0);
  return lo;
}

OSErr BTree::Insert(const UInt8* key, SInt32 record, bool unique) {
  if (width_ == 0) return kErrFieldTypeMismatch;
  if (unique) {
    SInt32 existing = -1;
    if (OSErr err = FindFirst(key, &existing)) return err;
    if (existing >= 0 && existing != record) return kErrDuplicateKey;
  }
  if (root_ == kNoIndexPage) {
    SInt32 page;
    if (OSErr err = store_.NewPage(&page)) return err;
    PinnedIndexPage p;
    if (OSErr err = p.Pin(store_, page)) return err;
    IndexPageView v(p.Bytes(), width_);
    v.Init(kNoIndexPage);
    v.SetEntry(0, kNoIndexPage, record, key);
    v.SetCount(1);
    NoteWholePage(store_, page, v);
    root_ = page;
    keyCount_ = 1;
    return noErr;
  }
  PathStep path[kMaxIndexDepth];
  SInt32 depth = 0;
  SInt32 page = root_;
  for (;;) {
    if (depth >= kMaxIndexDepth) return kErrDamagedIndex;
    PinnedIndexPage p;
    if (OSErr err = EnterPage(&p, page)) return err;
    IndexPageView v(p.Bytes(), width_);
    const SInt32 pos = LowerBound(v, key, record);
    if (pos < v.Count() && CompareAt(v, pos, key, record) == 0) return noErr;  // present
    path[depth++] = {page, pos};
    if (v.IsLeaf()) break;
    page = v.Child(pos);
  }
  if (OSErr err = InsertInto(path, depth, kNoIndexPage, record, key)) return err;
  ++keyCount_;
  return noErr;
}

// Inserts the entry at the position of path[depth - 1], splitting upward.
OSErr BTree::InsertInto(PathStep* path, SInt32 depth, SInt32 rightChild, SInt32 record,
                        const UInt8* key) {
  Entry carry;
  carry.rightChild = rightChild;
  carry.record = record;
  std::memcpy(carry.key, key, size_t(width_));
  while (depth > 0) {
    const PathStep step = path[--depth];
    PinnedIndexPage p;
    if (OSErr err = EnterPage(&p, step.page)) return err;
    IndexPageView v(p.Bytes(), width_);
    const SInt32 n = v.Count();
    if (n < capacity_) {
      UInt8* at = v.Entry(step.position);
      std::memmove(at + v.EntrySize(), at, size_t((n - step.position) * v.EntrySize()));
      v.SetEntry(step.position, carry.rightChild, carry.record, carry.key);
      v.SetCount(n + 1);
      store_.PageChanged(step.page, 0, kIndexPageHeadSize);
      const SInt32 from = kIndexPageHeadSize + step.position * v.EntrySize();
      store_.PageChanged(step.page, from, v.UsedSize() - from);
      return noErr;
    }
    // Split: the lower part stays, the entry at `mid` moves up, the upper part
    // goes to a new page whose leftmost child is that entry's right child.
    // Entries added in ascending order (new numbers, times, a run of equal
    // keys growing by record number) always land at the end of a page: there
    // the lower page keeps all but the last two entries, so the pages such
    // an order leaves behind are full, not half empty. Elsewhere the page is
    // halved, leaving room on both sides.
    std::vector<Entry> all;
    all.reserve(size_t(n + 1));
    ReadEntries(v, 0, step.position, &all);
    all.push_back(carry);
    ReadEntries(v, step.position, n, &all);
    const SInt32 total = n + 1;
    const SInt32 mid = step.position == n && total >= 3 ? total - 2 : total / 2;
    // Both halves keep an entry and fit a page.
    Q7_ASSERT(mid >= 1 && total - mid - 1 >= 1 && total - mid - 1 <= IndexPageCapacity(width_));
    SInt32 newPage;
    if (OSErr err = store_.NewPage(&newPage)) return err;
    PinnedIndexPage q;
    if (OSErr err = q.Pin(store_, newPage)) {
      IgnoreError(store_.FreePage(newPage), "cleaning up after a failure the caller hears");
      return err;
    }
    IndexPageView right(q.Bytes(), width_);
    right.Init(all[size_t(mid)].rightChild);
    WriteEntries(right, all.data() + mid + 1, total - mid - 1);
    NoteWholePage(store_, newPage, right);
    WriteEntries(v, all.data(), mid);
    NoteWholePage(store_, step.page, v);
    carry = all[size_t(mid)];
    carry.rightChild = newPage;
    if (depth == 0) {
      // The root split: a new root above the two halves.
      SInt32 rootPage;
      if (OSErr err = store_.NewPage(&rootPage)) return err;
      PinnedIndexPage r;
      if (OSErr err = r.Pin(store_, rootPage)) return err;
      IndexPageView rv(r.Bytes(), width_);
      rv.Init(step.page);
      WriteEntries(rv, &carry, 1);
      NoteWholePage(store_, rootPage, rv);
      root_ = rootPage;
      return noErr;
    }
  }
  return noErr;
}

OSErr BTree::Remove(const UInt8* key, SInt32 record, bool* found) {
  if (found) *found = false;
  if (root_ == kNoIndexPage || width_ == 0) return noErr;
  PathStep path[kMaxIndexDepth];
  SInt32 depth = 0;
  SInt32 page = root_;
  SInt32 foundPage = kNoIndexPage, foundPos = -1;
  for (;;) {
    if (depth >= kMaxIndexDepth) return kErrDamagedIndex;
    PinnedIndexPage p;
    if (OSErr err = EnterPage(&p, page)) return err;
    IndexPageView v(p.Bytes(), width_);
    const SInt32 pos = LowerBound(v, key, record);
    if (pos < v.Count() && CompareAt(v, pos, key, record) == 0) {
      foundPage = page;
      foundPos = pos;
      break;
    }
    if (v.IsLeaf()) return noErr;
    path[depth++] = {page, pos};
    page = v.Child(pos);
  }
  SInt32 leaf = foundPage;
  {
    PinnedIndexPage p;
    if (OSErr err = EnterPage(&p, foundPage)) return err;
    IndexPageView v(p.Bytes(), width_);
    if (!v.IsLeaf()) {
      // The predecessor (last entry of the left subtree's rightmost leaf)
      // takes the entry's place; it is then removed from its leaf.
      path[depth++] = {foundPage, foundPos};
      SInt32 child = v.Child(foundPos);
      for (;;) {
        if (depth >= kMaxIndexDepth) return kErrDamagedIndex;
        PinnedIndexPage c;
        if (OSErr err = EnterPage(&c, child)) return err;
        IndexPageView cv(c.Bytes(), width_);
        if (cv.Count() == 0) return kErrDamagedIndex;
        if (cv.IsLeaf()) {
          const SInt32 last = cv.Count() - 1;
          UInt8* e = v.Entry(foundPos);
          platform::WriteBE32(e + 4, UInt32(cv.Record(last)));
          std::memcpy(e + 8, cv.Key(last), size_t(width_));
          store_.PageChanged(foundPage, kIndexPageHeadSize + foundPos * v.EntrySize(),
                             v.EntrySize());
          leaf = child;
          foundPos = last;
          break;
        }
        path[depth++] = {child, cv.Count()};
        child = cv.Child(cv.Count());
      }
    }
  }
  {
    PinnedIndexPage p;
    if (OSErr err = EnterPage(&p, leaf)) return err;
    IndexPageView v(p.Bytes(), width_);
    const SInt32 n = v.Count();
    UInt8* at = v.Entry(foundPos);
    std::memmove(at, at + v.EntrySize(), size_t((n - foundPos - 1) * v.EntrySize()));
    v.SetCount(n - 1);
    store_.PageChanged(leaf, 0, kIndexPageHeadSize);
    const SInt32 from = kIndexPageHeadSize + foundPos * v.EntrySize();
    if (v.UsedSize() > from) store_.PageChanged(leaf, from, v.UsedSize() - from);
  }
  --keyCount_;
  if (found) *found = true;
  return Rebalance(path, depth, leaf);
}

// Page `page`, whose parent step is path[depth - 1], may have fallen below
// its minimum: merge or borrow, and go on upward while parents fall short.
OSErr BTree::Rebalance(PathStep* path, SInt32 depth, SInt32 page) {
  for (;;) {
    PinnedIndexPage p;
    if (OSErr err = EnterPage(&p, page)) return err;
    IndexPageView v(p.Bytes(), width_);
    if (depth == 0) {
      if (v.Count() > 0) return noErr;
      // An empty root: the tree shrinks to its only child, or becomes empty.
      root_ = v.IsLeaf() ? kNoIndexPage : v.Leftmost();
      p.Release();
      return store_.FreePage(page);
    }
    if (v.Count() >= MinimumEntries()) return noErr;
    const PathStep up = path[--depth];
    PinnedIndexPage pp;
    if (OSErr err = EnterPage(&pp, up.page)) return err;
    IndexPageView parent(pp.Bytes(), width_);
    // Separator s sits between children s and s + 1.
    const SInt32 s = up.position > 0 ? up.position - 1 : 0;
    if (s >= parent.Count()) return kErrDamagedIndex;
    const SInt32 leftPage = parent.Child(s), rightPage = parent.Child(s + 1);
    PinnedIndexPage lp, rp;
    if (OSErr err = EnterPage(&lp, leftPage)) return err;
    if (OSErr err = EnterPage(&rp, rightPage)) return err;
    IndexPageView left(lp.Bytes(), width_), right(rp.Bytes(), width_);
    if (left.IsLeaf() != right.IsLeaf()) return kErrDamagedIndex;
    std::vector<Entry> all;
    all.reserve(size_t(left.Count() + right.Count() + 1));
    ReadEntries(left, 0, left.Count(), &all);
    Entry sep;
    sep.rightChild = right.Leftmost();
    sep.record = parent.Record(s);
    std::memcpy(sep.key, parent.Key(s), size_t(width_));
    all.push_back(sep);
    ReadEntries(right, 0, right.Count(), &all);
    const SInt32 total = SInt32(all.size());
    if (total <= capacity_) {
      // Merge into the left page; the separator and the right page go.
      WriteEntries(left, all.data(), total);
      NoteWholePage(store_, leftPage, left);
      rp.Release();
      const SInt32 n = parent.Count();
      UInt8* at = parent.Entry(s);
      std::memmove(at, at + parent.EntrySize(), size_t((n - s - 1) * parent.EntrySize()));
      parent.SetCount(n - 1);
      NoteWholePage(store_, up.page, parent);
      if (OSErr err = store_.FreePage(rightPage)) return err;
      page = up.page;
      continue;
    }
    // Borrow: share the entries evenly, a new separator between the halves.
    const SInt32 leftCount = (total - 1) / 2;
    // More than a page's worth shared evenly: both halves reach the minimum.
    Q7_ASSERT(leftCount >= MinimumEntries() && total - leftCount - 1 >= leftCount &&
              total - leftCount - 1 <= IndexPageCapacity(width_));
    WriteEntries(left, all.data(), leftCount);
    NoteWholePage(store_, leftPage, left);
    const Entry& middle = all[size_t(leftCount)];
    right.SetLeftmost(middle.rightChild);
    WriteEntries(right, all.data() + leftCount + 1, total - leftCount - 1);
    NoteWholePage(store_, rightPage, right);
    parent.SetEntry(s, rightPage, middle.record, middle.key);
    store_.PageChanged(up.page, kIndexPageHeadSize + s * parent.EntrySize(), parent.EntrySize());
    return noErr;
  }
}

OSErr BTree::FindFirst(const UInt8* key, SInt32* record, UInt8* storedKey) const {
  *record = -1;
  OSErr err = WalkAscending(key, kLowestRecord, [&](const UInt8* k, SInt32 r) {
    if (CompareIndexKeys(type_, k, key) == 0) {
      *record = r;
      if (storedKey) std::memcpy(storedKey, k, size_t(width_));
    }
    return false;
  });
  return err;
}

OSErr BTree::WalkAscending(const UInt8* low, SInt32 lowRecord, const Visitor& visit) const {
  if (root_ == kNoIndexPage) return noErr;
  PinnedIndexPage pins[kMaxIndexDepth];
  SInt32 pos[kMaxIndexDepth];
  SInt32 depth = 0;
  // Descend to the first entry at or above the bound; each frame's position
  // is the next entry to visit in that page.
  auto push = [&](SInt32 page, bool leftmost) -> OSErr {
    if (depth >= kMaxIndexDepth) return kErrDamagedIndex;
    if (OSErr err = EnterPage(&pins[depth], page)) return err;
    IndexPageView v(pins[depth].Bytes(), width_);
    pos[depth] = (leftmost || !low) ? 0 : LowerBound(v, low, lowRecord);
    ++depth;
    return noErr;
  };
  SInt32 page = root_;
  for (;;) {
    if (OSErr err = push(page, false)) return err;
    IndexPageView v(pins[depth - 1].Bytes(), width_);
    if (v.IsLeaf()) break;
    page = v.Child(pos[depth - 1]);
  }
  while (depth > 0) {
    IndexPageView v(pins[depth - 1].Bytes(), width_);
    const SInt32 i = pos[depth - 1];
    if (i >= v.Count()) {
      pins[--depth].Release();
      continue;
    }
    if (!visit(v.Key(i), v.Record(i))) return noErr;
    pos[depth - 1] = i + 1;
    if (!v.IsLeaf()) {
      SInt32 child = v.Child(i + 1);
      for (;;) {
        if (OSErr err = push(child, true)) return err;
        IndexPageView c(pins[depth - 1].Bytes(), width_);
        if (c.IsLeaf()) break;
        child = c.Leftmost();
      }
    }
  }
  return noErr;
}

OSErr BTree::WalkDescending(const UInt8* high, SInt32 highRecord, const Visitor& visit) const {
  if (root_ == kNoIndexPage) return noErr;
  PinnedIndexPage pins[kMaxIndexDepth];
  SInt32 left[kMaxIndexDepth];  // entries not yet visited, from the page's start
  SInt32 depth = 0;
  auto push = [&](SInt32 page, bool rightmost) -> OSErr {
    if (depth >= kMaxIndexDepth) return kErrDamagedIndex;
    if (OSErr err = EnterPage(&pins[depth], page)) return err;
    IndexPageView v(pins[depth].Bytes(), width_);
    left[depth] = (rightmost || !high) ? v.Count() : UpperBound(v, high, highRecord);
    ++depth;
    return noErr;
  };
  SInt32 page = root_;
  for (;;) {
    if (OSErr err = push(page, false)) return err;
    IndexPageView v(pins[depth - 1].Bytes(), width_);
    if (v.IsLeaf()) break;
    page = v.Child(left[depth - 1]);
  }
  while (depth > 0) {
    IndexPageView v(pins[depth - 1].Bytes(), width_);
    const SInt32 j = left[depth - 1];
    if (j == 0) {
      pins[--depth].Release();
      continue;
    }
    if (!visit(v.Key(j - 1), v.Record(j - 1))) return noErr;
    left[depth - 1] = j - 1;
    if (!v.IsLeaf()) {
      SInt32 child = v.Child(j - 1);
      for (;;) {
        if (OSErr err = push(child, true)) return err;
        IndexPageView c(pins[depth - 1].Bytes(), width_);
        if (c.IsLeaf()) break;
        child = c.Child(c.Count());
      }
    }
  }
  return noErr;
}

OSErr BTree::Build(SInt64 count, IndexEntrySource& source, SInt16 fillPercent) {
  if (root_ != kNoIndexPage) return paramErr;
  if (width_ == 0) return kErrFieldTypeMismatch;
  if (count <= 0) return noErr;
  if (fillPercent < 1 || fillPercent > 100) fillPercent = 50;
  const SInt32 k = std::clamp<SInt32>(capacity_ * fillPercent / 100, 2, capacity_);
  // The plan: how many entries each leaf holds, then per upper level how
  // many children each page has, each level spread evenly over its pages.
  std::vector<std::vector<SInt32>> plan;
  {
    const SInt64 leaves = (count + 1 + k) / (k + 1);  // ceil((count + 1) / (k + 1))
    const SInt64 inLeaves = count - (leaves - 1);
    std::vector<SInt32> sizes(static_cast<size_t>(leaves));
    for (SInt64 i = 0; i < leaves; ++i)
      sizes[size_t(i)] = SInt32(inLeaves / leaves + (i < inLeaves % leaves ? 1 : 0));
    plan.push_back(std::move(sizes));
    SInt64 children = leaves;
    while (children > 1) {
      const SInt64 pages = (children + k) / (k + 1);  // at most k + 1 children each
      std::vector<SInt32> sizes(static_cast<size_t>(pages));
      for (SInt64 i = 0; i < pages; ++i)
        sizes[size_t(i)] = SInt32(children / pages + (i < children % pages ? 1 : 0));
      plan.push_back(std::move(sizes));
      children = pages;
    }
  }
  const SInt32 levels = SInt32(plan.size());
  if (levels > kMaxIndexDepth) return kErrDamagedIndex;
  struct Level {
    std::vector<UInt8> bytes = std::vector<UInt8>(size_t(kIndexPageSize));
    SInt32 pageIndex = 0;  // which page of the level is being filled
    SInt32 children = 0;
  };
  std::vector<Level> open(static_cast<size_t>(levels));
  std::vector<SInt32> made;  // pages written so far, freed on failure
  auto fail = [&](OSErr err) {
    for (SInt32 pg : made)
      IgnoreError(store_.FreePage(pg), "cleaning up after a failure the caller hears");
    return err;
  };
  auto writePage = [&](const std::vector<UInt8>& bytes, SInt32* page) -> OSErr {
    if (OSErr err = store_.NewPage(page)) return err;
    made.push_back(*page);
    PinnedIndexPage p;
    if (OSErr err = p.Pin(store_, *page)) return err;
    IndexPageView src(const_cast<UInt8*>(bytes.data()), width_);
    std::memcpy(p.Bytes(), bytes.data(), size_t(src.UsedSize()));
    store_.PageChanged(*page, 0, src.UsedSize());
    return noErr;
  };
  auto readEntry = [&](IndexPageView& v, SInt32 i, const UInt8* prevKey,
                       SInt32 prevRecord) -> OSErr {
    UInt8 key[kMaxIndexKeyWidth] = {};
    SInt32 record = 0;
    bool more = false;
    if (OSErr err = source.Next(key, &record, &more)) return err;
    if (!more) return paramErr;
    v.SetEntry(i, kNoIndexPage, record, key);
    if (prevKey && CompareAt(v, i, prevKey, prevRecord) <= 0) return paramErr;  // not sorted
    return noErr;
  };
  UInt8 lastKey[kMaxIndexKeyWidth] = {};
  SInt32 lastRecord = 0;
  bool haveLast = false;
  auto remember = [&](const IndexPageView& v, SInt32 i) {
    std::memcpy(lastKey, v.Key(i), size_t(width_));
    lastRecord = v.Record(i);
    haveLast = true;
  };
  SInt32 root = kNoIndexPage;
  const auto& leafSizes = plan[0];
  for (size_t leaf = 0; leaf < leafSizes.size(); ++leaf) {
    Level& l0 = open[0];
    IndexPageView v(l0.bytes.data(), width_);
    v.Init(kNoIndexPage);
    for (SInt32 i = 0; i < leafSizes[leaf]; ++i) {
      if (OSErr err = readEntry(v, i, haveLast ? lastKey : nullptr, lastRecord)) return fail(err);
      v.SetCount(i + 1);
      remember(v, i);
    }
    SInt32 child;
    if (OSErr err = writePage(l0.bytes, &child)) return fail(err);
    // Hang the finished page on the open page of the level above; a page
    // that gets its last child is written and moves up in turn.
    for (SInt32 level = 1;; ++level) {
      if (level >= levels) {
        root = child;
        break;
      }
      Level& up = open[size_t(level)];
      IndexPageView u(up.bytes.data(), width_);
      if (up.children == 0) {
        u.Init(child);
      } else {
        platform::WriteBE32(u.Entry(up.children - 1), UInt32(child));
      }
      ++up.children;
      const SInt32 target = plan[size_t(level)][size_t(up.pageIndex)];
      if (up.children < target) {
        if (OSErr err = readEntry(u, up.children - 1, lastKey, lastRecord)) return fail(err);
        u.SetCount(up.children);
        remember(u, up.children - 1);
        break;
      }
      if (OSErr err = writePage(up.bytes, &child)) return fail(err);
      up.children = 0;
      ++up.pageIndex;
    }
    EngineYield();
  }
  // Every page the plan laid out was filled and written, up to one root.
  for (SInt32 level = 1; level < levels; ++level)
    Q7_ASSERT(size_t(open[size_t(level)].pageIndex) == plan[size_t(level)].size());
  Q7_ASSERT(root != kNoIndexPage);
  root_ = root;
  keyCount_ = SInt32(count);
  return noErr;
}

OSErr BTree::Clear() {
  if (root_ == kNoIndexPage) return noErr;
  // Free bottom-up with an explicit stack of (page, next child).
  std::vector<PathStep> stack;
  stack.push_back({root_, 0});
  OSErr result = noErr;
  while (!stack.empty()) {
    if (stack.size() > size_t(kMaxIndexDepth)) return kErrDamagedIndex;
    PathStep& top = stack.back();
    SInt32 child = kNoIndexPage;
    {
      PinnedIndexPage p;
      if (OSErr err = EnterPage(&p, top.page)) return err;
      IndexPageView v(p.Bytes(), width_);
      if (!v.IsLeaf() && top.position <= v.Count()) child = v.Child(top.position++);
    }
    if (child != kNoIndexPage) {
      stack.push_back({child, 0});
      continue;
    }
    if (OSErr err = store_.FreePage(top.page)) result = err;
    stack.pop_back();
  }
  root_ = kNoIndexPage;
  keyCount_ = 0;
  return result;
}

OSErr BTree::Check(SInt32* pages) const {
  SInt32 seenPages = 0;
  if (pages) *pages = 0;
  if (root_ == kNoIndexPage) return keyCount_ == 0 ? OSErr(noErr) : OSErr(kErrDamagedIndex);
  SInt64 entries = 0;
  SInt32 leafDepth = -1;
  std::vector<bool> seen;
  if (OSErr err =
          CheckPage(root_, 0, &leafDepth, nullptr, 0, nullptr, 0, &entries, &seen, &seenPages))
    return err;
  if (pages) *pages = seenPages;
  return entries == keyCount_ ? OSErr(noErr) : OSErr(kErrDamagedIndex);
}

OSErr BTree::CheckPage(SInt32 page, SInt32 depth, SInt32* leafDepth, const UInt8* lowKey,
                       SInt32 lowRecord, const UInt8* highKey, SInt32 highRecord, SInt64* entries,
                       std::vector<bool>* seen, SInt32* pages) const {
  if (depth >= kMaxIndexDepth) return kErrDamagedIndex;
  PinnedIndexPage p;
  if (OSErr err = EnterPage(&p, page)) return err;
  if (size_t(page) >= seen->size()) seen->resize(size_t(page) + 1);
  if ((*seen)[size_t(page)]) return kErrDamagedIndex;  // reached twice
  (*seen)[size_t(page)] = true;
  ++*pages;
  IndexPageView v(p.Bytes(), width_);
  const SInt32 n = v.Count();
  if (n == 0) return kErrDamagedIndex;  // only an empty tree has no entries, and it has no page
  for (SInt32 i = 0; i < n; ++i) {
    if (v.Record(i) < 0) return kErrDamagedIndex;
    if (i > 0 && CompareAt(v, i, v.Key(i - 1), v.Record(i - 1)) <= 0) return kErrDamagedIndex;
  }
  if (lowKey && CompareAt(v, 0, lowKey, lowRecord) <= 0) return kErrDamagedIndex;
  if (highKey && CompareAt(v, n - 1, highKey, highRecord) >= 0) return kErrDamagedIndex;
  *entries += n;
  if (v.IsLeaf()) {
    for (SInt32 i = 0; i < n; ++i)
      if (v.RightChild(i) != kNoIndexPage) return kErrDamagedIndex;
    if (*leafDepth < 0) *leafDepth = depth;
    return *leafDepth == depth ? OSErr(noErr) : OSErr(kErrDamagedIndex);
  }
  // Copy the bounds out: the children are checked with this page released.
  std::vector<Entry> own;
  ReadEntries(v, 0, n, &own);
  const SInt32 leftmost = v.Leftmost();
  p.Release();
  for (SInt32 c = 0; c <= n; ++c) {
    const SInt32 child = c == 0 ? leftmost : own[size_t(c - 1)].rightChild;
    const UInt8* lo = c == 0 ? lowKey : own[size_t(c - 1)].key;
    const SInt32 loRec = c == 0 ? lowRecord : own[size_t(c - 1)].record;
    const UInt8* hi = c == n ? highKey : own[size_t(c)].key;
    const SInt32 hiRec = c == n ? highRecord : own[size_t(c)].record;
    if (OSErr err =
            CheckPage(child, depth + 1, leafDepth, lo, loRec, hi, hiRec, entries, seen, pages))
      return err;
  }
  return noErr;
}
