// The comment template pane. Its text lives in the text editor; what the
// pane adds is the source it came from (loaded on focus, saved when the
// focus goes), the stored form, the stamps and the read-only state.
#include "debugger/ui/explorer/CommentEditor.h"

#include <cstdlib>
#include <cstring>

#include "engine/structure/StructureServices.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/core/VUniString.h"
#include "framework/system/DateTimeText.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VHandleStream.h"
#include "framework/system/VResourceFile.h"
#include "framework/ui/controls/text/VTeTextEditor.h"
#include "framework/ui/controls/text/VTeTextZone.h"
#include "framework/ui/views/VCommand.h"
#include "framework/ui/views/VCommandMgr.h"
#include "framework/ui/views/VFocusMgr.h"
#include "framework/ui/views/VKeySwitch.h"
#include "framework/ui/views/VPainter.h"
#include "language/commands/UserCommands.h"
#include "platform/Clock.h"
#include "platform/Memory.h"

namespace explorer {
namespace {

// The framework keys a read-only pane still lets through: page up, page
// down and the four arrows.
constexpr SInt16 kFirstMovingKey = 140;
// Both ends count, and HandleEventRecord tests the keys as one unbroken range: 139 is held back,
// 140 to 145 pass, 146 is held back.
constexpr SInt16 kLastMovingKey = 145;
// A modifier word below this has no modifier key down.
constexpr UInt16 kModifierKeys = 0x80;

// Uses the framework's memory manager when there is one, else the platform's call. Null is
// accepted, so callers can hand over handles that were never filled.
void DisposeAnyHandle(Handle h) {
  if (!h) return;
  if (VMemoryMgr* memory = Framework().memoryMgr)
    memory->DisposeHandle(h);
  else
    DisposeHandle(h);
}

// Writes the stored form into *block; false on a stream error.
bool WriteStoredForm(VTeTextEditor* editor, Handle* block) {
  // Read before the whole text is selected below, because the user's own selection is what the
  // record stores at its end.
  SInt32 start = 0, end = 0;
  editor->GetSelection(&start, &end);
  Handle text = editor->CopyTextHandle(true);
  // The style scrap of the whole text: select it all, copy, put the
  // selection back.
  editor->PushSelection();
  editor->SetSelection(0, editor->GetTextLength(true));
  Handle scrap = editor->CopyStyleScrap();
  editor->PopSelection();
  VHandleStream stream(block);
  // A fixed byte order keeps the stored record the same whatever the machine's own order is.
  stream.SetByteOrder(VStream::kBigEndian, -3);
  bool ok = stream.DoOpenWriting() == kStreamNoError;
  // Writes a length and then the bytes; a null or empty handle becomes a bare 0. The handle is
  // locked because *h is a plain pointer, which would go stale if the block moved while the stream
  // writes.
  const auto putBlock = [&](Handle h) {
    const SInt32 length = h ? SInt32(GetHandleSize(h)) : 0;
    if (stream.PutLong(length) != kStreamNoError) return false;
    if (length == 0) return true;
    HLock(h);
    const bool put = stream.PutData(*h, length) == kStreamNoError;
    HUnlock(h);
    return put;
  };
  // The order is the format: tag, version, styles, text, two zero longs, selection start and end.
  // With four-byte longs, no styles and 5 bytes of text that makes 4 + 4 + 4 + 9 + 8 + 8 = 37
  // bytes. The first failed write skips the rest.
  ok = ok && stream.PutLong(SInt32(kCommentRecordTag)) == kStreamNoError &&
       stream.PutLong(kCommentRecordVersion) == kStreamNoError && putBlock(scrap) &&
       putBlock(text) && stream.PutLong(0) == kStreamNoError &&
       stream.PutLong(0) == kStreamNoError && stream.PutLong(start) == kStreamNoError &&
       stream.PutLong(end) == kStreamNoError;
  // Closed even after a failed write, and a failure to close counts as well. The copies of text
  // and styles belong to this function and are disposed either way.
  if (stream.DoCloseWriting(true) != kStreamNoError) ok = false;
  DisposeAnyHandle(text);
  DisposeAnyHandle(scrap);
  return ok;
}

// Stores the bytes as (type, id) of the holder: an existing resource is
// resized and overwritten, else a new one with an empty name is added.
void StoreRecord(VResourceFile* holder, ResType type, SInt16 id, Handle record) {
  const SInt32 size = SInt32(GetHandleSize(record));
  // Locked across all the calls below, since *record is read after the holder has been asked to
  // find, resize or add a resource.
  HLock(record);
  if (Handle existing = holder->GetResource(type, id, nullptr)) {
    if (holder->SetResourceSize(existing, size)) {
      void* bytes = holder->LockResource(existing);
      if (bytes) std::memcpy(bytes, *record, size_t(size));
      holder->UnlockResource(existing);
      holder->WriteResource(existing);
    }
  } else {
    static const unsigned char kNoName[] = {0};
    holder->AddResource(type, id, kNoName, *record, size);
  }
  HUnlock(record);
}

}  // namespace

// Made on the first call and never deleted, so a pane that goes late in the program's end can
// still take itself off the list.
VChainListPtrOf<CommentEditor*>& CommentEditors() {
  // The panes are not the list's: each removes itself when it goes.
  static auto* editors = new VChainListPtrOf<CommentEditor*>();
  return *editors;
}

CommentEditor::CommentEditor(const VString& name, AreaSetupRecord* setup)
    : VPlugIn(nullptr, name, setup) {
  textEditor = new VTeTextEditor(this, true, false);
  SetMainView(textEditor);
  if (VResourceFile* app = Framework().resFile) {
    LoadCommands(app, kCommentCommandsId);
    LoadShortcuts(app, kCommentShortcutsId);
    // ReleasePainter answers a successful GetPainter only, so it stays inside this test.
    if (VPainter* own = GetPainter()) {
      BuildFromResource(own, app, kCommentToolBarId);
      ReleasePainter();
    }
  }
  // Comes after LoadCommands, because SetCommandValue passes over a number that has no command
  // yet.
  SetCommandValue(kCommentCommandReadOnly, 0);
  SetActive(true);
  textEditor->SetActive(true);
  CommentEditors().AddTail(this);
}

// CloseSource only releases the resource; it does not write the text. Saving happens in Save,
// which ResignTarget calls when the focus goes.
CommentEditor::~CommentEditor() {
  CloseSource();
  // The editor is the pane's child: deleting it now takes it off the
  // pane's children, so the pane's teardown does not meet it again. After
  // the area's close it is gone already (BeginDestroy).
  delete textEditor;
  textEditor = nullptr;
  CommentEditors().Remove(this, true);
}

// While the pane is read-only, plain keys other than the moving keys stop here and are answered as
// handled. Keys with a modifier go on to the base class, so command shortcuts still arrive; so
// does everything that is not a key.
void CommentEditor::HandleEventRecord(AreaSetupRecord* setup) {
  if (setup && setup->event && readOnly) {
    EventRecord& event = *setup->event;
    if ((event.what == kAreaKindKeyDown || event.what == kAreaKindKeyRepeat) &&
        event.modifiers < kModifierKeys) {
      const VKeySwitch key(event, true);
      if (key.key < kFirstMovingKey || key.key > kLastMovingKey) {
        // The reply goes into the field that came in with the event, so the key has to be decoded
        // before this line.
        event.message = kAreaReplyHandled;
        return;
      }
    }
  }
  VPlugIn::HandleEventRecord(setup);
}

void CommentEditor::BeginDestroy() {
  CloseSource();
  // Cleared before the base class tears down its children, the editor among them. From here on the
  // methods that test textEditor do nothing, and the destructor's delete meets null.
  textEditor = nullptr;
  VPlugIn::BeginDestroy();
}

void CommentEditor::ResignTarget(VFrame* newTarget) {
  if (!IsTarget()) return;
  // Saves and closes while the pane is still the target. Closing makes the next BecomeTarget read
  // the resource again.
  Save(true);
  VPlugIn::ResignTarget(newTarget);
}

void CommentEditor::BecomeTarget() {
  if (IsTarget() || !textEditor) return;
  VPlugIn::BecomeTarget();
  // The text takes the keys: the pane's only frame that can.
  if (VFocusMgr* focus = GetFocusManager(); focus && focus->GetFocus() != textEditor->GetZone())
    textEditor->GetZone()->RequestTarget();
  // The source was closed when the focus went, so LoadText reads it afresh and picks up a change
  // made meanwhile, as well as a new read-only state.
  if (holder) LoadText(holder, resourceType, resourceId, false);
}

SInt32 CommentEditor::HandleMessage(VFrame* sender, SInt32 message, intptr_t param) {
  switch (message) {
    case kCommandUndo:
    case kCommandRedo:
    case kCommandCut:
    case kCommandPaste:
    case kCommandClear:
      // Answering 1 claims the command, so the base class never gets to carry it out. Commands not
      // listed, such as copy, still go through.
      if (readOnly) return 1;
      break;
    default: break;
  }
  return VPlugIn::HandleMessage(sender, message, param);
}

SInt32 CommentEditor::DoCommand(VFrame* sender, SInt32 command, intptr_t param) {
  if (!textEditor) return 0;
  // Font, size, colour and style commands carry their choice in the command object itself; the
  // value is 0 when the pane has no such command.
  VCommand* held = FindCommand(command);
  const SInt32 value = held ? held->GetLongValue() : 0;
  switch (command) {
    case kCommandUndo:
    case kCommandRedo:
    case kCommandCut:
    case kCommandPaste:
    case kCommandClear:
      if (readOnly) return 0;
      return textEditor->GetZone()->HandleMessage(sender, command, param);
    case kCommentCommandFont: {
      if (!held) return 0;
      VStr<255> name;
      held->GetValueText(name);
      textEditor->SetFontByName(name);
      return 1;
    }
    case kCommentCommandSize: {
      if (!held) return 0;
      VStr<255> text;
      held->GetValueText(text);
      char digits[32] = {};
      text.ToCString(digits, sizeof digits, kCharSetMacRoman);
      const long size = std::strtol(digits, nullptr, 10);
      // strtol gives 0 for text that does not start with a number, and the upper bound keeps the
      // cast to SInt16 from wrapping. "12" sets 12; "abc" or 40000 changes nothing, though the
      // command still counts as handled.
      if (size > 0 && size <= 0x7FFF) textEditor->SetSize(SInt16(size));
      return 1;
    }
    case kCommentCommandColor:
      // The value packs red, green and blue from the high byte down: 0x00FF8040 gives 255, 128 and
      // 64.
      textEditor->SetTextColorRGB(UInt8(UInt32(value) >> 16), UInt8(UInt32(value) >> 8),
                                  UInt8(value));
      return 1;
    case kCommentCommandBold: textEditor->SetBold(value != 0); return 1;
    case kCommentCommandItalic: textEditor->SetItalic(value != 0); return 1;
    case kCommentCommandUnderline: textEditor->SetUnderline(value != 0); return 1;
    case kCommentCommandUserStamp: InsertUserStamp(expandStamps); return 1;
    case kCommentCommandDateStamp: InsertDateStamp(expandStamps); return 1;
    case kCommentCommandTimeStamp: InsertTimeStamp(expandStamps); return 1;
    default: return 0;
  }
}

// Reads the text again when the source differs, the text was changed or the source is closed;
// otherwise it leaves the text alone and answers true. Without saveFirst, changes not yet saved
// are lost.
bool CommentEditor::LoadText(VResourceFile* from, ResType type, SInt16 id, bool saveFirst) {
  if (!textEditor) return false;
  bool loaded = true;
  if (!IsSameSource(from, type, id) || IsModified() || !sourceOpen) {
    // Must come before CloseSource and SetSource: Save writes only while the source is open, and
    // to the old holder, type and id.
    if (saveFirst) Save(false);
    CloseSource();
    loaded = textEditor->LoadFromResource(from, type, id, true);
    textEditor->SetSize(kCommentTextSize);
    textEditor->SetSelection(0, 0);
    // Loading and setting the size are not edits; a set flag here would make the next Save write
    // the text back and the next LoadText read it again.
    textEditor->SetChanged(false);
  }
  // True after every load above, as CloseSource has just cleared the flag. A resource held
  // elsewhere makes the pane read-only.
  if (!sourceOpen) {
    SetReadOnly(SetSource(from, type, id));
    SetCommandValue(kCommentCommandReadOnly, IsReadOnly() ? 1 : 0);
    if (!IsReadOnly()) textEditor->SetActive(true);
  }
  return loaded;
}

// False does not always mean a failure: a read-only pane, an unchanged text or a null file also
// end here with nothing written. Listeners are told only after the record has been stored.
bool CommentEditor::SaveText(VResourceFile* to, ResType type, SInt16 id) {
  if (!textEditor || readOnly || !IsModified() || !to) return false;
  Handle record = nullptr;
  const bool streamed = WriteStoredForm(textEditor, &record);
  if (streamed && record && SInt32(GetHandleSize(record)) < kCommentRecordLimit) {
    StoreRecord(to, type, id, record);
    structure::NotifyResourceListeners(type, id, structure::kResourceChanged);
  }
  DisposeAnyHandle(record);
  textEditor->SetChanged(false);
  return streamed;
}

bool CommentEditor::LoadDefault(VResourceFile* from, ResType type, SInt16 id) {
  if (!from || !textEditor) return false;
  const bool loaded =
      textEditor->LoadFromResource(from, kCommentTemplateType, kCommentTemplateId, true);
  if (!loaded) return false;
  // The text has just come from the template and counts as unchanged, and SaveText refuses
  // unchanged text; the mark lets it be stored under the caller's type and id.
  textEditor->SetChanged(true);
  SaveText(from, type, id);
  return true;
}

void CommentEditor::Save(bool close) {
  if (sourceOpen) SaveText(holder, resourceType, resourceId);
  if (close) CloseSource();
}

// Only the flag is dropped; holder, type and id stay, so BecomeTarget can load the same source
// again. A second call returns at once, which keeps BeginDestroy followed by the destructor from
// releasing the resource twice.
void CommentEditor::CloseSource() {
  if (!sourceOpen) return;
  if (holder) holder->ReleaseResourceById(resourceType, resourceId);
  sourceOpen = false;
}

void CommentEditor::Revert() {
  // Without the mark LoadText would see the same open, unchanged source and keep the text. Passing
  // false for saveFirst then throws the edits away.
  SetModified(true);
  LoadText(holder, resourceType, resourceId, false);
}

void CommentEditor::SetBounds(const VRect& rect) {
  if (!textEditor) return;
  textEditor->MoveTo(rect.GetLeft(), rect.GetTop(), false);
  textEditor->ResizeTo(rect.GetWidth(), rect.GetHeight(), true);
}

// A null file matches any holder, so type and id alone decide.
bool CommentEditor::IsSameSource(VResourceFile* other, ResType type, SInt16 id) const {
  return type == resourceType && id == resourceId && (other == holder || other == nullptr);
}

// Without expansion the marker #N goes into the text in place of the name; the date and time
// stamps do the same with #D and #H.
void CommentEditor::InsertUserStamp(bool expand) {
  if (!expand) {
    InsertStamp(VStr<4>("#N"));
    return;
  }
  Str255 name = {0};
  language::commands::CurrentUserName(name);
  VStr<255> text;
  // The name is a Pascal string, so its length is name[0] and its characters start one byte later.
  text.FromBlock(name + 1, 0, name[0], kCharSetMacRoman, nullptr);
  InsertStamp(text);
}

void CommentEditor::InsertDateStamp(bool expand) {
  if (!expand) {
    InsertStamp(VStr<4>("#D"));
    return;
  }
  UInt32 seconds = 0;
  GetDateTime(&seconds);
  DateTimeRec now{};
  SecondsToDate(seconds, &now);
  VStr<255> text;
  text.SetDateText(DateRecord{now.day, now.month, now.year}, 3);
  InsertStamp(text);
}

void CommentEditor::InsertTimeStamp(bool expand) {
  if (!expand) {
    InsertStamp(VStr<4>("#H"));
    return;
  }
  UInt32 seconds = 0;
  GetDateTime(&seconds);
  Str255 time = {0};
  // Format 2: hours and minutes, no seconds.
  TimeToText(SInt32(seconds % 86400), time, 2);
  VStr<255> text;
  text.FromBlock(time + 1, 0, time[0], kCharSetMacRoman, nullptr);
  InsertStamp(text);
}

void CommentEditor::SetExpandStamps(bool expand) { expandStamps = expand; }
bool CommentEditor::GetExpandStamps() const { return expandStamps; }
void CommentEditor::SetModified(bool modified) {
  if (textEditor) textEditor->SetChanged(modified);
}
// False without an editor, so SaveText has nothing to write once the pane is being torn down.
bool CommentEditor::IsModified() const { return textEditor && textEditor->IsChanged(); }

void CommentEditor::SetReadOnly(bool on) {
  readOnly = on;
  if (textEditor) textEditor->SetActive(!on);
  SetCommandValue(kCommentCommandReadOnly, on ? 1 : 0);
}

bool CommentEditor::IsReadOnly() const { return readOnly; }

// Answers whether the resource is held elsewhere, which LoadText turns into the read-only state.
// With a null file only holder changes, and the answer is false.
bool CommentEditor::SetSource(VResourceFile* from, ResType type, SInt16 id) {
  holder = from;
  if (!from) return false;
  bool heldElsewhere = false;
  const Handle resource = from->GetResource(type, id, &heldElsewhere);
  // A resource that does not exist yet cannot be held by anyone, so the pane stays editable and
  // the first save adds it through StoreRecord.
  if (!resource) heldElsewhere = false;
  resourceType = type;
  resourceId = id;
  sourceOpen = true;
  return heldElsewhere;
}

void CommentEditor::InsertStamp(const VString& text) {
  if (!textEditor) return;
  textEditor->ReplaceText(-1, -1, text);
  // Marks the stamp as an edit, as SaveText skips text that is not marked changed.
  textEditor->SetChanged(true);
}

// A number without a command is passed over, so this also works when no command resources were
// loaded.
void CommentEditor::SetCommandValue(SInt32 number, SInt32 value) {
  if (VCommand* command = FindCommand(number)) command->SetLongValue(nullptr, value, 1);
}

}  // namespace explorer
