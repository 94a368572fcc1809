#include "Application.h"

#include "MessageBox.h"

#include <QLibraryInfo>

#include <utility>

TApplication* Application = nullptr;

namespace {

constexpr qint64 ProcessIntervalMs = 5;

} // namespace

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv) {
    Application = this;
    // The program speaks Russian whatever the user's locale.
    if (FQtTranslator.load(QStringLiteral("qtbase_ru"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&FQtTranslator);
    FPreviousShowHook = SetShowMessageHook(&MessageDlg);
    FPreviousProcessHook = SetProcessMessagesHook([this] { ProcessMessages(); });
}

TApplication::~TApplication() {
    SetShowMessageHook(std::move(FPreviousShowHook));
    SetProcessMessagesHook(std::move(FPreviousProcessHook));
    Application = nullptr;
}

void TApplication::ProcessMessages() {
    if (FLastProcessed.isValid() && FLastProcessed.elapsed() < ProcessIntervalMs)
        return;
    processEvents();
    FLastProcessed.start();
}

void TApplication::ShowException(const std::exception_ptr& Error) {
    std::string text;
    try {
        std::rethrow_exception(Error);
    } catch (const std::exception& E) {
        text = E.what();
    } catch (...) {
        text = "Unknown error";
    }
    ShowMessageBox({text, FTitle.toStdString(), QMessageBox::Critical, false});
}

bool TApplication::notify(QObject* Receiver, QEvent* Event) {
    try {
        return QApplication::notify(Receiver, Event);
    } catch (...) {
        ShowException(std::current_exception());
    }
    return false;
}
