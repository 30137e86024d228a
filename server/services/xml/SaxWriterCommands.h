// The SAX writer commands: a method writes an XML document into a document
// file it opened, piece by piece (declaration, DOCTYPE, comments, elements
// with attributes, text, CDATA, processing instructions), through the
// file's XMLQ7SaxWriter. Argument 1 of each is the document's reference
// number. Every command sets OK: 1 on success, 0 after an error it reports.
#pragma once

#include "language/core/CommandDispatcher.h"

namespace server::xml {

void SaxAddDoctypeCommand(language::CommandArgs* args, const language::CommandConstants&);  // 851
void SaxAddCommentCommand(language::CommandArgs* args, const language::CommandConstants&);  // 852
// 853 and 921 share one routine: constant 1 takes the attributes from
// variables (921).
void SaxStartElementCommand(language::CommandArgs* args, const language::CommandConstants&);  // 853
void SaxEndElementCommand(language::CommandArgs* args, const language::CommandConstants&);    // 854
void SaxAddCharactersCommand(language::CommandArgs* args,
                             const language::CommandConstants&);                          // 855
void SaxAddCDataCommand(language::CommandArgs* args, const language::CommandConstants&);  // 856
void SaxAddProcessingInstructionCommand(language::CommandArgs* args,
                                        const language::CommandConstants&);  // 857
void SaxStartDocumentCommand(language::CommandArgs* args,
                             const language::CommandConstants&);  // 858
void SaxStartElementByVariablesCommand(language::CommandArgs* args,
                                       const language::CommandConstants&);  // 921

}  // namespace server::xml
