#include "server/services/xml/XMLMgr.h"

#include <algorithm>

#include "server/services/xml/XMLQ7Doc.h"

namespace server::xml {
namespace {

struct XmlManagerState {
  XMLMgr* manager = nullptr;
  UInt32 lastDocumentId = 0;  // program-wide: survives the manager's replacement
};

XmlManagerState& ManagerState() {
  static XmlManagerState state;
  return state;
}

}  // namespace

XMLMgr::~XMLMgr() {
  // Readers and writers may refer to nothing here; documents last.
  readers.clear();
  writers.clear();
  documents.clear();
}

UInt32 XMLMgr::AddDocument(std::unique_ptr<XMLQ7Doc> document) {
  UInt32& last = ManagerState().lastDocumentId;
  // 0 is "no document"; after 2^32 - 1 documents the numbers would wrap and
  // could name an old one again, so the counter skips 0 and stays unique in
  // practice (a document a second for 136 years).
  if (++last == 0) ++last;
  document->id = last;
  documents.push_back(std::move(document));
  return last;
}

XMLQ7Doc* XMLMgr::FindDocument(UInt32 id) const {
  if (id == 0) return nullptr;
  for (const auto& d : documents)
    if (d->id == id) return d.get();
  return nullptr;
}

bool XMLMgr::CloseDocument(UInt32 id) {
  auto it =
      std::find_if(documents.begin(), documents.end(), [id](const auto& d) { return d->id == id; });
  if (id == 0 || it == documents.end()) return false;
  documents.erase(it);
  return true;
}

XMLMgr& TheXmlManager() {
  XMLMgr*& m = ManagerState().manager;
  if (m == nullptr) m = new XMLMgr;
  return *m;
}

void NewXmlManager() {
  ReleaseXmlManager();
  ManagerState().manager = new XMLMgr;
}

void ReleaseXmlManager() {
  XMLMgr*& m = ManagerState().manager;
  delete m;
  m = nullptr;
}

}  // namespace server::xml
