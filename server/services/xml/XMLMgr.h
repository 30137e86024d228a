// XMLMgr: the program's one registry of open XML documents, SAX writers and
// SAX readers. A method names a document only through an XML reference,
// whose document half is the number the manager gave the document: numbers
// come from a program-wide counter and are never handed out twice, so a
// reference to a closed document, or to one of a manager since replaced (an
// opening replaces it), names nothing.
#pragma once

#include <memory>
#include <vector>

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

namespace server::xml {

class XMLQ7Doc;

class XMLMgr : public VObject {
 public:
  XMLMgr() = default;
  ~XMLMgr() override;
  XMLMgr(const XMLMgr&) = delete;
  XMLMgr& operator=(const XMLMgr&) = delete;

  // Takes the document and answers its new number (never 0).
  UInt32 AddDocument(std::unique_ptr<XMLQ7Doc> document);
  // The open document of that number, or null.
  XMLQ7Doc* FindDocument(UInt32 id) const;
  bool IsOpenDocument(UInt32 id) const { return FindDocument(id) != nullptr; }
  // Deletes the document; false when it is not open.
  bool CloseDocument(UInt32 id);

  std::vector<std::unique_ptr<XMLQ7Doc>> documents;  // in order of opening
  // The SAX writers and readers, one per document file (owned).
  std::vector<std::unique_ptr<VObject>> writers;
  std::vector<std::unique_ptr<VObject>> readers;
};

// The manager, made on first need.
XMLMgr& TheXmlManager();
// Replaces the manager by a new, empty one (the old one and all it holds are
// deleted): every reference made before names nothing.
void NewXmlManager();
// Deletes the manager (the quit sequence, before the library ends; tests).
void ReleaseXmlManager();

}  // namespace server::xml
