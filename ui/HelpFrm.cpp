/*
 * Shows a help text read from the program's resources, one topic per form. TopicForm ties a topic
 * to its object name, text and global pointer, and the form records itself there once built.
 */
#include "HelpFrm.h"

#include "Forms.h"
#include "ui_HelpFrm.h"

#include <QFile>
#include <QPushButton>
#include <QString>

THelpForm* SlicerHelpForm = nullptr;
THelpForm* SplicerHelpForm = nullptr;

namespace {

struct TTopicForm {
    const char* ObjectName;
    const char* Text; // a resource of resources/help/
    // A reference, so an assignment through it changes the global pointer itself.
    THelpForm*& Variable;
};

TTopicForm TopicForm(THelpTopic Topic) {
    if (Topic == THelpTopic::Slicer)
        return {"SlicerHelpForm", ":/help/slicer.txt", SlicerHelpForm};
    return {"SplicerHelpForm", ":/help/splicer.txt", SplicerHelpForm};
}

// The text of the resource Name, without the line end that closes the file.
QString HelpText(const char* Name) {
    QFile file(QString::fromLatin1(Name));
    // A resource that cannot be opened gives an empty text, and the form still opens.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    if (text.endsWith('\n'))
        text.chop(1);
    return text;
}

} // namespace

THelpForm::THelpForm(QWidget* Owner, THelpTopic Topic)
    : QDialog(Owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint)
    , FUi(std::make_unique<Ui::THelpForm>())
    , FVariable(TopicForm(Topic).Variable) {
    const TTopicForm topic = TopicForm(Topic);
    setObjectName(QString::fromLatin1(topic.ObjectName));
    FUi->setupUi(this);
    FUi->Memo1->setPlainText(HelpText(topic.Text));
    UseDesignedColours(this);
    ScrollFromKeyboard(this, FUi->Memo1);
    connect(FUi->BtnClose, &QPushButton::clicked, this, &QDialog::accept);
    // Set last, after the form is fully built.
    FVariable = this;
}

THelpForm::~THelpForm() {
    // Cleared only if it still names this form, so a later form's entry survives.
    if (FVariable == this)
        FVariable = nullptr;
}
