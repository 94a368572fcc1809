#pragma once
// What the desktop does for the program: opening a folder in the user's file manager, and a
// notification when a long run ends while the user looks elsewhere. Tests put their own
// opener and notifier in place of the desktop's.

#include <functional>
#include <string>

// Opens Folder in the desktop's file manager; false when nothing could be started for it.
bool OpenFolder(const std::string& Folder);

// Shows a desktop notification with Summary as its title and Body beneath, through the
// freedesktop.org notification service on the session's D-Bus. Never waits for the service
// and never fails: without a session bus or a notification service nothing is shown. The
// message leaves from a thread of the application's global pool, so even connecting to the
// bus never holds up the caller.
void NotifyDesktop(const std::string& Summary, const std::string& Body);

// Puts Opener in the place of the file manager (for tests); an empty one puts the desktop's
// back. Returns the previous one.
using TFolderOpener = std::function<bool(const std::string& Folder)>;
TFolderOpener SetFolderOpener(TFolderOpener Opener);

// Puts Notifier in the place of the notification service (for tests); an empty one puts the
// service back. Returns the previous one.
using TDesktopNotifier = std::function<void(const std::string& Summary, const std::string& Body)>;
TDesktopNotifier SetDesktopNotifier(TDesktopNotifier Notifier);
