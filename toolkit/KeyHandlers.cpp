/*
 * Catches Return and Enter before a control sees them and runs a given handler instead, through an
 * event filter installed on that control.
 */
#include "KeyHandlers.h"

#include "Application.h"

#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QWidget>

namespace {

class TReturnKeyFilter : public QObject {
public:
    // Edit is the filter's parent, so Qt deletes the filter with it, and the stored handler too.
    TReturnKeyFilter(QWidget* Edit, std::function<void()> Handler)
        : QObject(Edit)
        , FHandler(std::move(Handler)) {}

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() != QEvent::KeyPress)
            return QObject::eventFilter(Watched, Event);
        const int key = static_cast<QKeyEvent*>(Event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        RunHandler(FHandler);
        // True ends the event here; other keys return false above and go on to the edit.
        return true;
    }

private:
    std::function<void()> FHandler;
};

} // namespace

void OnReturnKey(QWidget* Edit, std::function<void()> Handler) {
    Edit->installEventFilter(new TReturnKeyFilter(Edit, std::move(Handler)));
}
