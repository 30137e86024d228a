// Walking and reading a DOM tree through references: first child (723),
// next sibling (724), child by name and index (725), counts (726, 727),
// attributes by name and index (728, 729), name (730) and value (731), and
// the helpers the editing commands share with them.

#include <xercesc/dom/DOM.hpp>

#include "framework/core/VString.h"
#include "framework/system/VIntlMgr.h"
#include "language/core/CommandParams.h"
#include "platform/Fiber.h"
#include "server/services/xml/XMLQ7Doc.h"
#include "server/services/xml/XmlArguments.h"
#include "server/services/xml/XmlCommands.h"
#include "server/services/xml/XmlLibrary.h"
#include "server/services/xml/XmlReference.h"
#include "shell/ErrorReporting.h"

namespace server::xml {

using namespace xercesc;
using language::CommandArgs;
using language::CommandConstants;

// Appends to both strings without clearing them, so callers pass empty ones. Element children are
// skipped with all they hold: for <a>x<b>y</b>z</a> the text is "xz", not "xyz". A null node adds
// nothing. Attribute nodes work as well, since the DOM keeps an attribute's value in child nodes
// of the same kinds.
void CollectNodeText(const DOMNode* node, std::u16string* text, std::u16string* cdata) {
  if (node == nullptr) return;
  for (const DOMNode* c = node->getFirstChild(); c != nullptr; c = c->getNextSibling()) {
    switch (c->getNodeType()) {
      case DOMNode::TEXT_NODE: *text += XmlText(c->getNodeValue()); break;
      case DOMNode::CDATA_SECTION_NODE:
        // Without a cdata string the section's content is left out altogether; it is not merged
        // into the text.
        if (cdata != nullptr) *cdata += XmlText(c->getNodeValue());
        break;
      case DOMNode::ENTITY_REFERENCE_NODE:
      // The replacement text of an entity hangs below its node, so the recursion appends it at the
      // place where the entity was used.
      case DOMNode::ENTITY_NODE: CollectNodeText(c, text, cdata); break;
      default: break;
    }
  }
}

// Stores the text in argument i and the CDATA content in argument j, where j = 0 means that no
// CDATA is wanted. A null node stores empty strings, which is how AnswerElement clears the value
// output when nothing was found.
void StoreElementValue(CommandArgs* args, const DOMNode* node, SInt16 i, SInt16 j) {
  std::u16string text;
  std::u16string cdata;
  CollectNodeText(node, &text, j != 0 ? &cdata : nullptr);
  SetArgumentFromString(text, args, i);
  if (j != 0) SetArgumentFromString(cdata, args, j);
}

// Pushes one name and one value per attribute, so equal positions in the two lists belong
// together. Both are cut to 255 UTF-16 units. A null node, or one of a kind that has no
// attributes, adds nothing.
void CollectAttributes(const DOMNode* node, std::vector<std::u16string>* names,
                       std::vector<std::u16string>* values) {
  const DOMNamedNodeMap* map = node != nullptr ? node->getAttributes() : nullptr;
  if (map == nullptr) return;
  for (XMLSize_t k = 0; k < map->getLength(); ++k) {
    const DOMNode* a = map->item(k);
    names->push_back(XmlText(a->getNodeName()).substr(0, 255));
    std::u16string value;
    CollectNodeText(a, &value, nullptr);
    values->push_back(value.substr(0, 255));
  }
}

namespace {

// Argument i made an empty text array in WorkValue; false after 9917.
bool PrepareTextArray(CommandArgs* args, SInt16 i) {
  language::PrepareTextArrayArgument(*args, i, 0);
  if (shell::LanguageErrorCode() != 0) {
    // Only an argument of another type turns the preparation error into 9917. For a text or string
    // array the language error stays set and the fill goes on.
    const UInt8 type = language::GetArgumentType(*args, i);
    if (type != kTextArrayType && type != kStringArrayType) {
      // The language error is cleared first, so that the XML error takes its place.
      shell::LanguageErrorCode() = 0;
      FailXmlCommand(kXmlErrNotTextArray);
      return false;
    }
  }
  return true;
}

// The elements are gathered in the shared WorkValue and stored from there, so one array has to be
// stored before the next is prepared. Names and values are therefore filled one after the other,
// never interleaved.
bool FillTextArray(CommandArgs* args, SInt16 i, const std::vector<std::u16string>& items) {
  if (!PrepareTextArray(args, i)) return false;
  for (const std::u16string& item : items) {
    Str255 text;
    Utf16ToPString(item, text);
    language::AppendTextArrayElement(text);
  }
  language::StoreArrayArgument(*args, i, &language::WorkValue());
  return true;
}

}  // namespace

// Takes the names in argument i and the values in i + 1. With i = 5, a call of 4 arguments asked
// for no arrays and succeeds, one of 5 gets its names stored and then fails for the missing values
// array, and one of 6 gets both.
bool StoreStringListsInArrays(const std::vector<std::u16string>& names,
                              const std::vector<std::u16string>& values, SInt16 i,
                              CommandArgs* args) {
  if (args->count < i) return true;
  if (!FillTextArray(args, i, names)) return false;
  if (args->count < i + 1) {
    FailXmlCommand(kXmlErrMissingValue);
    return false;
  }
  return FillTextArray(args, SInt16(i + 1), values);
}

// Reads name and value pairs starting at argument i. With i = 3 and 6 arguments the pairs are (3,
// 4) and (5, 6); with 5 arguments the first pair is set and argument 5 then fails for want of a
// value. An illegal attribute name makes setAttribute throw a DOMException, which passes through
// to the caller.
void SetAttributesFromArguments(DOMElement* element, SInt16 i, CommandArgs* args) {
  // The command keeps its first error and reports only that one; later
  // pairs are still set.
  bool failed = false;
  for (; i <= args->count; i += 2) {
    // Attributes set by earlier rounds stay on the element.
    if (i + 1 > args->count) {
      if (!failed) FailXmlCommand(kXmlErrMissingValue);
      language::SetOK(0);
      return;
    }
    const UInt8 type = language::GetArgumentType(*args, i);
    // A name that is not text skips the whole pair without an error, and OK can still end as 1.
    if (type != kTextType && type != kAlphaType && type != kFixedStringType) continue;
    const std::u16string name = GetArgumentAsString(args, i);
    const std::u16string value = GetArgumentAsString(args, SInt16(i + 1));
    if (name.empty()) {
      if (!failed) FailXmlCommand(kXmlErrEmptyAttributeName);
      failed = true;
      continue;
    }
    element->setAttribute(name.c_str(), value.c_str());
  }
  language::SetOK(failed ? 0 : 1);
}

namespace {

// Compares exactly, letter case included. Command 726 counts with this, while 725 matches loosely:
// with children Item and item, 726 counts one "item" but 725 can reach both through indexes 1 and
// 2.
bool IsNamed(const DOMNode* node, const std::u16string& name) {
  return node->getNodeType() == DOMNode::ELEMENT_NODE && XmlText(node->getNodeName()) == name;
}

// The framework's comparison without diacritical sensitivity (letter case
// ignored), its wildcard off: how 725 matches a child's name.
bool IsNamedLoosely(const DOMNode* node, const std::u16string& name) {
  if (node->getNodeType() != DOMNode::ELEMENT_NODE) return false;
  VIntlMgr* intl = ResolveIntlMgr(nullptr);
  if (intl == nullptr) return IsNamed(node, name);
  const std::u16string own = XmlText(node->getNodeName());
  // Has to stay in scope until CompareUnits returns, so that a wildcard character in the name
  // stands for itself. The lengths passed are UTF-16 units, not bytes.
  StWildcardOff literal(intl);
  return intl->CompareUnits(reinterpret_cast<const UniChar*>(own.data()), SInt32(own.size()),
                            reinterpret_cast<const UniChar*>(name.data()), SInt32(name.size()),
                            false) == 0;
}

// Tests the given node itself before moving on, so callers pass the first candidate. In an element
// holding a line break and then <b/>, the first child is a text node and the answer is b. Null
// goes in and comes out when no element follows.
DOMNode* ElementFrom(DOMNode* node) {
  while (node != nullptr && node->getNodeType() != DOMNode::ELEMENT_NODE)
    node = node->getNextSibling();
  return node;
}

// The answer of a step to another element: OK, the name and value outputs
// (arguments 2 and 3 when given) and the reference.
void AnswerElement(CommandArgs* args, const XmlTarget& target, DOMNode* found) {
  // Running out of elements is not an error: OK becomes 0 and no XML error is raised, so a method
  // can loop over siblings until OK drops.
  language::SetOK(found != nullptr ? 1 : 0);
  if (args->count >= 2)
    SetArgumentFromString(found != nullptr ? XmlText(found->getNodeName()).substr(0, 255) : u"",
                          args, 2);
  if (args->count >= 3) StoreElementValue(args, found, 3, 0);
  // When nothing was found the reference still carries the document's id, with node 0. That
  // differs from the 0, 0 left behind by a reference that could not be resolved.
  WriteXmlReference(args, target.documentId, found != nullptr ? target.document->NodeId(found) : 0);
}

// The prologue of the stepping commands: on a reference error the outputs
// are emptied and the reference names no element.
bool StepPrologue(CommandArgs* args, XmlTarget* target) {
  // Written ahead of everything else, so that an early return, or an exception before the final
  // write, leaves a reference that names nothing.
  WriteXmlReference(args, 0, 0);
  if (ResolveXmlReference(args, XmlNeed::kElement, target)) return true;
  if (args->count >= 2) SetArgumentFromString(u"", args, 2);
  if (args->count >= 3) SetArgumentFromString(u"", args, 3);
  return false;
}

// Runs a command's body and turns an exception from the DOM or from memory allocation into OK = 0.
// Prologues stay outside, so the defaults they wrote remain in place.
template <typename Body>
void Guarded(Body body) {
  try {
    body();
  } catch (const platform::ForcedUnwind&) {
    throw;
  } catch (...) {
    language::SetOK(0);
  }
}

void Command723(CommandArgs* args, const CommandConstants&) {
  XmlTarget t;
  if (!StepPrologue(args, &t)) return;
  Guarded([&] { AnswerElement(args, t, ElementFrom(t.node->getFirstChild())); });
}

void Command724(CommandArgs* args, const CommandConstants&) {
  XmlTarget t;
  if (!StepPrologue(args, &t)) return;
  // Starts at the sibling because ElementFrom would accept the current element itself.
  Guarded([&] { AnswerElement(args, t, ElementFrom(t.node->getNextSibling())); });
}

void Command725(CommandArgs* args, const CommandConstants&) {
  WriteXmlReference(args, 0, 0);
  XmlTarget t;
  if (!ResolveXmlReference(args, XmlNeed::kElement, &t)) return;
  Guarded([&] {
    const std::u16string name = GetArgumentAsString(args, 2).substr(0, 255);
    const SInt32 index = language::ParamLong(args, 3);
    // Indexes start at 1, so 0 and negative values are refused before the search.
    if (index < 1) {
      FailXmlCommand(kXmlErrChildIndex);
      WriteXmlReference(args, t.documentId, 0);
      return;
    }
    // left counts matches down to the wanted one, and seen only chooses the error. With two
    // children named row and index 3, left ends at 1 and seen at 2, which gives the index error;
    // with no row at all seen is 0, which gives the name error.
    SInt32 left = index;
    SInt32 seen = 0;
    DOMNode* found = nullptr;
    for (DOMNode* c = t.node->getFirstChild(); c != nullptr && found == nullptr;
         c = c->getNextSibling()) {
      if (!IsNamedLoosely(c, name)) continue;
      ++seen;
      if (--left == 0) found = c;
    }
    if (found == nullptr) {
      FailXmlCommand(seen == 0 ? kXmlErrNoChildNamed : kXmlErrChildIndex);
      WriteXmlReference(args, t.documentId, 0);
      return;
    }
    if (args->count > 3) StoreElementValue(args, found, 4, 0);
    language::SetOK(1);
    if (args->count > 4) {
      // The attribute names go to argument 5 and their values to argument 6.
      std::vector<std::u16string> names;
      std::vector<std::u16string> values;
      CollectAttributes(found, &names, &values);
      (void)StoreStringListsInArrays(names, values, 5, args);
    }
    // Also reached when the arrays could not be stored: the child was found, so its reference is
    // answered all the same.
    WriteXmlReference(args, t.documentId, t.document->NodeId(found));
  });
}

bool IsTextKind(UInt8 type) {
  return type == kTextType || type == kAlphaType || type == kFixedStringType;
}

void Command726(CommandArgs* args, const CommandConstants&) {
  // The number is set before the reference is resolved, so a bad reference answers 0.
  language::SetNumber(args, 0);
  XmlTarget t;
  if (!ResolveXmlReference(args, XmlNeed::kElement, &t)) return;
  Guarded([&] {
    SInt32 count = 0;
    // A name argument that is not text counts nothing: the answer is 0 with OK = 1.
    if (IsTextKind(language::GetArgumentType(*args, 2))) {
      const std::u16string name = GetArgumentAsString(args, 2);
      for (DOMNode* c = t.node->getFirstChild(); c != nullptr; c = c->getNextSibling())
        if (IsNamed(c, name)) ++count;
    }
    language::SetNumber(args, count);
    language::SetOK(1);
  });
}

void Command727(CommandArgs* args, const CommandConstants&) {
  language::SetNumber(args, 0);
  XmlTarget t;
  if (!ResolveXmlReference(args, XmlNeed::kElement, &t)) return;
  const DOMNamedNodeMap* map = t.node->getAttributes();
  language::SetNumber(args, map != nullptr ? SInt32(map->getLength()) : 0);
  language::SetOK(1);
}

void Command728(CommandArgs* args, const CommandConstants&) {
  XmlTarget t;
  if (!ResolveXmlReference(args, XmlNeed::kElement, &t)) return;
  Guarded([&] {
    const DOMNamedNodeMap* map = t.node->getAttributes();
    // A name argument that is not text ends the command here, with no error raised and the output
    // left alone.
    if (map == nullptr || !IsTextKind(language::GetArgumentType(*args, 2))) return;
    const std::u16string name = GetArgumentAsString(args, 2).substr(0, 255);
    // An exact lookup that respects letter case, unlike the child search of 725.
    const DOMNode* attribute = map->getNamedItem(name.c_str());
    if (attribute == nullptr) {
      FailXmlCommand(kXmlErrNoAttributeNamed);
      return;
    }
    if (args->count >= 3) StoreElementValue(args, attribute, 3, 0);
    language::SetOK(1);
  });
}

void Command729(CommandArgs* args, const CommandConstants&) {
  XmlTarget t;
  if (!ResolveXmlReference(args, XmlNeed::kElement, &t)) return;
  Guarded([&] {
    const DOMNamedNodeMap* map = t.node->getAttributes();
    const UInt8 type = language::GetArgumentType(*args, 2);
    if (map == nullptr || (type != kRealType && type != kIntegerType && type != kLongintType))
      return;
    const SInt32 index = language::ParamLong(args, 2);
    // The argument counts from 1 and the map from 0: with three attributes, 1 reads item 0, 3
    // reads item 2, and both 0 and 4 end in the index error. The DOM promises no attribute order,
    // so a position need not match the source text.
    const DOMNode* attribute = index >= 1 && XMLSize_t(index) <= map->getLength()
                                   ? map->item(XMLSize_t(index - 1))
                                   : nullptr;
    if (attribute == nullptr) {
      FailXmlCommand(kXmlErrAttributeIndex);
      return;
    }
    if (args->count >= 3) SetArgumentFromString(XmlText(attribute->getNodeName()), args, 3);
    if (args->count >= 4) StoreElementValue(args, attribute, 4, 0);
    language::SetOK(1);
  });
}

void Command730(CommandArgs* args, const CommandConstants&) {
  XmlTarget t;
  if (!ResolveXmlReference(args, XmlNeed::kElement, &t)) return;
  SetArgumentFromString(XmlText(t.node->getNodeName()).substr(0, 255), args, 2);
  language::SetOK(1);
}

void Command731(CommandArgs* args, const CommandConstants&) {
  XmlTarget t;
  if (!ResolveXmlReference(args, XmlNeed::kElement, &t)) return;
  // The CDATA content is collected only when there is a third argument to take it. For
  // <a>x<![CDATA[y]]></a>, two arguments give "x" and the y is dropped; three give "x" and "y".
  StoreElementValue(args, t.node, 2, args->count >= 3 ? 3 : 0);
  language::SetOK(1);
}

}  // namespace

// The routines above have internal linkage, so this table is their way into the language; a new
// command needs its line here.
void RegisterXmlNavigationCommands() {
  language::RegisterCommandRoutine(723, Command723);
  language::RegisterCommandRoutine(724, Command724);
  language::RegisterCommandRoutine(725, Command725);
  language::RegisterCommandRoutine(726, Command726);
  language::RegisterCommandRoutine(727, Command727);
  language::RegisterCommandRoutine(728, Command728);
  language::RegisterCommandRoutine(729, Command729);
  language::RegisterCommandRoutine(730, Command730);
  language::RegisterCommandRoutine(731, Command731);
}

}  // namespace server::xml
