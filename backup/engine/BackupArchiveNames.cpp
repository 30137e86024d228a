/*
 * Turns a data file's name and a set number into archive names, and finds or deletes the files of
 * one set by matching such names. The searches rebuild the start of a name, the base and "[000n",
 * with the same four-digit padding SetBrackets writes, so both sides have to change together.
 * DeleteBackupSetFiles takes its paths from ListBackupSetFiles, while FindLogArchivesOfSet walks
 * the folder itself and checks the whole name. No state is kept between calls.
 */
#include "backup/engine/BackupArchiveNames.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>

#include "framework/system/VFile.h"
#include "framework/system/VFolder.h"
#include "platform/Files.h"

namespace {

// Four digits are a minimum, not a limit: 10000 gives "[10000]". second is ignored when two is
// false.
std::string SetBrackets(SInt32 first, SInt32 second, bool two) {
  char text[40];
  if (two)
    std::snprintf(text, sizeof text, "[%04d-%04d]", int(first), int(second));
  else
    std::snprintf(text, sizeof text, "[%04d]", int(first));
  return text;
}

std::string FoldCase(std::string text) {
  // std::tolower is undefined for negative values, which a plain char may hold, hence the unsigned
  // char.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

bool EndsWith(const std::string& text, const std::string& end) {
  // The size test comes first: with a text shorter than end the unsigned subtraction would wrap.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string InsertPart(const std::string& base, SInt32 part) {
  char number[16];
  std::snprintf(number, sizeof number, "-%04d", int(part));
  const size_t bracket = base.rfind(']');
  if (bracket == std::string::npos) return base + number;
  return base.substr(0, bracket) + number + base.substr(bracket);
}

void RemoveFirstPart(std::string* text) {
  static const std::string kFirst = "-0001]";
  const size_t at = text->rfind(kFirst);
  // Only the last bracket group counts, but text may follow it: "Name[0003-0001].QBK" is shortened
  // too. The erased length spares the "]" that the pattern includes.
  if (at != std::string::npos && text->find(']', at + kFirst.size()) == std::string::npos)
    text->erase(at, kFirst.size() - 1);
}

}  // namespace

std::string RemoveExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string MakeBackupArchivePath(const std::string& destination, const std::string& dataFileName,
                                  SInt32 currentSet) {
  return destination + RemoveExtension(dataFileName) + SetBrackets(currentSet + 1, 0, false) +
         ".QBK";
}

std::string MakeLogArchivePath(const std::string& destination, const std::string& dataFileName,
                               SInt32 currentSet, SInt32 logNumber, bool closedOff) {
  const std::string base = RemoveExtension(dataFileName);
  if (closedOff) return base + SetBrackets(currentSet, logNumber, true) + ".Q7L";
  // Leaving out log number 1 keeps "-0001" free to mark a first part, which RemoveFirstPart and
  // FindLogArchivesOfSet rely on.
  return destination + base + SetBrackets(currentSet, logNumber, logNumber != 1) + ".QBL";
}

void MakeArchivePartName(std::string& basePath, std::string& baseName, const std::string& extension,
                         std::string& name, SInt32 part, bool nameOnly) {
  // Without this step part 2 of "Name[0003-0001]" would be named "Name[0003-0001-0002]" instead of
  // "Name[0003-0002]".
  if (part <= 0) {
    RemoveFirstPart(&basePath);
    RemoveFirstPart(&baseName);
    RemoveFirstPart(&name);
    return;
  }
  name = InsertPart(nameOnly ? baseName : basePath, part) + extension;
}

void ListBackupSetFiles(const std::string& destination, const std::string& dataFileName, SInt32 set,
                        std::vector<std::string>* archives, std::vector<std::string>* logs) {
  const std::string base = FoldCase(RemoveExtension(dataFileName));
  char number[16];
  // The bracket stays open so that "[0002" matches both "[0002]" and the part "[0002-0001]".
  std::snprintf(number, sizeof number, "[%04d", int(set));
  const std::string archiveKey = base + number;
  std::snprintf(number, sizeof number, "[%04d", int(set - 1));
  const std::string logKey = base + number;
  // The file system's own walk, which never yields: the opening lists the
  // set of an interrupted backup before any other process may run.
  FSRef folder;
  FSIterator* iterator = nullptr;
  if (FSMakeRefFromColonPath(destination, &folder) != noErr ||
      FSOpenIterator(folder, &iterator) != noErr)
    return;
  FSRef item;
  while (FSGetNextItem(iterator, &item) == noErr) {
    // Only files are listed: a folder of the destination is never taken.
    bool isFolder = false;
    if (FSRefExists(item, &isFolder) != noErr || isFolder) continue;
    const std::string folded = FoldCase(FSRefGetName(item));
    if (archives != nullptr && folded.find(archiveKey) != std::string::npos &&
        EndsWith(folded, ".qbk"))
      archives->push_back(FSRefGetColonPath(item));
    else if (logs != nullptr && folded.find(logKey) != std::string::npos &&
             EndsWith(folded, ".qbl"))
      logs->push_back(FSRefGetColonPath(item));
  }
  FSCloseIterator(iterator);
}

void DeleteBackupSetFiles(const std::string& destination, const std::string& dataFileName,
                          SInt32 set, std::vector<std::string>* archives,
                          std::vector<std::string>* logs) {
  std::vector<std::string> archivePaths, logPaths;
  // A null list is passed on as null, so its path list stays empty and the loop below never
  // reaches the null names pointer. The listing is complete before the first file is deleted.
  ListBackupSetFiles(destination, dataFileName, set, archives ? &archivePaths : nullptr,
                     logs ? &logPaths : nullptr);
  for (auto [paths, names] : {std::pair{&archivePaths, archives}, std::pair{&logPaths, logs}})
    for (const std::string& path : *paths) {
      VFile file(path);
      std::string name;
      file.GetName(&name);
      // A file that could not be deleted is left out of the caller's list and does not stop the
      // others.
      if (file.Delete() == 0) names->push_back(name);
    }
}

std::vector<std::string> FindLogArchivesOfSet(const std::string& destination,
                                              const std::string& dataFileName, SInt32 set) {
  char number[16];
  std::snprintf(number, sizeof number, "[%04d", int(set));
  const std::string key = FoldCase(RemoveExtension(dataFileName)) + number;
  // After the key: nothing, a log number, a part number, or both, each as
  // "-" and four digits; then "].qbl".
  const auto numbers = [](const std::string& between) {
    if (between.size() % 5 != 0 || between.size() > 10) return false;
    for (size_t i = 0; i < between.size(); ++i)
      if (i % 5 == 0 ? between[i] != '-' : !std::isdigit(static_cast<unsigned char>(between[i])))
        return false;
    // With two groups the second must be "-0001": "-0004-0001" is a first part and passes,
    // "-0004-0002" does not. A single group passes with any digits.
    return between.size() < 10 || between.compare(5, 5, "-0001") == 0;
  };
  std::vector<std::string> found;
  VFolder folder(destination);
  if (!folder.CheckExists()) return found;
  for (const std::string& path : folder.ListFilePaths(false)) {
    VFile file(path);
    std::string name;
    file.GetName(&name);
    const std::string folded = FoldCase(name);
    if (folded.rfind(key, 0) != 0 || !EndsWith(folded, "].qbl")) continue;
    // The key ends in a digit, which "].qbl" does not contain, so the two cannot overlap and the
    // length cannot wrap. For "base[0002-0003].qbl" it is 19 - 9 - 5 = 5, leaving "-0003".
    if (numbers(folded.substr(key.size(), folded.size() - key.size() - 5))) found.push_back(path);
  }
  std::sort(found.begin(), found.end());
  return found;
}

SInt32 CreateBackupDestinationFolder(const std::string& destination) {
  std::unique_ptr<VFolder> folder(VFolder::CreatePath(destination));
  return folder ? 0 : 208;
}
