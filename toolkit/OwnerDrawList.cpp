/*
 * Hands the painting of a list's items to a callback, through a delegate that also fixes their
 * height. The painter is saved around each item, so pens and brushes set by the callback do not
 * reach the next one.
 */
#include "OwnerDrawList.h"

#include <QPen>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>

#include <utility>

namespace {

class TOwnerDrawDelegate : public QStyledItemDelegate {
public:
    TOwnerDrawDelegate(QObject* Owner, int ItemHeight, TDrawItemEvent OnDrawItem)
        : QStyledItemDelegate(Owner)
        , FItemHeight(ItemHeight)
        , FOnDrawItem(std::move(OnDrawItem)) {}

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
               const QModelIndex& Index) const override {
        Painter->save();
        // The base class's paint is not called, so background and text of the item are the
        // callback's job.
        FOnDrawItem(Painter, Index.row(), Option.rect,
                    Option.state.testFlag(QStyle::State_Selected));
        if (Option.state.testFlag(QStyle::State_HasFocus))
            DrawFocus(Painter, Option);
        Painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex&) const override {
        return {Option.rect.width(), FItemHeight};
    }

private:
    // A dotted frame in the text colour round the current item of a focused list, whatever
    // the form paints beneath it.
    static void DrawFocus(QPainter* Painter, const QStyleOptionViewItem& Option) {
        Painter->setBrush(Qt::NoBrush);
        Painter->setPen(QPen(Option.palette.color(QPalette::Text), 1, Qt::DotLine));
        // A one-pixel pen draws one pixel beyond the width and height: an item of 100 by 20 is
        // framed as 99 by 19 to stay inside it.
        Painter->drawRect(Option.rect.adjusted(0, 0, -1, -1));
    }

    int FItemHeight;
    TDrawItemEvent FOnDrawItem;
};

} // namespace

void SetOwnerDraw(QListWidget* List, int ItemHeight, TDrawItemEvent OnDrawItem) {
    // Lets the view take one item's size for all, which holds because sizeHint gives the same
    // height for every row.
    List->setUniformItemSizes(true);
    // The view does not own its delegate, so List is made its parent and deletes it.
    List->setItemDelegate(new TOwnerDrawDelegate(List, ItemHeight, std::move(OnDrawItem)));
}
