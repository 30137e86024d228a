// The print options and printers of the language: SET PRINT OPTION (733)
// and GET PRINT OPTION (734) over the program's print record, GET PAPER
// LIST (785) from the current printer's description, SET CURRENT PRINTER
// (787), GET CURRENT PRINTER (788) and GET PRINTER LIST (789).
//
// Every command works on the program-wide print record
// (PrintingSession().defaultRecord, framework/system/PrintRecords.h), made at
// start-up; without one each answers OK 0 and changes nothing. A change the
// Printing Manager refuses leaves the record as it was: a value that would
// make the settings or page format unprintable is put back before the record
// is validated, so validation never trades the record's other settings for
// the defaults. A change that leaves OK at 1 marks the process's print
// settings as chosen (taskuser::printSettingsChosen), which the print
// commands read.
//
// Paper lists come from the printer's description, a PPD text kept as the
// application's 'PPD ' resource named after the printer's id
// (resources/PrinterDescription.r).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "platform/CFString.h"
#include "platform/MacTypes.h"

namespace language::commands {

// The resource type of printer descriptions.
inline constexpr ResType kPrinterDescriptionType = 'PPD ';

// A paper of a printer description: its name in the system encoding (Mac
// Roman; at most 254 bytes, as the 255-byte zero-terminated entries of the
// list hold) and its size in points.
struct PaperEntry {
  std::string name;
  SInt16 width = 0;
  SInt16 height = 0;
};

// The papers of a PPD text, in its order. "*LanguageEncoding:" names the
// encoding of the paper names (its value after the first tab, to the line's
// end; an unknown value tries the next occurrence, none leaves the names as
// they are); each "*PageSize" that starts a line gives an entry named by its
// translation after '/', else its option name, sized by "[width height]"
// after it. An entry without "[", or with a size that is no number of 1 to
// 32767, is skipped. Lines end with CR, LF or both.
std::vector<PaperEntry> ParsePaperList(std::string_view ppd);

// The current printer's papers: the printer of the program's print record,
// its description read and parsed. noErr; resNotFound when the printer has
// no description; paramErr without a print record or printer.
[[nodiscard]] OSStatus ReadPaperList(std::vector<PaperEntry>* papers);
// The size of the first paper named `name` (Mac Roman, compared exactly).
bool PaperSizeByName(const std::vector<PaperEntry>& papers, std::string_view name, SInt16* width,
                     SInt16* height);
// The name of the first paper within 1 point of the size in both directions.
bool PaperNameBySize(const std::vector<PaperEntry>& papers, SInt32 width, SInt32 height,
                     std::string* name);

// Replaces variable parameter i with an array of `count` entries of `list`,
// each `entryWidth` bytes: 2 (SInt16), 4 (SInt32) or 8 (double) numbers
// multiplied by `scale` into a numeric array, 255 zero-terminated texts into
// a text array. A memory failure reports STR# 91 item 62.
void FillArrayFromList(CommandArgs& args, SInt16 i, const void* list, SInt16 entryWidth,
                       SInt32 count, double scale);
// Replaces variable parameter i with a text array of the strings, each
// converted to the system encoding and cut to 255 bytes.
void FillTextArrayFromCFArray(CommandArgs& args, SInt16 i, const std::vector<CFStringRef>& array);

// The current printer's name in the system encoding; false (name empty)
// without a print record or printer. 788 and the plug-in host's 563.
bool CurrentPrinterName(std::string* name);
// Makes the printer named `name` (system encoding; its id is taken too) the
// current printer of the print record and the session. True when it is
// current afterwards; the process's print settings then count as changed.
// 787 and the plug-in host's 564.
bool ChooseCurrentPrinter(std::string_view name);

// The program-wide options 12 (a text, Mac Roman) and 13 (a flag).
struct PrintOptionState {
  std::string text;
  bool flag = false;
};
PrintOptionState& PrintOptions();
void ResetPrintOptionsForTests();

// SET PRINT OPTION(option; value1 [; value2]).
void Command733(CommandArgs* args, const CommandConstants& constants);
// GET PRINT OPTION(option; value1 [; value2]).
void Command734(CommandArgs* args, const CommandConstants& constants);
// GET PAPER LIST(option; names [; widths [; heights]]).
void Command785(CommandArgs* args, const CommandConstants& constants);
// SET CURRENT PRINTER(name).
void Command787(CommandArgs* args, const CommandConstants& constants);
// GET CURRENT PRINTER(name).
void Command788(CommandArgs* args, const CommandConstants& constants);
// GET PRINTER LIST(names [; ids [; texts]]).
void Command789(CommandArgs* args, const CommandConstants& constants);

}  // namespace language::commands
