#pragma once
// The main window: the program's menu of five buttons. Closing it ends the program.

#include <QWidget>

#include <memory>
#include <string>

namespace Ui {
class TMainForm;
}

class TMainForm : public QWidget {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* Owner = nullptr);
    ~TMainForm() override;

    // Opens FileName as the user asked for it (on the command line or by a drop): a project
    // file (".spr") in the splicer dialog with the project loaded, any other file in the
    // slicer dialog with it chosen. A name that is not an existing file is reported in an
    // error box and nothing opens.
    void OpenFile(const std::string& FileName);

protected:
    // While a run goes on, a close stops it and the window closes once the run has ended.
    void closeEvent(QCloseEvent* Event) override;

private:
    void BtnShowSliceFrmClick();
    void BtnShowSpliceFrmClick();
    void BtnShowDelPrjFrmClick();
    void BtnAboutClick();
    void BtnCloseClick();

    std::unique_ptr<Ui::TMainForm> FUi;
};

extern TMainForm* MainForm;
