#pragma once
// The splicer dialog: choose a project, see which parts were found, choose the output
// directory, then rebuild the original under the progress window. Closes after every run,
// except one stopped by a damaged part: it stays open with that part crossed in the list.

#include "FileDialogs.h"
#include "FileSplicer.h"

#include <QDialog>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <QRect>

#include <array>
#include <memory>
#include <optional>

namespace Ui {
class TFSplicerForm;
}

class TFSplicerForm : public QDialog {
    Q_OBJECT
public:
    explicit TFSplicerForm(QWidget* Owner);
    ~TFSplicerForm() override;

    // Loads the project FileName, as picking it in the file-open dialog does.
    void ChooseProject(const std::string& FileName);

private:
    void BtnBrowsePFNameClick();
    void LstBoxFNameListDrawItem(QPainter* Canvas, int Index, const QRect& Rect, bool Selected);
    void BtnBrowseDirClick();
    void BtnHelpClick();
    void BtnSpliceFileClick();

    void ShowProject();

    std::unique_ptr<Ui::TFSplicerForm> FUi;
    std::unique_ptr<TFileSplicer> FSplicer = std::make_unique<TFileSplicer>();
    TOpenDialog OpenDlgPFName;
    // The part the last run found damaged, as the list shows it; the splicer's own changes on
    // the run's thread.
    std::optional<std::size_t> FDamagedPart;
    std::array<QPixmap, 3> ImgListLstBox; // 0: empty box, 1: ticked box, 2: crossed box
};

extern TFSplicerForm* FSplicerForm;

// The 11 x 11 list glyph: a white box with a one-pixel grey border, ticked or not.
QPixmap MakeBoxGlyph(bool Ticked);
// The same box with a red cross: the glyph of a part found damaged.
QPixmap MakeCrossedBoxGlyph();

// A part's name as the list shows it in Width pixels: whole when it fits, else its
// "(part N of M )" ending kept whole and the name before it elided in the middle (the whole
// name elided at its start when even the ending does not fit).
QString ElidedPartName(const QString& Name, const QFontMetrics& Metrics, int Width);
