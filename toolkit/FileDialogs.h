#pragma once
// The file-open dialog and the folder picker. The window program always shows the real ones;
// tests may put a script in their place that gets the dialog's settings and gives the answer.

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class TOpenDialog {
public:
    enum TOption {
        PathMustExist = 2, // the chosen file's directory must exist
        FileMustExist = 4, // the chosen file must exist
        EnableSizing = 8,  // the dialog can be resized
    };

    std::string Title;      // empty: the toolkit's own title
    std::string Filter;     // "description|pattern", more pairs joined by "|"
    std::string DefaultExt; // appended (with a dot) to a typed name without extension
    std::string FileName;   // preset before Execute, the chosen path after it
    int Options = 0;
    // The chooser's name for remembering its folder between sessions (Remembered.h); with no
    // FileName preset it starts in the folder chosen last. Empty: nothing is remembered.
    std::string FolderKey;
    // Offers the folders of the recent projects in the chooser's history.
    bool OfferRecentProjects = false;

    // Runs the dialog modally over Owner; true when the user chose a file (now in FileName).
    bool Execute(QWidget* Owner);
    // The folder the dialog opens in when no FileName is preset: the one its chooser chose
    // last (FolderKey) when it still exists, else the last one chosen in this session.
    std::string StartFolder() const;

private:
    void Chosen(const std::string& Path);
};

// Shows the folder picker over Owner with Caption, starting in Directory when that is an
// existing folder; when the user confirms a folder, stores its path in Directory and returns
// true.
bool SelectDirectory(const std::string& Caption, std::string& Directory, QWidget* Owner);

// Answer instead of the real dialogs (for tests): the chosen path, or nothing for a cancel.
// An empty script restores the real dialog. Each returns the previous script.
using TOpenDialogScript = std::function<std::optional<std::string>(const TOpenDialog& Dialog)>;
TOpenDialogScript SetOpenDialogScript(TOpenDialogScript Script);
using TSelectDirectoryScript =
    std::function<std::optional<std::string>(const std::string& Caption)>;
TSelectDirectoryScript SetSelectDirectoryScript(TSelectDirectoryScript Script);

// The Qt name filters of a "description|pattern" filter: "Все файлы (*.*)|*.*" gives
// "Все файлы (*)", since "*.*" would miss names without a dot here.
QStringList QtNameFilters(const std::string& Filter);
