#include "Application.h"

#include "MessageBox.h"

#include <QLibraryInfo>

#include <string>
#include <utility>

TApplication* Application = nullptr;

namespace {

constexpr qint64 ProcessIntervalMs = 5;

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
