// Requests that move whole files between the server's disk and a client:
// read a file of the database folder (107), write one (108), send the
// structure file (121), list a client cache folder (143) and send one file
// of it with its forks (144). Each answers once through SendClientReply;
// 121 and 144 then send the file in bare pieces (none on an API
// connection).
//
// Paths from the network never leave their folder. 107 and 108 take a name
// or a colon path below the database folder: no absolute path, no parent
// step ("::"), no "." or "..", and no symbolic link on the way (each step
// is opened without following links); -37 otherwise, and 108 never
// replaces a target that is a link (-37). Neither touches a file the
// server itself reads or writes (-54, for every user, design rights
// included): the structure and its resource file, the data file, its
// segments, journal and log (anything named after the database, anything
// the server holds open), the settings file, key.pem and cert.pem, the
// backup module's files (archives and their parts, log archives, the
// backup journal, Backup.xml) and whatever lies in the database's
// "Preferences" folder, the backup destination the settings name at the
// time of the request, the application data folder, the plug-in folders or
// a file or folder a setting names. 108 needs the Designer or an
// administrator (-9991 for anyone else); it writes a temporary file beside
// the target and moves it over the old one, so a failed write leaves the
// old file whole. 144 takes
// one plain name of its cache folder; links there are the operator's
// (aliases), followed to their end.
//
// 121 sends a copy of the structure file without the users and groups
// ('PAQ7'), made through the structure file layer in a temporary folder.
//
// There are no resource forks on this platform: every resource fork is
// announced empty (0), or -1 for a Windows client as the protocol says.
#pragma once

#include "platform/MacTypes.h"

namespace server {

void ServeReadFile();       // 107
void ServeWriteFile();      // 108
void ServeStructureFile();  // 121
void ServeCacheListing();   // 143
void ServeCachedFile();     // 144

void InstallFileRequests();

// 107 and 108's body: a 34-byte length-prefixed name (at most 33
// characters; 0 selects the path form), type at 34, creator at 38, and from
// 42 the contents, or in the path form a text in its stream form (int32
// count, int32 character set, count + 1 units: 2-byte big-endian ones for
// UTF-16, else bytes, the last one 0), then the contents.
inline constexpr SInt32 kFileNameField = 34;
inline constexpr SInt32 kFileTypeOffset = 34;
inline constexpr SInt32 kFileCreatorOffset = 38;
inline constexpr SInt32 kFileContentsOffset = 42;
// 121 and 144's pieces.
inline constexpr SInt32 kStructurePieceBytes = 512;
inline constexpr SInt32 kCachedFilePieceBytes = 2048;
// 143's head and entries; 144's fork reply.
inline constexpr SInt32 kCacheListingHeadBytes = 66;
inline constexpr SInt32 kCacheListingEntryBytes = 84;
inline constexpr SInt32 kForkReplyBytes = 24;
// Cache request flags: bits 0 to 3 the folder kind, bit 4 a Windows client.
inline constexpr SInt32 kCacheKindMask = 0x0F;
inline constexpr SInt32 kCacheWindowsClient = 0x10;

}  // namespace server
