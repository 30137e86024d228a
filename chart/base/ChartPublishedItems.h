// The module's one store of published items.
//
// Areas of this module publish objects under names ('PICT' pictures, 'TTR '
// text tables), and objects of any area of the module subscribe to them.
// The host of this program serves no link service, so the store is what
// subscribers read: the link wrappers below ask it first and go to the
// host's link service only for a name the store does not hold.
//
// The store is one block in ChartGlobals (publishedItems): host order,
// never written anywhere, entries {OSType kind; owner; stamp; name; data}.
// A name is unique within a kind (compared as the host compares names,
// case and diacritics ignored) and at most 31 characters. Every publish
// gives the item a new stamp from one counter, so a subscriber that holds
// the stamp it last read knows whether anything changed.
#pragma once

#include "chart/base/ChartHostWrappers.h"
#include "platform/MacTypes.h"

inline constexpr SInt16 kChartMaxPublishedName = 31;

// Publishes (or republishes) a copy of `data` under the kind and name for
// the owner (an area's reference). paramErr for an empty or too long name
// or no data; dupFNErr (-48) when another owner holds the name; the Memory
// Manager's error, the store then as it was.
[[nodiscard]] OSErr ChartPublishItem(OSType kind, ConstStr255Param name, SInt32 owner, Handle data);
// Takes the owner's item of the kind and name out of the store (nothing
// when it holds none).
void ChartWithdrawItem(OSType kind, ConstStr255Param name, SInt32 owner);
// Every item of the owner (an area closing).
void ChartWithdrawOwnerItems(SInt32 owner);
// noErr with *stamp and *data (a copy, the caller's) of the item; fnfErr
// (-43) when the store holds no such item; the Memory Manager's error.
[[nodiscard]] OSErr ChartFetchPublishedItem(OSType kind, ConstStr255Param name, SInt32* stamp,
                                            Handle* data);
SInt32 ChartPublishedItemCount();
// Frees the store (shut-down).
void ChartDisposePublishedItems();

// The subscription's fetch: the store's item when it holds the name, else
// the host's link service (ChartLinkFetchData). Answers 0 or the error.
SInt16 ChartLinkFetchItem(OSType kind, const ChartLinkDescriptor* link, SInt32* stamp,
                          Handle* data);
