// Export and editing of DOM documents: to a file (862) or a variable (863),
// elements found (864) or made (865) by path, attributes (866), names (867),
// values (868), removal (869), the parent, previous sibling and last child
// (923-925) and the last parse error (732).

#include <xercesc/dom/DOM.hpp>

#include "language/commands/BlobVariableCommands.h"
#include "language/commands/DocumentDialogs.h"
#include "language/core/CommandParams.h"
#include "platform/Fiber.h"
#include "platform/Memory.h"
#include "server/services/xml/ProcessXmlState.h"
#include "server/services/xml/XMLQ7Doc.h"
#include "server/services/xml/XmlArguments.h"
#include "server/services/xml/XmlCommands.h"
#include "server/services/xml/XmlLibrary.h"
#include "server/services/xml/XmlReference.h"
#include "shell/AppFolders.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ErrorReporting.h"

namespace server::xml {
namespace {

using namespace xercesc;
using language::CommandArgs;
using language::CommandConstants;

// Passed with the path to shell::ReportXmlCommandError when WriteDocument fails. A failed
// serialization sets OK to 0 without this report.
constexpr SInt16 kCannotCreateExport = 45;
constexpr OSType kXmlDocumentType = 'TEXT';

// Runs the body and turns an exception into OK = 0. It undoes nothing: tree changes made before
// the throw stay. A return inside the body leaves only the lambda, so callers put nothing after
// the guarded call.
template <typename Body>
void GuardedEdit(Body body) {
  try {
    // ForcedUnwind is caught ahead of the catch-all and rethrown; in the other order the catch-all
    // would swallow it and the unwinding would stop here.
    body();
  } catch (const platform::ForcedUnwind&) {
    throw;
  } catch (...) {
    language::SetOK(0);
  }
}

// A path walked from the referenced element: one that starts with "/" names
// that element first ("/root/item[2]/name"), any other starts among its
// children ("item[2]/name", or one child's name).
DOMNode* WalkPath(XMLQ7Doc& d, DOMNode* start, const std::u16string& path, bool create) {
  // With a start element named "root", "item[2]/name" becomes "/root/item[2]/name", while
  // "/root/item[2]/name" passes unchanged. The emptiness test comes first, so path[0] is read only
  // when there is a character.
  std::u16string full = path;
  if (path.empty() || path[0] != u'/') full = u"/" + XmlText(start->getNodeName()) + u"/" + path;
  return d.prefsView.FindNode(start, Utf16ToUtf8(full), create, false);
}

// An empty path argument brings up the dialog; a given path is used directly. The document is
// serialized completely before WriteDocument is called, so a serialization failure writes no
// content.
void Command862(CommandArgs* args, const CommandConstants&) {
  XmlTarget t;
  if (!ResolveXmlReference(args, XmlNeed::kDocument, &t, kXmlErrNoDocumentOption)) return;
  Str255 path;
  Utf16ToPString(GetArgumentAsString(args, 2), path);
  // A Pascal string: the leading byte 8 is the length of "WriteXML". Change both together.
  static const UInt8 kPrompt[] = "\x08WriteXML";
  const bool dialog = path[0] == 0;
  language::commands::DocumentReply reply;
  OSErr err = noErr;
  (void)language::commands::CreateDocumentDialog(path, kPrompt, false, kXmlDocumentType, !dialog,
                                                 &reply, false, false, &err);
  if (dialog && reply.good == 0) {
    language::SetOK(1);  // a cancelled dialog writes nothing
    return;
  }
  // Set only when the path came from the dialog, and before serialization, so it holds even if the
  // export then fails.
  if (dialog) language::commands::SetDocumentVariable(path);
  std::string bytes;
  if (!t.document->Serialize(u"UTF-8", &bytes)) {
    language::SetOK(0);
    return;
  }
  err = language::commands::WriteDocument(reply.spec, reinterpret_cast<const UInt8*>(bytes.data()),
                                          SInt32(bytes.size()), kXmlDocumentType,
                                          shell::kApplicationCreator);
  if (err != noErr) {
    shell::ReportXmlCommandError(kXmlTitleCommand, kCannotCreateExport, path);
    language::SetOK(0);
    return;
  }
  language::SetOK(1);
}

// The type of argument 2 selects the output: a BLOB receives UTF-8 bytes, anything else receives
// text. Each failure path returns before argument 2 is written.
void Command863(CommandArgs* args, const CommandConstants&) {
  XmlTarget t;
  if (!ResolveXmlReference(args, XmlNeed::kDocument, &t, kXmlErrNoDocumentOption)) return;
  XMLQ7Doc& d = *t.document;
  std::string bytes;
  if (language::GetArgumentType(*args, 2) == kBlobType) {
    if (!d.Serialize(u"UTF-8", &bytes)) {
      language::SetOK(0);
      return;
    }
    Handle h = NewHandle(Size(bytes.size()));
    if (h == nullptr) {
      language::SetOK(0);
      return;
    }
    // Nothing is allocated between dereferencing the handle and the last byte copied, so the block
    // cannot move under the copy.
    std::copy(bytes.begin(), bytes.end(), *h);
    language::SetArgumentBlob(*args, 2, h);
    language::SetOK(1);
    return;
  }
  // Text: written in UTF-16, whose declaration then names the document's own
  // encoding, the text being the program's and not UTF-16 bytes.
  if (!d.Serialize(u"UTF-16LE", &bytes)) {
    language::SetOK(0);
    return;
  }
  // Two bytes make one UTF-16 unit, and the division drops an odd last byte: 7 bytes give 3 units.
  std::u16string text(bytes.size() / 2, u'\0');
  // The low byte comes first: 0x3C 0x00 gives 0x003C, "<". The UInt8 casts prevent sign extension;
  // with a signed char, a low byte of 0xE9 would otherwise turn the unit into 0xFFE9.
  for (size_t k = 0; k < text.size(); ++k)
    text[k] = char16_t(UInt8(bytes[2 * k]) | (UInt8(bytes[2 * k + 1]) << 8));
  // A byte order mark belongs to an encoded stream; left in, it would be the first character of
  // the text.
  if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
  std::u16string own = d.encoding;
  if (own.empty()) own = Utf8ToUtf16(PendingXmlOutputEncoding());
  // Only the first occurrence is replaced, and 8 is the length of "UTF-16LE". With d.encoding
  // "ISO-8859-1", encoding="UTF-16LE" becomes encoding="ISO-8859-1".
  if (const size_t at = text.find(u"UTF-16LE"); at != std::u16string::npos)
    text.replace(at, 8, own);
  SetArgumentFromString(text, args, 2);
  language::SetOK(1);
}

// The reference is zeroed first and filled in last, so a bad path, a missing element or an
// exception while storing the outputs leaves it at 0.
void Command864(CommandArgs* args, const CommandConstants&) {
  WriteXmlReference(args, 0, 0);
  XmlTarget t;
  if (!ResolveXmlReference(args, XmlNeed::kElement, &t)) return;
  const std::u16string path = GetArgumentAsString(args, 2);
  if (!IsValidElementPath(path)) {
    FailXmlCommand(kXmlErrBadName);
    return;
  }
  GuardedEdit([&] {
    DOMNode* found = WalkPath(*t.document, t.node, path, false);
    if (found == nullptr) {
      language::SetOK(0);
      return;
    }
    // Set before the outputs are stored, so that an exception there can still turn it to 0.
    language::SetOK(1);
    if (args->count >= 3) StoreElementValue(args, found, 3, 0);
    if (args->count >= 4) {
      std::vector<std::u16string> names;
      std::vector<std::u16string> values;
      CollectAttributes(found, &names, &values);
      (void)StoreStringListsInArrays(names, values, 4, args);
    }
    WriteXmlReference(args, t.documentId, t.document->NodeId(found));
  });
}

// Walks the path like 864 but with create set. If setting the attributes throws, the element
// already made stays in the tree, while the reference remains 0.
void Command865(CommandArgs* args, const CommandConstants&) {
  WriteXmlReference(args, 0, 0);
  XmlTarget t;
  if (!ResolveXmlReference(args, XmlNeed::kElement, &t, kXmlErrNoDocumentOption)) return;
  const std::u16string path = GetArgumentAsString(args, 2);
  if (!IsValidElementPath(path)) {
    FailXmlCommand(kXmlErrBadName);
    return;
  }
  GuardedEdit([&] {
    DOMNode* made = WalkPath(*t.document, t.node, path, true);
    // The walk returns a plain DOMNode; this test is what makes the cast to DOMElement below
    // valid.
    if (made == nullptr || made->getNodeType() != DOMNode::ELEMENT_NODE) {
      language::SetOK(0);
      return;
    }
    language::SetOK(1);
    if (args->count > 2) SetAttributesFromArguments(static_cast<DOMElement*>(made), 3, args);
    WriteXmlReference(args, t.documentId, t.document->NodeId(made));
  });
}

void Command866(CommandArgs* args, const CommandConstants&) {
  XmlTarget t;
  if (!ResolveXmlReference(args, XmlNeed::kElement, &t)) return;
  // Resolving with kElement does not replace this check, which the cast to DOMElement depends on.
  if (t.node->getNodeType() != DOMNode::ELEMENT_NODE) return FailXmlCommand(kXmlErrNoElement);
  language::SetOK(1);
  GuardedEdit([&] { SetAttributesFromArguments(static_cast<DOMElement*>(t.node), 2, args); });
}

void Command867(CommandArgs* args, const CommandConstants&) {
  XmlTarget t;
  if (!ResolveXmlReference(args, XmlNeed::kElement, &t)) return;
  // The library takes any name here; one that is no XML name would make
  // every export of the document unreadable.
  const std::u16string name = GetArgumentAsString(args, 2);
  if (!IsValidXmlName(name)) return FailXmlCommand(kXmlErrBadName);
  language::SetOK(1);
  GuardedEdit([&] {
    // renameNode may rename in place or return a different node. ReplaceNode is given both, so the
    // document's record of the node follows the one now in the tree.
    DOMNode* renamed = t.document->document->renameNode(t.node, nullptr, name.c_str());
    t.document->ReplaceNode(t.node, renamed);
  });
}

// Tests only that the parameter is an operator, not which one. A missing parameter counts as no
// star.
bool IsStar(CommandArgs* args, SInt16 i) {
  const language::CommandParam* p = language::ArgumentParam(*args, i);
  return p != nullptr && p->kind == language::kParamOperator;
}

void Command868(CommandArgs* args, const CommandConstants&) {
  XmlTarget t;
  if (!ResolveXmlReference(args, XmlNeed::kElement, &t)) return;
  const bool cdata = args->count >= 2 && IsStar(args, args->count);
  // Three arguments are ambiguous, and the star decides: (reference; path; value) has a path,
  // (reference; value; *) has none. Four are always (reference; path; value; *).
  const bool pathGiven = (args->count == 3 && !cdata) || args->count == 4;
  GuardedEdit([&] {
    DOMNode* target = t.node;
    if (pathGiven) {
      const std::u16string path = GetArgumentAsString(args, 2);
      if (!IsValidElementPath(path)) return FailXmlCommand(kXmlErrBadName);
      target = WalkPath(*t.document, t.node, path, true);
      if (target == nullptr) {
        language::SetOK(0);
        return;
      }
    }
    const std::u16string value = GetArgumentAsString(args, pathGiven ? 3 : 2);
    DOMDocument* doc = t.document->document;
    DOMNode* made = nullptr;
    // Created before the old children are removed, so an exception here leaves the old value
    // intact. An empty value creates nothing, and the command then only removes.
    if (!value.empty())
      made = cdata ? static_cast<DOMNode*>(doc->createCDATASection(value.c_str()))
                   : static_cast<DOMNode*>(doc->createTextNode(value.c_str()));
    // Only children of the kind being written are replaced: writing text keeps CDATA sections, and
    // the reverse. Since the new node is appended, setting "new" on <a>old<b/></a> gives
    // <a><b/>new</a>.
    const DOMNode::NodeType replaced = cdata ? DOMNode::CDATA_SECTION_NODE : DOMNode::TEXT_NODE;
    for (DOMNode* c = target->getFirstChild(); c != nullptr;) {
      // Read before the removal, because a released node can no longer be asked for its sibling.
      DOMNode* next = c->getNextSibling();
      if (c->getNodeType() == replaced) target->removeChild(c)->release();
      c = next;
    }
    if (made != nullptr) target->appendChild(made);
    language::SetOK(1);
  });
}

void Command869(CommandArgs* args, const CommandConstants&) {
  XmlTarget t;
  if (!ResolveXmlReference(args, XmlNeed::kElement, &t)) return;
  GuardedEdit([&] {
    DOMNode* parent = t.node->getParentNode();
    // The order matters: the document forgets the subtree while its nodes still exist, rootElement
    // is cleared before it could dangle, and the node is detached before release, which Xerces
    // refuses for a node that still has a parent.
    t.document->ForgetSubtree(t.node);
    if (t.node == t.document->rootElement) t.document->rootElement = nullptr;
    if (parent != nullptr) parent->removeChild(t.node);
    t.node->release();
    language::SetOK(1);
  });
}

// 923-925: a step to a related element; outputs as the navigation commands.
template <DOMNode* (*Step)(DOMNode*)>
void StepCommand(CommandArgs* args, const CommandConstants&) {
  WriteXmlReference(args, 0, 0);
  XmlTarget t;
  if (!ResolveXmlReference(args, XmlNeed::kElement, &t)) return;
  GuardedEdit([&] {
    DOMNode* found = Step(t.node);
    language::SetOK(found != nullptr ? 1 : 0);
    // Outputs are written even when the step finds nothing: the name becomes empty and
    // StoreElementValue receives null, with OK at 0. Names are cut to 255 characters.
    if (args->count >= 2)
      SetArgumentFromString(found != nullptr ? XmlText(found->getNodeName()).substr(0, 255) : u"",
                            args, 2);
    if (args->count >= 3) StoreElementValue(args, found, 3, 0);
    if (found != nullptr) WriteXmlReference(args, t.documentId, t.document->NodeId(found));
  });
}

// Tests the given node itself before moving back, and passes null through. In <a><b/>text</a> the
// search from the last child skips the text and returns b.
DOMNode* ElementBackFrom(DOMNode* node) {
  while (node != nullptr && node->getNodeType() != DOMNode::ELEMENT_NODE)
    node = node->getPreviousSibling();
  return node;
}
// No element filter here: the parent of the root element is the document node, so that step
// succeeds with OK = 1.
DOMNode* ParentOf(DOMNode* node) { return node->getParentNode(); }
// Starts at the sibling, since starting at the node would return the node itself.
DOMNode* PreviousElementOf(DOMNode* node) { return ElementBackFrom(node->getPreviousSibling()); }
DOMNode* LastChildElementOf(DOMNode* node) { return ElementBackFrom(node->getLastChild()); }

void Command732(CommandArgs* args, const CommandConstants&) {
  XmlTarget t;
  if (!ResolveXmlReference(args, XmlNeed::kDocument, &t)) return;
  // Borrowed from the document, which owns it. A document made by 861 has no handler and reports
  // an empty message with line and column 0, still with OK = 1.
  const DOMQ7ImplErrorHandler* h = t.document->errorHandler.get();
  SetArgumentFromString(h != nullptr ? h->message : u"", args, 2);
  language::SetArgumentLong(*args, 3, h != nullptr ? h->line : 0);
  language::SetArgumentLong(*args, 4, h != nullptr ? h->column : 0);
  language::SetOK(1);
}

}  // namespace

void RegisterXmlEditCommands() {
  language::RegisterCommandRoutine(732, Command732);
  language::RegisterCommandRoutine(862, Command862);
  language::RegisterCommandRoutine(863, Command863);
  language::RegisterCommandRoutine(864, Command864);
  language::RegisterCommandRoutine(865, Command865);
  language::RegisterCommandRoutine(866, Command866);
  language::RegisterCommandRoutine(867, Command867);
  language::RegisterCommandRoutine(868, Command868);
  language::RegisterCommandRoutine(869, Command869);
  // The step is a template argument, so each instantiation is a plain function with the signature
  // the registration takes.
  language::RegisterCommandRoutine(923, StepCommand<ParentOf>);
  language::RegisterCommandRoutine(924, StepCommand<PreviousElementOf>);
  language::RegisterCommandRoutine(925, StepCommand<LastChildElementOf>);
}

}  // namespace server::xml
