/*
 * Asks the user for a file or a folder, either through Qt's dialogs or through a script set in
 * their place. Execute fills a QFileDialog from the TOpenDialog fields, repeats it until the
 * answer is acceptable, and hands the path to Chosen. Chosen updates the session's last folder
 * and, with a FolderKey, the remembered one, which StartFolder reads for the next dialog. The
 * folder picker shares none of that state and starts from the caller's Directory.
 */
#include "FileDialogs.h"

#include "Remembered.h"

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

// Holds the installed script for the whole process; while it is empty, Execute shows the real
// dialog.
TOpenDialogScript& OpenScript() {
    static TOpenDialogScript script;
    return script;
}

TSelectDirectoryScript& DirectoryScript() {
    static TSelectDirectoryScript script;
    return script;
}

bool DirectoryOfExists(const QString& Path) {
    // Looks at the folder part alone, so a file that does not exist yet still passes when its
    // folder is there.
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

// Where Dialog opens: at its preset file, else in its start folder; the recent projects'
// folders in its history.
void StartIn(QFileDialog& Dialog, const TOpenDialog& Settings) {
    if (!Settings.FileName.empty())
        Dialog.selectFile(ToQt(Settings.FileName));
    else
        Dialog.setDirectory(ToQt(Settings.StartFolder()));
    if (!Settings.OfferRecentProjects)
        return;
    QStringList folders;
    for (const std::string& project : RecentProjects())
        folders.append(QFileInfo(ToQt(project)).absolutePath());
    // Several projects may lie in one folder, which should be listed once.
    folders.removeDuplicates();
    Dialog.setHistory(folders);
}

} // namespace

QStringList QtNameFilters(const std::string& Filter) {
    const QStringList pieces = QString::fromStdString(Filter).split(QLatin1Char('|'));
    QStringList filters;
    // Pieces are taken in pairs, and a last description without a pattern is dropped: "A|*.a|B"
    // yields the single filter "A (*.a)".
    for (qsizetype i = 0; i + 1 < pieces.size(); i += 2) {
        QString description = pieces[i];
        QString pattern = pieces[i + 1];
        if (pattern == QLatin1String("*.*")) {
            description.replace(QLatin1String("(*.*)"), QLatin1String("(*)"));
            pattern = QStringLiteral("*");
        }
        // Qt reads the patterns from the parentheses, so they are appended when the description
        // lacks them: "Проекты|*.spr" gives "Проекты (*.spr)", while "Проекты (*.spr)|*.spr" stays
        // as it is. The "*.*" replacement has to come first, or the description would no longer
        // match its pattern.
        const QString inParens = QLatin1Char('(') + pattern + QLatin1Char(')');
        filters << (description.contains(inParens) ? description
                                                   : description + QLatin1Char(' ') + inParens);
    }
    return filters;
}

std::string TOpenDialog::StartFolder() const {
    if (const std::string remembered =
            FolderKey.empty() ? std::string() : RememberedFolder(FolderKey);
        !remembered.empty() && QDir(ToQt(remembered)).exists())
        return remembered;
    // Before the first choice of the session there is no last folder, and the process's current
    // directory serves instead.
    return FromQt(LastFileDirectory().isEmpty() ? QDir::currentPath() : LastFileDirectory());
}

// Scripted and real answers both pass through here, so they leave the same state behind. The
// session folder changes even when FolderKey is empty.
void TOpenDialog::Chosen(const std::string& Path) {
    FileName = Path;
    LastFileDirectory() = QFileInfo(ToQt(Path)).absolutePath();
    if (!FolderKey.empty())
        RememberFolder(FolderKey, FromQt(LastFileDirectory()));
}

bool TOpenDialog::Execute(QWidget* Owner) {
    if (OpenScript()) {
        // A scripted answer is taken as it is: neither Options nor the filter is checked against
        // it.
        const std::optional<std::string> answer = OpenScript()(*this);
        if (answer)
            Chosen(*answer);
        return answer.has_value();
    }
    QFileDialog dialog(Owner, ToQt(Title));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode((Options & FileMustExist) ? QFileDialog::ExistingFile
                                                 : QFileDialog::AnyFile);
    dialog.setNameFilters(QtNameFilters(Filter));
    dialog.setDefaultSuffix(ToQt(DefaultExt));
    dialog.setSizeGripEnabled((Options & EnableSizing) != 0);
    StartIn(dialog, *this);
    // The same dialog object is run again after a warning, so the user goes on from it instead of
    // starting over.
    for (;;) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        const QString chosen = dialog.selectedFiles().constFirst();
        // With PathMustExist alone the mode is AnyFile: a new name in an existing folder is
        // accepted, while one in a missing folder brings the warning.
        if ((Options & PathMustExist) && !DirectoryOfExists(chosen)) {
            MessageDlg("Путь " + FromQt(QFileInfo(chosen).absolutePath()) + " не существует",
                       TMessageKind::Warning);
            continue;
        }
        Chosen(FromQt(chosen));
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
    const QString shown = ToQt(Directory);
    // An empty or vanished Directory falls back to the desktop folder, and to the home folder if
    // there is no desktop.
    const QString start = !shown.isEmpty() && QDir(shown).exists() ? shown : StartDirectory();
    const QString chosen =
        QFileDialog::getExistingDirectory(Owner, ToQt(Caption), start, QFileDialog::ShowDirsOnly);
    // An empty result means a cancel; Directory then keeps the caller's value.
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
