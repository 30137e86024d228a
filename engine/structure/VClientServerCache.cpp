/*
 * Keeps the XML list of cached archives and converts between its entry nodes and parallel string
 * arrays. Opening goes from the folder to its file to the parsed document and yields null once a
 * step fails. An entry is four strings addressed by field numbers 1 to 4, and both conversions
 * rely on that numbering. WriteEntries changes the document in memory, so Save must follow for the
 * file to change.
 */
#include "engine/structure/VClientServerCache.h"

#include "engine/structure/XmlFileSaving.h"
#include "framework/system/VFileError.h"
#include "framework/system/VFolder.h"
#include "platform/Files.h"
#include "shell/AppFolders.h"
#include "shell/ApplicationFiles.h"

namespace {
// Field n is at index n - 1 here and in fValues; the array tables in ReadEntries and WriteEntries
// use the same order, so all of them must change together.
constexpr const char* kCacheFieldNames[4] = {"ArchiveName", "Name", "Type", "Contents"};
constexpr const char* kCacheListPath = "/CacheFiles";
}  // namespace

bool VXmlCSCacheNode::GetFieldName(SInt32 field, std::string* out) const {
  if (field < 1 || field > 4 || !out) return false;
  *out = kCacheFieldNames[field - 1];
  return true;
}

bool VXmlCSCacheNode::GetFieldValue(SInt32 field, std::string* out) const {
  if (field < 1 || field > 4 || !out) return false;
  *out = fValues[field - 1];
  return true;
}

bool VXmlCSCacheNode::SetFieldValue(SInt32 field, const std::string& value) {
  if (field < 1 || field > 4) return false;
  fValues[field - 1] = value;
  return true;
}

// The base is initialised before the member, so file.get() is read while `file` still holds the
// pointer that then moves into fOwnedFile.
VClientServerCache::VClientServerCache(std::unique_ptr<VFile> file)
    : VXmlPrefsFile(file.get(), kClientCacheNamespace), fOwnedFile(std::move(file)) {}

std::unique_ptr<VClientServerCache> VClientServerCache::New(SInt32 kind) {
  std::unique_ptr<VFolder> folder = shell::GetAppFolder(kind, false);
  if (!folder) return nullptr;
  return NewForFile(std::make_unique<VFile>(*folder, kClientCacheFileName));
}

std::unique_ptr<VClientServerCache> VClientServerCache::NewForFile(std::unique_ptr<VFile> file) {
  if (!file) return nullptr;
  std::unique_ptr<VClientServerCache> cache(new VClientServerCache(std::move(file)));
  if (!cache->LoadFromFile()) return nullptr;
  return cache;
}

void VClientServerCache::ReadEntries(std::vector<std::string>* archiveNames,
                                     std::vector<std::string>* names,
                                     std::vector<std::string>* types,
                                     std::vector<std::string>* contents) {
  std::vector<VXmlComplexNode*> list;
  GetList(kCacheListPath, "File", VXmlCSCacheNode(), &list);
  std::vector<std::string>* arrays[4] = {archiveNames, names, types, contents};
  for (VXmlComplexNode* node : list) {
    for (SInt32 field = 1; field <= 4; ++field) {
      std::string text;
      node->GetFieldValue(field, &text);
      // A null array skips that column. An empty text is still pushed, so position i means the
      // same entry in every array given.
      if (arrays[field - 1]) arrays[field - 1]->push_back(text);
    }
    delete node;
  }
}

void VClientServerCache::WriteEntries(const std::vector<std::string>& archiveNames,
                                      const std::vector<std::string>& names,
                                      const std::vector<std::string>& types,
                                      const std::vector<std::string>& contents) {
  const std::vector<std::string>* arrays[4] = {&archiveNames, &names, &types, &contents};
  std::vector<VXmlComplexNode*> list;
  for (size_t i = 0; i < archiveNames.size(); ++i) {
    auto* node = new VXmlCSCacheNode;
    for (SInt32 field = 1; field <= 4; ++field) {
      const std::vector<std::string>& array = *arrays[field - 1];
      // The archive names set the entry count: with 3 names and 2 types the third Type is empty,
      // and surplus texts in the other arrays are ignored.
      node->SetFieldValue(field, i < array.size() ? array[i] : std::string());
    }
    list.push_back(node);
  }
  Dispose();
  SetList(kCacheListPath, list);
  for (VXmlComplexNode* node : list) delete node;
}

SInt16 VClientServerCache::Save() { return SaveXmlFileOwnerOnly(*this, *fOwnedFile); }
