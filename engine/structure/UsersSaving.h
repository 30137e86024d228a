// Saving the users and groups back to the structure, and the forms in which
// they leave the server: the stream clients receive, the stored bytes a
// client may fetch and write back, the one record a client may store, and
// the export and import of the second table.
//
// Passwords never leave in a usable form. The stored password is scrambled
// with a fixed key, so the scrambled form is as good as the password (the
// client log-in accepts it as it is): every password that goes to a client
// is replaced by the placeholder, a 16-byte length-prefixed string of the
// digits 739162850473916, and a placeholder that comes back keeps the stored
// password. A new user can never be given the placeholder as a password,
// for it would be a password everybody knows.
#pragma once

#include "engine/structure/UsersAndGroups.h"
#include "framework/system/HandleBuffer.h"
#include "platform/MacTypes.h"

// The password placeholder (length byte 15, then the digits).
inline constexpr UInt8 kClientPasswordPlaceholder[16] = {15,  '7', '3', '9', '1', '6', '2', '8',
                                                         '5', '0', '4', '7', '3', '9', '1', '6'};
// True when the 16-byte password field holds the placeholder.
bool IsPasswordPlaceholder(const UInt8* passwordField);

// Runtime messages of the saving, the export and the import.
inline constexpr SInt16 kUsersSaveFailedMessage = 9;
inline constexpr SInt16 kUsersExportFailedMessage = 73;
inline constexpr SInt16 kUsersImportFailedMessage = 74;
// File type of an export; its creator is the program's, 'Q706'.
inline constexpr OSType kUsersExportFileType = 'Q7UG';
inline constexpr OSType kUsersExportFileCreator = 'Q706';

// SaveUsersAndGroups, the lists' saving, is declared in UsersAndGroups.h, whose
// saving member it is the default of.

// The stored content of table exactly as SaveUsersAndGroups writes it (the
// stream scrambled with the resource key) in a new handle the caller owns,
// for a structure file other than the current one; null when memory fails.
Handle StoredUsersContent(const UserGroupTable& table);

// Appends one table as clients receive it: the placeholder in every password
// field, the start-up method field cleared after its text, records converted
// by templates 38 and 40 when the buffer swaps. The buffer's first error.
[[nodiscard]] OSErr WriteUsersAndGroupsStream(HandleBuffer* buffer, const UserGroupTable& table);

// The stored content of 'PAQ7' id (0 or 1) as a client may fetch it: the
// placeholder in every password, scrambled again with the resource key, in
// *out (a new handle the caller owns). -9991 unless the running user is an
// administrator; kErrDamagedUsersStream for a content whose records do not
// fit; resNotFound without the resource.
[[nodiscard]] OSErr ClientUsersResourceBytes(SInt16 id, Handle* out);
// Writes back a table a client sends in that form (scrambled with the
// resource key): every user whose password field holds the placeholder
// keeps the stored password of the user at its place; a user beyond the
// stored ones that carries it refuses the whole list with -1. -9991 unless
// the running user is an administrator; the reader's error for bytes that
// do not read (nothing changes then). Saves the lists on success.
[[nodiscard]] OSErr StoreClientUsersBytes(SInt16 id, const void* bytes, SInt32 length);

// Stores one 112-byte user record a client sends for user target (-1: a new
// user of the main table, -2: of the second). A user may change their own
// record, an administrator any record and may add users; else -9991 and
// nothing changes. A password field holding the placeholder keeps the
// stored password; a new record carrying it is refused with -1. -9979 when
// target names no record. A new user, or a user given a new name, whose
// name another live user of either table has (compared as log-in compares
// names) is refused with kErrUserNameTaken. Saves the lists on success.
[[nodiscard]] OSErr StoreClientUserRecord(SInt16 target, const UInt8* record);
// The same for a requester given explicitly (the running process's user and
// whether it is an administrator).
[[nodiscard]] OSErr StoreUserRecordFor(SInt16 requester, bool requesterIsAdmin, SInt16 target,
                                       const UInt8* record);

// Writes the stored bytes of 'PAQ7' 1 (after saving the lists) into blob
// (resized to fit) or, without one, to a file chosen through the file
// dialog: type 'Q7UG', creator 'Q706', mode 0600, replacing a file of that
// name. userCanceledErr when the dialog is cancelled (headless it always
// is); a creation, opening or writing error shows message 73.
[[nodiscard]] OSErr ExportUsersAndGroups(Handle blob);
// Replaces 'PAQ7' 1 by the bytes of blob or of a 'Q7UG' file chosen through
// the file dialog, reloads the lists, removes from the main groups the
// second-table members beyond the new counts and saves. A reading error
// shows message 74 and changes nothing; content that does not read leaves
// the lists in memory, which are saved back over it.
[[nodiscard]] OSErr ImportUsersAndGroups(Handle blob);
// The clean-up of the import: in each main group, from the last member to
// the first, removes second-table users beyond secondUsers and second-table
// groups beyond secondGroups.
void RemoveMembersBeyondSecondTable(UserGroupTable* main, SInt16 secondUsers, SInt16 secondGroups);
