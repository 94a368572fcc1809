/*
 * Adapts forms laid out for 96 dots per inch and a light colour scheme to the desktop they run on.
 * Separate helpers fix font sizes, window borders, position, colours and keyboard behaviour, and a
 * form calls those it needs. Most of them walk the form's children once, so they belong after the
 * controls have been created. UseDesignedColours decides between the designed and the system
 * scheme by the application's palette.
 */
#include "Forms.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLineEdit>
#include <QObject>
#include <QPalette>
#include <QPixmapCache>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>
#include <array>
#include <optional>

namespace {

constexpr double DesignDotsPerInch = 96.0;

void UseDesignedFontSize(QWidget* Widget) {
    // Only a font set on the widget itself is converted; an inherited one follows its parent.
    if (!Widget->testAttribute(Qt::WA_SetFont))
        return;
    QFont font = Widget->font();
    // A font sized in pixels reports -1 points, so a second call leaves a converted font alone.
    if (font.pointSizeF() <= 0)
        return;
    // A point is 1/72 inch, so 9 points become 9 * 96 / 72 = 12 pixels, whatever the screen's real
    // resolution.
    font.setPixelSize(qRound(font.pointSizeF() * DesignDotsPerInch / 72.0));
    Widget->setFont(font);
}

// The light scheme the forms were designed in.
const QColor DesignButtonFace(0xef, 0xef, 0xef);
const QColor DesignWindow(0xef, 0xef, 0xef);
const QColor DesignHighlight(0x30, 0x8c, 0xc6);
const QColor DesignDisabledText(0x78, 0x78, 0x78);

QPalette DesignedPalette(const QColor& Window) {
    QPalette palette(DesignButtonFace, Window); // black text on light faces, white fields
    // Active and Inactive get the same colours, so a selection looks the same when the window
    // loses focus.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, DesignHighlight);
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::PlaceholderText, DesignDisabledText);
    }
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText})
        palette.setColor(QPalette::Disabled, role, DesignDisabledText);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, DesignDisabledText);
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, QColor(0xff, 0xff, 0xdc));
    palette.setColor(QPalette::ToolTipText, Qt::black);
    palette.setColor(QPalette::Link, QColor(0x00, 0x00, 0xff));
    palette.setColor(QPalette::LinkVisited, QColor(0xff, 0x00, 0xff));
    return palette;
}

// Scrolls a text box for the scrolling keys pressed on the controls it watches.
class TKeyboardScroller : public QObject {
public:
    TKeyboardScroller(QObject* Owner, QAbstractScrollArea* Text)
        : QObject(Owner)
        , FText(Text) {}

protected:
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() != QEvent::KeyPress && Event->type() != QEvent::ShortcutOverride)
            return false;
        const auto* key = static_cast<QKeyEvent*>(Event);
        // The keypad flag is let through so that keypad arrows scroll too; with Ctrl, Shift or Alt
        // the key stays with the focused control.
        if (key->modifiers() & ~Qt::KeypadModifier)
            return false;
        const std::optional<QAbstractSlider::SliderAction> action = ActionFor(key->key());
        if (!action)
            return false;
        // Qt sends ShortcutOverride before the key press. Accepting it makes the key arrive as an
        // ordinary KeyPress, and the scrolling happens then, so one press scrolls once.
        if (Event->type() == QEvent::ShortcutOverride) {
            Event->accept(); // the key is ours, not a shortcut's
            return false;
        }
        FText->verticalScrollBar()->triggerAction(*action);
        // Consuming the press keeps the focused control from acting on it as well, such as an
        // arrow key moving the focus between buttons.
        return true;
    }

private:
    static std::optional<QAbstractSlider::SliderAction> ActionFor(int Key) {
        switch (Key) {
        case Qt::Key_PageUp:
            return QAbstractSlider::SliderPageStepSub;
        case Qt::Key_PageDown:
            return QAbstractSlider::SliderPageStepAdd;
        case Qt::Key_Up:
            return QAbstractSlider::SliderSingleStepSub;
        case Qt::Key_Down:
            return QAbstractSlider::SliderSingleStepAdd;
        case Qt::Key_Home:
            return QAbstractSlider::SliderToMinimum;
        case Qt::Key_End:
            return QAbstractSlider::SliderToMaximum;
        default:
            return std::nullopt;
        }
    }

    // Not owned: the text box has to live as long as watched controls can still receive keys.
    QAbstractScrollArea* FText;
};

} // namespace

void ForgetStylePictures() {
    // The cache is shared by the whole application, so pictures of every window are dropped and
    // made again when next needed.
    QPixmapCache::clear();
}

void UseDesignedFontSizes(QWidget* Form) {
    UseDesignedFontSize(Form);
    for (QWidget* control : Form->findChildren<QWidget*>())
        UseDesignedFontSize(control);
}

void SetDialogBorder(QWidget* Form) {
    // Changing the flags hides a window that is already visible, so this belongs before show.
    // Maximizing is not offered, in keeping with the fixed size.
    Form->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                         Qt::WindowCloseButtonHint);
    // Freezes the size the form has at this moment, so the layout must be final by now.
    Form->setFixedSize(Form->size());
}

void CenterOnScreen(QWidget* Form) {
    if (const QScreen* screen = Form->screen()) {
        // The frame rectangle is used because move places the window's frame, title bar included,
        // not its contents.
        QRect frame = Form->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        Form->move(frame.topLeft());
    }
}

void CenterOn(QWidget* Form, const QWidget* Over) {
    if (!Over) {
        CenterOnScreen(Form);
        return;
    }
    QRect frame = Form->frameGeometry();
    frame.moveCenter(Over->frameGeometry().center());
    Form->move(frame.topLeft());
}

void PressFocusedButtonOnEnter(QWidget* Form) {
    // Outside a QDialog, push buttons are not auto-default, and Enter on a focused one would do
    // nothing.
    for (QPushButton* button : Form->findChildren<QPushButton*>())
        button->setAutoDefault(true);
}

// Keeps the designed position only if the whole frame fits there. On a 1920x1080 area at (0, 0), a
// 400x300 frame designed at (1700, 100) would reach past the right edge, so it is centred at (760,
// 390). A frame 2000 wide would centre at -40 and is held at 0, which keeps its top left corner in
// view.
QPoint PlaceOnScreen(const QRect& Available, const QSize& Frame, const QPoint& Designed) {
    if (Available.contains(QRect(Designed, Frame)))
        return Designed;
    QRect centred(QPoint(), Frame);
    centred.moveCenter(Available.center());
    return {std::max(centred.left(), Available.left()), std::max(centred.top(), Available.top())};
}

void MoveToDesignedPosition(QWidget* Form, const QPoint& Designed) {
    const QScreen* screen = Form->screen();
    if (!screen) {
        Form->move(Designed);
        return;
    }
    Form->move(PlaceOnScreen(screen->availableGeometry(), Form->frameGeometry().size(), Designed));
}

bool SystemPaletteIsDark() {
    // Lightness runs from 0 to 255, so 128 splits the range in the middle.
    return QApplication::palette().color(QPalette::Window).lightness() < 128;
}

// The system's colours on Form and every control, replacing the colours the form fixes; a
// read-only field keeps looking unlike an editable one, on the window's colour.
void UseSystemColours(QWidget* Form) {
    const QPalette system = QApplication::palette();
    Form->setPalette(system);
    for (QWidget* control : Form->findChildren<QWidget*>()) {
        QPalette colours = system;
        // Base is the field's background; giving it the window colour marks the text as not
        // editable.
        if (const auto* edit = qobject_cast<QLineEdit*>(control); edit && edit->isReadOnly())
            colours.setColor(QPalette::Base, system.color(QPalette::Window));
        control->setPalette(colours);
    }
}

void UseDesignedColours(QWidget* Form) {
    if (SystemPaletteIsDark()) {
        UseSystemColours(Form);
        return;
    }
    const QPalette own = Form->palette();
    // A window colour the form set itself wins over the default, and the shades of the designed
    // palette are then derived from it.
    const QColor window = own.isBrushSet(QPalette::Active, QPalette::Window)
                              ? own.color(QPalette::Active, QPalette::Window)
                              : DesignWindow;
    // Roles the form set explicitly are kept; resolve fills just the others from the designed
    // palette.
    QPalette palette = own.resolve(DesignedPalette(window));
    // Marks every role as explicitly set, so that a later merge with the application's palette
    // cannot replace the designed colours.
    palette.setResolveMask(~QPalette::ResolveMask(0));
    Form->setPalette(palette);
    // Each control gets the colours too: one a style sheet rule applies to takes the
    // application's palette, not its window's.
    for (QWidget* control : Form->findChildren<QWidget*>()) {
        // The control's own colours win here in the same way, with the form's palette filling the
        // gaps.
        QPalette colours = control->palette().resolve(palette);
        colours.setResolveMask(~QPalette::ResolveMask(0));
        control->setPalette(colours);
    }
}

void ScrollFromKeyboard(QWidget* Form, QAbstractScrollArea* Text) {
    auto* scroller = new TKeyboardScroller(Form, Text);
    Form->installEventFilter(scroller);
    for (QWidget* control : Form->findChildren<QWidget*>())
        if (control != Text && !Text->isAncestorOf(control))
            control->installEventFilter(scroller);
}
