#pragma once
// Help for the splicer dialog: a read-only text and a close button that ends the modal run
// with the Accepted result.

#include <QDialog>

#include <memory>

namespace Ui {
class TSplicerHelpForm;
}

class TSplicerHelpForm : public QDialog {
    Q_OBJECT

public:
    explicit TSplicerHelpForm(QWidget* Owner);
    ~TSplicerHelpForm() override;

private:
    std::unique_ptr<Ui::TSplicerHelpForm> FUi;
};

// The splicer help window while it exists, nullptr otherwise.
extern TSplicerHelpForm* SplicerHelpForm;
