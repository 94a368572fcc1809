/*
 * Reads and writes small values through a QSettings object made for each call, so no copy is kept
 * here. Folders and projects pass through ToQt and FromQt, which convert between file-name bytes
 * and text.
 */
#include "Remembered.h"

#include "RecoveryLayout.h"
#include "Text.h"

#include <QSettings>
#include <QStringList>

namespace {

const QString RecentProjectsKey = QStringLiteral("RecentProjects");
const QString RecoveryCountKey = QStringLiteral("Slicer/RecoveryCount");

QString FolderKey(const std::string& Key) {
    return QStringLiteral("Folders/") + ToQt(Key);
}

} // namespace

std::string RememberedFolder(const std::string& Key) {
    return FromQt(QSettings().value(FolderKey(Key)).toString());
}

void RememberFolder(const std::string& Key, const std::string& Folder) {
    QSettings().setValue(FolderKey(Key), ToQt(Folder));
}

std::vector<std::string> RecentProjects() {
    std::vector<std::string> projects;
    // The limit is applied on reading too, as the stored list may be longer than
    // RecentProjectsCount.
    for (const QString& project : QSettings().value(RecentProjectsKey).toStringList())
        if (static_cast<int>(projects.size()) < RecentProjectsCount)
            projects.push_back(FromQt(project));
    return projects;
}

void AddRecentProject(const std::string& Project) {
    QSettings settings;
    QStringList projects = settings.value(RecentProjectsKey).toStringList();
    // Removed before it is put first, so the list holds it once: with A, B, C stored, adding C
    // gives C, A, B.
    projects.removeAll(ToQt(Project));
    projects.prepend(ToQt(Project));
    settings.setValue(RecentProjectsKey, projects.mid(0, RecentProjectsCount));
}

int RememberedRecoveryCount() {
    bool number = false;
    const int count = QSettings().value(RecoveryCountKey).toInt(&number);
    return number && count >= 0 && count <= MaxRecoveryCount ? count : 0;
}

// Stored as given; the range is checked by RememberedRecoveryCount on reading.
void RememberRecoveryCount(int Count) {
    QSettings().setValue(RecoveryCountKey, Count);
}
