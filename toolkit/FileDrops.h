#pragma once
// Files dropped onto a window from a file manager.

#include <QMimeData>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

// The one local file that Data carries, as the bytes of its path; empty when it carries
// none, several, or something that is not a local file.
std::optional<std::string> DroppedFile(const QMimeData* Data);

// Lets Form take one dropped local file anywhere on it: a drag is accepted when Accepts
// (empty: always) says yes to the file, and after the drop OnDrop gets it from the event
// loop, once the drop itself is over (so a message box or a modal dialog it opens never
// holds up the file manager that started the drag). The controls of Form stop taking drops
// of their own. A disabled form takes none.
void AcceptFileDrops(QWidget* Form, std::function<bool(const std::string&)> Accepts,
                     std::function<void(const std::string&)> OnDrop);
