// The language's reading of the references written into texts between '<'
// and '>' (window titles, static texts of forms, help and tip texts): the
// text between the signs is method text. It is tokenized for the table the
// text belongs to, evaluated as an expression, and its value written as the
// debugger would show it (DisplayTexts.h). A text values comes back whole.
//
// A reference that is not an expression the language can read stays as
// written: one holding a name the tokenizer cannot resolve, one that would
// assign, and one whose evaluation raises a language error. Evaluating a
// reference never shows the runtime error dialog and leaves the process's
// pending error as it found it.
#pragma once

#include <string>

#include "platform/MacTypes.h"

class RecordBuffer;

namespace language {

// A TextReferenceResolver (engine/index/relations/TextReferences.h). Fields
// read the current record of their table in the running process, which is
// the record the engine's callers pass; `record` and `context` are not read.
bool ResolveTextReference(const std::string& reference, SInt16 table, const RecordBuffer* record,
                          void* context, std::string* text);

}  // namespace language
