/*
 * Turns drag and drop events on a window into a callback with one local path. AcceptFileDrops
 * makes the form the only drop target among its present controls and puts an event filter on it.
 * The filter checks each drag through DroppedFile and the caller's Accepts, then queues OnDrop
 * after a good drop.
 */
#include "FileDrops.h"

#include "Application.h"
#include "Text.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFile>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QUrl>

#include <utility>

namespace {

class TFileDropFilter : public QObject {
public:
    // Form becomes the parent, so the filter is deleted together with it.
    TFileDropFilter(QWidget* Form, std::function<bool(const std::string&)> Accepts,
                    std::function<void(const std::string&)> OnDrop)
        : QObject(Form)
        , FAccepts(std::move(Accepts))
        , FOnDrop(std::move(OnDrop)) {}

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        switch (Event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events.
            auto* drag = static_cast<QDragMoveEvent*>(Event);
            if (Acceptable(drag->mimeData()))
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(Event);
            const std::optional<std::string> file = DroppedFile(drop->mimeData());
            // Accepts is asked again at the drop, as its answer may have changed since the last
            // move.
            if (!file || !Acceptable(drop->mimeData())) {
                drop->ignore();
                return true;
            }
            drop->acceptProposedAction();
            // The callback and path are copied because the event is gone when the queued call
            // runs. With Watched as context, the call is discarded if the form is destroyed first.
            QMetaObject::invokeMethod(
                Watched, ReportingErrors([onDrop = FOnDrop, path = *file] { onDrop(path); }),
                Qt::QueuedConnection);
            return true;
        }
        default:
            return false;
        }
    }

private:
    bool Acceptable(const QMimeData* Data) const {
        const std::optional<std::string> file = DroppedFile(Data);
        return file && (!FAccepts || FAccepts(*file));
    }

    std::function<bool(const std::string&)> FAccepts;
    std::function<void(const std::string&)> FOnDrop;
};

} // namespace

std::optional<std::string> DroppedFile(const QMimeData* Data) {
    if (!Data || !Data->hasUrls())
        return std::nullopt;
    const QList<QUrl> urls = Data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return std::nullopt;
    const std::string path = FromQt(urls.front().toLocalFile());
    if (path.empty())
        return std::nullopt;
    return path;
}

void AcceptFileDrops(QWidget* Form, std::function<bool(const std::string&)> Accepts,
                     std::function<void(const std::string&)> OnDrop) {
    // Only controls that exist now are covered; one added later keeps its own setting.
    for (QWidget* control : Form->findChildren<QWidget*>())
        control->setAcceptDrops(false);
    Form->setAcceptDrops(true);
    Form->installEventFilter(new TFileDropFilter(Form, std::move(Accepts), std::move(OnDrop)));
}
