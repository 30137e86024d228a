/* A plug-in for the tests: it records what crosses the interface and
 * answers by a script the test sets through the exported variables.
 *
 * The record is a text in TestPluginRecord, one line per call, and, when
 * the environment names a file in Q7_TEST_PLUGIN_RECORD, the same lines
 * appended to that file (the running server's tests read it), each after
 * "<TestPluginTag>: " when the test set a tag (several plug-ins write the
 * same file):
 *   start <entry address>      message -1
 *   end                        message -2
 *   process-starts <n>         message -3 (n the process number)
 *   process-ends <n>           message -4
 *   low-memory                 message -10
 *   client-list <tag> <n>      message -201 (the client process's record)
 *   client-ends <tag> <n>      message -202
 *   data-out <v> <s> <p> <c>   message -205 (the request's two values, the
 *                              process and connection): it gives the text
 *                              "data <v>" (no data when v is 0)
 *   data-in <v> <s> <p> <text> message -206 with the client's bytes
 *   data-sent <length> <same>  message -207; same 1 when the data is the
 *                              text -205 gave
 *   message <selector>         any other message
 *   command <n>                a command
 *
 * Commands (the names list of each bundle's resources):
 *   1 Sum(&L;&L):L      the sum of its two longints
 *   2 Twice(&L)         doubles its longint in place
 *   3 CallHost(&L):L    calls the host entry point with that selector;
 *                       answers the block's error word (-1 without entry)
 *   4 SpellState(&L):L  asks the host for the spelling state (565, 'USID')
 *                       with that language, records "spell-state <bundle
 *                       given 0/1> <session given 0/1> <personal dictionary
 *                       given 0/1> <language>" and answers the language
 *                       (-1 without entry) */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "framework/system/HostCallback.h"

#define EXPORT __attribute__((visibility("default")))

EXPORT char TestPluginRecord[8192];
EXPORT char TestPluginTag[16];
/* 0: commands leave no record (the benchmarks time the call alone). */
EXPORT int32_t TestPluginRecording = 1;
/* The script: the reply word written into the start record and the answer
 * to each message. */
EXPORT int32_t TestPluginVersion = 0x0650;
EXPORT int32_t TestPluginStartAnswer = 0;
EXPORT int32_t TestPluginMessageAnswer = -1;

static HostCallbackProc gHostEntry;
static char gDataOut[32];
static size_t gRecordUsed;

static void Record(const char* line) {
  size_t length = strlen(line);
  if (gRecordUsed + length + 2 < sizeof TestPluginRecord) {
    memcpy(TestPluginRecord + gRecordUsed, line, length);
    gRecordUsed += length;
    TestPluginRecord[gRecordUsed++] = '\n';
    TestPluginRecord[gRecordUsed] = 0;
  }
  const char* path = getenv("Q7_TEST_PLUGIN_RECORD");
  if (path && *path) {
    FILE* f = fopen(path, "a");
    if (f) {
      if (TestPluginTag[0]) fprintf(f, "%s: ", TestPluginTag);
      fprintf(f, "%s\n", line);
      fclose(f);
    }
  }
}

static int32_t Long(void** params, int n) { return *(int32_t*)params[n]; }

static void Command(int32_t selector, void** params, int32_t* result) {
  if (TestPluginRecording) {
    char line[64];
    snprintf(line, sizeof line, "command %d", (int)selector);
    Record(line);
  }
  switch (selector) {
    case 1: HostSetResultNumber(result, Long(params, 0) + Long(params, 1)); break;
    case 2: *(int32_t*)params[0] = 2 * Long(params, 0); break;
    case 3: {
      if (!gHostEntry) {
        HostSetResultNumber(result, -1);
        break;
      }
      HostParamBlock block;
      memset(&block, 0, sizeof block);
      gHostEntry(Long(params, 0), &block);
      HostSetResultNumber(result, block.error);
      break;
    }
    case 4: {
      if (!gHostEntry) {
        HostSetResultNumber(result, -1);
        break;
      }
      HostParamBlock block;
      memset(&block, 0, sizeof block);
      block.longs[0] = (int32_t)0x55534944; /* 'USID' */
      block.longs[2] = Long(params, 0);
      gHostEntry(565, &block);
      char line[96];
      snprintf(line, sizeof line, "spell-state %d %d %d %d", block.handleOrPtr != NULL,
               block.longs[0] != 0, block.longs[1] != 0, (int)block.longs[2]);
      Record(line);
      HostSetResultNumber(result, block.longs[2]);
      break;
    }
    default: break;
  }
}

EXPORT void QsevenPack(int32_t selector, void* params, void** data, int32_t* result) {
  char line[96];
  (void)data;
  if (selector > 0) {
    Command(selector, (void**)params, result);
    return;
  }
  switch (selector) {
    case -1: {
      HostStartRecord* start = (HostStartRecord*)params;
      gHostEntry = start->hostEntry;
      snprintf(line, sizeof line, "start %p", (void*)start->hostEntry);
      start->reply = TestPluginVersion;
      *result = TestPluginStartAnswer;
      Record(line);
      return;
    }
    case -2: Record("end"); break;
    case -3:
    case -4:
      snprintf(line, sizeof line, "%s %d", selector == -3 ? "process-starts" : "process-ends",
               (int)(intptr_t)params);
      Record(line);
      break;
    case -10: Record("low-memory"); break;
    case -201:
    case -202: {
      const HostProcessRecord* client = (const HostProcessRecord*)params;
      snprintf(line, sizeof line, "%s %d %d", selector == -201 ? "client-list" : "client-ends",
               (int)client->tag, (int)client->processNumber);
      Record(line);
      break;
    }
    case kHostMessageSendData: {
      HostDataExchange* exchange = (HostDataExchange*)params;
      snprintf(line, sizeof line, "data-out %d %d %d %d", (int)exchange->value,
               (int)exchange->shortValue, (int)exchange->process, (int)exchange->connection);
      Record(line);
      if (exchange->value != 0) {
        snprintf(gDataOut, sizeof gDataOut, "data %d", (int)exchange->value);
        exchange->data = gDataOut;
        exchange->dataLength = (int32_t)strlen(gDataOut);
      }
      break;
    }
    case kHostMessageTakeData: {
      const HostDataExchange* exchange = (const HostDataExchange*)params;
      int length = exchange->dataLength < 40 ? (int)exchange->dataLength : 40;
      snprintf(line, sizeof line, "data-in %d %d %d %.*s", (int)exchange->value,
               (int)exchange->shortValue, (int)exchange->process, length,
               (const char*)exchange->data);
      Record(line);
      break;
    }
    case kHostMessageDataSent: {
      const HostDataExchange* exchange = (const HostDataExchange*)params;
      snprintf(line, sizeof line, "data-sent %d %d", (int)exchange->dataLength,
               exchange->data == gDataOut ? 1 : 0);
      Record(line);
      break;
    }
    default:
      snprintf(line, sizeof line, "message %d", (int)selector);
      Record(line);
      break;
  }
  *result = TestPluginMessageAnswer;
}
