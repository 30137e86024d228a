/*
 * Keeps named data in one relocatable array of entries and hands out copies, so neither publisher
 * nor subscriber shares a handle with the store. Publishing either replaces the data of the entry
 * with that kind and name or appends a new entry; withdrawing closes the gap. Changes are tied to
 * the owner that published the item, while fetching is open to any caller. A link fetch asks the
 * store first and the host second.
 */
#include "chart/base/ChartPublishedItems.h"

#include <cstring>

#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHandles.h"
#include "platform/Memory.h"
#include "platform/TextUtils.h"

namespace chart_published_items {
namespace {

// The name has room for a length byte and 31 characters, which the publishing check enforces.
struct PublishedItem {
  OSType kind = 0;
  SInt32 owner = 0;
  SInt32 stamp = 0;
  UInt8 name[32] = {};
  Handle data = nullptr;  // owned
};

// The count comes from the block's size, so the block must stay an exact multiple of the entry
// size.
SInt32 Count() {
  if (gChartGlobals == nullptr || gChartGlobals->publishedItems == nullptr) return 0;
  return SInt32(GetHandleSize(gChartGlobals->publishedItems) / Size(sizeof(PublishedItem)));
}

// Valid only until the block moves, so callers go through it afresh instead of keeping the
// pointer. The store must exist.
PublishedItem* Items() { return reinterpret_cast<PublishedItem*>(*gChartGlobals->publishedItems); }

SInt32 Find(OSType kind, ConstStr255Param name) {
  const SInt32 n = Count();
  for (SInt32 i = 0; i < n; ++i)
    if (Items()[i].kind == kind && EqualString(Items()[i].name, name, false, true)) return i;
  return -1;
}

void RemoveAt(SInt32 i) {
  const SInt32 n = Count();
  // The data goes first, because the move overwrites the only handle to it.
  ChartDisposeHandle(&Items()[i].data);
  std::memmove(Items() + i, Items() + i + 1, size_t(n - i - 1) * sizeof(PublishedItem));
  SetHandleSize(gChartGlobals->publishedItems, Size(n - 1) * Size(sizeof(PublishedItem)));
}

}  // namespace
}  // namespace chart_published_items

OSErr ChartPublishItem(OSType kind, ConstStr255Param name, SInt32 owner, Handle data) {
  using namespace chart_published_items;
  if (gChartGlobals == nullptr || name == nullptr || name[0] == 0 ||
      name[0] > kChartMaxPublishedName || data == nullptr || *data == nullptr)
    return paramErr;
  // ChartHandToHand replaces this variable with a new handle, so the caller keeps its own. Copying
  // before the store is touched leaves the store unchanged when memory runs out.
  Handle copy = data;
  if (const OSErr err = ChartHandToHand(&copy); err != noErr) return err;
  const SInt32 at = Find(kind, name);
  if (at >= 0) {
    if (Items()[at].owner != owner) {
      ChartDisposeHandle(&copy);
      return dupFNErr;
    }
    // The entry keeps its place; only data and stamp change.
    ChartDisposeHandle(&Items()[at].data);
    Items()[at].data = copy;
    Items()[at].stamp = ++gChartGlobals->publishStamp;
    return noErr;
  }
  // Taken before the block grows, since afterwards Count includes the new slot. This is the new
  // entry's index.
  const SInt32 n = Count();
  if (gChartGlobals->publishedItems == nullptr) {
    gChartGlobals->publishedItems = NewHandle(Size(sizeof(PublishedItem)));
  } else {
    SetHandleSize(gChartGlobals->publishedItems, Size(n + 1) * Size(sizeof(PublishedItem)));
    if (MemError() != noErr) {
      ChartDisposeHandle(&copy);
      return MemError();
    }
  }
  if (gChartGlobals->publishedItems == nullptr) {
    ChartDisposeHandle(&copy);
    return memFullErr;
  }
  PublishedItem item;
  item.kind = kind;
  item.owner = owner;
  item.stamp = ++gChartGlobals->publishStamp;
  std::memcpy(item.name, name, size_t(name[0]) + 1);
  item.data = copy;
  // The new slot holds no valid entry yet, so the finished one is copied over it as bytes.
  std::memcpy(Items() + n, &item, sizeof item);
  return noErr;
}

void ChartWithdrawItem(OSType kind, ConstStr255Param name, SInt32 owner) {
  using namespace chart_published_items;
  if (name == nullptr) return;
  const SInt32 at = Find(kind, name);
  if (at >= 0 && Items()[at].owner == owner) RemoveAt(at);
}

void ChartWithdrawOwnerItems(SInt32 owner) {
  using namespace chart_published_items;
  // Runs backwards because RemoveAt shifts the later entries down; going forwards would skip the
  // one after each removal.
  for (SInt32 i = Count() - 1; i >= 0; --i)
    if (Items()[i].owner == owner) RemoveAt(i);
}

// On failure *data is null and *stamp keeps its old value.
OSErr ChartFetchPublishedItem(OSType kind, ConstStr255Param name, SInt32* stamp, Handle* data) {
  using namespace chart_published_items;
  *data = nullptr;
  const SInt32 at = name != nullptr ? Find(kind, name) : -1;
  if (at < 0) return fnfErr;
  Handle copy = Items()[at].data;
  if (const OSErr err = ChartHandToHand(&copy); err != noErr) return err;
  *stamp = Items()[at].stamp;
  *data = copy;
  return noErr;
}

SInt32 ChartPublishedItemCount() { return chart_published_items::Count(); }

void ChartDisposePublishedItems() {
  using namespace chart_published_items;
  if (gChartGlobals == nullptr) return;
  // The entries hold the only handles to their data, so these go before the array.
  for (SInt32 i = Count() - 1; i >= 0; --i) ChartDisposeHandle(&Items()[i].data);
  ChartDisposeHandle(&gChartGlobals->publishedItems);
}

SInt16 ChartLinkFetchItem(OSType kind, const ChartLinkDescriptor* link, SInt32* stamp,
                          Handle* data) {
  using namespace chart_published_items;
  *data = nullptr;
  if (link == nullptr) return paramErr;
  const OSErr err = ChartFetchPublishedItem(kind, link->name, stamp, data);
  // Only a missing name goes on to the host; a memory error is returned as it is.
  if (err != fnfErr) return err;
  return ChartLinkFetchData(stamp, data, link);
}
