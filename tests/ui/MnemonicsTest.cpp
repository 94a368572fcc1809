// Every button and every labelled field of every window answers to Alt and one letter, no two
// alike in one window, and the texts a user reads stay as designed.

#include "UiTestSupport.h"

#include "Text.h"

#include "AboutFrm.h"
#include "DelProjectFrm.h"
#include "FSlicerFrm.h"
#include "FSplicerFrm.h"
#include "HelpFrm.h"
#include "MainFrm.h"
#include "ProcessStateFrm.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>

#include <functional>
#include <map>
#include <memory>
#include <ostream>

namespace {

struct TWindowCase {
    const char* Name;
    // Creates the window inside the test, when the QApplication a widget needs is there.
    std::function<std::unique_ptr<QWidget>()> Create;
    // The visible text (without "&") of every control that takes Alt and a letter.
    std::map<QString, QString> Texts;
};

void PrintTo(const TWindowCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

// The text of Control when it shows one a mnemonic can be part of: a button's, a field
// label's (one with a buddy), a group's title; nothing for any other control.
std::optional<QString> MnemonicText(const QWidget* Control) {
    // A button counts even with an empty or unmarked text, so one without a letter is reported by
    // the test instead of being passed over.
    if (const auto* button = qobject_cast<const QAbstractButton*>(Control))
        return button->text();
    // A label without a buddy is plain text: Alt and a letter would have no field to move to.
    if (const auto* label = qobject_cast<const QLabel*>(Control); label && label->buddy())
        return label->text();
    // A group without "&" is skipped, as its title may be a mere heading. A title that loses its
    // "&" by mistake is therefore noticed through the missing entry in Texts.
    if (const auto* group = qobject_cast<const QGroupBox*>(Control);
        group && group->title().contains('&'))
        return group->title();
    return std::nullopt;
}

// Each parameter is one window, so letters are compared within a window; two windows may use the
// same one.
class MnemonicsTest : public TUiTest, public ::testing::WithParamInterface<TWindowCase> {};

TEST_P(MnemonicsTest, EveryButtonAndLabelledFieldHasItsOwnLetter) {
    const std::unique_ptr<QWidget> window = GetParam().Create();
    std::map<QString, QString> letters; // letter -> control
    std::map<QString, QString> seen;    // control -> visible text
    // findChildren goes through all levels, so controls inside groups are compared with those
    // outside.
    for (const QWidget* control : window->findChildren<QWidget*>()) {
        const auto text = MnemonicText(control);
        // Qt names the inner widgets of its own controls with the prefix "qt_"; they are not part
        // of the window's design.
        if (!text || control->objectName().startsWith("qt_"))
            continue;
        const QString name = control->objectName();
        // Gives the whole key combination: "&Выход" becomes "Alt+В", and a text without a mark
        // gives an empty string.
        const QString mnemonic = QKeySequence::mnemonic(*text).toString();
        EXPECT_FALSE(mnemonic.isEmpty()) << FromQt(name) << " has no Alt letter: " << FromQt(*text);
        // A second "&" would be ambiguous, as one letter alone can act as the mnemonic.
        EXPECT_EQ(text->count('&'), 1) << FromQt(name);
        // Alt does not tell capitals from small letters, so both forms must count as the same key.
        const QString letter = mnemonic.toLower();
        // The lookup in the message runs on failure alone, when the letter is present, so
        // operator[] adds no empty entry.
        EXPECT_FALSE(letters.contains(letter))
            << FromQt(name) << " and " << FromQt(letters[letter]) << " share " << FromQt(letter);
        letters[letter] = name;
        // Works on a copy because text is const and remove() changes the string it is called on.
        seen[name] = QString(*text).remove('&');
    }
    // Comparing whole maps catches a changed text, a missing control and one added without an
    // entry here. Controls are keyed by object name, so the names must differ within a window.
    EXPECT_EQ(seen, GetParam().Texts);
}

// Equal captions are allowed as long as their letters differ: the slicer has two "Обзор..."
// buttons, which look the same here because the "&" is removed. The empty map of About means that
// this window must have no button, no label with a buddy and no marked group title.
INSTANTIATE_TEST_SUITE_P(
    Windows, MnemonicsTest,
    ::testing::Values(
        TWindowCase{"Main",
                    [] { return std::make_unique<TMainForm>(); },
                    {{"BtnShowSliceFrm", "Разделитель Файлов"},
                     {"BtnShowSpliceFrm", "Склейщик файлов"},
                     {"BtnShowDelPrjFrm", "Удаление проекта"},
                     {"BtnAbout", "О программе"},
                     {"BtnClose", "Выход"}}},
        TWindowCase{"Slicer",
                    Make<TFSlicerForm>(),
                    {{"LEdtFileNameLabel", "Выберите файл"},
                     {"BtnBrowseFile", "Обзор..."},
                     {"LEdtFileSizeLabel", "Размер файла"},
                     {"LEdtPartsCountLabel", "Количество частей"},
                     {"LEdtPartSizeLabel", "Размер части"},
                     {"LblTrBar", "Изменение количества частей"},
                     {"LblRecoveryCount", "Части восстановления"},
                     {"LEdtProjectFNameLabel", "Имя файла проекта"},
                     {"BtnBrowsePFName", "Обзор..."},
                     {"BtnHelp", "Справка"},
                     {"BtnSliceFile", "Разделить файл"},
                     {"BtnCancel", "Отмена"}}},
        TWindowCase{"Splicer",
                    Make<TFSplicerForm>(),
                    {{"LEdtProjectFNameLabel", "Выберите файл проекта"},
                     {"BtnBrowsePFName", "Обзор..."},
                     {"GrBoxFPartsList", "Файлы проекта"},
                     {"LEdtFileNameLabel", "Имя файла"},
                     {"LEdtOrgFDirLabel", "Директория"},
                     {"BtnBrowseDir", "Обзор..."},
                     {"LEdtFileSizeLabel", "Размер файла"},
                     {"BtnHelp", "Справка"},
                     {"BtnCheckParts", "Проверить"},
                     {"BtnSpliceFile", "Склеить файл"},
                     {"BtnCancel", "Отмена"}}},
        TWindowCase{"DeleteProject",
                    Make<TDelProjectForm>(),
                    {{"LEdtProjectFNameLabel", "Выберите файл проекта"},
                     {"BtnBrowsePFName", "Обзор..."},
                     {"BtnDeletePrj", "Удалить проект"},
                     {"BtnCancel", "Отмена"}}},
        TWindowCase{"SlicerHelp", Make<THelpForm, THelpTopic::Slicer>(), {{"BtnClose", "Закрыть"}}},
        TWindowCase{
            "SplicerHelp", Make<THelpForm, THelpTopic::Splicer>(), {{"BtnClose", "Закрыть"}}},
        TWindowCase{"About", Make<TAboutForm>(), {}},
        TWindowCase{"Progress",
                    [] { return std::make_unique<TProcessStateForm>(nullptr); },
                    {{"BtnCancel", "Отмена"}}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
