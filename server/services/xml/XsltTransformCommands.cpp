/*
 * Sorts the arguments of the XSLT commands into paths and BLOBs and hands the work to the
 * process's XSLTCommands, which does the transformation and keeps the error record. A
 * transformation goes ahead only when its three arguments are of one kind; the file or BLOB helper
 * then fetches them. Reading the last error goes to the process state directly, so it neither
 * makes a processor nor clears the record.
 */
#include "server/services/xml/XsltTransformCommands.h"

#include "language/core/CommandParams.h"
#include "language/core/LangValue.h"
#include "platform/Memory.h"
#include "server/services/xml/ProcessXmlState.h"
#include "server/services/xml/XSLTCommands.h"
#include "server/services/xml/XmlArguments.h"
#include "server/services/xml/XmlLibrary.h"

namespace server::xml {

using language::CommandArgs;
using language::CommandConstants;

namespace {

enum class XsltArgumentKind { kPath, kBlob, kOther };

XsltArgumentKind XsltKindOf(CommandArgs* args, SInt16 i) {
  switch (language::GetArgumentType(*args, i)) {
    case kAlphaType:
    case kTextType:
    case kFixedStringType: return XsltArgumentKind::kPath;
    case kBlobType: return XsltArgumentKind::kBlob;
    default: return XsltArgumentKind::kOther;
  }
}

// Argument i as a system id; *exists false for a local file that is not
// there (URLs are taken as existing).
std::u16string XsltSystemId(CommandArgs* args, SInt16 i, bool* exists) {
  // The path passes through Mac Roman on its way to the system id.
  std::u16string systemId;
  *exists = true;
  XmlPathToSystemId(Utf16ToMacRoman(GetArgumentAsString(args, i)), &systemId, true, exists);
  return systemId;
}

// The result handle is allocated before the transformation and goes to argument 3 whether that
// succeeds or fails. When it cannot be allocated, argument 3 keeps its old value.
void TransformXsltBlobs(CommandArgs* args, XSLTCommands* xslt) {
  LangValue sourceBuffer;
  LangValue stylesheetBuffer;
  Handle source = language::GetArgumentBlob(*args, 1, &sourceBuffer);
  Handle stylesheet = language::GetArgumentBlob(*args, 2, &stylesheetBuffer);
  Handle result = NewHandle(0);
  if (result == nullptr) {
    xslt->RecordError(1, u"Out of memory", 0, 0);
    return;
  }
  // Stands in for a null input, for both if need be, and is disposed here once the transformation
  // is over.
  Handle empty = nullptr;
  if (source == nullptr || stylesheet == nullptr) empty = NewHandle(0);
  (void)xslt->TransformBlobs(source ? source : empty, stylesheet ? stylesheet : empty, result);
  if (empty != nullptr) DisposeHandle(empty);
  // On failure the result stays empty.
  language::SetArgumentBlob(*args, 3, result);
}

// Both inputs must exist before the processor is called. resultExists is not looked at, since a
// result file may well be new.
void TransformXsltFiles(CommandArgs* args, XSLTCommands* xslt) {
  bool sourceExists = true;
  bool stylesheetExists = true;
  bool resultExists = true;
  const std::u16string source = XsltSystemId(args, 1, &sourceExists);
  const std::u16string stylesheet = XsltSystemId(args, 2, &stylesheetExists);
  const std::u16string result = XsltSystemId(args, 3, &resultExists);
  if (!sourceExists || !stylesheetExists) {
    xslt->RecordError(1, kXsltMissingInput, 0, 0);
    return;
  }
  (void)xslt->TransformFiles(source, stylesheet, result);
}

}  // namespace

void XsltTransformCommand(CommandArgs* args, const CommandConstants&) {
  XSLTCommands* xslt = CurrentXsltCommands();
  if (xslt == nullptr) return;
  xslt->ResetError();
  const XsltArgumentKind kind = XsltKindOf(args, 1);
  // A result variable the method has not given a type yet becomes the BLOB
  // the two BLOBs make; a path it cannot be.
  const bool undefinedResult = language::GetArgumentType(*args, 3) == kUndefinedType;
  // With a path as source, an untyped result counts as kOther, so the check below reports mixed
  // kinds.
  const XsltArgumentKind resultKind =
      undefinedResult && kind == XsltArgumentKind::kBlob ? kind : XsltKindOf(args, 3);
  if (XsltKindOf(args, 2) != kind || resultKind != kind) {
    xslt->RecordError(1, kXsltMixedKinds, 0, 0);
    return;
  }
  // Three arguments of kind kOther agree with each other and so get this far: (1;2;r) with a
  // number in r ends at kXsltWrongKinds, not at kXsltMixedKinds.
  switch (kind) {
    case XsltArgumentKind::kBlob: TransformXsltBlobs(args, xslt); break;
    case XsltArgumentKind::kPath: TransformXsltFiles(args, xslt); break;
    case XsltArgumentKind::kOther: xslt->RecordError(1, kXsltWrongKinds, 0, 0); break;
  }
}

void XsltSetParameterCommand(CommandArgs* args, const CommandConstants&) {
  XSLTCommands* xslt = CurrentXsltCommands();
  if (xslt == nullptr) return;
  xslt->ResetError();
  // Both name and value must be text, so a number is passed as "21". Other types set nothing and
  // record no error.
  if (XsltKindOf(args, 1) != XsltArgumentKind::kPath ||
      XsltKindOf(args, 2) != XsltArgumentKind::kPath)
    return;
  (void)xslt->SetParameter(GetArgumentAsString(args, 1), GetArgumentAsString(args, 2));
}

void XsltGetLastErrorCommand(CommandArgs* args, const CommandConstants&) {
  ProcessXmlState* state = CurrentProcessXmlState();
  // Without a processor the caller's variables keep their values.
  if (state == nullptr || !state->xslt) return;
  const XSLTCommands& xslt = *state->xslt;
  // The count checks let a method leave out trailing arguments.
  if (args->count >= 1)
    language::SetArgumentTextFromBuffer(*args, 1, xslt.errorText().data(),
                                        SInt32(xslt.errorText().size()));
  if (args->count >= 2) language::SetArgumentLong(*args, 2, xslt.line());
  if (args->count >= 3) language::SetArgumentLong(*args, 3, xslt.column());
}

}  // namespace server::xml
