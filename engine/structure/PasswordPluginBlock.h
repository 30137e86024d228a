/* The password plug-in's interface: what a site's "PassCode.ppc" exports and
   the block the server calls it with. A site that keeps its users elsewhere
   replaces the server's own log-in and group membership with such a
   plug-in; the server only loads it, sends it numbered requests and closes
   it again.

   "PassCode.ppc" is a Linux shared object (built with -fPIC, loaded with
   dlopen) exporting one C function under the name
   PASSWORD_PLUGIN_ENTRY_NAME, of type PasswordPluginEntry. The block is an
   in-memory interface: host byte order, native pointers; nothing of it is
   stored or sent. docs/formats/password-plugin.md describes every request.

   The entry runs to completion on the server's main thread, inside one of
   its cooperative processes: it must not block for long, start threads that
   call back, or wait for the server. This header is plain C so that a
   plug-in can be written in C as well as in C++. */
#ifndef Q7_PASSWORD_PLUGIN_BLOCK_H
#define Q7_PASSWORD_PLUGIN_BLOCK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The exported name of the entry point. */
#define PASSWORD_PLUGIN_ENTRY_NAME "PassCodeEntry"

/* The size of the name buffer handed with kPasswordPluginReadEntry: a
   length byte then at most 255 characters (Mac Roman). */
#define PASSWORD_PLUGIN_NAME_SIZE 256

typedef enum PasswordPluginRequest {
  kPasswordPluginOpen = 1,          /* out: identifier */
  kPasswordPluginClose = 2,         /* result ignored */
  kPasswordPluginLogIn = 3,         /* out: first = user number, -1 for nobody */
  kPasswordPluginIsMember = 4,      /* first = user number, second = access group */
  kPasswordPluginCountEntries = 5,  /* out: first = number of entries */
  kPasswordPluginReadEntry = 6,     /* first = position (from 1), firstData = name buffer,
                                       secondData = int16_t cell for the entry's number */
  kPasswordPluginHasAllRights = 7,  /* first = user number */
  kPasswordPluginClientMessage = 8, /* first = length, firstData = the client's bytes;
                                       out: second = reply length, secondData = reply */
  kPasswordPluginReleaseReply = 9   /* the block of request 8, as it came back */
} PasswordPluginRequest;

/* Fields a request does not name are zero when the server sends it. */
typedef struct PasswordPluginBlock {
  int16_t request;    /* a PasswordPluginRequest */
  int16_t first;      /* user number, position, count, message length */
  int16_t second;     /* access-group number, reply length */
  int16_t reserved;   /* always 0 */
  int32_t identifier; /* the plug-in's identifier (kPasswordPluginOpen) */
  void* firstData;    /* name buffer, message data */
  void* secondData;   /* number cell, reply data */
} PasswordPluginBlock;

/* Answers 0 for success, or "yes" for the questions (4, 7); any other value
   is an error or "no". For kPasswordPluginClientMessage the result is the
   reply's error code, passed to the client as it is. */
typedef int16_t (*PasswordPluginEntry)(PasswordPluginBlock* block);

#ifdef __cplusplus
}
#endif

#endif /* Q7_PASSWORD_PLUGIN_BLOCK_H */
