/* A plug-in for the tests of the host's value services: it reaches
 * variables, a project method and formulas through the host entry point
 * alone, as a plug-in built elsewhere would, its reals in the 80-bit form.
 *
 * Commands (each answers the first error word a host call gave, 0 when all
 * succeeded):
 *   1 Variables    reads the real vIn, writes vOut := 2 * vIn and the text
 *                  vText := "from C"
 *   2 Method(&L)   calls project method number L with vIn as $1 and
 *                  writes its result ($0) to vMethod
 *   3 Formula      parses the formula "vIn*10", evaluates it into
 *                  vFormula, and runs the statement "vStatement:=1" */
#include <stdint.h>
#include <string.h>

#include "framework/system/HostCallback.h"

#define EXPORT __attribute__((visibility("default")))

static HostCallbackProc gHostEntry;

enum { kTypeReal = 1, kTypeText = 2 };

static void Clear(HostParamBlock* block) { memset(block, 0, sizeof *block); }

static void SetName(HostParamBlock* block, const char* name) {
  block->text[0] = (unsigned char)strlen(name);
  memcpy(block->text + 1, name, block->text[0]);
}

/* Records the first failure. */
static void Note(int32_t* first, const HostParamBlock* block) {
  if (*first == 0) *first = block->error;
}

static void SetExtended(HostValueImage* value, double d) {
  extended80 x;
  dtox80(&d, &x);
  memcpy(&value->real, &x, sizeof x);
}

static double GetExtended(const HostValueImage* value) {
  extended80 x;
  memcpy(&x, &value->real, sizeof x);
  return x80tod(&x);
}

static void Variable(int32_t selector, const char* name, HostValueImage* value, int32_t* first) {
  HostParamBlock block;
  Clear(&block);
  SetName(&block, name);
  block.handleOrPtr = value;
  block.byteArgument3 = selector == 20;
  gHostEntry(selector, &block);
  Note(first, &block);
}

static void WriteReal(const char* name, double d, int32_t* first) {
  HostValueImage value;
  memset(&value, 0, sizeof value);
  value.type = kTypeReal;
  SetExtended(&value, d);
  Variable(20, name, &value, first);
}

/* A handle of the host's memory (selector 434), holding the bytes. */
static char** NewHostHandle(const void* bytes, int32_t size, int32_t* first) {
  HostParamBlock block;
  Clear(&block);
  block.longs[0] = 1;
  block.longs[1] = size;
  gHostEntry(434, &block);
  Note(first, &block);
  char** h = (char**)block.handleOrPtr;
  if (h && bytes) memcpy(*h, bytes, (size_t)size);
  return h;
}

static void DisposeHostHandle(char** h) {
  HostParamBlock block;
  Clear(&block);
  block.longs[0] = 2;
  block.handleOrPtr = h;
  gHostEntry(434, &block);
}

static int32_t Variables(void) {
  int32_t first = 0;
  HostValueImage in;
  memset(&in, 0, sizeof in);
  Variable(19, "vIn", &in, &first);
  if (in.type != kTypeReal) return -1;
  WriteReal("vOut", 2 * GetExtended(&in), &first);
  HostValueImage text;
  memset(&text, 0, sizeof text);
  text.type = kTypeText;
  text.handle = NewHostHandle("from C", 6, &first);
  text.size = 6;
  /* The variable takes the handle over. */
  Variable(20, "vText", &text, &first);
  return first;
}

static int32_t Method(int32_t number) {
  int32_t first = 0;
  HostValueImage in;
  memset(&in, 0, sizeof in);
  Variable(19, "vIn", &in, &first);
  char** values = NewHostHandle(NULL, 2 * (int32_t)sizeof(HostValueImage), &first);
  if (!values) return first ? first : -108;
  HostValueImage* v = (HostValueImage*)*values;
  memset(v, 0, 2 * sizeof *v);
  v[0].type = 5;
  v[1].type = kTypeReal;
  SetExtended(&v[1], GetExtended(&in));
  HostParamBlock block;
  Clear(&block);
  block.longs[0] = number;
  block.longs[1] = 1;
  block.handleOrPtr = values;
  gHostEntry(118, &block);
  Note(&first, &block);
  v = (HostValueImage*)*values;
  if (v[0].type == kTypeReal) WriteReal("vMethod", GetExtended(&v[0]), &first);
  DisposeHostHandle(values);
  return first;
}

static int32_t Formula(void) {
  int32_t first = 0;
  static const char formula[] = "vIn*10";
  char** text = NewHostHandle(formula, (int32_t)strlen(formula), &first);
  HostParamBlock block;
  Clear(&block);
  block.handleOrPtr = text;
  gHostEntry(82, &block);
  Note(&first, &block);
  char** code = (char**)block.longAddresses[0];
  DisposeHostHandle(text);
  if (!code) return first ? first : -1;
  HostValueImage result;
  memset(&result, 0, sizeof result);
  Clear(&block);
  block.handleOrPtr = code;
  block.longAddresses[0] = &result;
  gHostEntry(84, &block);
  Note(&first, &block);
  DisposeHostHandle(code);
  if (result.type == kTypeReal) WriteReal("vFormula", GetExtended(&result), &first);

  static const char statement[] = "vStatement:=1";
  char** method = NewHostHandle(statement, (int32_t)strlen(statement), &first);
  Clear(&block);
  block.handleOrPtr = method;
  gHostEntry(30, &block);
  Note(&first, &block);
  DisposeHostHandle(method);
  return first;
}

EXPORT void QsevenPack(int32_t selector, void* params, void** data, int32_t* result) {
  (void)data;
  if (selector == -1) {
    HostStartRecord* start = (HostStartRecord*)params;
    gHostEntry = start->hostEntry;
    start->reply = 0x0660;
    *result = 0;
    return;
  }
  if (selector < 0) return;
  if (!gHostEntry) {
    HostSetResultNumber(result, -1);
    return;
  }
  void** buffers = (void**)params;
  switch (selector) {
    case 1: HostSetResultNumber(result, Variables()); break;
    case 2: HostSetResultNumber(result, Method(*(int32_t*)buffers[0])); break;
    case 3: HostSetResultNumber(result, Formula()); break;
    default: break;
  }
}
