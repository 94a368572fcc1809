#pragma once
// The names of the hidden files the program makes beside its outputs, and how it knows one of
// them again. A name is taken for the program's own only when it has exactly one of these
// forms, whatever else starts with ".fileslicer-":
//   ".fileslicer-XXXXXX.tmp"  a temporary file, or an old file kept until a replacement ends
//                             (XXXXXX: six ASCII letters or digits, as mkstemp makes them)
//   ".fileslicer-NAME.lock"   the lock file of the object NAME (RunLock.h)
// and the temporary names of version 1.4: ".fileslicer-XXXXXX" and ".fileslicer-" followed
// by 16 lowercase hexadecimal digits.

#include <string>

// Dir (ending with "/", or empty for the current directory) + ".fileslicer-XXXXXX.tmp": a
// template for mkostemps with TemporarySuffixLength.
std::string TemporaryNameTemplate(const std::string& Dir);
constexpr int TemporarySuffixLength = 4; // ".tmp"

// A fresh temporary name of the same form in Dir, made of random letters and digits; not yet
// taken when it was made, not reserved.
std::string RandomTemporaryName(const std::string& Dir);

// True when Name (no directory) is a temporary name of this or an earlier version.
bool IsOwnTemporaryName(const std::string& Name);
// True when Name (no directory) has the form of a lock file's name.
bool IsOwnLockName(const std::string& Name);
