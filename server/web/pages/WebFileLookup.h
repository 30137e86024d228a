// The web folder and the lookup of files below it. Every file the web
// server sends, includes or runs is found here from a URL path, and every
// lookup is held inside the web root:
// - the path is walked one "/" segment at a time from the web root (or a
//   contextual session's folder); ".." climbs no further than the walk went
//   down, and a leading "/" or "_" starts again at the root, never at a
//   volume;
// - the folder and the file reached are then resolved through every
//   symbolic link, and the real path must lie inside the root's real path;
//   the file is opened by that real path, so a link swapped afterwards
//   cannot lead outside;
// - a missing name is tried once more in the folder where the latest
//   lookup found its sub-folder (the retry folder, itself inside the root),
//   never in the program's default folder;
// - a decoded path holding a byte below 32 is no file;
// - the database's own files (structure, resource file, data and segment
//   files, log, settings file), "key.pem", "cert.pem" and anything in a
//   plug-in folder are never served, whatever the root.
// Each refusal answers fnfErr (-43), which callers send as "not found".
//
// Folders are (volume reference, directory id) pairs of platform/
// VolumeFolderIds.h; the web root is program-wide, the process web folder
// is the running process's (SET WEB FOLDER).
#pragma once

#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/MacTypes.h"
#include "platform/VolumeFolderIds.h"

// A folder by its numbers; (0, 0) is "not set".
struct WebFolder {
  SInt16 volume = 0;
  SInt32 directory = 0;
  bool IsSet() const { return volume != 0 || directory != 0; }
  bool operator==(const WebFolder&) const = default;
};

// What the lookup reads of the web settings; the web server's settings
// reader fills it (WebPath is 'path' -1, a Mac Roman text of at most 255
// characters; empty or "/" means the database's folder).
struct WebFileSettings {
  std::string webPath;
};

// What the web file lookup needs of the sessions above it.
// server/web/protocol/WebSessionDispatch.cpp (InstallWebSessions) installs the session members;
// app/WebPagesServices.cpp installs databaseFiles, where tests name their own files. Empty: the
// open structure's and data file's files are refused through the shell's folders, no session folder
// is used, and SET WEB FOLDER always acts.
struct WebFileHooks {
  // The database's own files (structure, its resource file, the data file
  // and its segments, the log, the settings file); never served. Without
  // it the open structure and data file (shell's folder hooks) and every
  // file of their folders sharing their base name are refused.
  void (*databaseFiles)(std::vector<FSRef>* files) = nullptr;
  // The start folder of the running process's contextual session: its page
  // folder, else its process web folder; false outside a session. From
  // there ".." climbs freely (the containment check still holds).
  bool (*sessionStartFolder)(WebFolder* folder) = nullptr;
  // Whether the running process serves a contextual session: SET WEB
  // FOLDER does nothing there.
  bool (*inContextualSession)() = nullptr;
};

// The program-wide state of the web folders (one owner: this module).
struct WebFolderState {
  WebFileSettings settings;
  WebFileHooks hooks;
  WebFolder root;             // (0, 0) until prepared: the database's folder
  bool rootPrepared = false;  // rememberedPath is meaningful
  std::string rememberedPath;
  WebFolder retryFolder;
  // The process web folder of code running outside any process (start-up,
  // tests).
  WebFolder mainProcessFolder;
};
WebFolderState& WebFolders();
// Forgets the root, the remembered setting, the retry folder, the hooks and
// the recent lookups.
void ResetWebFolders();

// FindWebFile remembers where its latest walks led (kRecentWebLookups of
// them, program-wide) for kRecentWebLookupTicks, and a lookup of the same
// path from the same folders reads that place afresh instead of walking
// (see FindWebFile). Forgotten all at once by this call.
inline constexpr size_t kRecentWebLookups = 16;
inline constexpr UInt32 kRecentWebLookupTicks = 60;
void ForgetRecentWebLookups();

// The volume and id a missing web folder gets: one that does not exist, so
// that every lookup fails.
inline constexpr WebFolder kNoWebFolder{-1, 1};

// The folder that holds the open database's structure; (0, 0) when none.
WebFolder DatabaseWebFolder();
// The web root in use (the database's folder until prepared).
WebFolder CurrentWebRoot();
// The running process's web folder; (0, 0) when not set.
WebFolder ProcessWebFolder();
void SetProcessWebFolderValue(const WebFolder& folder);

// The text from after *position up to the next "/" (or the end), in a new
// handle; *position moves to that "/" (or the end). A "/" at offset 0 is
// passed over.
Handle NextPathSegment(Handle path, SInt32* position);

// Sets the running process's web folder from a path: relative paths start at
// the process web folder (else the web root), a path starting with "/" at the
// volume its first name names. ".." or "__" goes up, other names down. The
// first error is answered and leaves the folder as it was; an empty or
// missing path sets the web root.
[[nodiscard]] OSErr SetProcessWebFolder(Handle path);
// SET WEB FOLDER: SetProcessWebFolder outside a contextual session, nothing
// in one. The folder reached, absolute or relative, must be the web root or
// lie inside it (real paths): otherwise fnfErr and the folder is unchanged.
[[nodiscard]] OSErr SetProcessWebFolderCommand(Handle path);

// Makes the web root from the WebPath setting when it changed: the database's
// folder for "" or "/", else that folder (with create, a missing one whose
// name holds no "/" is made beside the database with 'Html' 1 as its
// "index.html"); kNoWebFolder when it cannot be had. Without create the page
// cache is reset.
[[nodiscard]] OSErr PrepareWebRoot(bool create);

// Finds the file a URL path (decoded, in the program's set) names below the
// web root. Each output is filled when not null: the data fork opened for
// reading (0 when it could not be opened, with that error), the file's
// specification, its modification date (seconds since 1904, local time).
// strict refuses names holding "/", ":" or "\". Answers noErr, fnfErr (-43)
// for anything missing or refused, or the file system's error.
// A path walked within the last second from the same folders (outside a
// session) is not walked again: the place it led to is read afresh, as
// FindWebFileToHandOn's is, and walked again when that fails.
[[nodiscard]] OSErr FindWebFile(Handle path, SInt16* refNum, FSSpec* spec, UInt32* modDate,
                                bool strict);

// FindWebFile for a page found now and read a moment later (the dispatch
// hands the page on to the renderer): the place it led to is kept, and the
// same process's next lookup of the same path from the same folders takes
// it, once, instead of walking the path again. That lookup still reads the
// date and opens the fork afresh, by the real path with no link allowed, so
// a file changed meanwhile is read as it is now and one removed or replaced
// by a link is not found.
[[nodiscard]] OSErr FindWebFileToHandOn(Handle path, SInt16* refNum);
// Drops what FindWebFileToHandOn kept for the running process (its request
// ends).
void ForgetHandedOnWebFile();

// The folder's full path from its volume's name, "/" between the names and
// after the last; "" when the folder cannot be found.
void FolderPathText(const WebFolder& folder, StringPtr out);
// For URL rewriting: a path starting with "/" loses it (none for "/" alone);
// otherwise the file is looked up and the path from the session folder (or
// "/" and the full folder path) to it answered; on failure a copy of the
// path, with the error in *error.
Handle AbsoluteWebPath(Handle path, OSErr* error, const WebFolder& sessionFolder);
// The CGI script's full path: the process web folder's path (the root's when
// not set), then the decoded URL text, cut to the buffer (zero-terminated),
// every "/" turned into ":".
void CgiScriptPath(ConstStr255Param urlText, char* buffer, SInt32 bufferLength);
// A missing handle is plain; an empty one is not; otherwise plain when it
// holds no "/", ":" or "\".
bool IsPlainFileName(Handle name);
