// The verification of a structure of the previous generation before it is
// converted in place, and the confirmation that follows it.
//
// Two situations lead to a conversion: a structure file of the older kind
// (16-byte type entries), whose 'PRQ7' 0 is still the old record of at least
// 1,066 bytes, and a current file whose 'PRQ7' 0 (already in the current
// layout) says format 9. In both, every other resource is in its old layout:
// 'FIQ7' a 24-byte header and 46-byte fields, 'TFQ7' 254-byte entries,
// 'TPQ7' 0 28-byte entries, 'WNQ7' 0 16-byte names, 'MENQ' 70-byte items,
// 'CCQ7' lines of the older token sizes, 'PAQ7' 0 and 1 the older users
// stream scrambled with the older key.
//
// The checks walk those layouts in the current pseudo-resource file and
// write a report: one line per problem, an STR# 1012 item, a number and a
// name (the names of the tables, forms and methods are remembered as they are
// met, so later lines can name what they refer to). The converters take only
// the records an old resource holds, so every resource whose count claims
// more than its bytes hold has its line here. Nothing of the structure is
// written unless problems were found and accepted: then the report is kept
// as 'CvV6' 0.
//
// Nobody is at the console of a server: the confirmation goes through
// ConfirmStructureChange with the setting "convert-structure", which the
// daemon's policy declines unless it is "yes"; a service of an application
// holding 'TRUC' 128 accepts without asking.
#pragma once

#include <string>
#include <vector>

#include "platform/MacTypes.h"

// Verifies the current structure file (ConfirmConversionOf with the kind
// CurrentOlderStructureKind finds) and asks to go on when problems were
// found; true to convert.
[[nodiscard]] bool ConfirmConversion();
// The users check alone, without a report: 'PAQ7' 0 and 1 each present and either empty or,
// unscrambled with the older key (kOlderUsersResourceKey, engine/structure/StructureKeys.h), a
// sound stream of the older form.
[[nodiscard]] bool OlderUsersAndGroupsAreSound();
// The language's part of a conversion of an older structure: checking and rebuilding its stored
// methods (the language lies above the structure). app/StructureConversionServices.cpp installs
// both. Empty: every older method counts as sound, and the conversion is refused with a logged
// error.
struct ConversionLanguageHooks {
  // True when every line of an older-form stored method walks inside its bytes with the older token
  // sizes.
  bool (*olderMethodIsSound)(Handle ccq7) = nullptr;
  // Rebuilds stored method `id` ('CCQ7') into the current token layout and saves it (a damaged one
  // becomes the one-line empty method); noErr or the storage's error.
  OSErr (*convertOlderMethod)(SInt16 id) = nullptr;
};
ConversionLanguageHooks& CurrentConversionLanguageHooks();

// ---------------------------------------------------------------------------

// The server setting whose "yes" lets the daemon accept a structure with
// problems.
inline constexpr const char* kConvertStructureSetting = "convert-structure";

// The texts of the verification (STR# list and items).
inline constexpr SInt16 kConversionTexts = 1012;
enum : SInt16 {
  kConversionProblemsItem = 4,    // the confirmation's message: problems found
  kConversionAbortedItem = 5,     // the same when the check was stopped
  kConversionDeclinedItem = 6,    // the alert of a declined conversion
  kConversionProgressItem = 7,    // the progress message
  kReportStoppedItem = 10,        // the check was stopped here
  kReportUsersItem = 11,          // 'PAQ7' 0 or 1 (number: the id)
  kReportTableListItem = 12,      // 'PRQ7' 0 (number: its table count)
  kReportTableItem = 13,          // 'FIQ7' (number: the table, or the id of one no table names)
  kReportTableNamesItem = 14,     // 'WNQ7' 0 (number: the first table without a name)
  kReportFormListItem = 15,       // 'TFQ7' (number: its id; name: its table's)
  kReportMethodItem = 16,         // 'CCQ7' (number: its id)
  kReportFormItem = 17,           // 'FOQ7' (number: its id)
  kReportMenuItem = 18,           // 'MENQ' (number: its id; name: its title)
  kReportChoiceListItem = 19,     // 'ENQ7' (number: its id)
  kReportFontListItem = 20,       // 'FON#' of a form (number: its id)
  kReportMethodListItem = 21,     // 'TPQ7' 0 (number: the whole entries it holds)
  kReportUnnamedMethodItem = 24,  // the name of a method nothing names
};
// The report kept in the structure once the problems were accepted.
inline constexpr ResType kConversionReportType = 'CvV6';

// Which layout 'PRQ7' 0 has: the older file kind keeps the old record,
// a current file of format 9 has the current one.
enum class OlderStructureKind : UInt8 { kOlderFile, kFormatNine };
// True when the file at the POSIX path is a structure of the older kind: its
// header's tag, read big-endian, is 'DDUU' and its type list walks whole
// with 16-byte entries while a walk with 20-byte entries does not. The tag
// alone cannot tell (a converted file keeps it), nor can the file type.
bool IsOlderKindStructure(const std::string& posixPath);
// The kind of the current structure file: kOlderFile while its file on disk
// is of the older kind (IsOlderKindStructure), else kFormatNine.
OlderStructureKind CurrentOlderStructureKind();

struct ConversionReportLine {
  SInt16 item = 0;
  SInt32 number = 0;
  std::string name;
  bool operator==(const ConversionReportLine&) const = default;
};
struct ConversionReport {
  std::vector<ConversionReportLine> lines;
  bool aborted = false;
  bool Empty() const { return lines.empty(); }
  // One line of text per problem: the item's text, the number, the name.
  std::string Text() const;
};

// Every check of the verification on the current structure file, with the
// progress (STR# 1012 item 7); an abort asked through it stops the checks
// with a kReportStoppedItem line. Writes nothing.
ConversionReport VerifyOlderStructure(OlderStructureKind kind);

// The verification and its confirmation for a structure whose kind the
// caller knows. Problems found: the report is written into its file in the
// structure's folder and the confirmation asked; declined: the alert STR#
// 1012 item 6 and false, the structure untouched; accepted: the report is
// stored as 'CvV6' 0, the file written back and the volumes flushed (false,
// logged, when that fails).
[[nodiscard]] bool ConfirmConversionOf(OlderStructureKind kind);
