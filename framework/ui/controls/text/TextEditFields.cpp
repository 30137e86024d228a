/*
 * Fills and reads plain TextEdit fields whose inline input arrives through a text-services
 * document, and starts or ends the text engine. Setting a field replaces its document, hands the
 * new document's record the two shared hooks and the field's address, then swaps the text;
 * afterwards the post-update hook finds the field by that address and marks it changed. The hooks
 * have to exist before a field is set, because the record takes whatever values the globals hold
 * at that moment. The system's answers are kept in two more globals after the first question.
 */
#include "framework/ui/controls/text/TextEditFields.h"

#include <cstring>
#include <vector>

#include "framework/core/VString.h"
#include "framework/system/VSystem.h"
#include "framework/ui/views/VFrame.h"
#include "platform/Gestalt.h"
#include "platform/Memory.h"
#include "platform/draw/TextObjects.h"

namespace {

constexpr OSType kTSMTextEditSelector = 0x746D5445;  // 'tmTE'

TSMTEPreUpdateUPP gFieldPreUpdate = nullptr;
TSMTEPostUpdateUPP gFieldPostUpdate = nullptr;

// -1: not asked yet.
SInt8 gHasTextEngine = -1;
SInt8 gHasTSMTextEdit = -1;

void FieldPreUpdate(TEHandle, intptr_t) {}

// Inline input changed the field's text.
void FieldPostUpdate(TEHandle, SInt32, SInt32, SInt32, SInt32, SInt32, intptr_t refCon) {
  if (auto* field = reinterpret_cast<TextEditFieldData*>(refCon)) field->changed = 1;
}

}  // namespace

void SetTextEditFieldText(VFrame* frame, TextEditFieldData* field, const VString& value) {
  if (!field) return;
  if (field->document) {
    (void)DeactivateTSMDocument(field->document);
    (void)DeleteTSMDocument(field->document);
    field->document = nullptr;
  }
  const OSType types[] = {kTSMTEInterfaceType};
  TSMTERecHandle record = nullptr;
  // For this interface type the last argument is where the new document's input record is
  // returned, so record stays null unless one was made. A failure only costs the field its inline
  // input: the text below is set all the same.
  if (NewTSMDocument(1, types, &field->document, reinterpret_cast<intptr_t>(&record)) != noErr) {
    field->document = nullptr;
  } else if (record) {
    (*record)->textH = field->text;
    (*record)->preUpdateProc = gFieldPreUpdate;
    (*record)->postUpdateProc = gFieldPostUpdate;
    (*record)->updateFlag = kTSMTEAutoScroll;
    (*record)->refCon = reinterpret_cast<intptr_t>(field);
  }
  if (field->text) {
    // TextEdit holds at most 32767 characters, so this range covers the whole text whatever its
    // length.
    TESetSelect(0, 32767, field->text);
    TEDelete(field->text);
    if (!value.IsNull()) {
      if (value.IsMacRoman()) {
        const void* bytes = value.LockBuffer();
        TEInsert(bytes, value.GetLength(), field->text);
        value.UnlockBuffer();
      } else {
        // Room for what the conversion may make of each character.
        std::vector<char> buffer(size_t(value.GetLength()) + 100, 0);
        value.ToCString(buffer.data(), SInt32(buffer.size()), kCharSetMacRoman);
        TEInsert(buffer.data(), SInt32(std::strlen(buffer.data())), field->text);
      }
    }
    TESetSelect(0, 0, field->text);
  }
  if (frame) frame->Invalidate(1);
}

void GetTextEditFieldText(const TextEditFieldData* field, VString& out) {
  if (!field || !field->text || (*field->text)->teLength == 0) {
    out.Clear();
    return;
  }
  Handle text = TEGetText(field->text);
  // Locked because FromBlock gets a bare pointer into the handle, which a move of the heap would
  // leave stale.
  HLock(text);
  out.Clear();
  out.FromBlock(*text, 0, (*field->text)->teLength, kCharSetMacRoman, nullptr);
  HUnlock(text);
}

void CreateFieldHooks() {
  if (!gFieldPreUpdate) gFieldPreUpdate = NewTSMTEPreUpdateUPP(&FieldPreUpdate);
  if (!gFieldPostUpdate) gFieldPostUpdate = NewTSMTEPostUpdateUPP(&FieldPostUpdate);
}

void DisposeFieldHooks() {
  if (gFieldPreUpdate) DisposeTSMTEPreUpdateUPP(gFieldPreUpdate);
  if (gFieldPostUpdate) DisposeTSMTEPostUpdateUPP(gFieldPostUpdate);
  gFieldPreUpdate = nullptr;
  gFieldPostUpdate = nullptr;
}

TSMTEPreUpdateUPP GetFieldPreUpdateHook() { return gFieldPreUpdate; }
TSMTEPostUpdateUPP GetFieldPostUpdateHook() { return gFieldPostUpdate; }

void InitTextEngine() {
  if (!HasTextEngine()) return;
  // Font 0, the engine's size, the system's encoding, the engine's style.
  const TXNMacOSPreferredFontDescription font{0, Fixed(-1), TextEncoding(-3), kTXNDefaultFontStyle};
  (void)TXNInitTextension(&font, 1, 0);
}

void TermTextEngine() {
  // Uses the kept answer, so the end takes the same branch as the start unless the answers were
  // reset in between.
  if (HasTextEngine()) TXNTerminateTextension();
}

bool HasTextEngine() {
  if (gHasTextEngine < 0) {
    const SInt32 version = VSystem::GetSystemVersion();
    // The comparison is signed, so a negative version counts as too old: 0x0900 gives 1, while
    // 0x08FF and -1 give 0.
    gHasTextEngine = version >= 0x0900 ? 1 : 0;
  }
  return gHasTextEngine != 0;
}

bool HasTSMTextEdit() {
  if (gHasTSMTextEdit < 0) {
    SInt32 response = 0;
    gHasTSMTextEdit = Gestalt(kTSMTextEditSelector, &response) == noErr && (response & 1) ? 1 : 0;
  }
  return gHasTSMTextEdit != 0;
}

void ResetTextServiceAnswersForTests() {
  gHasTextEngine = -1;
  gHasTSMTextEdit = -1;
}
