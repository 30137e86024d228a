// Structure and data pairing. A structure and its data file name each other:
// the structure keeps a pairing key ('WEDD' -1) and the path of its last data
// file ('DTPT' -1); the data file keeps the same key and the structure's path
// in its XML preferences (older data files keep the key in 'WEDD' 0 of their
// companion resource file). A data file whose key differs from the
// structure's is refused; one without a key may be paired by the Designer or
// an administrator who types the structure's key.
//
// The questions on the way (the confirmation, the "DataWEDD" dialog) and
// the security checks are reached through PairingServices. On a server with
// nobody at the console they answer no, so a data file is never paired
// without someone who knows the key.
#pragma once

#include <optional>
#include <string>

#include "platform/Files.h"
#include "platform/MacTypes.h"

// app/DatabaseOpening.cpp, app/SecurityServices.cpp, app/OpeningAnswers.cpp
// and app/OpeningChecks.cpp fill it. A member at its default here, or empty,
// answers no: nothing is confirmed, no key typed, no alert shown.
struct PairingServices {
  // Gives the running process the Designer's token unless already given
  // during this opening; true when the process then holds a token.
  bool (*ensureToken)() = [] { return false; };
  // True when the current user is the Designer or an administrator.
  bool (*userIsDesignerOrAdmin)() = [] { return false; };
  // STR# 169 item 4: may the data file be paired? Default: no.
  bool (*confirmPairing)() = nullptr;
  // The "DataWEDD" dialog: the text typed in "vWEDDData", or none when
  // cancelled. Default: cancelled.
  std::optional<std::string> (*askDataKey)(const std::string& structureKey,
                                           const std::string& dataKey) = nullptr;
  // An alert of STR# `list` item `item`. Default: logged.
  void (*alert)(SInt16 list, SInt16 item) = nullptr;
  // Neither file holds an identity and what they hold does not make it
  // certain that the data file is this structure's (`doubt` says why): may
  // it be opened all the same? Asked before anything is written. Default:
  // no (logged), and the data file is refused.
  bool (*confirmUncertainPairing)(const FSRef& dataFile, const std::string& doubt) = nullptr;
};
PairingServices& StructurePairingServices();

// The structure's key ('WEDD' -1, Mac Roman, at most 255 characters):
// noErr, or -1 when missing or empty.
[[nodiscard]] OSErr ReadPairingKey(std::string* key);
[[nodiscard]] OSErr WritePairingKey(const std::string& key);
// The last data file's path ('DTPT' -1, UTF-16 stored, a colon path here):
// noErr, or -1 when missing or empty.
[[nodiscard]] OSErr ReadStoredDataPath(std::string* path);
[[nodiscard]] OSErr WriteStoredDataPath(const std::string& path);

// True when the data file may be opened with the open structure. oldFormat:
// the data file (not yet converted) keeps its key in its companion resource
// file, found from dataFile. On refusal LastFileError is 125, or 3 after a
// refused authority check (already reported).
bool CheckStructureDataPairing(bool oldFormat, const FSRef& dataFile);
// Moves the key of a converted data file from its companion resource file
// into its XML preferences.
[[nodiscard]] OSErr RecordStructureDataPairing(const FSRef& dataFile);
// Runs the "DataWEDD" dialog; true when the text typed equals the
// structure's key.
bool RunPairingDialog(const std::string& structureKey, const std::string& dataKey);

// After a data file was opened or created: keeps the structure's path in
// the data file up to date.
[[nodiscard]] OSErr RecordStructurePath();
// After a data file was chosen or created: keeps 'DTPT' -1 up to date, as a
// path relative to the structure's folder (":" and the rest) when the data
// file lies in it or below, else as the full path.
[[nodiscard]] OSErr RecordDataPath(const FSRef& dataFile);
// The relative form RecordDataPath stores, and the way back: a stored path
// beginning with ":" is resolved in the structure's folder.
std::string DataPathForStructure(const std::string& structurePath, const std::string& dataPath);
std::string ResolveStoredDataPath(const std::string& structurePath, const std::string& stored);

// The identity that binds a structure and its data files, with or without
// a pairing key: 16 hexadecimal digits made once for a structure (kept in
// its 'STID' -1, so that a copy of the structure keeps it) and recorded in
// every data file it opens or creates (in the data file's XML preferences).
// A data file whose recorded identity differs from the structure's belongs
// to another database. A data file or a structure without one (made before
// identities were kept) is judged by what it holds instead:
// - a data file with more tables than the structure, or with an index that
//   names a table the structure does not have, belongs to another database;
// - one that records this structure's path is this structure's;
// - one whose stored records carry fields the structure's tables do not
//   have (more of them, or of other types) may be another database's, read
//   with the wrong layout: it is opened only when
//   PairingServices::confirmUncertainPairing agrees, and then neither an
//   identity nor the structure's path is recorded in it on that word;
// - one whose records agree but that was last opened with another
//   structure still there (a copy of a database folder) is served, and no
//   identity is recorded in it at that opening;
// - any other (it names no structure, or one that is no longer there, and
//   its records agree with the tables) is this structure's.
[[nodiscard]] OSErr ReadStructureIdentity(std::string* identity);
// Empty when the data file records none (or none is open).
std::string DataFileStructureIdentity();
// noErr when the open data file may belong to the open structure; else the
// alert is given (naming the file, the reason and the remedy) and the
// answer is 3 (refused, reported). Writes nothing.
[[nodiscard]] OSErr CheckStructureIdentity(const FSRef& dataFile);
// After a data file passed every check or was created: the structure gets
// an identity when it has none (the data file's, when it records one), and
// the data file records the structure's when it has none.
[[nodiscard]] OSErr RecordStructureIdentity();

// Whether two references reach one file (through links, or spelt apart).
bool SameFileOnDisk(const FSRef& a, const FSRef& b);
// Why the open data file, which records no identity or whose structure has
// none, may be another database's although its layout does not refuse it:
// its stored records carry other fields than the structure's tables; empty
// when they agree or the data file records this structure's path (see
// CheckStructureIdentity). *otherStructure: the POSIX path of another
// structure, still there, that the data file was last opened with.
std::string PairingDoubt(std::string* otherStructure);

// The open structure's colon path (empty when none is open).
std::string OpenStructurePath();
// The same as a POSIX path, as the log names files.
std::string OpenStructurePosixPath();
