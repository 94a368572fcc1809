#pragma once
// What the window program remembers between sessions, in the user's configuration directory
// (QSettings under the organisation and application names set at start-up): the last folder
// of each file chooser, the most recent projects and the slicer's recovery-file count.

#include <string>
#include <vector>

// How many recent projects are kept.
constexpr int RecentProjectsCount = 5;

// The folder last chosen in the chooser named Key, or empty when none was.
std::string RememberedFolder(const std::string& Key);
void RememberFolder(const std::string& Key, const std::string& Folder);

// The recent projects, the latest first, at most RecentProjectsCount.
std::vector<std::string> RecentProjects();
// Puts Project first among the recent projects (once), dropping the oldest beyond the count.
void AddRecentProject(const std::string& Project);

// The recovery files a new project gets, as last chosen in the slicer (0 when never, or when
// what is stored is not a number from 0 to MaxRecoveryCount).
int RememberedRecoveryCount();
void RememberRecoveryCount(int Count);
