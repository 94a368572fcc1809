#pragma once
// Driving the window program's own windows from a benchmark, as a user would: buttons of the
// main window open the modal dialogs, and steps run inside them while they are up.

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

// Clicks Button of the main window Main; Steps run inside the modal dialog it opens, which is
// then closed unless it closed itself. False when no modal dialog opened.
bool OpenDialog(QWidget* Main, const char* Button, const std::function<void(QWidget*)>& Steps);

// True when Boxes is one success box of a run whose result text is Done (the box goes on
// with where the output went).
bool SuccessBoxAlone(const std::vector<std::string>& Boxes, const std::string& Done);

// Clicks the push button named Button on Form.
void Click(QWidget* Form, const char* Button);
