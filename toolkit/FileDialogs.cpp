#include "FileDialogs.h"

#include "MessageBox.h"
#include "Text.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <utility>

namespace {

TOpenDialogScript& OpenScript() {
    static TOpenDialogScript script;
    return script;
}

TSelectDirectoryScript& DirectoryScript() {
    static TSelectDirectoryScript script;
    return script;
}

bool DirectoryOfExists(const QString& Path) {
    return QFileInfo(Path).absoluteDir().exists();
}

// The folder of the last file chosen in this run of the program: the next file dialog
// without a preset name opens there.
QString& LastFileDirectory() {
    static QString directory;
    return directory;
}

QString StartDirectory() {
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return QDir(desktop).exists() ? desktop : QDir::homePath();
}

} // namespace

QStringList QtNameFilters(const std::string& Filter) {
    const QStringList pieces = QString::fromStdString(Filter).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < pieces.size(); i += 2) {
        QString description = pieces[i];
        QString pattern = pieces[i + 1];
        if (pattern == QLatin1String("*.*")) {
            description.replace(QLatin1String("(*.*)"), QLatin1String("(*)"));
            pattern = QStringLiteral("*");
        }
        const QString inParens = QLatin1Char('(') + pattern + QLatin1Char(')');
        filters << (description.contains(inParens) ? description
                                                   : description + QLatin1Char(' ') + inParens);
    }
    return filters;
}

bool TOpenDialog::Execute(QWidget* Owner) {
    if (OpenScript()) {
        const std::optional<std::string> answer = OpenScript()(*this);
        if (answer)
            FileName = *answer;
        return answer.has_value();
    }
    QFileDialog dialog(Owner, ToQt(Title));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode((Options & FileMustExist) ? QFileDialog::ExistingFile
                                                 : QFileDialog::AnyFile);
    dialog.setNameFilters(QtNameFilters(Filter));
    dialog.setDefaultSuffix(ToQt(DefaultExt));
    dialog.setSizeGripEnabled((Options & EnableSizing) != 0);
    if (FileName.empty())
        dialog.setDirectory(LastFileDirectory().isEmpty() ? QDir::currentPath()
                                                          : LastFileDirectory());
    else
        dialog.selectFile(ToQt(FileName));
    for (;;) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        const QString chosen = dialog.selectedFiles().constFirst();
        if ((Options & PathMustExist) && !DirectoryOfExists(chosen)) {
            MessageDlg("Путь " + FromQt(QFileInfo(chosen).absolutePath()) + " не существует",
                       TMessageKind::Warning);
            continue;
        }
        FileName = FromQt(chosen);
        LastFileDirectory() = QFileInfo(chosen).absolutePath();
        return true;
    }
}

bool SelectDirectory(const std::string& Caption, std::string& Directory, QWidget* Owner) {
    if (DirectoryScript()) {
        const std::optional<std::string> answer = DirectoryScript()(Caption);
        if (answer)
            Directory = *answer;
        return answer.has_value();
    }
    const QString chosen = QFileDialog::getExistingDirectory(Owner, ToQt(Caption), StartDirectory(),
                                                             QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty())
        return false;
    Directory = FromQt(chosen);
    return true;
}

TOpenDialogScript SetOpenDialogScript(TOpenDialogScript Script) {
    return std::exchange(OpenScript(), std::move(Script));
}

TSelectDirectoryScript SetSelectDirectoryScript(TSelectDirectoryScript Script) {
    return std::exchange(DirectoryScript(), std::move(Script));
}
