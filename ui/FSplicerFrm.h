#pragma once
// The splicer dialog: choose a project, see which parts were found, check them, choose the
// output directory, then rebuild the original under the progress window, rebuilding lost or
// damaged parts from the recovery data on the way. Closes after every run, except one stopped
// by a damaged part: it stays open with that part crossed in the list.

#include "FileDialogs.h"
#include "FileSplicer.h"
#include "PartsVerdict.h"
#include "ProcessStateFrm.h"

#include <QDialog>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <QRect>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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
    void BtnCheckPartsClick();

    // What a join found and did beyond copying the parts: filled on the run's thread, read
    // on this one once the run has ended.
    struct TJoinOutcome {
        bool Done = false;
        std::optional<TPartsVerdict> Verdict; // of a repairing join, from its map of the damage
        TFileNameList Rebuilt;                // the parts it rebuilt
        std::vector<std::pair<std::string, std::string>> Found; // part, where it was found
    };
    TRunResult JoinParts(const TRunProgress& OnProgress, std::stop_token Stop, bool Repairing,
                         TJoinOutcome& Outcome);
    TRunResult JoinRepairingParts(const TRunProgress& OnProgress, const std::stop_token& Stop,
                                  TJoinOutcome& Outcome);
    void ShowJoinMarks(const TJoinOutcome& Outcome);

    TProject LoadedProject() const;
    void ShowProject();
    void ShowMarks();
    QString SoundText() const;
    QString MarkText(const TPartVerdict& Part) const;

    std::unique_ptr<Ui::TFSplicerForm> FUi;
    std::unique_ptr<TFileSplicer> FSplicer = std::make_unique<TFileSplicer>();
    TOpenDialog OpenDlgPFName;
    // The mark of every part as the list shows it: from loading, the last check or the last
    // join; changed on this thread only, while runs work on copies.
    TPartsVerdict FVerdict;
    // 0: empty box, 1: ticked box, 2: crossed box, 3: box with the rebuild arrow
    std::array<QPixmap, 4> ImgListLstBox;
};

extern TFSplicerForm* FSplicerForm;

// The 11 x 11 list glyph: a white box with a one-pixel grey border, ticked or not.
QPixmap MakeBoxGlyph(bool Ticked);
// The same box with a red cross: the glyph of a part found damaged.
QPixmap MakeCrossedBoxGlyph();
// The same box with a blue circular arrow: the glyph of a part the join will rebuild.
QPixmap MakeRebuildBoxGlyph();

// A part's name as the list shows it in Width pixels: whole when it fits, else its
// "(part N of M )" ending kept whole and the name before it elided in the middle (the whole
// name elided at its start when even the ending does not fit).
QString ElidedPartName(const QString& Name, const QFontMetrics& Metrics, int Width);
