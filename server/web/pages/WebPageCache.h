// The page cache: recently sent page files kept in memory, one program-wide
// list ordered by hits (most first). A page is charged its length plus 290
// bytes, rounded up to 4; a page that alone would exceed the capacity is
// never kept, and room is made by dropping the entries with fewest hits
// (the tail). A hit moves its entry ahead of every entry with fewer hits;
// when the leader's count passes 1,073,741,822 every count is halved.
//
// Entries are never written back: a caller that finds a copy compares its
// modification date with the file's and stores the file again when it
// changed (the hit count is kept). All web processes share the cache
// without locks: they run cooperatively and none of these calls yields.
#pragma once

#include "platform/MacTypes.h"

// What identifies a cached file; a lookup fills reserved and modDate from
// the entry found.
struct WebCacheKey {
  SInt32 reserved = 0;
  UInt32 modDate = 0;  // seconds since 1904, local time
  SInt16 volume = 0;
  SInt32 directory = 0;
  Str255 name = {};
};

struct WebCacheEntry {
  WebCacheEntry* next = nullptr;
  WebCacheEntry* previous = nullptr;
  WebCacheKey key;
  UInt32 lastAccess = 0;  // seconds since 1904
  SInt32 hits = 0;
  SInt32 length = 0;
  Handle data = nullptr;
};

// The cache's own settings, filled by the web settings reader: the size
// ('wpgc' -1) and the switch ('wpgo' -1).
struct WebPageCacheSettings {
  SInt32 size = 524288;
  bool enabled = false;
};

struct WebPageCacheState {
  WebPageCacheSettings settings;
  SInt32 capacity = 0;  // 0: the cache is off
  SInt32 used = 0;
  SInt32 count = 0;
  bool useTemporaryMemory = false;  // 'mem!' -4
  WebCacheEntry* head = nullptr;
  WebCacheEntry* tail = nullptr;
  // The web server's figures for the statistics pages; the server sets them.
  bool serverRunning = false;
  UInt32 serverStartSeconds = 0;
  SInt32 requestsServed = 0;
};
WebPageCacheState& WebPageCache();

// The charge of a page of length bytes.
SInt64 WebCacheCharge(SInt64 length);

// Looks the file up. On a hit the key takes the entry's reserved word and
// date, the entry one hit more and the time now. With data given, *data and
// *length point into the entry (valid until the cache next changes) and the
// answer is null; otherwise the answer is a new handle holding a copy. A
// miss answers null (and *data null).
Handle WebCacheLookup(WebCacheKey* key, const UInt8** data, SInt32* length);
// Keeps a copy of the page under the key, replacing the same file's entry
// (whose hit count it takes over); nothing when the cache is off, the name
// is empty, the page cannot fit or memory is short.
void WebCacheStore(const WebCacheKey& key, const void* data, SInt32 length);
// The entry of the key's file takes over the key's reserved word, date and
// identity; its data, hits and place are kept.
void WebCacheUpdateKey(const WebCacheKey& key);
// The entry's bytes as a lookup gives them, counting no hit and changing
// nothing; false when the file has no entry.
bool WebCachePeek(const WebCacheKey& key, const UInt8** data, SInt32* length);

// The capacity becomes the size setting when the cache is on, else 0;
// a shrinking cache first drops entries from the tail.
void ApplyWebCacheSize();
// Every entry freed; the capacity from the settings; 'mem!' -4 read again.
void ResetWebCache();
// Low memory: every entry freed and the cache off (capacity 0) until the
// next ApplyWebCacheSize or ResetWebCache. Answers the bytes freed.
SInt32 PurgeWebCache();

// The entry count and the fill in percent; zeros below a capacity of 1,024.
void GetWebCacheStats(SInt32* count, SInt32* percent);
// The name and hits of the n-th entry from the head (from 1); false when n
// is out of range or the cache is off.
bool GetWebCacheEntry(SInt32 n, StringPtr name, SInt32* hits);
// Requests served and seconds since the start; zeros while the server is
// not running.
void GetWebServerUptime(SInt32* requests, SInt32* seconds);
