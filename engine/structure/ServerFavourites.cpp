/*
 * Stores server favourites as fixed-size files and turns lookup answers into dialog rows. Listing
 * walks a folder, filters by file type, length and component key, and sorts what is left by date.
 * Writing builds the full byte image in memory before it touches the disk. Rewriting sends the
 * bytes it read back through the same write helper, so the file's date, not a stored field,
 * carries the order of use. Lookup buffers are parsed into results first and then merged into the
 * rows the caller holds.
 */
#include "engine/structure/ServerFavourites.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "platform/Endian.h"

namespace {

ServerConnectionHooks gConnectionHooks;

constexpr SInt32 kFavouriteAddressField = 82;
constexpr SInt32 kFavouriteFirstTextAt = 82;
constexpr SInt32 kFavouriteSecondTextAt = 114;
constexpr SInt32 kFavouriteKeyAt = 146;
constexpr const char kFavouriteMask[] = "**************";  // 14 asterisks

bool ComponentRegistered(SInt16 key) { return gConnectionHooks.componentRegistered(key); }

// Reads a whole favourite file; false when it cannot be opened or is short.
bool ReadFavouriteBytes(const FSRef& file, UInt8 (&bytes)[kFavouriteFileBytes]) {
  SInt16 fork = 0;
  if (FSOpenFork(file, fsRdPerm, &fork) != noErr) return false;
  SInt32 got = 0;
  const OSErr err = FSReadFork(fork, fsFromStart, 0, kFavouriteFileBytes, bytes, &got);
  IgnoreError(FSCloseFork(fork), "a read-only fork: nothing was written to lose");
  // The count is checked as well as the error, so a 147-byte file fails. A longer file passes,
  // with only its first 148 bytes taken.
  return err == noErr && got == kFavouriteFileBytes;
}

// Writes the bytes at the start of a file opened for writing and ends it
// there.
OSErr WriteFavouriteBytes(const FSRef& file, const UInt8* bytes) {
  SInt16 fork = 0;
  OSErr err = FSOpenFork(file, fsRdWrPerm, &fork);
  if (err != noErr) return err;
  SInt32 written = 0;
  err = FSWriteFork(fork, fsFromStart, 0, kFavouriteFileBytes, bytes, &written);
  // Without this a longer file would keep its old tail: 148 bytes written over 300 would still
  // leave 300.
  if (err == noErr) err = FSSetForkSize(fork, fsFromStart, kFavouriteFileBytes);
  const OSErr closeErr = FSCloseFork(fork);
  // The earlier error wins; a failed close is reported only when the write and the resize both
  // succeeded.
  return err != noErr ? err : closeErr;
}

}  // namespace

bool TcpIpComponentOnly(SInt16 key) { return key == kTcpIpComponentKey; }

ServerConnectionHooks& ConnectionDialogHooks() { return gConnectionHooks; }

std::vector<ServerFavourite> ListServerFavourites(const FSRef& folder) {
  struct Found {
    SInt64 modified;
    ServerFavourite favourite;
  };
  std::vector<Found> found;
  FSIterator* walk = nullptr;
  if (FSOpenIterator(folder, &walk) != noErr) return {};
  FSRef item;
  while (FSGetNextItem(walk, &item) == noErr) {
    FSCatalogInfo info;
    if (FSGetCatalogInfo(item, &info) != noErr || info.isFolder ||
        info.fileType != kFavouriteFileType)
      continue;
    UInt8 bytes[kFavouriteFileBytes];
    if (!ReadFavouriteBytes(item, bytes)) continue;
    const SInt16 key = SInt16(platform::ReadBE16(bytes + kFavouriteKeyAt));
    if (!ComponentRegistered(key)) continue;
    // A length byte of 255 gives 80 characters here, including the zeros that follow a shorter
    // address.
    const size_t length = std::min<size_t>(bytes[0], kMaxFavouriteAddress);
    found.push_back(
        Found{info.contentModDate,
              ServerFavourite{FSRefGetName(item), key,
                              std::string(reinterpret_cast<char*>(bytes + 1), length)}});
  }
  FSCloseIterator(walk);
  // The dates are swapped between the two sides and the names are not, which puts the newest first
  // and equal dates in ascending name order.
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return std::tie(b.modified, a.favourite.name) < std::tie(a.modified, b.favourite.name);
  });
  std::vector<ServerFavourite> favourites;
  for (Found& f : found) favourites.push_back(std::move(f.favourite));
  return favourites;
}

OSErr WriteServerFavourite(const FSRef& folder, const ServerFavourite& favourite) {
  // The zeros fill what the copies below leave alone, so a shorter address leaves nothing
  // undefined behind it in the file.
  UInt8 bytes[kFavouriteFileBytes] = {};
  const size_t length = std::min<size_t>(favourite.address.size(), kMaxFavouriteAddress);
  bytes[0] = UInt8(length);
  std::memcpy(bytes + 1, favourite.address.data(), length);
  static_assert(kFavouriteFirstTextAt == kFavouriteAddressField);
  bytes[kFavouriteFirstTextAt] = 0;
  // sizeof counts the closing zero, so 15 - 1 gives the length 14, and the asterisks take bytes
  // 115 to 128.
  bytes[kFavouriteSecondTextAt] = UInt8(sizeof kFavouriteMask - 1);
  std::memcpy(bytes + kFavouriteSecondTextAt + 1, kFavouriteMask, sizeof kFavouriteMask - 1);
  platform::WriteBE16(bytes + kFavouriteKeyAt, UInt16(favourite.componentKey));

  FSRef file;
  OSErr err = FSMakeChildRef(folder, favourite.name, &file);
  if (err != noErr) return err;
  bool isFolder = false;
  // Any error here counts as absent, so the outcome then rests on the create call.
  if (FSRefExists(file, &isFolder) != noErr) {
    err = FSCreateFile(file, kFavouriteCreator, kFavouriteFileType);
    if (err != noErr) return err;
  } else if (isFolder) {
    return dupFNErr;  // a folder holds the name
  }
  err = WriteFavouriteBytes(file, bytes);
  if (err != noErr) return err;
  // A file that was there keeps its name but becomes a favourite.
  return FSSetFinderInfo(file, kFavouriteFileType, kFavouriteCreator, 0);
}

OSErr RewriteServerFavourite(const FSRef& folder, const std::string& name) {
  FSRef file;
  OSErr err = FSMakeChildRef(folder, name, &file);
  if (err != noErr) return err;
  UInt8 bytes[kFavouriteFileBytes];
  if (FSRefExists(file) != noErr) return fnfErr;
  if (!ReadFavouriteBytes(file, bytes)) return eofErr;
  // The write is what renews the modification date that the list sorts by.
  return WriteFavouriteBytes(file, bytes);
}

OSErr DeleteServerFavourite(const FSRef& folder, const std::string& name) {
  FSRef file;
  const OSErr err = FSMakeChildRef(folder, name, &file);
  return err != noErr ? err : FSDeleteObject(file);
}

std::vector<LookupResult> ParseLookupResults(const UInt8* buffer, SInt32 length, SInt32 count) {
  std::vector<LookupResult> results;
  SInt64 at = 0;
  auto text = [&](std::string* out) {
    // The length byte and the text behind it must both lie inside the buffer. With 21 bytes, a
    // length of 9 at offset 19 would need 29, so the read fails and the position stays put.
    if (at >= length || at + 1 + buffer[at] > length) return false;
    out->assign(reinterpret_cast<const char*>(buffer + at + 1), buffer[at]);
    at += 1 + buffer[at];
    return true;
  };
  for (SInt32 i = 0; i < count; ++i) {
    LookupResult r;
    // An entry cut short is dropped whole, and parsing stops, since the next entry's start depends
    // on the lengths before it.
    if (!text(&r.name) || !text(&r.detail) || !text(&r.address)) break;
    results.push_back(std::move(r));
  }
  return results;
}

void MergeLookupResults(std::vector<LookupResult>* rows, const std::vector<LookupResult>& results) {
  for (const LookupResult& r : results) {
    // The search runs backwards, so only the newest row of a name is compared. Rows appended for
    // earlier results take part as well.
    const auto last = std::find_if(rows->rbegin(), rows->rend(),
                                   [&r](const LookupResult& row) { return row.name == r.name; });
    if (last != rows->rend() && (last->detail == r.detail || last->address == r.address)) continue;
    rows->push_back(r);
  }
}
