/*
 * Shows messages and escaped exceptions as Qt message boxes. The constructor publishes the global
 * pointer and installs the message hook, and the destructor undoes both. RunHandler reads that
 * pointer to choose which report to show.
 */
#include "Application.h"

#include "MessageBox.h"
#include "Worker.h"

#include <QLibraryInfo>

#include <string>
#include <utility>

TApplication* Application = nullptr;

namespace {

// Rethrowing is how the held exception's type gets looked at; Error must not be null, as
// std::rethrow_exception requires.
std::string ErrorText(const std::exception_ptr& Error) {
    try {
        std::rethrow_exception(Error);
    } catch (const std::exception& E) {
        return E.what();
    } catch (...) {
        return "Unknown error";
    }
}

} // namespace

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv) {
    Application = this;
    // The program speaks Russian whatever the user's locale.
    if (FQtTranslator.load(QStringLiteral("qtbase_ru"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&FQtTranslator);
    FPreviousShowHook = SetShowMessageHook([this](const std::string& Text, TMessageKind Kind) {
        // The direct call is needed here: a blocking queued call to the window thread from itself
        // would deadlock.
        if (OnWindowThread())
            return MessageDlg(Text, Kind);
        // A box asked for by a worker is shown by the window thread while the worker waits.
        bool answer = false;
        // References to locals are fine in this lambda, since the worker stays blocked until it
        // has run.
        QMetaObject::invokeMethod(
            this, [&] { answer = MessageDlg(Text, Kind); }, Qt::BlockingQueuedConnection);
        return answer;
    });
}

TApplication::~TApplication() {
    // The installed hook captures this object, so it has to be replaced before the object goes.
    SetShowMessageHook(std::move(FPreviousShowHook));
    Application = nullptr;
}

void TApplication::ShowException(const std::exception_ptr& Error) {
    ShowMessageBox({ErrorText(Error), FTitle.toStdString(), QMessageBox::Critical, false});
}

void RunHandler(const std::function<void()>& Handler) noexcept {
    try {
        Handler();
    } catch (...) {
        if (Application)
            Application->ShowException(std::current_exception());
        else
            ShowMessageBox({ErrorText(std::current_exception()), {}, QMessageBox::Critical, false});
    }
}
