// The framework's start-up and end, and the globals every subsystem reads.
//
// InitFramework makes, in this order: the pool (FrameworkPool), the memory
// manager (FrameworkMemoryMgr), then stores the host callback, starts the
// international layer with the forced dialect (FrameworkIntlMgr), binds the
// engine to the host (FrameworkEngine, which makes the application's resource
// file the framework's default), opens the framework's own resource file
// (FrameworkOwnResFile), makes the system object (FrameworkSystem),
// starts the keyboards (their settings come through the host, so after the
// engine), makes the tip (FrameworkTip) and fills the look handler table. The
// file-type map, cursor, scrap, text services and file dialogs join there
// when they exist.
// TermFramework releases them in reverse: the memory manager goes after every
// other framework object, the pool's chunks last. The framework counts as
// started while FrameworkPool is set.
#pragma once

#include <string>

#include "framework/system/HostCallback.h"
#include "platform/MacTypes.h"

class SmallBlockPool;
class VMemoryMgr;
class VIntlMgr;
class VSystem;
class VEngine;
class VResourceFile;

extern SmallBlockPool* FrameworkPool;
extern VMemoryMgr* FrameworkMemoryMgr;
extern HostCallbackProc FrameworkHostCallback;
// Null until the international layer is started (and while it is not built).
extern VIntlMgr* FrameworkIntlMgr;
extern VSystem* FrameworkSystem;
extern VEngine* FrameworkEngine;
// The framework's own resources, apart from the application's because some
// ids mean other things there (the application's 'STR#' 9003 holds the
// boolean words, the framework's the AM and PM words). Null when the file
// was not found; it is never current, so chain searches do not see it.
extern VResourceFile* FrameworkOwnResFile;

// Where InitFramework finds the framework's own resource file (a POSIX
// path); set before InitFramework. Empty: the framework has none.
void SetFrameworkResourceFilePath(const std::string& posixPath);

// Starts the framework. Answers memFullErr, with nothing made, when the
// pool's first chunk or a singleton cannot be had. Calling it again while the
// framework runs does nothing.
OSErr InitFramework(HostCallbackProc callback, SInt16 forcedDialect);
// Ends the framework; does nothing when it is not started.
void TermFramework();

// The international layer's start and end, called by InitFramework and
// TermFramework between the memory manager and the other singletons.
OSErr InitIntlManager(SInt16 forcedDialect);
void TermIntlManager();
