/*
 * Keeps at most one SAX writer and one reader in use per open document, looked up by reference
 * number in the XML manager's lists. A lookup also confirms that the number still names the file
 * the object was made for, and drops the object if not. The find-or-make functions build on that
 * lookup and add a new object to a list only once it is ready. The lists own the objects, so the
 * pointers handed out last until the document is closed or a lookup finds them stale.
 */
#include "server/services/xml/SaxDocuments.h"

#include <algorithm>

#include "language/core/InlineCommands.h"
#include "platform/Files.h"
#include "server/services/xml/XMLMgr.h"
#include "server/services/xml/XMLQ7SaxReader.h"
#include "server/services/xml/XMLQ7SaxWriter.h"
#include "server/services/xml/XmlReference.h"

namespace server::xml {

namespace {

template <typename T>
void RemoveSaxObject(std::vector<std::unique_ptr<VObject>>& list, SInt32 docRef) {
  std::erase_if(list, [docRef](const std::unique_ptr<VObject>& object) {
    auto* candidate = dynamic_cast<T*>(object.get());
    return candidate && candidate->docRef() == docRef;
  });
}

// The object of the document. A document closed some other way than by
// CLOSE DOCUMENT may have lent its number to another file: an object whose
// file the number no longer names is dropped.
template <typename T>
T* FindSaxObject(std::vector<std::unique_ptr<VObject>>& list, SInt32 docRef) {
  for (const std::unique_ptr<VObject>& object : list) {
    auto* found = dynamic_cast<T*>(object.get());
    if (found == nullptr || found->docRef() != docRef) continue;
    FSRef file;
    if (IsSaxDocument(docRef) && FSGetForkRef(SInt16(docRef), &file) == noErr &&
        file == found->file())
      return found;
    // This destroys found and changes the list being walked, so the function has to return at
    // once.
    RemoveSaxObject<T>(list, docRef);
    return nullptr;
  }
  return nullptr;
}

}  // namespace

bool IsSaxDocument(SInt32 docRef) {
  // The range is checked before the narrowing: 0x10001 would otherwise be cut to 1 and pass for
  // document 1.
  return docRef >= 1 && docRef <= 0x7FFF && language::IsDocumentFork(SInt16(docRef));
}

XMLQ7SaxWriter* FindSaxWriter(SInt32 docRef) {
  return FindSaxObject<XMLQ7SaxWriter>(TheXmlManager().writers, docRef);
}

XMLQ7SaxReader* FindSaxReader(SInt32 docRef) {
  return FindSaxObject<XMLQ7SaxReader>(TheXmlManager().readers, docRef);
}

XMLQ7SaxWriter* FindOrMakeSaxWriter(SInt32 docRef, SInt16* error) {
  *error = 0;
  if (XMLQ7SaxWriter* writer = FindSaxWriter(docRef)) return writer;
  if (!IsSaxDocument(docRef)) {
    *error = kXmlErrNoSaxDocument;
    return nullptr;
  }
  SInt64 position = 0;
  if (FSGetForkPosition(SInt16(docRef), &position) != noErr) {
    *error = kXmlErrNoSaxDocument;
    return nullptr;
  }
  // An XML declaration may stand only at the very start, so a file already written to or read from
  // is refused.
  if (position != 0) {
    *error = kXmlErrNotAtStart;
    return nullptr;
  }
  auto writer = std::make_unique<XMLQ7SaxWriter>(SInt16(docRef));
  writer->WriteDeclaration();
  // Taken before the move. It stays valid when the list grows, because only the owning pointers
  // are relocated.
  XMLQ7SaxWriter* made = writer.get();
  TheXmlManager().writers.push_back(std::move(writer));
  return made;
}

XMLQ7SaxReader* FindOrMakeSaxReader(SInt32 docRef, SInt16* error) {
  *error = 0;
  if (XMLQ7SaxReader* reader = FindSaxReader(docRef)) return reader;
  auto reader = std::make_unique<XMLQ7SaxReader>(SInt16(docRef));
  if (!IsSaxDocument(docRef) || reader->Open() != noErr) {
    *error = kXmlErrNoSaxDocument;
    return nullptr;
  }
  XMLQ7SaxReader* made = reader.get();
  TheXmlManager().readers.push_back(std::move(reader));
  return made;
}

bool CloseSaxDocument(SInt32 docRef) {
  XMLMgr& manager = TheXmlManager();
  if (XMLQ7SaxWriter* writer = FindSaxWriter(docRef)) {
    // The end tags must be written while the writer still exists and the file is still open.
    writer->EndAllElements();
    RemoveSaxObject<XMLQ7SaxWriter>(manager.writers, docRef);
  }
  RemoveSaxObject<XMLQ7SaxReader>(manager.readers, docRef);
  return false;
}

}  // namespace server::xml
