// The server's publication on the network and the client address list, both
// database preferences of the open structure:
//   'PUBL' -1  int32, 1 = publish the server under its publication name;
//   'PBNM' -1  the publication name (length-prefixed);
//   'SENM' -1  the server name, at most 30 characters;
//   'ALDN' -1  the client address list, n entries of 34 bytes:
//                +0 '+' allow or '-' deny, +1 0, +2 a 32-byte
//                length-prefixed pattern of at most 31 characters (empty:
//                the entry is skipped).
// The readers of the two names store their defaults the first time they
// find none: reading them changes the structure.
//
// The network layer takes the list as n pointers to zero-terminated
// strings, "+pattern" or "-pattern", or null for an entry without pattern;
// how a pattern matches an address is its business.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/MacTypes.h"

class VXmlPrefsFile;

inline constexpr SInt32 kAddressEntryBytes = 34;
inline constexpr SInt32 kMaxAddressPattern = 31;
inline constexpr SInt32 kMaxServerName = 30;
// The answer of the dialog mappings when the list cannot be read or built.
inline constexpr OSErr kAddressListUnavailable = 100;

// 'PUBL' -1, 1 when missing; also left in *option when given.
SInt32 ReadPublishOption(SInt32* option);
// 'PBNM' -1 into a 256-byte buffer; when empty, "Q7 Server" is stored and
// answered.
void GetPublicationName(StringPtr buffer);
// 'SENM' -1 into a 256-byte buffer; when empty, the open structure's file
// name up to where ".Q7B" begins (in any case), cut to 30 characters, is
// stored and answered. Without an open structure: empty, nothing stored.
void GetServerName(StringPtr buffer);

// Writes the one-entry list that allows every address: '+', 0, "*".
[[nodiscard]] OSErr WriteDefaultAddressList(ResType type, SInt16 id, bool inStructure);
// Reads the list and builds its in-memory form (*list null and *count 0
// when the preference is missing, empty or not a whole number of entries).
// Answers the preference's read error, else noErr; -108 when memory runs
// out. The caller frees the list with FreeAddressList.
[[nodiscard]] OSErr ReadAddressList(char*** list, SInt32* count, ResType type, SInt16 id,
                                    bool inStructure);
void FreeAddressList(char** list, SInt32 count);

// The list as the properties dialog shows it: two parallel arrays, allow
// (true) or deny, and the pattern. Entries without pattern are not shown.
struct AddressListRows {
  std::vector<bool> allow;
  std::vector<std::string> patterns;
};
// 0, or kAddressListUnavailable when the preference cannot be read; rows
// are filled only when the length is a whole number of entries.
OSErr LoadAddressListIntoDialog(AddressListRows* rows, ResType type, SInt16 id, bool inStructure);
// Builds one entry per row ('+' for allow, patterns cut to 31 characters)
// and writes them; kAddressListUnavailable when memory runs out, else the
// write's result.
[[nodiscard]] OSErr SaveAddressListFromDialog(const AddressListRows& rows, ResType type, SInt16 id,
                                              bool inStructure);

// The publication page of the properties dialog: "PubInfOpt", "PubName",
// "vServerName", and whether the objects "PubName@" are shown.
struct PublicationSettings {
  SInt32 publish = 1;
  std::string publicationName;
  std::string serverName;
  bool showPublicationName = true;
};
// Loads the server's own XML preferences first (LoadEnginedServerPrefs).
PublicationSettings LoadPublicationIntoDialog();
// Writes the three values back (the server name cut to 30 characters).
[[nodiscard]] OSErr SavePublicationFromDialog(const PublicationSettings& settings);

// The opening hands the address list to the network components (above the structure) and frees it.
// app/DatabaseParameterServices.cpp installs it. Empty: the components are not told.
struct PublicationHooks {
  // The components keep their own copy of the list; null when there is none.
  void (*setNetComponentsAddressList)(char** list, SInt32 count) = nullptr;
};
PublicationHooks& ServerPublicationHooks();
// Reads 'ALDN' -1 and hands it to the network components (an empty list
// when it cannot be built); answers the read's result.
OSErr HandAddressListToNetwork();

// "EnginedServer.xml" of the extensions folder (folder kind 6), loaded once
// per run and then held: prefs stays null when the folder or the file is
// missing or the file does not parse, and is not looked for again.
struct EnginedServerPrefsState {
  bool loadTried = false;
  std::shared_ptr<VXmlPrefsFile> prefs;
};
EnginedServerPrefsState& EnginedServerPrefs();
// The first call of a run loads the file; later calls do nothing.
void LoadEnginedServerPrefs();
