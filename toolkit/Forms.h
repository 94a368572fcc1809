#pragma once
// How windows are opened and placed.

#include <QScopeGuard>
#include <QWidget>

#include <memory>

// Drops the pictures the style keeps of controls it has drawn. Their keys hold the palette
// of the control drawn, and every form that sets its own colours gives each of its controls
// a palette of its own: once the form is gone, those pictures can never be used again.
void ForgetStylePictures();

// Opens a dialog the one way every dialog of the program is opened: a fresh TForm owned by
// Owner is stored in Var and run modally; afterwards it is destroyed, Var cleared and the
// style's pictures of its controls dropped, also when the modal run raises. Returns the
// modal result.
template <class TForm> int ShowModalForm(TForm*& Var, QWidget* Owner) {
    const auto forget = qScopeGuard([] { ForgetStylePictures(); }); // after the form is gone
    auto form = std::make_unique<TForm>(Owner);
    Var = form.get();
    const auto clear = qScopeGuard([&Var] { Var = nullptr; });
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
