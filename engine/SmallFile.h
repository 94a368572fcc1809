#pragma once
// Reading a small text file whole (a project file, a checksum file): it may be anything a
// user put at its name, so it is opened without blocking and read with a cap.

#include <cstdint>
#include <optional>
#include <string>

// The bytes of the regular file Path, opened without blocking (OpenPlainFile), up to the first
// Stop byte (left out) when one is given. Nothing when it holds more than Limit bytes: by its
// size before anything is read, or by what reading found (a file may grow meanwhile), having
// read at most Limit bytes and one chunk more. Raises EInOutError naming Path: the system's
// reason when it cannot be opened or read, NotAPlainFileReason for anything but a regular file.
std::optional<std::string> ReadSmallFile(const std::string& Path, std::int64_t Limit,
                                         std::optional<char> Stop = std::nullopt);
