/* A plug-in for the tests and the benchmark that walks the current
 * selection of a table through the host entry point, as plug-ins read and
 * change records: 6 counts the selection, 8 goes to its first record, 17
 * reads a field, 18 writes it, 2 saves the record and 3 goes to the next.
 * It also reads the structure (9, 10, 11, 12) so that a test sees what a
 * plug-in is told of it.
 *
 * Commands (the names list of its resources):
 *   1 Walk(&L;&L):L      table and longint field: adds 100 to the field of
 *                        every record of the selection, saving each, and
 *                        answers the sum of the values it read
 *   2 WalkOnly(&L;&L):L  the same walk reading only; answers the sum
 *   3 Describe(&L;&S)    table: "<tables> <name> <fields> <first field's
 *                        name>:<type>" into the string, or "error <n>"
 *   4 %Graph             an area routine: takes the area reference 77 when
 *                        created and counts its events in WalkAreaEvents
 *   5 OpenGraph:L        opens a window showing %Graph (67) and watches
 *                        the interprocess variable vWatched in it with
 *                        notifier id 31 (500); answers 1 when both worked
 *   6 CloseGraph:L       closes that window (68); answers its index
 *   7 NewLog(&S):L       asks the host for a new log file under the name
 *                        given (124); answers the error word
 *   8 RunDialog(&S;&S):L opens the form named by the first string as a
 *                        modal dialog (201), sets its variable mess0 to the
 *                        second (212), steps it (203) until it finishes, reads
 *                        mess0 back into the second string (211) and disposes
 *                        of it (202); answers 1 accepted, 0 cancelled, -1 no
 *                        such form, -3 not finished after 20 steps, or
 *                        -100 - the error word of a step
 *   9 SortInDialog(&S;&S):L opens the form named by the first string
 *                        (201), fills the text array aNames with Cid, Ann,
 *                        Bea (331, 229) and the longint array aOrder with
 *                        30, 10, 20 (239, 240), sorts them together by
 *                        aNames (553), and writes "names/order" read back
 *                        (218, 219) into the second string, then disposes of
 *                        the dialog (202); answers the sort's error word, or
 *                        -1 when no such form
 *  10 StructureInDialog(&S;&S):L opens the form named by the first string
 *                        (201), builds the structure list with the fields
 *                        into its variable vTables (235), counts its rows
 *                        (517), selects field 3 of table 2 (263), reads the
 *                        selected row, the rows and the selected table and
 *                        field (528, 517, 238), disposes of the list (236)
 *                        and counts again (517); writes "rows, error, row of
 *                        rows, table:field, rows after" into the second
 *                        string and disposes of the dialog (202); answers 0,
 *                        or -1 when no such form
 *  11 PictureAsGif(&P):O the picture converted by the host to GIF data
 *                        (254 with 'GIF '), answered as a BLOB; none when
 *                        the host gives no data
 *  12 %Recorder          an area routine that records each call as a line
 *                        "<what> m<message> w<when> <v>,<h> k<modifiers>
 *                        mode<mode> ref<area reference>" in WalkAreaLog
 *                        (what it was given, before it answers), takes the
 *                        area reference 88 when created, and answers by the
 *                        script of command 14
 *  13 AreaEvents(&S)     the codes of the events %Recorder received, idle
 *                        events (0) left out, separated by spaces, into the
 *                        string (the first 255 characters)
 *  14 AnswerAreaEvent(&L;&L;&L) code, message, modifiers: from now on
 *                        %Recorder answers an event of that code with that
 *                        message and modifiers (-1 leaves a field as it
 *                        came); code -1 forgets the script and the record
 *
 * The area's notification procedure counts its calls in
 * WalkNotifications and keeps the last id it was given in WalkLastId.
 *
 * A walk that meets an error word stops and answers -<error>. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "framework/system/HostCallback.h"

#define EXPORT __attribute__((visibility("default")))

static HostCallbackProc gHostEntry;
static void* gGraph;

EXPORT int32_t WalkAreaEvents;
EXPORT int32_t WalkNotifications;
EXPORT int32_t WalkLastId;

/* %Recorder's record and script. */
EXPORT char WalkAreaLog[16384];
EXPORT int32_t WalkAreaLogLength;
static char gAreaCodes[256];
static size_t gAreaCodesLength;
typedef struct AreaAnswer {
  int32_t code, message, modifiers;
} AreaAnswer;
static AreaAnswer gAreaAnswers[32];
static int gAreaAnswerCount;

static int16_t Host(int32_t selector, HostParamBlock* block) {
  if (gHostEntry == 0) return -1;
  gHostEntry(selector, block);
  return block->error;
}

static int32_t Walk(int16_t table, int16_t field, int write) {
  HostParamBlock block;
  memset(&block, 0, sizeof block);
  block.tableNumber = table;
  if (Host(6, &block) != 0) return -block.error;
  const int32_t count = block.longs[0];
  int32_t sum = 0;
  if (Host(8, &block) != 0) return -block.error;
  for (int32_t i = 0; i < count; ++i) {
    block.fieldNumber = field;
    if (Host(17, &block) != 0) return -block.error;
    const int32_t value = (int32_t)block.pointer;
    sum += value;
    if (write) {
      block.pointer = value + 100;
      if (Host(18, &block) != 0 || Host(2, &block) != 0) return -block.error;
    }
    if (Host(3, &block) != 0) return -block.error;
  }
  return sum;
}

static void Describe(int16_t table, unsigned char* out) {
  HostParamBlock block;
  memset(&block, 0, sizeof block);
  // Room for both names at their longest and the numbers: the description is
  // cut to 255 characters only when it is handed back.
  char text[2 * 256 + 64];
  if (Host(9, &block) != 0) {
    snprintf(text, sizeof text, "error %d", block.error);
  } else {
    const int32_t tables = block.longs[0];
    block.tableNumber = table;
    char name[256];
    if (Host(11, &block) != 0) {
      snprintf(text, sizeof text, "error %d", block.error);
    } else {
      memcpy(name, block.text + 1, block.text[0]);
      name[block.text[0]] = 0;
      Host(10, &block);
      const int32_t fields = block.longs[0];
      block.fieldNumber = 1;
      if (Host(12, &block) != 0) {
        snprintf(text, sizeof text, "error %d", block.error);
      } else {
        char first[256];
        memcpy(first, block.text + 1, block.text[0]);
        first[block.text[0]] = 0;
        snprintf(text, sizeof text, "%d %s %d %s:%d", tables, name, fields, first, block.longs[0]);
      }
    }
  }
  const size_t length = strlen(text) > 255 ? 255 : strlen(text);
  out[0] = (unsigned char)length;
  memcpy(out + 1, text, length);
}

static void Notified(void* area, int32_t** ids, int32_t count) {
  (void)area;
  ++WalkNotifications;
  if (count > 0) WalkLastId = (*ids)[count - 1];
}

static void Area(HostAreaEvent* event, HostAreaState* state) {
  ++WalkAreaEvents;
  if (event->what == 16) state->areaReference = 77;
}

static int32_t OpenGraph(void) {
  HostParamBlock block;
  memset(&block, 0, sizeof block);
  strcpy((char*)block.text2, "%Graph");
  const int16_t bounds[4] = {40, 40, 240, 440};
  memcpy(&block.longs[0], bounds, sizeof bounds);
  Host(67, &block);
  gGraph = block.handleOrPtr;
  if (gGraph == 0) return 0;
  memset(&block, 0, sizeof block);
  block.handleOrPtr = (void*)(intptr_t)77;
  block.longAddresses[0] = (void*)Notified;
  block.longs[1] = 31;
  block.byte8 = 1;
  memcpy(block.text, "\x08vWatched", 9);
  return Host(500, &block) == 0 ? 1 : 0;
}

static int32_t CloseGraph(void) {
  HostParamBlock block;
  memset(&block, 0, sizeof block);
  block.handleOrPtr = gGraph;
  Host(68, &block);
  gGraph = 0;
  return (int32_t)block.pointer;
}

static int32_t NewLog(const unsigned char* name) {
  HostParamBlock block;
  memset(&block, 0, sizeof block);
  memcpy(block.text, name, (size_t)name[0] + 1);
  return Host(124, &block);
}

static int32_t RunDialog(const unsigned char* form, unsigned char* message) {
  HostParamBlock block;
  memset(&block, 0, sizeof block);
  const size_t length = form[0] < 31 ? form[0] : 31;
  memcpy(block.text, form + 1, length);
  /* An empty rectangle: the dialog is centred. */
  int16_t bounds[4] = {0, 0, 0, 0};
  block.longAddresses[1] = bounds;
  block.shortArgument = 1;
  Host(201, &block);
  void* dialog = block.longAddresses[0];
  if (dialog == 0) return -1;
  memset(&block, 0, sizeof block);
  block.longAddresses[0] = dialog;
  strcpy((char*)block.text2, "mess0");
  memcpy(block.text, message, (size_t)message[0] + 1);
  Host(212, &block);
  int32_t outcome = -3;
  for (int step = 0; step < 20; ++step) {
    memset(&block, 0, sizeof block);
    block.longAddresses[0] = dialog;
    block.longs[2] = 0x4D414348; /* 'MACH' */
    if (Host(203, &block) != 0) {
      outcome = -100 - block.error;
      break;
    }
    if (block.byte9) {
      outcome = block.byte8 ? 0 : 1;
      break;
    }
  }
  memset(&block, 0, sizeof block);
  block.longAddresses[0] = dialog;
  strcpy((char*)block.text2, "mess0");
  Host(211, &block);
  memcpy(message, block.text, (size_t)block.text[0] + 1);
  memset(&block, 0, sizeof block);
  block.longAddresses[0] = dialog;
  Host(202, &block);
  return outcome;
}

/* One line of a sort: the process scope (1), the whole variable (-1), the
 * key mode and the array's name as a Str31 at +8. */
static void SortLine(HostLine* line, const char* name, uint8_t mode) {
  memset(line, 0, sizeof *line);
  const int16_t scope = 1, whole = -1;
  memcpy(line->bytes + 2, &scope, 2);
  memcpy(line->bytes + 4, &whole, 2);
  line->bytes[6] = mode;
  line->bytes[8] = (uint8_t)strlen(name);
  memcpy(line->bytes + 9, name, strlen(name));
}

static void Append(unsigned char* out, const unsigned char* text, size_t length) {
  size_t room = 255 - out[0];
  if (length > room) length = room;
  memcpy(out + 1 + out[0], text, length);
  out[0] = (unsigned char)(out[0] + length);
}

static int32_t SortInDialog(const unsigned char* form, unsigned char* out) {
  HostParamBlock block;
  memset(&block, 0, sizeof block);
  const size_t length = form[0] < 31 ? form[0] : 31;
  memcpy(block.text, form + 1, length);
  int16_t bounds[4] = {0, 0, 0, 0};
  block.longAddresses[1] = bounds;
  block.shortArgument = 1;
  block.pointer = 0x36353635; /* '6565' with byte 9: left hidden */
  block.byte9 = 1;
  Host(201, &block);
  void* dialog = block.longAddresses[0];
  if (dialog == 0) return -1;
  const char* names[3] = {"Cid", "Ann", "Bea"};
  const int32_t order[3] = {30, 10, 20};
  memset(&block, 0, sizeof block);
  block.longAddresses[0] = dialog;
  strcpy((char*)block.text2, "aNames");
  Host(331, &block);
  strcpy((char*)block.text2, "aOrder");
  Host(239, &block);
  for (int i = 0; i < 3; ++i) {
    memset(&block, 0, sizeof block);
    block.longAddresses[0] = dialog;
    strcpy((char*)block.text2, "aNames");
    block.longs[1] = i + 1;
    block.text[0] = (unsigned char)strlen(names[i]);
    memcpy(block.text + 1, names[i], block.text[0]);
    Host(229, &block);
    strcpy((char*)block.text2, "aOrder");
    block.longs[1] = 0;
    block.longs[2] = order[i];
    Host(240, &block);
  }
  memset(&block, 0, sizeof block);
  block.longAddresses[0] = dialog;
  block.lineCount = 2;
  SortLine(&block.lines[0], "aNames", 3);
  SortLine(&block.lines[1], "aOrder", 0);
  Host(553, &block);
  const int32_t sorted = block.error;
  out[0] = 0;
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) Append(out, (const unsigned char*)"/", 1);
    for (int i = 1; i <= 3; ++i) {
      memset(&block, 0, sizeof block);
      block.longAddresses[0] = dialog;
      strcpy((char*)block.text2, pass == 0 ? "aNames" : "aOrder");
      block.longs[1] = i;
      if (i > 1) Append(out, (const unsigned char*)",", 1);
      if (pass == 0) {
        Host(218, &block);
        Append(out, block.text + 1, block.text[0]);
      } else {
        Host(219, &block);
        char number[16];
        snprintf(number, sizeof number, "%d", (int)block.longs[2]);
        Append(out, (const unsigned char*)number, strlen(number));
      }
    }
  }
  memset(&block, 0, sizeof block);
  block.longAddresses[0] = dialog;
  Host(202, &block);
  return sorted;
}

/* A selector on the dialog's variable vTables; the block is left for the
 * caller to read. */
static void OnTables(int32_t selector, void* dialog, HostParamBlock* block) {
  block->longAddresses[0] = dialog;
  strcpy((char*)block->text2, "vTables");
  Host(selector, block);
}

static int32_t StructureInDialog(const unsigned char* form, unsigned char* out) {
  HostParamBlock block;
  memset(&block, 0, sizeof block);
  const size_t length = form[0] < 31 ? form[0] : 31;
  memcpy(block.text, form + 1, length);
  int16_t bounds[4] = {0, 0, 0, 0};
  block.longAddresses[1] = bounds;
  block.shortArgument = 1;
  block.pointer = 0x36353635; /* '6565' with byte 9: left hidden */
  block.byte9 = 1;
  Host(201, &block);
  void* dialog = block.longAddresses[0];
  if (dialog == 0) return -1;
  memset(&block, 0, sizeof block);
  block.fieldNumber = 1; /* with the fields */
  OnTables(235, dialog, &block);
  memset(&block, 0, sizeof block);
  OnTables(517, dialog, &block);
  const int32_t rows = block.longs[1];
  memset(&block, 0, sizeof block);
  block.tableNumber = 2;
  block.fieldNumber = 3;
  OnTables(263, dialog, &block);
  const int32_t selected = block.error;
  memset(&block, 0, sizeof block);
  OnTables(528, dialog, &block);
  const int32_t row = block.longs[1];
  memset(&block, 0, sizeof block);
  OnTables(517, dialog, &block);
  const int32_t open = block.longs[1];
  memset(&block, 0, sizeof block);
  OnTables(238, dialog, &block);
  const int table = block.tableNumber, field = block.fieldNumber;
  memset(&block, 0, sizeof block);
  OnTables(236, dialog, &block);
  memset(&block, 0, sizeof block);
  OnTables(517, dialog, &block);
  char text[128];
  snprintf(text, sizeof text, "%d, %d, %d of %d, %d:%d, %d", (int)rows, (int)selected, (int)row,
           (int)open, table, field, (int)block.longs[1]);
  out[0] = 0;
  Append(out, (const unsigned char*)text, strlen(text));
  memset(&block, 0, sizeof block);
  block.longAddresses[0] = dialog;
  Host(202, &block);
  return 0;
}

static void Record(const HostAreaEvent* event, const HostAreaState* state, int16_t mode) {
  char line[160];
  const int n = snprintf(line, sizeof line, "%u m%u w%u %d,%d k%u mode%d ref%d\n",
                         (unsigned)event->what, (unsigned)event->message, (unsigned)event->when,
                         (int)event->whereV, (int)event->whereH, (unsigned)event->modifiers,
                         (int)mode, (int)state->areaReference);
  /* A full record keeps what it has: the tests clear it between steps. */
  if (n > 0 && (size_t)WalkAreaLogLength + (size_t)n < sizeof WalkAreaLog) {
    memcpy(WalkAreaLog + WalkAreaLogLength, line, (size_t)n + 1);
    WalkAreaLogLength += n;
  }
  if (event->what != 0) {
    char code[16];
    const int c = snprintf(code, sizeof code, "%s%u", gAreaCodesLength > 0 ? " " : "",
                           (unsigned)event->what);
    if (c > 0 && gAreaCodesLength + (size_t)c < sizeof gAreaCodes) {
      memcpy(gAreaCodes + gAreaCodesLength, code, (size_t)c + 1);
      gAreaCodesLength += (size_t)c;
    }
  }
}

static void Recorder(HostAreaEvent* event, HostAreaState* state, int16_t mode) {
  Record(event, state, mode);
  if (mode == 0) state->areaReference = 88;
  for (int i = 0; i < gAreaAnswerCount; ++i) {
    if (gAreaAnswers[i].code != (int32_t)event->what) continue;
    if (gAreaAnswers[i].message != -1) event->message = (uint32_t)gAreaAnswers[i].message;
    if (gAreaAnswers[i].modifiers != -1) event->modifiers = (uint16_t)gAreaAnswers[i].modifiers;
  }
}

static void AreaEvents(unsigned char* out) {
  const size_t length = gAreaCodesLength > 255 ? 255 : gAreaCodesLength;
  out[0] = (unsigned char)length;
  memcpy(out + 1, gAreaCodes, length);
}

static void AnswerAreaEvent(int32_t code, int32_t message, int32_t modifiers) {
  if (code == -1) {
    gAreaAnswerCount = 0;
    WalkAreaLogLength = 0;
    WalkAreaLog[0] = 0;
    gAreaCodesLength = 0;
    gAreaCodes[0] = 0;
    return;
  }
  for (int i = 0; i < gAreaAnswerCount; ++i) {
    if (gAreaAnswers[i].code == code) {
      gAreaAnswers[i].message = message;
      gAreaAnswers[i].modifiers = modifiers;
      return;
    }
  }
  if (gAreaAnswerCount < (int)(sizeof gAreaAnswers / sizeof gAreaAnswers[0])) {
    AreaAnswer answer = {code, message, modifiers};
    gAreaAnswers[gAreaAnswerCount++] = answer;
  }
}

/* The host's picture conversion (254) of the picture's own handle. */
static void* PictureAsGif(void* picture) {
  HostParamBlock block;
  memset(&block, 0, sizeof block);
  block.handleOrPtr = picture;
  block.longs[1] = 0x47494620; /* 'GIF ' */
  Host(254, &block);
  return block.longAddresses[0];
}

EXPORT void QsevenPack(int32_t selector, void* params, void** data, int32_t* result) {
  (void)data;
  void** p = (void**)params;
  switch (selector) {
    case -1: {
      HostStartRecord* start = (HostStartRecord*)params;
      gHostEntry = start->hostEntry;
      start->reply = 0x0660;
      *result = 0;
      break;
    }
    case -2: gHostEntry = 0; break;
    case 1:
    case 2:
      HostSetResultNumber(result, Walk((int16_t) * (int32_t*)p[0], (int16_t) * (int32_t*)p[1],
                                       selector == 1));
      break;
    case 3: Describe((int16_t) * (int32_t*)p[0], (unsigned char*)p[1]); break;
    case 4: Area((HostAreaEvent*)p[0], (HostAreaState*)p[1]); break;
    case 5: HostSetResultNumber(result, OpenGraph()); break;
    case 6: HostSetResultNumber(result, CloseGraph()); break;
    case 7: HostSetResultNumber(result, NewLog((const unsigned char*)p[0])); break;
    case 8:
      HostSetResultNumber(result,
                          RunDialog((const unsigned char*)p[0], (unsigned char*)p[1]));
      break;
    case 9:
      HostSetResultNumber(result,
                          SortInDialog((const unsigned char*)p[0], (unsigned char*)p[1]));
      break;
    case 10:
      HostSetResultNumber(result,
                          StructureInDialog((const unsigned char*)p[0], (unsigned char*)p[1]));
      break;
    case 11: {
      void* gif = PictureAsGif(*(void**)p[0]);
      if (gif != 0) HostSetResultHandle(result, gif);
      break;
    }
    case 12: Recorder((HostAreaEvent*)p[0], (HostAreaState*)p[1], *(int16_t*)p[2]); break;
    case 13: AreaEvents((unsigned char*)p[0]); break;
    case 14: AnswerAreaEvent(*(int32_t*)p[0], *(int32_t*)p[1], *(int32_t*)p[2]); break;
    default: break;
  }
}
