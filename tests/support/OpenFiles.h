#pragma once
// What this process still holds open.

#include <string>

// How many descriptors of this process refer to files under Dir whose names are gone (an
// unlinked file, or an unnamed one made there): space that is not yet freed.
int OpenRemovedFiles(const std::string& Dir);
