// Plain TextEdit fields with inline input, and the start-up and end of the
// framework's text services.
//
// A TextEdit field is a frame of the input filters' users whose own data
// begins with a TextEdit record, the field's text-services document (null
// when none) and a changed byte; the helpers take those three members and
// the frame itself (for invalidation). Its inline input becomes part of
// the text through the fields' hooks, and the post-update hook sets the
// changed byte.
//
// The hooks exist from CreateFieldHooks (the framework's start) to
// DisposeFieldHooks (its end); the framework's start-up calls
// CreateZoneHooks, InitTextEngine and CreateFieldHooks in this order and
// its end DisposeZoneHooks, TermTextEngine and DisposeFieldHooks.
#pragma once

#include "platform/draw/TextEdit.h"
#include "platform/draw/TextServices.h"

class VFrame;
class VString;

struct TextEditFieldData {
  TEHandle text = nullptr;
  TSMDocumentID document = nullptr;
  UInt8 changed = 0;
};

// Replaces the field's text by the value (empty when null): a new 'tmTE'
// document is made for it (the old one deleted), its input record taking the
// fields' hooks, auto-scroll and the field as reference constant; the
// insertion point goes to 0 and the frame is invalidated (mode 1).
void SetTextEditFieldText(VFrame* frame, TextEditFieldData* field, const VString& value);
// The field's text as Mac Roman; an empty field gives an empty string, not
// a null one.
void GetTextEditFieldText(const TextEditFieldData* field, VString& out);

// The fields' hook values.
void CreateFieldHooks();
void DisposeFieldHooks();
TSMTEPreUpdateUPP GetFieldPreUpdateHook();
TSMTEPostUpdateUPP GetFieldPostUpdateHook();

// The text engine (platform/draw/TextObjects.h) when HasTextEngine: one
// default font (id 0, size -1, encoding -3, style 255).
void InitTextEngine();
void TermTextEngine();
// The system version is 0x0900 or more (and not negative); asked once.
bool HasTextEngine();
// Gestalt 'tmTE' answers without error with bit 0 set; asked once.
bool HasTSMTextEdit();

// Forgets the answers HasTextEngine and HasTSMTextEdit keep (tests that
// change the system version or Gestalt).
void ResetTextServiceAnswersForTests();
