#pragma once
// Freeing the disk space of large files away from the caller's thread.
//
// Closing the last descriptor of a file whose names are gone frees its blocks, and for a file
// of gigabytes that alone takes seconds. A file handed over here has already lost its names
// (or never had one): what remains is only freeing its space, which a worker thread does, so
// the window thread never waits for it. The space is free once WaitForBackgroundCloses
// returns, and at the latest when the program ends.

#include <string>

// Takes ownership of the descriptor Fd and closes it on the worker thread. Never raises;
// a negative Fd is ignored.
void CloseInBackground(int Fd) noexcept;

// Removes the regular file Path: its name goes at once, its space is freed in the background.
// True when Path is gone (also when it was not there); false, with "Path: the system's
// reason" in Reason, when it still stands. Never follows a symbolic link; a FIFO, device or
// directory at Path is not opened, only unlinked like any name.
bool RemoveFileInBackground(const std::string& Path, std::string& Reason);

// Blocks until every descriptor handed over so far is closed.
void WaitForBackgroundCloses();

// The name of the worker's thread, as ps -L, top -H and debuggers show it.
inline constexpr char BackgroundCloserName[] = "fs-closer";
