// Test support of the import/export tests: the fields of the every-kind
// table they import into and export from. Header only: linked into tests alone.
#pragma once

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <sstream>
#include <string>
#include <vector>

#include "importexport/IE.h"
#include "importexport/IE_Field.h"
#include "importexport/IE_Settings.h"
#include "platform/MacTypes.h"
#include "platform/TestTempFolder.h"
#include "shell/AppFolders.h"

namespace ie_test {

// The fields of recordtest::EveryTypeTable.
enum : SInt16 {
  kName = 1,  // alpha, 20 characters
  kAmount,    // real
  kNotes,     // text
  kPhoto,     // picture
  kBorn,      // date
  kActive,    // boolean
  kSmall,     // integer
  kCount,     // longint
  kAt,        // time
  kBig,       // 8-byte integer
  kData,      // BLOB
};

// The commands look for documents beside the structure file: a temporary
// folder with a stand-in structure file "Base.Q7S" that the structure-file
// hook answers. StandInStructure makes it and answers the folder ("" when it
// could not); DropStandInStructure unhooks and removes it.
inline std::string& StandInStructurePath() {
  static std::string path;
  return path;
}
inline std::string StandInStructure(const char* folderPrefix) {
  const std::string dir = platform::test::MakeTempFolder(folderPrefix);
  if (dir.empty()) return dir;
  StandInStructurePath() = dir + "/Base.Q7S";
  std::ofstream(StandInStructurePath()) << "structure";
  shell::CurrentAppFolderHooks().structureFile = [](FSRef* file) {
    *file = FSRef{StandInStructurePath()};
    return true;
  };
  return dir;
}
inline void DropStandInStructure(const std::string& dir) {
  shell::CurrentAppFolderHooks().structureFile = nullptr;
  if (!dir.empty()) std::filesystem::remove_all(dir);
}

// A stand-in reader of any document: one record a line (lines end with CR),
// one column per '|'-separated value. A reader whose documents open with a
// line of their own reads it in TakeFirstLine.
class PipeLinesReader : public IE {
 public:
  PipeLinesReader(IE_Settings* s, SInt32 size) : IE(s, size) {}
  SInt16 BeginRead() override {
    std::string all(8192, '\0');
    SInt32 n = SInt32(all.size());
    inputStream->SetPos(0);
    inputStream->GetData(all.data(), &n);
    all.resize(size_t(n));
    std::stringstream in(all);
    if (const SInt16 err = TakeFirstLine(in); err != 0) return err;
    std::string line;
    lines_.clear();
    while (std::getline(in, line, '\r'))
      if (!line.empty()) lines_.push_back(line);
    return 0;
  }
  SInt16 ReadStructure() override {
    settings->ClearImportColumns();
    size_t columns = 0;
    for (const std::string& l : lines_) columns = std::max(columns, Split(l).size());
    IE_Field* last = nullptr;
    for (size_t i = 0; i < columns; ++i)
      last = settings->AddImportColumn(0, reinterpret_cast<const UInt8*>(""), 0, last);
    total = SInt32(lines_.size());
    dataStart = 0;
    chunkStart = kIENoChunk;
    count = 0;
    return 0;
  }
  SInt16 Reset() override {
    chunkStart = kIENoChunk;
    count = 0;
    return 0;
  }
  SInt16 SkipRecord() override {
    if (count >= SInt32(lines_.size())) return kIEEndOfData;
    ++count;
    return 0;
  }
  SInt16 ReadRecord() override {
    if (count >= SInt32(lines_.size())) return kIEEndOfData;
    const std::vector<std::string> values = Split(lines_[size_t(count)]);
    size_t i = 0;
    for (IE_Field* c = settings->importColumns; c != nullptr; c = c->next, ++i) {
      Str255 text = {0};
      if (i < values.size()) {
        text[0] = UInt8(values[i].size());
        std::memcpy(text + 1, values[i].data(), values[i].size());
      }
      c->StoreText(text, count - chunkStart, false);
    }
    ++count;
    return 0;
  }
  SInt16 GoToRecord(SInt32 n) override {
    count = n;
    return 0;
  }

 protected:
  // Reads what comes before the records; an error refuses the document.
  virtual SInt16 TakeFirstLine(std::istream&) { return 0; }

 private:
  static std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream in(line);
    std::string v;
    while (std::getline(in, v, '|')) out.push_back(v);
    return out;
  }
  std::vector<std::string> lines_;
};

}  // namespace ie_test
