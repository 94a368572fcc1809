#pragma once
// The About box: the program's name, version and maker. It has no buttons; the title bar
// closes it.

#include <QDialog>

#include <memory>

namespace Ui {
class TAboutForm;
}

class TAboutForm : public QDialog {
    Q_OBJECT

public:
    explicit TAboutForm(QWidget* Owner);
    ~TAboutForm() override;

private:
    std::unique_ptr<Ui::TAboutForm> FUi;
};

// The About box while it exists, nullptr otherwise.
extern TAboutForm* AboutForm;
