// References written into texts between '<' and '>' (window titles, static
// texts of forms, help and tip texts) and replaced by the current values of
// what they name. What a reference may name and how a value is formatted
// belong to the language: it installs a resolver at start-up. Without one,
// a field reference ("[Table]Field", or "Field" of the given table) is
// resolved against the given record and formatted plainly. A reference
// that cannot be resolved stays as written, with its signs.
#pragma once

#include <string>

#include "platform/MacTypes.h"

class RecordBuffer;

// Resolves one reference (the text between the signs) for a table and its
// record (table 0 or no record: what the language reaches on its own) and
// an object context (or null). False leaves the reference as written.
using TextReferenceResolver = bool (*)(const std::string& reference, SInt16 table,
                                       const RecordBuffer* record, void* context,
                                       std::string* text);
void SetTextReferenceResolver(TextReferenceResolver resolver);

// True when the text holds a '<' followed later by a '>' (in a double-byte
// script only single-byte characters count).
bool TextHasReference(const void* text, SInt32 length);
// Replaces every reference of the text by its value, for the table and record.
std::string ResolveReferences(const std::string& text, SInt16 table, const RecordBuffer* record,
                              void* context);
// The same in a text handle, which may change size; -108 when it cannot grow.
[[nodiscard]] OSErr ResolveFieldReferencesInText(Handle text, SInt16 table,
                                                 const RecordBuffer* record);
[[nodiscard]] OSErr ExpandTextReferences(Handle text, void* objectContext, void* unused = nullptr);
// A title ":list,item" is replaced by that 'STR#' item first; then the
// references are replaced and the result cut to maxLength (a Pascal string).
void ExpandWindowTitle(StringPtr title, SInt16 maxLength, SInt16 table, const RecordBuffer* record,
                       SInt16 flag = 0);
