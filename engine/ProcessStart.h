#pragma once
// What both programs set up about their own process when they start: which stop signals
// they catch, how many files they may hold open, and where their large buffers come from.

// Installs Handler for Signal with Flags (sigaction's sa_flags), unless Signal was ignored
// when the program started (nohup, a job started with "&" by a script): such a signal stays
// ignored, as the caller set it up. Returns true when the handler was installed.
bool CatchUnlessIgnored(int Signal, void (*Handler)(int), int Flags);

// Raises the process's soft limit of open files to its hard limit, so that a run holding a
// part of each of many hundred parts open until it names them all fits. Changes nothing when
// the limit cannot be raised; a run that still needs more fails with the system's reason
// ("Слишком много открытых файлов…") and leaves nothing behind.
void RaiseOpenFileLimit();

// Has every allocation of 128 KiB or more come straight from the system and go back to it when
// freed. Otherwise the C library raises that threshold once the first such buffer is freed, and
// every lane's disk buffers then stay in the heap of the lane's thread for the rest of the run.
void KeepLargeBuffersApart();
