#pragma once
// How windows are opened and placed.

#include <QAbstractScrollArea>
#include <QPoint>
#include <QRect>
#include <QScopeGuard>
#include <QSize>
#include <QWidget>

#include <memory>
#include <utility>

// Drops the pictures the style keeps of controls it has drawn. Their keys hold the palette
// of the control drawn, and every form that sets its own colours gives each of its controls
// a palette of its own: once the form is gone, those pictures can never be used again.
void ForgetStylePictures();

// Runs the made Form modally, the one way every dialog of the program is run: Form is stored
// in Var while it runs; afterwards it is destroyed, Var cleared and the style's pictures of
// its controls dropped, also when Setup or the modal run raises. Setup prepares the form
// before it is shown. Returns the modal result.
template <class TForm, class TSetup>
int ShowModalForm(TForm*& Var, std::unique_ptr<TForm> Form, const TSetup& Setup) {
    const auto forget = qScopeGuard([] { ForgetStylePictures(); }); // after the form is gone
    const std::unique_ptr<TForm> form = std::move(Form);
    Var = form.get();
    const auto clear = qScopeGuard([&Var] { Var = nullptr; });
    Setup(*form);
    return form->exec();
}

template <class TForm> int ShowModalForm(TForm*& Var, std::unique_ptr<TForm> Form) {
    return ShowModalForm(Var, std::move(Form), [](TForm&) {});
}

// The same for a fresh TForm owned by Owner.
template <class TForm, class TSetup>
int ShowModalForm(TForm*& Var, QWidget* Owner, const TSetup& Setup) {
    return ShowModalForm(Var, std::make_unique<TForm>(Owner), Setup);
}

template <class TForm> int ShowModalForm(TForm*& Var, QWidget* Owner) {
    return ShowModalForm(Var, std::make_unique<TForm>(Owner));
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

// Where a window of Frame size goes on a screen whose free area is Available: at Designed
// when it fits there whole, else in the middle of the area, its top-left corner kept on the
// area so the title bar can be reached (a window larger than the screen).
QPoint PlaceOnScreen(const QRect& Available, const QSize& Frame, const QPoint& Designed);
// Moves the window to its designed position on its screen, by PlaceOnScreen.
void MoveToDesignedPosition(QWidget* Form, const QPoint& Designed);

// The forms fix some background colours (window, edit fields); under a light system palette
// this completes the colours that go with them (text, window text, button face and text, 3D
// frame shades, disabled texts, selection) from a light scheme, so a form looks as designed;
// roles the form or a control sets itself stay. Under a dark system palette (its window
// colour darker than mid-grey) the form and its controls take the system's colours instead,
// the fixed backgrounds included, so the form turns dark with the desktop.
void UseDesignedColours(QWidget* Form);

// Lets the keys that scroll (PageUp, PageDown, Home, End, Up, Down) scroll Text while any
// other control of Form has the focus: for a text box that is not a tab stop.
void ScrollFromKeyboard(QWidget* Form, QAbstractScrollArea* Text);
