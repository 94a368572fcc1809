#pragma once
// The desktop trash of the running user (the freedesktop.org trash: $XDG_DATA_HOME/Trash,
// by default ~/.local/share/Trash), shared with every file manager: a file moved here can be
// restored from there to its old place.

#include <string>

// The user's trash directory: "$XDG_DATA_HOME/Trash" when XDG_DATA_HOME is an absolute path,
// "$HOME/.local/share/Trash" otherwise. Nothing is created.
std::string HomeTrashDirectory();

// Whether Path can be moved to the trash by a rename: true when Path's directory is on the
// same file system as the trash (the trash's nearest existing ancestor when it is not made
// yet). False, with "Path: reason" in Reason, otherwise: a file on another volume is never
// copied into the trash.
bool CanMoveToTrash(const std::string& Path, std::string& Reason);

// Moves the file Path into the trash: files/NAME and info/NAME.trashinfo holding the absolute
// original path (Path=, escaped as in a URL) and the local time of deletion (DeletionDate=).
// NAME is Path's own name, or "STEM.N.EXT" with the first free N ≥ 2 when the trash already
// holds that name. Makes files/ and info/ (mode 0700) when they are missing. True when Path
// is gone (also when it was not there); false, with "Path: reason" in Reason, when it stands
// where it was, and then no info file is left behind. Never follows a link at Path.
bool MoveToTrash(const std::string& Path, std::string& Reason);
