#pragma once
// How windows are opened and placed.

#include <QScopeGuard>
#include <QWidget>

#include <memory>

// Opens a dialog the one way every dialog of the program is opened: a fresh TForm owned by
// Owner is stored in Var and run modally; afterwards it is destroyed and Var cleared, also
// when the modal run raises. Returns the modal result.
template <class TForm> int ShowModalForm(TForm*& Var, QWidget* Owner) {
    auto form = std::make_unique<TForm>(Owner);
    Var = form.get();
    const auto clear = qScopeGuard([&Var] { Var = nullptr; });
    return form->exec();
}

// ShowModalForm that lets Setup prepare the fresh form before it is shown.
template <class TForm, class TSetup>
int ShowModalForm(TForm*& Var, QWidget* Owner, const TSetup& Setup) {
    auto form = std::make_unique<TForm>(Owner);
    Var = form.get();
    const auto clear = qScopeGuard([&Var] { Var = nullptr; });
    Setup(*form);
    return form->exec();
}

// The forms give font sizes in points as at 96 dots per inch (10 pt for 13 pixels); this
// turns every font set on Form or its controls into that pixel size, so the text fits the
// fixed layout whatever the screen's resolution.
void UseDesignedFontSizes(QWidget* Form);

// Lets Enter press the focused button of a window that is not a dialog (Space always does).
void PressFocusedButtonOnEnter(QWidget* Form);

// A fixed-size window frame with title bar, system menu, minimise and close buttons.
void SetDialogBorder(QWidget* Form);
// Places the window in the middle of its screen.
void CenterOnScreen(QWidget* Form);
// Places the window in the middle of Over (on the screen when Over is empty).
void CenterOn(QWidget* Form, const QWidget* Over);
