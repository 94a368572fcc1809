#pragma once
// Help for the slicer or the splicer dialog: the topic's read-only text and a close button
// that ends the modal run with the Accepted result.

#include <QDialog>

#include <memory>

namespace Ui {
class THelpForm;
}

// Which dialog a help window explains.
enum class THelpTopic { Slicer, Splicer };

class THelpForm : public QDialog {
    Q_OBJECT

public:
    THelpForm(QWidget* Owner, THelpTopic Topic);
    ~THelpForm() override;

private:
    std::unique_ptr<Ui::THelpForm> FUi;
    THelpForm*& FVariable; // the topic's global below
};

// The slicer's help window while it exists, nullptr otherwise.
extern THelpForm* SlicerHelpForm;
// The splicer's help window while it exists, nullptr otherwise.
extern THelpForm* SplicerHelpForm;
