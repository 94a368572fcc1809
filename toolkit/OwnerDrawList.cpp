#include "OwnerDrawList.h"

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
        FOnDrawItem(Painter, Index.row(), Option.rect,
                    Option.state.testFlag(QStyle::State_Selected));
        Painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex&) const override {
        return {Option.rect.width(), FItemHeight};
    }

private:
    int FItemHeight;
    TDrawItemEvent FOnDrawItem;
};

} // namespace

void SetOwnerDraw(QListWidget* List, int ItemHeight, TDrawItemEvent OnDrawItem) {
    List->setUniformItemSizes(true);
    List->setItemDelegate(new TOwnerDrawDelegate(List, ItemHeight, std::move(OnDrawItem)));
}
