#pragma once
// Help for the slicer dialog: a read-only text and a close button that ends the modal run
// with the Accepted result.

#include <QDialog>

#include <memory>

namespace Ui {
class TSlicerHelpForm;
}

class TSlicerHelpForm : public QDialog {
    Q_OBJECT

public:
    explicit TSlicerHelpForm(QWidget* Owner);
    ~TSlicerHelpForm() override;

private:
    std::unique_ptr<Ui::TSlicerHelpForm> FUi;
};

// The slicer help window while it exists, nullptr otherwise.
extern TSlicerHelpForm* SlicerHelpForm;
