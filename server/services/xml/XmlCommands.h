// The XML commands of the DOM: parse, create, walk, read, edit, export and
// close documents through XML references. RegisterXmlDomCommands registers
// their routines with the language's dispatcher.
#pragma once

#include <string>
#include <vector>

#include "language/core/CommandDispatcher.h"
#include "platform/MacTypes.h"

namespace xercesc_3_2 {
class DOMNode;
class DOMElement;
}  // namespace xercesc_3_2

namespace server::xml {

void RegisterXmlDomCommands();
// The three groups it registers.
void RegisterXmlDocumentCommands();
void RegisterXmlNavigationCommands();
void RegisterXmlEditCommands();

// --- Shared by the DOM commands (and the SAX reader's).

// The node's value: its text children and those of its entity references,
// in document order; CDATA sections (non-empty ones) go to *cdata when given.
void CollectNodeText(const xercesc_3_2::DOMNode* node, std::u16string* text, std::u16string* cdata);
// Stores the node's value (empty for no node) into argument i and, when j is
// not 0, its CDATA text into argument j.
void StoreElementValue(language::CommandArgs* args, const xercesc_3_2::DOMNode* node, SInt16 i,
                       SInt16 j);
// Names into the array argument i, values into i + 1 (both emptied first).
// 9917 for an argument that cannot be made a text array; 9922 when i + 1 is
// missing (the names are stored). False after an error.
bool StoreStringListsInArrays(const std::vector<std::u16string>& names,
                              const std::vector<std::u16string>& values, SInt16 i,
                              language::CommandArgs* args);
void CollectAttributes(const xercesc_3_2::DOMNode* node, std::vector<std::u16string>* names,
                       std::vector<std::u16string>* values);
// Attribute pairs from argument i on (see the source); OK 1 when no pair failed.
void SetAttributesFromArguments(xercesc_3_2::DOMElement* element, SInt16 i,
                                language::CommandArgs* args);

}  // namespace server::xml
