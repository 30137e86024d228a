// The factory of watch types, the items' stream form and the decoding of
// row ids.

#include "debugger/watches/WatchStreams.h"

#include <new>

#include "debugger/watches/AWatchActivityItems.h"
#include "debugger/watches/AWatchCacheItems.h"
#include "debugger/watches/AWatchCategory.h"
#include "debugger/watches/WatchInfoItems.h"
#include "framework/system/VStreamVIT.h"
#include "language/core/VariableAccess.h"

namespace debugger {

using language::AWatch;

namespace {

// A Pascal string of length 0, for constructors that demand a name. ReadWatch calls
// LoadFromStreamVIT on the item straight after making it, so the payload is read into it before a
// caller sees it.
const UInt8 kNoName[1] = {0};

// Kinds that share a class pass their number on to the constructor, because the class alone would
// not tell them apart. Kinds not listed fall through to NewCacheCategory, and a null from there is
// the answer for an unknown kind.
AWatch* NewCategoryOfKind(SInt32 kind) {
  switch (kind) {
    case kWatchKindLineObjects: return new AWatchLineObjects;
    case kWatchKindVariables: return new AWatchVariables;
    case kWatchKindInterprocess:
    case kWatchKindProcessVariables: return new AWatchVarTable(kind);
    case kWatchKindLocals: return new AWatchVarLocals;
    case kWatchKindParameters: return new AWatchVarParam;
    case kWatchKindTables: return new AWatchFields;
    case kWatchKindSemaphores:
    case kWatchKindSets:
    case kWatchKindProcesses:
    case kWatchKindNamedSelections: return new AWatchCountedList(kind);
    case kWatchKindInformation: return new AWatchInfoCategory;
    case kWatchKindConstants: return new AWatchConstants;
    case kWatchKindClientServer:
    case kWatchKindTimeInCommunication:
    case kWatchKindScheduler:
    case kWatchKindWebServer:
    case kWatchKindTcp: return new AWatchInfoCategory(kind);
    default: return NewCacheCategory(kind);
  }
}

}  // namespace

// The kind counts for the category type and is ignored for the others. Zeros and empty names are
// mere starting values for a later load.
AWatch* NewWatchOfType(SInt32 type, SInt32 kind) {
  switch (type) {
    case language::kWatchCategory: return NewCategoryOfKind(kind);
    case language::kWatchInterprocessVariable:
    case language::kWatchProcessVariable: return new language::AWatchVariable(type, kNoName);
    case language::kWatchLocalVariable: return new language::AWatchLocalVariable(kNoName);
    case language::kWatchParameter: return new language::AWatchParameter(0);
    case language::kWatchSet: return new language::AWatchSet(kNoName);
    case language::kWatchSemaphore: return new language::AWatchSemaphore(kNoName);
    case language::kWatchTable: return new language::AWatchFile(0);
    case language::kWatchField: return new language::AWatchField(0, 0);
    case language::kWatchExpression: return new language::AWatchExpression(nullptr, nullptr);
    case language::kWatchProcess: return new language::AWatchProcess(0);
    case language::kWatchNamedSelection: return new language::AWatchNamedSelection(kNoName);
    case language::kWatchSelf: return new language::AWatchSelf;
    case language::kWatchConstant: return new language::AWatchConstant(kNoName);
    case language::kWatchConstantGroup: return new language::AWatchConstantGroup(0, kNoName);
    case language::kWatchDefaultTable: return new AWatchDefaultTable;
    case language::kWatchLockedRecords: return new language::AWatchLockedRecords(0);
    case kWatchExecutionCycle:
    case kWatchStackSpace:
    case kWatchMinStackSpace:
    case kWatchFreeMem:
    case kWatchInTransaction:
    case kWatchAutoAller:
    case kWatchAutoRetour:
    case kWatchTriggerLevel:
    case kWatchSearchLimit:
    case kWatchMemoryLoad: return new AWatchInfoItem(type);
    case kWatchSearchDestination: return new AWatchSearchDestination;
    case kWatchDebug: return new AWatchDebug(0);
    default: {
      // The activity factory is asked first and the cache factory last, so a type neither knows,
      // such as 99, comes out as null.
      if (AWatch* activity = NewActivityItem(type)) return activity;
      return NewCacheItem(type);
    }
  }
}

AWatch* ReadWatch(VStreamVIT* stream) {
  SInt32 type = 0;
  SInt32 kind = 0;
  if (stream->GetLong(&type) != 0) return nullptr;
  // The kind is read for a category alone. Taking it for another type would swallow the first four
  // bytes of that item's payload and put every later read out of step.
  if (type == language::kWatchCategory && stream->GetLong(&kind) != 0) return nullptr;
  AWatch* item = nullptr;
  try {
    item = NewWatchOfType(type, kind);
  } catch (const std::bad_alloc&) {
    // Running out of memory is reported like an unknown type, so callers have one failure to
    // handle: null.
    return nullptr;
  }
  // The memory item's index is not part of its form; a category's kind was
  // read above to choose its class.
  if (item == nullptr || item->LoadFromStreamVIT(stream, 0) != 0) {
    // Shared by both failures: deleting a null item does nothing, and a partly loaded one has no
    // other owner yet.
    delete item;
    return nullptr;
  }
  return item;
}

SInt32 WriteWatch(AWatch* item, VStreamVIT* stream) {
  const SInt32 type = item->Type();
  const SInt32 err = stream->PutLong(&type);
  if (err != 0) return err;
  // A category's payload is its kind; the information items have none.
  return item->SaveToStreamVIT(stream);
}

bool DecodeWatchItemID(UInt32 id, language::AWatchRef* holder) {
  // Done before the first return, so each false below leaves the holder empty and not with its
  // earlier item.
  holder->ReleaseWatch();
  AWatch* item = nullptr;
  if (id < language::kWatchIdFirstParameter) return false;
  // The range is tested before the form bits because parameter ids are plain numbers: 33 ends in
  // the bits 01, just as a table id does.
  if (id <= language::kWatchIdLastParameter) {
    // The number counts from the start of the range: with parameters starting at 32, id 255 gives
    // 223.
    item = new language::AWatchParameter(SInt16(id - language::kWatchIdFirstParameter));
  } else {
    switch (id & language::kWatchIdFormMask) {
      // Found, not created, so the row and the holder share one item. A null result goes on to
      // SetWatch and makes the function return false.
      case language::kWatchIdObject: item = language::FindLiveWatchItem(id); break;
      case language::kWatchIdTableField: {
        // The table sits from bit 18 up and the field in bits 2 to 17. For (5 << 18) | (7 << 2) |
        // 1, which is 1310749, the shifts give table 5 and field 7.
        const SInt16 table = SInt16(id >> 18);
        const SInt16 field = SInt16((id >> 2) & 0xFFFF);
        // Field 0 stands for the table itself. The cast gives both branches of the conditional one
        // pointer type.
        item = field != 0 ? static_cast<AWatch*>(new language::AWatchField(table, field))
                          : new language::AWatchFile(table);
        break;
      }
      default: {
        UInt8 scope = 0;
        Str255 name;
        if (!language::FindWatchVariableId(id, &scope, name)) return false;
        auto* variable = new language::AWatchVariable(scope == kInterprocessScope
                                                          ? language::kWatchInterprocessVariable
                                                          : language::kWatchProcessVariable,
                                                      name);
        // A variable that went names nothing any more.
        if (!variable->Resolve()) {
          // The holder has not been given the variable yet, so it must be deleted here.
          delete variable;
          return false;
        }
        item = variable;
        break;
      }
    }
  }
  holder->SetWatch(item);
  return item != nullptr;
}

SInt32 WriteWatchListEntry(VStreamVIT* stream, AWatch* item, UInt32 flags) {
  const UInt8 more = 1;
  // Each later write runs only while err is 0, so the first error is the one returned and nothing
  // is written after it.
  SInt32 err = stream->WriteData(&more, 1);
  if (err == 0) err = WriteWatch(item, stream);
  const SInt32 word = SInt32(flags);
  if (err == 0) err = stream->PutLong(&word);
  return err;
}

SInt32 WriteWatchListEnd(VStreamVIT* stream) {
  const UInt8 end = 0;
  return stream->WriteData(&end, 1);
}

bool ReadWatchListEntry(VStreamVIT* stream, AWatch** item, UInt32* flags) {
  *item = nullptr;
  *flags = 0;
  UInt8 more = 0;
  // A mark other than 1 ends the list, as does a failed read. The caller cannot tell a proper end
  // from damage by the result alone.
  if (stream->ReadData(&more, 1) != 0 || more != 1) return false;
  // Kept in a local until the flags are read too, so that *item stays null on failure and the
  // caller never owns half a row.
  AWatch* read = ReadWatch(stream);
  if (read == nullptr) return false;
  SInt32 word = 0;
  if (stream->GetLong(&word) != 0) {
    delete read;
    return false;
  }
  *item = read;
  *flags = UInt32(word);
  return true;
}

}  // namespace debugger
