// XMLQ7Doc: one DOM document a method parsed or created, with the registry
// of the nodes handed out to methods in XML references.
//
// A reference's element half is never a node's address: it is the number of
// the node's entry in its document's table, filled as nodes are handed out
// (1 is always the root element). An entry is cleared when its node leaves
// the tree (an element removed with its subtree), so a stale or forged half
// names no node and is refused; numbers are never handed out twice while the
// document lives.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>
#include <xercesc/dom/DOMErrorHandler.hpp>

#include "framework/core/VObject.h"
#include "framework/system/VXmlPrefs.h"
#include "platform/MacTypes.h"

namespace xercesc_3_2 {
class DOMDocument;
class DOMElement;
class DOMError;
class DOMLSParser;
class DOMNode;
}  // namespace xercesc_3_2

namespace server::xml {

// Receives the parse's messages. The first error or fatal error is reported
// at once (9935 with its position), sets OK to 0 and stops the parse;
// warnings are kept and go on.
class DOMQ7ImplErrorHandler : public xercesc::DOMErrorHandler {
 public:
  bool handleError(const xercesc::DOMError& error) override;

  std::u16string message;  // the last message
  SInt32 column = 0;
  SInt32 line = 0;
  SInt32 hadError = 0;  // 1 once a message arrived
};

class XMLQ7Doc : public VObject {
 public:
  // Takes the builder (which owns a parsed tree) or, with ownsDocument, the
  // created tree itself; and the error handler (may be null).
  XMLQ7Doc(xercesc::DOMLSParser* builder, xercesc::DOMDocument* document, xercesc::DOMElement* root,
           std::unique_ptr<DOMQ7ImplErrorHandler> handler, bool ownsDocument);
  ~XMLQ7Doc() override;
  XMLQ7Doc(const XMLQ7Doc&) = delete;
  XMLQ7Doc& operator=(const XMLQ7Doc&) = delete;

  // The node's number in the table, entered when it has none yet; 0 for
  // no node.
  UInt32 NodeId(xercesc::DOMNode* node);
  // The node an element half names; null for 0, an unknown number or a node
  // that left the tree.
  xercesc::DOMNode* NodeOfId(UInt32 id) const;
  // A node that took another's place (a renamed element) keeps its number.
  void ReplaceNode(xercesc::DOMNode* old, xercesc::DOMNode* replacement);
  // Clears the entries of the node and of every node below it.
  void ForgetSubtree(xercesc::DOMNode* node);

  // The document serialised into the given encoding (the document's own
  // when empty), lines ending in CR LF; false when the library refused.
  bool Serialize(const std::u16string& encoding, std::string* out);

  UInt32 id = 0;  // the document half, given by the manager
  std::u16string publicId;
  std::u16string systemId;
  std::u16string doctypeName;
  std::u16string encoding;
  std::u16string version;
  std::u16string documentUri;
  bool prettyPrint = true;
  xercesc::DOMLSParser* builder = nullptr;
  xercesc::DOMDocument* document = nullptr;
  xercesc::DOMElement* rootElement = nullptr;
  // Reaches nodes by slash paths; it views the tree without owning it.
  VXmlPrefs prefsView;
  std::unique_ptr<DOMQ7ImplErrorHandler> errorHandler;
  bool ownsDocument = false;

 private:
  std::vector<xercesc::DOMNode*> nodes_;  // entry n - 1 is node number n
  std::unordered_map<xercesc::DOMNode*, UInt32> ids_;
};

// A node (a document or one element with what it holds) serialised into
// the encoding (UTF-8 when empty), lines ending in CR LF, with an XML
// declaration; false when the library refused.
bool SerializeXmlNode(xercesc::DOMNode* node, const std::u16string& encoding, bool prettyPrint,
                      std::string* out);

}  // namespace server::xml
