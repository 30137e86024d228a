// What the Database Properties dialog computes without a window: the
// time-out slider's scale, the page list built from 'STR#' 412, the
// structure's text styles ('STQ7' 0), the user and address choice lists,
// and the dialog's answer on a server without a screen. The dialog itself
// (a form of the forms subsystem) fills its variables from these.
#pragma once

#include <string>
#include <vector>

#include "platform/MacTypes.h"

// The time-out slider: positions 0 to 49 give minutes in five bands of
// growing steps (1-4, 5-14, 15-28, 30-57, 60-1356); position 50 is "never",
// stored as 0. Division truncates, so the two directions are not inverse.
inline constexpr SInt32 kTimeoutSliderNever = 50;
// The value of a position (0..50, clamped); *never (when given) is set for
// position 50, whose value is 0.
SInt32 SliderToTimeout(SInt32 position, bool* never);
// The position of a value: 50 for never or 0; values beyond the scale keep
// to positions 0..49.
SInt32 TimeoutToSlider(SInt32 value, bool never);

// The page list ("ftab"). Each item of 'STR#' 412 is a name followed by
// parts taken from its end: ":d" (shown only in the full mode), ":p" (never
// shown) and ":" with a number (the page). An item without a positive
// number starts a top-level entry, whose number (0 or less) is its own
// page; one with a positive number is a child of the last top-level entry
// and opens that page. Children of an entry that is not shown are not shown
// either. The top-level entry "Web" is shown as "Web (Server)".
inline constexpr SInt16 kPropertiesPagesList = 412;
struct PropertiesPage {
  std::string name;
  SInt32 page = 0;
  std::vector<PropertiesPage> children;
};
std::vector<PropertiesPage> ParsePropertiesPageList(const std::vector<std::string>& items,
                                                    bool fullMode);
// The same over 'STR#' 412 of the resource chain (empty when it is missing).
std::vector<PropertiesPage> BuildPropertiesPageList(bool fullMode);

// Text styles of the structure, 'STQ7' 0: int16 count, then 114-byte
// entries: a 32-byte length-prefixed name (at most 30 characters when
// written), an 81-byte length-prefixed definition (at most 80), one byte.
inline constexpr ResType kStylesType = 'STQ7';
inline constexpr SInt32 kStyleEntryBytes = 114;
inline constexpr SInt32 kMaxStyleName = 30;
inline constexpr SInt32 kMaxStyleDefinition = 80;
struct DatabaseTextStyle {
  std::string name;
  std::string definition;
  UInt8 flag = 0;
};
// Reads the styles of the current structure; a missing 'STQ7' 0 is created
// with count 0. A count beyond the resource's entries is held to them and a
// length byte to its field. Answers the storage's error.
[[nodiscard]] OSErr ReadStyles(std::vector<DatabaseTextStyle>* styles);
// Writes them (names cut to 30, definitions to 80) and writes the file back.
[[nodiscard]] OSErr WriteStyles(const std::vector<DatabaseTextStyle>& styles);

// The user choice lists ("DftDBUser", "WebGenUser"): the live users of the
// main table, then of the second table (numbers -11, -12, ...), after the
// "none" item ('STR#' 132 item 13) unless withoutNone is set.
inline constexpr SInt16 kUserChoiceTextsList = 132;
inline constexpr SInt16 kUserChoiceNoneItem = 13;
struct UserChoiceList {
  std::vector<std::string> items;
  std::vector<SInt16> users;  // per item; 0 for "none"
  SInt32 selected = 1;        // from 1: the item of the given user, else the first
};
UserChoiceList FillUserChoiceList(SInt16 user, bool withoutNone);
// The user number of item `choice` (from 1) of the list as FillUserChoiceList
// builds it now: 0 for the "none" item or a position beyond the list.
SInt16 ChoiceToUserNumber(SInt32 choice, bool withoutNone);

// The network layer, which app/NetworkServices.cpp connects: the machine's IPv4 addresses (host
// order, loopback left out), at most capacity; the number written. Empty: the machine has none to
// offer.
struct DatabasePropertiesHooks {
  SInt32 (*localAddresses)(SInt32* addresses, SInt32 capacity) = nullptr;
};
DatabasePropertiesHooks& PropertiesHooks();

// The web server's address popup ("ipaddrlist"): 'STR#' 401 item 29 (any
// address, address 0), then the machine's addresses as dotted text. The
// item of `current` is selected, else the first.
inline constexpr SInt16 kPropertiesTextsList = 401;
inline constexpr SInt16 kAnyAddressItem = 29;
inline constexpr SInt32 kMaxLocalAddresses = 64;
struct AddressChoiceList {
  std::vector<std::string> items;
  std::vector<UInt32> addresses;  // per item, host order
  SInt32 selected = 1;
};
AddressChoiceList FillAddressChoiceList(UInt32 current);

// The backup pages of the dialog belong to the backup module, which app/BackupDialogServices.cpp
// installs here: set-up when the dialog opens (its form dialog), each object event (the object's
// name; clearing *accept keeps the dialog open) and accept. Empty: the dialog has no backup pages
// to fill.
struct BackupPagesHooks {
  void (*setUp)(void* dialog) = nullptr;
  void (*objectEvent)(void* dialog, const std::string& object, bool* accept) = nullptr;
  void (*accept)(void* dialog) = nullptr;
};
BackupPagesHooks& PropertiesBackupPages();
// The first page of the backup pages.
inline constexpr SInt32 kFirstBackupPage = 13;

// Runs the Database Properties dialog opened at page (0: the last page
// shown); true when the person accepted. A server has nobody to edit the
// form: the Responder is told of the dialog, and it answers false without
// taking the editing lock of 'PRQ7' 0, so no other process finds the
// preferences in use and nothing changes.
bool ShowDatabasePropertiesDialog(SInt32 page, bool fullMode);
