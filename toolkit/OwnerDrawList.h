#pragma once
// A list box whose items the form draws itself, all of one fixed height.

#include <QListWidget>
#include <QPainter>
#include <QRect>

#include <functional>

// Draws item Index into Rect; Selected when the item is selected.
using TDrawItemEvent =
    std::function<void(QPainter* Canvas, int Index, const QRect& Rect, bool Selected)>;

// Makes List owner-drawn: every item is ItemHeight pixels high and painted by OnDrawItem;
// the current item of a focused list gets a dotted frame over it.
void SetOwnerDraw(QListWidget* List, int ItemHeight, TDrawItemEvent OnDrawItem);
