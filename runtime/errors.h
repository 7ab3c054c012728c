// Printing, program start, normal exit and runtime errors.
//
// Text goes to standard output as UTF-8 lines. A runtime error prints
// "Velk Runtime Error : " and the message, then an empty line, and enters the
// debugger conversation on standard input and standard error; without a
// debugger on the other end the process exits with status -1. zoError with an
// empty message is the normal way out of the program (status 0).
#pragma once

#include "runtime/gc.h"
#include "runtime/string.h"

// --- Printing ------------------------------------------------------------------------------------
// Writes the text as UTF-8 and a line feed to standard output and flushes it;
// the line is cut at a U+0000 character. Returns 0.
int zoPrint(String text);
int zoDebugLog(String text);

// --- Errors --------------------------------------------------------------------------------------
// Empty message: exits with status 0. Otherwise a runtime error (low 8 bits of
// each character).
[[noreturn]] void zoError(String message);
// Prints the error and its stack text, then the debugger conversation; starts
// again whenever the other side asks to continue.
[[noreturn]] void dbg_error(const char* message);

// Script-level exceptions; the host turns an escaping one into Die.
class ThrowableObject : public Object {};

// --- Debugger conversation -----------------------------------------------------------------------
// The current debug location: never set in this program.
extern const char* dbg_info;
// The stack text of the last thrown runtime exception.
extern String dbg_exstack;

// Returns only when the other side answers with a continue command (e, l, r, s).
void dbg_stop();
// dbg_stop; kept, with no caller, for the runtime's promised interface to a script.
int zoDebugStop();
// dbg_info and a line feed when set and not empty, else the empty string.
String dbg_stacktrace();
// The low 8 bits of each character and a line feed, to standard error.
void dbg_print(String text);

// The handler for SIGSEGV, SIGILL and SIGFPE: reports the signal as a runtime
// error and never returns to the faulting code.
void sighandler(int signal);

// --- Start-up ------------------------------------------------------------------------------------
// The runtime's part of the program's start, which the program's main runs
// before anything else of the runtime: the signal handlers (SIGSEGV, SIGILL,
// SIGFPE), LC_CTYPE "en_US.UTF-8" (else the environment's default) and the
// collector's empty lists (gc_init1). The program then gives every module
// global its start value, queues the roots (gc_init2) and creates its
// application object.
void zo_std_Start();
