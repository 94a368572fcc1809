#pragma once
// Ctrl-C (SIGINT), SIGTERM and SIGHUP (the terminal closed) only raise a flag; the running command
// polls it, asks the engine to stop, and the engine removes what the run wrote before the program
// exits.

// Installs the handlers, except for a signal ignored at start, which stays ignored. Interrupted
// system calls are restarted, except the wait for an answer on the terminal (ConsoleIO polls, which
// a signal always interrupts). SIGXFSZ is ignored, so that a write past a file-size limit fails
// like a full disk.
void InstallStopHandlers();
// True once a stop signal arrived.
bool StopRequested();
// The exit status of a stopped run: 129 after SIGHUP, 130 after SIGINT or SIGTERM.
int StoppedExitStatus();
