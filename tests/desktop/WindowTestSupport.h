#pragma once
// Helpers shared by the window tests.

#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QEvent>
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

// A child found by object name; fails the test when it is missing.
template <class T> T* Child(QWidget& Parent, const char* Name) {
    auto* Found = Parent.findChild<T*>(QString::fromLatin1(Name));
    EXPECT_NE(Found, nullptr) << "no " << Name;
    return Found;
}
