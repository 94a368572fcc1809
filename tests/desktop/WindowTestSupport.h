#pragma once
// Helpers shared by the window tests.

#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QEvent>
#include <QPoint>
#include <QWidget>

#include <gtest/gtest.h>

// Every test leaves no window behind: deferred deletions are run, then no top-level
// widget may remain.
class WindowTest : public testing::Test {
protected:
    void TearDown() override {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty()) << "a window leaked";
    }
};

// The colour the widget really paints at Pos (its own coordinates).
inline QColor PaintedColor(QWidget& Widget, QPoint Pos) {
    return Widget.grab().toImage().pixelColor(Pos);
}

// A main-window-sized owner at the main window's place, shown.
inline void ShowAsMainWindow(QWidget& Owner) {
    Owner.setGeometry(245, 113, 542, 316);
    Owner.show();
}

// How far the centre of a shown window lies from its owner's centre, in pixels.
inline int DistanceFromOwnerCentre(QWidget& Window) {
    const QWidget* Owner = Window.parentWidget()->window();
    return (Window.frameGeometry().center() - Owner->frameGeometry().center()).manhattanLength();
}

// A child found by object name; fails the test when it is missing.
template <class T> T* Child(QWidget& Parent, const char* Name) {
    auto* Found = Parent.findChild<T*>(QString::fromLatin1(Name));
    EXPECT_NE(Found, nullptr) << "no " << Name;
    return Found;
}
