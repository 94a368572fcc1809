#pragma once
// Keys a control handles itself instead of passing them to its dialog.

#include <functional>

class QWidget;

// Runs Handler (through RunHandler, so an error is reported) when Return or Enter is pressed
// in Edit, and keeps that key from reaching the dialog, whose default button would otherwise
// start a run. Lives as long as Edit.
void OnReturnKey(QWidget* Edit, std::function<void()> Handler);
