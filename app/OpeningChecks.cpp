// What the opening tells the operator and how far it checks a database.
#include "app/OpeningChecks.h"

#include "app/DatabaseFiles.h"
#include "engine/data/DataFile.h"
#include "engine/data/log/LogFileLocation.h"
#include "engine/data/log/LogFileReader.h"
#include "engine/index/btree/IndexKey.h"
#include "engine/index/btree/IndexTable.h"
#include "engine/structure/CPseudoResFile.h"
#include "engine/structure/DataFileChoice.h"
#include "engine/structure/DataFileOpening.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/StructureDataPairing.h"
#include "engine/structure/TableStructureList.h"
#include "platform/Log.h"
#include "platform/Responder.h"
#include "shell/InitApplication.h"
#include "shell/ServerSettings.h"

namespace app {
namespace {

bool gCheckOnly = false;

// The alert's words go to the log through the Responder, as a note whose
// only button is OK; its source names the list and items it is made of.
void SayAlert(SInt16 list, const std::vector<SInt16>& items, const std::string& text) {
  std::string source = "STR# " + std::to_string(list) + (items.size() == 1 ? " item" : " items");
  for (SInt16 item : items) source += ' ' + std::to_string(item);
  platform::Question note;
  note.kind = platform::QuestionKind::kAlert;
  note.label = "note";
  note.source = source;
  note.texts = {app::AlertText(list, items, text)};
  IgnoreStatus(platform::Ask(note).result, "a note has only its OK button");
}

bool FullCheckAsked() {
  return gCheckOnly || shell::ServerSettingOr(kCheckAtOpeningSetting, "cheap") == "full";
}

std::string IndexName(SInt32 index) {
  const IndexDescriptor d(index);
  return "index " + std::to_string(index) + " (table " + std::to_string(d.Table()) + ")";
}

// Every index that holds a tree, walked page by page. Their trees and
// pages are forgotten afterwards: the opening reads them afresh.
OSErr CheckEveryIndex(SInt32* walked, std::string* why) {
  OSErr found = noErr;
  for (SInt32 i = 1; i <= IndexCount() && found == noErr; ++i) {
    const IndexDescriptor d(i);
    if (d.IsFree() || d.IsRefused() || IndexUnderConstruction(i) || !IsIndexKeyType(d.Kind()))
      continue;
    ++*walked;
    if (const OSErr err = CheckIndex(i); err != noErr) {
      *why = "its " + IndexName(i) + " is damaged: the walk of its " +
             std::to_string(d.PagesInUse()) + " page(s) failed (error " + std::to_string(err) +
             "); rebuild its indexes (rebuild-indexes = yes) or restore it from a backup";
      found = err;
    }
  }
  ForgetIndexes();
  return found;
}

OSErr CheckStructureAllocation(const std::string& dataFile, std::string* why) {
  CPseudoResFile* structure = FindPseudoResFile(OpenFiles().structureRef);
  if (structure == nullptr || structure->CheckAllocation(nullptr, nullptr)) return noErr;
  const OSErr err = PseudoResError();
  *why = "the structure " + structure->Path() + " of the data file " + dataFile + " is damaged: " +
         (structure->DamageFound().empty() ? std::string("its allocation check failed")
                                           : structure->DamageFound()) +
         " (error " + std::to_string(err) + "); restore it from a backup";
  return err;
}

// The log the data file names, read action by action: the format has no
// checksum, so a damaged tag, kind or length is what stops the walk short
// of the end its header names.
OSErr CheckLogActions(UInt64* read, std::string* why) {
  FSRef log;
  if (!LogFileNamedByDataFile(&log) || FSRefExists(log) != noErr) return noErr;
  LogFileReader reader(log);
  if (const SInt16 status = reader.Open(); status != 0) {
    *why =
        "the log file " + log.posixPath + " cannot be read (error " + std::to_string(status) + ")";
    return OSErr(status);
  }
  IgnoreStatus(reader.Parse(false), "the count of actions read is what is checked");
  const LogFileHeader& header = reader.GetFileHeader();
  const UInt64 expected = header.EndAction() - header.FirstAction();
  *read = reader.CurrentCount();
  if (header.EndAction() >= header.FirstAction() && *read >= expected) return noErr;
  *why = "the log file " + log.posixPath + " is damaged: action " +
         std::to_string(header.FirstAction() + *read + 1) +
         " cannot be read (its tag, kind or length is not as written) although its header "
         "names actions up to " +
         std::to_string(header.EndAction()) +
         "; restore the log from a backup, or set it aside to go on without it";
  return OSErr(kLogStatusBadData);
}

}  // namespace

std::string AlertText(SInt16 list, const std::vector<SInt16>& items, const std::string& text) {
  std::string words;
  bool placed = false;
  for (SInt16 item : items) {
    std::string t = shell::ApplicationStringText(list, item);
    if (t.empty()) continue;
    if (const size_t at = t.find("^0"); at != std::string::npos) {
      t.replace(at, 2, text);
      placed = true;
    }
    words += (words.empty() ? "" : " ") + t;
  }
  if (!placed && !text.empty()) words += (words.empty() ? "" : " ") + text;
  // Never a silent alert: its numbers at least.
  if (words.empty()) words = "(the application's resources hold no text for it)";
  return words;
}

void SetCheckOnly(bool checkOnly) { gCheckOnly = checkOnly; }

bool CheckOnly() { return gCheckOnly; }

OSErr FullCheckIfAsked(std::string* why) {
  if (!FullCheckAsked()) return noErr;
  const std::string dataFile =
      DataFile().segments.empty() ? std::string() : DataFile().segments[0].file.posixPath;
  SInt32 indexes = 0;
  UInt64 actions = 0;
  OSErr err = CheckEveryIndex(&indexes, why);
  if (err == noErr) err = CheckStructureAllocation(dataFile, why);
  if (err == noErr) err = CheckLogActions(&actions, why);
  if (err != noErr) {
    *why = "the full check of the data file " + dataFile + " found damage: " + *why;
    return err;
  }
  platform::Logf(platform::LogLevel::kInfo,
                 "the full check of the data file %s found nothing wrong: %d index(es) walked, "
                 "the structure's allocation checked, %llu log action(s) read",
                 dataFile.c_str(), int(indexes), static_cast<unsigned long long>(actions));
  return noErr;
}

void ConnectOpeningChecks() {
  shell::RegisterServerSettingKey(
      kCheckAtOpeningSetting,
      "full: every opening also walks every index, checks the structure file's allocation and "
      "reads every log action before anything is written (default cheap: headers, counts and "
      "lengths only)");
  OpeningHooks().alert = [](SInt16 list, std::vector<SInt16> items, const std::string& text) {
    SayAlert(list, items, text);
  };
  StructurePairingServices().alert = [](SInt16 list, SInt16 item) { SayAlert(list, {item}, {}); };
  // An alert that names a table names it as the structure does.
  OpeningHooks().tableName = [](SInt16 table) {
    const std::string name = OpenTableStructures().Name(table);
    return name.empty() ? "number " + std::to_string(table) : "[" + name + "]";
  };
  if (gCheckOnly) {
    // A check changes no format and makes no file: the questions that
    // would are declined, whatever the settings say.
    OpeningHooks().confirmConversion = [](SInt16) {
      platform::Log(platform::LogLevel::kInfo,
                    "the check converts no data file: the data file of an older format is "
                    "not checked");
      return false;
    };
    DataFileChoiceServices().askForDataFile = [](FSRef*) {
      platform::Log(platform::LogLevel::kInfo, "the check creates no data file");
      return kDataFileCancelled;
    };
  }
}

}  // namespace app
