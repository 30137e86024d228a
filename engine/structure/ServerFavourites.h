// What the server-connection dialog keeps and computes without a window:
// the favourite servers, one small file each in the favourites folder, and
// the rows of the servers a network component's lookup finds.
//
// A favourite file is named by the database name, of type 'paTH', 148 bytes:
//   +0    82  the server address, length-prefixed, at most 80 characters
//   +82   32  a length-prefixed text of at most 31, written empty
//   +114  32  a length-prefixed text of at most 31, written as 14 asterisks
//   +146   2  the network component's key, signed, big-endian
// A length byte read from a file never reaches past its field.
#pragma once

#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/MacTypes.h"

inline constexpr OSType kFavouriteFileType = 'paTH';
inline constexpr OSType kFavouriteCreator = 'Q706';
inline constexpr SInt32 kFavouriteFileBytes = 148;
inline constexpr SInt32 kMaxFavouriteAddress = 80;
// Network components by key. Only the TCP/IP component is built.
inline constexpr SInt16 kTcpIpComponentKey = 29;
inline constexpr SInt16 kIpxComponentKey = 4;
inline constexpr SInt16 kAppleTalkComponentKey = 1;

struct ServerFavourite {
  std::string name;  // the file's name: the database name
  SInt16 componentKey = 0;
  std::string address;
};

// Whether a network component of a key is registered. Tests only: tests register other network
// components. Empty: the TCP/IP component only.
struct ServerConnectionHooks {
  // Whether a network component of this key is registered. Default: the
  // TCP/IP component only.
  bool (*componentRegistered)(SInt16 key) = nullptr;
};
ServerConnectionHooks& ConnectionDialogHooks();

// The favourites of the folder, the one modified last first (then by name).
// A file is listed when it is of type 'paTH', opens, holds the 148 bytes and
// names a registered component. A folder that cannot be walked lists none.
std::vector<ServerFavourite> ListServerFavourites(const FSRef& folder);
// Creates (or replaces) the favourite of a database name.
[[nodiscard]] OSErr WriteServerFavourite(const FSRef& folder, const ServerFavourite& favourite);
// Writes an existing favourite's bytes back unchanged, so that its date makes
// it the first choice next time; fnfErr when it is gone.
[[nodiscard]] OSErr RewriteServerFavourite(const FSRef& folder, const std::string& name);
[[nodiscard]] OSErr DeleteServerFavourite(const FSRef& folder, const std::string& name);

// One server a lookup found: the displayed name, a second text (the
// component's business) and the address.
struct LookupResult {
  std::string name;
  std::string detail;
  std::string address;
};
// A lookup's results buffer: `count` entries of three length-prefixed texts
// one after another. Entries that would reach past the buffer end it.
std::vector<LookupResult> ParseLookupResults(const UInt8* buffer, SInt32 length, SInt32 count);
// Appends each result as a new row unless the last row with the same
// displayed name has the same second text or the same address.
void MergeLookupResults(std::vector<LookupResult>* rows, const std::vector<LookupResult>& results);
