// Creating a new, empty database: its structure (a pseudo-resource file
// holding the resources of an empty structure), the structure's companion
// resource file, a data file with one first table, the default preferences
// and the default menu bar. The new database is left open, as an opening
// leaves it, with the process holding the Designer's token.
//
// Nothing that exists is replaced: a structure or companion already at the
// new names, or a file at the data file's path, stops the creation, and a
// creation that fails removes only the files it made itself.
#pragma once

#include <string>
#include <vector>

#include "engine/data/DataFile.h"
#include "platform/Files.h"
#include "platform/MacTypes.h"

// Sizes the database cache to the machine for the new database; a smaller
// cache is logged and does not stop the creation.
void SizeCacheForCreation();

// The stages the creation runs through on others' services. app/BackupModuleServices.cpp installs
// endOfCallServices (the backup settings and journal after a creation); sizeCache defaults to
// SizeCacheForCreation, which tests replace (it is called without a check for empty). The default
// of endOfCallServices does nothing, so the creation goes on as if it succeeded.
struct DatabaseCreationHooks {
  // Sizes the database cache; a smaller cache does not stop a creation.
  void (*sizeCache)() = &SizeCacheForCreation;
  // The services started at the end of every call (web server, published
  // methods, backup settings and journal).
  void (*endOfCallServices)(bool databaseOpen) = [](bool) {};
};
DatabaseCreationHooks& CreationHooks();

// What the creation leaves for the opening around it.
struct DatabaseCreationState {
  // The proposed data file: the structure's name with "Q7D".
  FSRef proposedDataFile;
  // The structure's resource file, -1 when none is open.
  SInt16 structureResFile = -1;
  // The structure's pseudo-resource file, 0 when none is open.
  SInt16 structureRef = 0;
  // Set while the data file is asked for: create rather than open.
  bool createRequested = false;
};
DatabaseCreationState& CreationState();

// The structure's name for a chosen name: a short extension dropped, the
// rest cut to 26 bytes without splitting a character, ".Q7B" appended.
std::string NewStructureName(const std::string& chosen);

// The 78-byte 'PRQ7' 0 of a structure without tables.
std::vector<UInt8> NewStructurePrefsImage();

// Creates the database named by `chosen` (its folder and name, adjusted by
// NewStructureName). Success is shell::AppGlobals().databaseOpen; on failure
// the error stays in LastFileError and no file of the creation remains.
void CreateDatabase(const FSRef& chosen);

// Writes the default preferences of a new structure into the current one.
void WriteDefaultPreferences();

// OpeningHooks().chooseNewDataFile for a creation: the proposed data file
// as one segment, or 1 (cancelled, logged) when something exists there.
[[nodiscard]] OSErr ChooseProposedDataFile(std::vector<NewSegmentSpec>* segments);

// STR# 22 item 15 of the application, the prefix of a new table's name.
std::string DefaultTableNamePrefix();

// Closes the files the creation opened (the companion resource file and the
// structure) without deleting anything.
void CloseCreatedDatabase();
