/*
 * Serves the reader commands from a queue of parsed events kept by the document's reader. Asking
 * for the next kind looks at an event and marks it as consumed but leaves it in the queue, so a
 * getter called next can still fetch its contents. A getter copies the first event of its kind
 * into the caller's arguments and then removes it. Both find the reader through argument 1 and
 * report the lookup's error if there is none.
 */
#include "server/services/xml/SaxReaderCommands.h"

#include "language/core/CommandParams.h"
#include "server/services/xml/SaxDocuments.h"
#include "server/services/xml/XMLQ7SaxReader.h"
#include "server/services/xml/XmlArguments.h"
#include "server/services/xml/XmlCommands.h"
#include "server/services/xml/XmlReference.h"

namespace server::xml {

using language::CommandArgs;
using language::CommandConstants;

namespace {

void StoreSaxText(CommandArgs* args, SInt16 i, const std::u16string& text) {
  if (i <= args->count) SetArgumentFromString(text, args, i);
}

void StoreSaxEvent(CommandArgs* args, const SAXQ7Node& event) {
  switch (event.kind) {
    case kSaxDeclaration:
      StoreSaxText(args, 2, event.text1);
      StoreSaxText(args, 3, event.text2);
      // Text other than exactly yes, an empty one included, gives false.
      if (args->count >= 4) language::SetArgumentBoolean(*args, 4, event.text3 == u"yes");
      break;
    case kSaxStartElement:
      StoreSaxText(args, 2, event.text1);
      StoreSaxText(args, 3, event.text2);
      if (args->count >= 4)
        (void)StoreStringListsInArrays(event.attributeNames, event.attributeValues, 4, args);
      break;
    case kSaxProcessingInstruction:
    case kSaxEndElement:
      StoreSaxText(args, 2, event.text1);
      StoreSaxText(args, 3, event.text2);
      break;
    default: StoreSaxText(args, 2, event.text1); break;
  }
}

}  // namespace

void SaxNextEventCommand(CommandArgs* args, const CommandConstants&) {
  // This answer stands if the lookup below fails; the other paths overwrite it.
  language::SetNumber(args, -1);
  SInt16 error = 0;
  XMLQ7SaxReader* reader = FindOrMakeSaxReader(language::ParamLong(args, 1), &error);
  if (reader == nullptr) {
    FailXmlCommand(error);
    return;
  }
  SAXQ7Node* event = reader->CurrentEvent(true);
  if (event == nullptr) {
    language::SetNumber(args, kSaxEndDocument);
    return;
  }
  event->consumed = true;
  language::SetNumber(args, event->kind);
}

void SaxGetEventCommand(CommandArgs* args, const CommandConstants& constants) {
  SInt16 error = 0;
  XMLQ7SaxReader* reader = FindOrMakeSaxReader(language::ParamLong(args, 1), &error);
  if (reader == nullptr) {
    FailXmlCommand(error);
    return;
  }
  const SInt16 kind = SInt16(constants.values[0]);
  for (;;) {
    SAXQ7Node* event = reader->CurrentEvent(false);
    if (event == nullptr) {
      FailXmlCommand(kXmlErrNoEvent);
      return;
    }
    // An end tag answers to the start kind: a getter asking for 4 takes an event of kind 4 or 5.
    const SInt16 asked = event->kind == kSaxEndElement ? SInt16(kSaxStartElement) : event->kind;
    if (asked == kind) {
      StoreSaxEvent(args, *event);
      reader->PopEvent();
      return;
    }
    // Events of other kinds are dropped for good, so a search that fails has used up the queue.
    reader->PopEvent();
  }
}

}  // namespace server::xml
