/* A plug-in for the tests of the record services: it walks a table's
 * selection, reads and writes fields of every type, copies a record through
 * a record image, and queries and sorts by criteria lines, all through the
 * host entry point it gets in the start record. What it read goes to
 * WalkRecord, one line per fact, for the test to compare.
 *
 * Commands (parameters are int32 buffers):
 *   1 Walk(table; field)          first, then next until the end; answers
 *                                 the sum of the longint field, records
 *                                 "at <position> <value>" per record
 *   2 WriteAll(table)             writes every field of the current record
 *                                 (the real as an 80-bit value), saves it,
 *                                 reads each back and records it
 *   3 Copy(table; from; to)       the record at position `from` made into
 *                                 an image and applied to the one at `to`
 *   4 Find(table; field; least)   query "field >= least", then sort by the
 *                                 field, descending; answers the count
 * Every command answers -1 when the host refused a call, with the selector
 * and its error word recorded. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "framework/system/HostCallback.h"

#define EXPORT __attribute__((visibility("default")))

EXPORT char WalkRecord[16384];

static HostCallbackProc gHost;
static size_t gUsed;

static void Note(const char* line) {
  size_t length = strlen(line);
  if (gUsed + length + 2 >= sizeof WalkRecord) return;
  memcpy(WalkRecord + gUsed, line, length);
  gUsed += length;
  WalkRecord[gUsed++] = '\n';
  WalkRecord[gUsed] = 0;
}

/* Calls the host; 0 or the error word, which is recorded. */
static int Ask(int32_t selector, HostParamBlock* block) {
  char line[64];
  gHost(selector, block);
  if (block->error == 0) return 0;
  snprintf(line, sizeof line, "refused %d %d", (int)selector, (int)block->error);
  Note(line);
  return block->error;
}

static void Clear(HostParamBlock* block, int16_t table) {
  memset(block, 0, sizeof *block);
  block->tableNumber = table;
}

static int32_t Param(void** params, int n) { return *(int32_t*)params[n]; }

static int32_t Walk(int16_t table, int16_t field) {
  HostParamBlock block;
  int32_t sum = 0;
  char line[64];
  Clear(&block, table);
  if (Ask(8, &block)) return -1;
  for (;;) {
    Clear(&block, table);
    if (Ask(16, &block)) return -1;
    if (block.longs[0] != 0) break;
    Clear(&block, table);
    if (Ask(51, &block)) return -1;
    int32_t position = block.longs[0];
    Clear(&block, table);
    block.fieldNumber = field;
    if (Ask(17, &block)) return -1;
    sum += (int32_t)block.pointer;
    snprintf(line, sizeof line, "at %d %d", (int)position, (int)block.pointer);
    Note(line);
    Clear(&block, table);
    if (Ask(3, &block)) return -1;
  }
  return sum;
}

/* A handle of the host's holding the bytes. */
static void* HostHandle(const char* bytes, int32_t size) {
  HostParamBlock block;
  Clear(&block, 0);
  block.longs[0] = 1;
  block.longs[1] = size;
  if (Ask(434, &block) || !block.handleOrPtr) return NULL;
  void* handle = block.handleOrPtr;
  block.longs[0] = 5;
  if (Ask(434, &block) || !block.longAddresses[2]) return NULL;
  memcpy(block.longAddresses[2], bytes, (size_t)size);
  block.longs[0] = 6;
  Ask(434, &block);
  return handle;
}

/* The field numbers of the test's table of every type. */
enum { kAlpha = 1, kReal, kText, kPicture, kDate, kBoolean, kInteger, kLongint, kTime, kWide };

static int32_t WriteAll(int16_t table) {
  HostParamBlock block;
  char line[128];
  int16_t field;
  for (field = kAlpha; field <= kWide; ++field) {
    Clear(&block, table);
    block.fieldNumber = field;
    switch (field) {
      case kAlpha:
        block.text2[0] = 6;
        memcpy(block.text2 + 1, "Walked", 6);
        break;
      case kReal: {
        double value = 2.5;
        dtox80(&value, &block.real.extended);
        break;
      }
      case kText:
        block.textPointer = HostHandle("hello", 5);
        block.textLength = 5;
        break;
      case kPicture: continue;
      case kDate:
        block.date.day = 2;
        block.date.month = 3;
        block.date.year = 2004;
        break;
      case kBoolean: block.shortArgument = 1; break;
      case kInteger: block.shortArgument = 7; break;
      case kLongint: block.pointer = 77; break;
      case kTime: block.pointer = 3600; break;
      case kWide: block.int64.value = ((int64_t)1 << 32) + 2; break;
    }
    if (Ask(18, &block)) return -1;
  }
  Clear(&block, table);
  if (Ask(2, &block)) return -1;
  for (field = kAlpha; field <= kWide; ++field) {
    if (field == kPicture) continue;
    Clear(&block, table);
    block.fieldNumber = field;
    if (Ask(17, &block)) return -1;
    switch (field) {
      case kAlpha:
        snprintf(line, sizeof line, "alpha %.*s", block.text2[0], (const char*)block.text2 + 1);
        break;
      case kReal: snprintf(line, sizeof line, "real %g", x80tod(&block.real.extended)); break;
      case kText: {
        HostParamBlock data;
        Clear(&data, 0);
        data.longs[0] = 5;
        data.handleOrPtr = block.textPointer;
        Ask(434, &data);
        snprintf(line, sizeof line, "text %.*s", (int)block.textLength,
                 (const char*)data.longAddresses[2]);
        break;
      }
      case kDate:
        snprintf(line, sizeof line, "date %d/%d/%d", block.date.day, block.date.month,
                 block.date.year);
        break;
      case kBoolean:
      case kInteger: snprintf(line, sizeof line, "short %d", block.shortArgument); break;
      case kLongint:
      case kTime: snprintf(line, sizeof line, "long %d", (int)block.pointer); break;
      case kWide: snprintf(line, sizeof line, "wide %lld", (long long)block.int64.value); break;
    }
    Note(line);
  }
  return 0;
}

static int32_t Copy(int16_t table, int32_t from, int32_t to) {
  HostParamBlock block;
  void* image;
  Clear(&block, table);
  block.position = from;
  if (Ask(5, &block)) return -1;
  Clear(&block, table);
  if (Ask(26, &block) || !block.handleOrPtr) return -1;
  image = block.handleOrPtr;
  Clear(&block, table);
  block.position = to;
  if (Ask(5, &block)) return -1;
  Clear(&block, table);
  block.handleOrPtr = image;
  if (Ask(27, &block)) return -1;
  Clear(&block, table);
  if (Ask(2, &block)) return -1;
  Clear(&block, 0);
  block.longs[0] = 2;
  block.handleOrPtr = image;
  Ask(434, &block);
  return 0;
}

static int32_t Find(int16_t table, int16_t field, int32_t least) {
  HostParamBlock block;
  Clear(&block, table);
  block.lineCount = 1;
  block.lines[0].bytes[0] = 1;                         /* and */
  memcpy(block.lines[0].bytes + 2, &field, 2);         /* the field of the block's table */
  block.lines[0].bytes[6] = 4;                         /* >= */
  memcpy(block.lines[0].bytes + 8, &least, 4);
  if (Ask(14, &block)) return -1;
  block.lines[0].bytes[6] = 5; /* descending */
  if (Ask(13, &block)) return -1;
  Clear(&block, table);
  if (Ask(6, &block)) return -1;
  return block.longs[0];
}

EXPORT void QsevenPack(int32_t selector, void* params, void** data, int32_t* result) {
  void** p = (void**)params;
  (void)data;
  if (selector == -1) {
    HostStartRecord* start = (HostStartRecord*)params;
    gHost = start->hostEntry;
    start->reply = 0x0650;
    *result = 0;
    return;
  }
  if (selector < 0 || !gHost) return;
  switch (selector) {
    case 1: HostSetResultNumber(result, Walk((int16_t)Param(p, 0), (int16_t)Param(p, 1))); break;
    case 2: HostSetResultNumber(result, WriteAll((int16_t)Param(p, 0))); break;
    case 3:
      HostSetResultNumber(result, Copy((int16_t)Param(p, 0), Param(p, 1), Param(p, 2)));
      break;
    case 4:
      HostSetResultNumber(result,
                          Find((int16_t)Param(p, 0), (int16_t)Param(p, 1), Param(p, 2)));
      break;
    default: break;
  }
}
