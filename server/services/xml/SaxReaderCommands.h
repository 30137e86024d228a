// The SAX reader commands: a method reads an XML document file it opened
// event by event. 860 answers the kind of the next event; 873 to 879 take
// the first waiting event of their kind and hand over its contents.
// Argument 1 of each is the document's reference number.
#pragma once

#include "language/core/CommandDispatcher.h"

namespace server::xml {

// 860: the next event's kind (1 to 7, 9 at the end), -1 without a reader.
void SaxNextEventCommand(language::CommandArgs* args, const language::CommandConstants&);
// 873 to 879 (one routine; the constant is the kind asked for): the
// contents of the first waiting event of that kind (873 declaration, 874
// comment, 875 instruction, 876 element start or end, 877 characters, 878
// CDATA, 879 kind 8, which no event has). OK is left as it is unless an
// error is reported.
void SaxGetEventCommand(language::CommandArgs* args, const language::CommandConstants&);

}  // namespace server::xml
