#pragma once
// Running a piece of a test in a child process, for faults that need a process of their own.

#include <functional>
#include <string>

// Runs Action in a child process as the user nobody (when the test runs as root; otherwise
// as the test's own user, whom permission bits restrict alike) and returns the text Action
// returned, or the text of the exception it raised. Permission tests use it so that they
// hold for root too: remember that nobody must be able to reach the files it is to see.
std::string RunAsNobody(const std::function<std::string()>& Action);

// Runs Setup, then Action, in a forked child; returns the text Action returned, or the text
// of the exception it raised. When MustSucceed, raises if the child did not exit normally.
std::string ReportFromChild(const std::function<void()>& Setup,
                            const std::function<std::string()>& Action, bool MustSucceed);
