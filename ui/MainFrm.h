#pragma once
// The main window: the program's menu of five buttons. Closing it ends the program.

#include <QWidget>

#include <memory>

namespace Ui {
class TMainForm;
}

class TMainForm : public QWidget {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* Owner = nullptr);
    ~TMainForm() override;

private:
    void BtnShowSliceFrmClick();
    void BtnShowSpliceFrmClick();
    void BtnShowDelPrjFrmClick();
    void BtnAboutClick();
    void BtnCloseClick();

    std::unique_ptr<Ui::TMainForm> FUi;
};

extern TMainForm* MainForm;
