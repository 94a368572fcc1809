#include "FSplicerFrm.h"

#include "Application.h"
#include "FSUtils.h"
#include "FileDrops.h"
#include "Forms.h"
#include "OwnerDrawList.h"
#include "ProcessStateFrm.h"
#include "ProjectFile.h"
#include "Remembered.h"
#include "SpliceRun.h"
#include "SplicerHelpFrm.h"
#include "Text.h"
#include "ToolTips.h"
#include "ui_FSplicerFrm.h"

#include <QColor>
#include <QImage>
#include <QPushButton>
#include <QScopeGuard>

TFSplicerForm* FSplicerForm = nullptr;

namespace {

constexpr int ListItemHeight = 15;
constexpr int GlyphSize = 11;
constexpr int GlyphIndent = 2;
constexpr int TextGap = 5;

// The marks, drawn from (2, 2) inside the box.
using TMark = std::array<const char*, 7>;
constexpr TMark CheckMark{
    "......#", //
    ".....##", //
    "#...###", //
    "##.###.", //
    "#####..", //
    ".###...", //
    "..#....", //
};
constexpr TMark CrossMark{
    "#.....#", //
    "##...##", //
    ".##.##.", //
    "..###..", //
    ".##.##.", //
    "##...##", //
    "#.....#", //
};

// The empty box, and Mark in Colour inside it when given.
QPixmap MakeGlyph(const TMark* Mark, QRgb Colour) {
    QImage image(GlyphSize, GlyphSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QRgb border = qRgb(172, 168, 153);
    for (int i = 0; i < GlyphSize; ++i) {
        image.setPixel(i, 0, border);
        image.setPixel(i, GlyphSize - 1, border);
        image.setPixel(0, i, border);
        image.setPixel(GlyphSize - 1, i, border);
    }
    if (Mark) {
        for (int y = 0; y < int(Mark->size()); ++y)
            for (int x = 0; (*Mark)[y][x] != '\0'; ++x)
                if ((*Mark)[y][x] == '#')
                    image.setPixel(2 + x, 2 + y, Colour);
    }
    return QPixmap::fromImage(image);
}

} // namespace

QPixmap MakeBoxGlyph(bool Ticked) {
    return MakeGlyph(Ticked ? &CheckMark : nullptr, qRgb(0, 0, 0));
}

QPixmap MakeCrossedBoxGlyph() {
    return MakeGlyph(&CrossMark, qRgb(208, 0, 0));
}

QString ElidedPartName(const QString& Name, const QFontMetrics& Metrics, int Width) {
    if (Metrics.horizontalAdvance(Name) <= Width)
        return Name;
    const qsizetype ending = Name.lastIndexOf(QStringLiteral("(part "));
    const int headWidth = ending > 0 ? Width - Metrics.horizontalAdvance(Name.mid(ending)) : 0;
    if (headWidth < Metrics.horizontalAdvance(QStringLiteral("x\u2026")))
        return Metrics.elidedText(Name, ending > 0 ? Qt::ElideLeft : Qt::ElideMiddle, Width);
    return Metrics.elidedText(Name.left(ending), Qt::ElideMiddle, headWidth) + Name.mid(ending);
}

TFSplicerForm::TFSplicerForm(QWidget* Owner)
    : QDialog(Owner)
    , FUi(std::make_unique<Ui::TFSplicerForm>()) {
    FUi->setupUi(this);
    UseDesignedFontSizes(this);
    UseDesignedColours(this);
    SetDialogBorder(this);
    CenterOnScreen(this);

    OpenDlgPFName.Filter = "FileSlicer файл проекта (*.spr)|*.spr";
    OpenDlgPFName.FolderKey = "Splicer/Project";
    OpenDlgPFName.OfferRecentProjects = true;
    OpenDlgPFName.Options =
        TOpenDialog::PathMustExist | TOpenDialog::FileMustExist | TOpenDialog::EnableSizing;
    ImgListLstBox = {MakeBoxGlyph(false), MakeBoxGlyph(true), MakeCrossedBoxGlyph()};
    SetOwnerDraw(FUi->LstBoxFNameList, ListItemHeight,
                 [this](QPainter* Canvas, int Index, const QRect& Rect, bool Selected) {
                     LstBoxFNameListDrawItem(Canvas, Index, Rect, Selected);
                 });

    connect(FUi->BtnBrowsePFName, &QPushButton::clicked, this,
            ReportingErrors(this, &TFSplicerForm::BtnBrowsePFNameClick));
    connect(FUi->BtnBrowseDir, &QPushButton::clicked, this,
            ReportingErrors(this, &TFSplicerForm::BtnBrowseDirClick));
    connect(FUi->BtnHelp, &QPushButton::clicked, this,
            ReportingErrors(this, &TFSplicerForm::BtnHelpClick));
    connect(FUi->BtnSpliceFile, &QPushButton::clicked, this,
            ReportingErrors(this, &TFSplicerForm::BtnSpliceFileClick));
    connect(FUi->BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    AcceptFileDrops(this, IsProjectFileName,
                    [this](const std::string& FileName) { ChooseProject(FileName); });
}

TFSplicerForm::~TFSplicerForm() {
    if (FSplicerForm == this)
        FSplicerForm = nullptr;
}

void TFSplicerForm::BtnBrowsePFNameClick() {
    if (!OpenDlgPFName.Execute(this))
        return;
    ChooseProject(OpenDlgPFName.FileName);
}

void TFSplicerForm::ChooseProject(const std::string& FileName) {
    if (!LoadSpliceProject(*FSplicer, FileName))
        return;
    AddRecentProject(FSplicer->ProjectFileName());
    ShowProject();
}

void TFSplicerForm::ShowProject() {
    FDamagedPart.reset();
    FUi->BtnSpliceFile->setEnabled(false);
    FUi->LEdtProjectFName->setText(ToQt(FSplicer->ProjectFileName()));
    FUi->LstBoxFNameList->clear();
    bool allFound = true;
    for (std::size_t i = 0; i < FSplicer->PartNames().size(); ++i) {
        const QString name = ToQt(ExtractFileName(FSplicer->PartNames()[i]));
        FUi->LstBoxFNameList->addItem(name);
        FUi->LstBoxFNameList->item(int(i))->setToolTip(
            ToolTipWithinScreen(name, FUi->LstBoxFNameList));
        allFound = allFound && FSplicer->FilesFound()[i];
    }
    FUi->LEdtFileName->setText(ToQt(FSplicer->FileName()));
    FUi->LEdtOrgFDir->setText(ToQt(FSplicer->OutputDir()));
    FUi->LEdtFileSize->setText(ToQt(FileSizeToStr(FSplicer->FileSize())));
    if (allFound) {
        FUi->BtnBrowseDir->setEnabled(true);
        FUi->BtnSpliceFile->setEnabled(true);
    }
}

void TFSplicerForm::LstBoxFNameListDrawItem(QPainter* Canvas, int Index, const QRect& Rect,
                                            bool Selected) {
    const QPalette& palette = FUi->LstBoxFNameList->palette();
    Canvas->fillRect(Rect, Selected ? palette.highlight() : palette.base());
    const TFilesFound& found = FSplicer->FilesFound();
    const bool ticked = Index >= 0 && std::size_t(Index) < found.size() && found[Index];
    const bool damaged = Index >= 0 && FDamagedPart == std::size_t(Index);
    Canvas->drawPixmap(Rect.left() + GlyphIndent, Rect.top() + GlyphIndent,
                       ImgListLstBox[damaged  ? 2
                                     : ticked ? 1
                                              : 0]);
    const QListWidgetItem* item = FUi->LstBoxFNameList->item(Index);
    if (!item)
        return;
    Canvas->setPen(Selected ? palette.highlightedText().color() : palette.text().color());
    const int textLeft = Rect.left() + GlyphSize + TextGap;
    const int textWidth = Rect.right() - textLeft + 1;
    Canvas->drawText(QRect(textLeft, Rect.top(), textWidth, Rect.height()),
                     Qt::AlignLeft | Qt::AlignTop,
                     ElidedPartName(item->text(), Canvas->fontMetrics(), textWidth));
}

void TFSplicerForm::BtnBrowseDirClick() {
    std::string directory = FSplicer->OutputDir();
    if (!SelectDirectory("Выберите директорию", directory, this))
        return;
    FSplicer->SetOutputDir(directory);
    FUi->LEdtOrgFDir->setText(ToQt(FSplicer->OutputDir()));
}

void TFSplicerForm::BtnHelpClick() {
    ShowModalForm(SplicerHelpForm, this);
}

// A run that fails or is stopped leaves the dialog open; after a damaged part, the part is
// crossed in the list, so the user sees which one to fetch again.
void TFSplicerForm::BtnSpliceFileClick() {
    ReportInterruption(TRunKind::Splice, [this] {
        // A Yes to joining unchecked holds for this run only.
        const auto verifyAgain = qScopeGuard([this] { FSplicer->SetVerify(true); });
        if (PrepareSpliceRun(*FSplicer) != TRunStart::Go)
            return;
        const auto showMarks = qScopeGuard([this] {
            FDamagedPart = FSplicer->DamagedPart();
            FUi->LstBoxFNameList->viewport()->update();
        });
        RunWithProgressWindow(
            this, TRunKind::Splice,
            [this](const TRunProgress& OnProgress, std::stop_token Stop) {
                const std::string target = FSplicer->TargetFileName();
                FSplicer->SetOnProgress([&OnProgress, &target](TFileSplicer& Sender) {
                    OnProgress({Sender.Progress(), Sender.Copied(), Sender.FileSize(), target});
                });
                const auto forget = qScopeGuard([this] { FSplicer->SetOnProgress({}); });
                return FSplicer->SpliceFile(std::move(Stop));
            },
            [this] {
                TRunDone done;
                done.Folder = ExtractFileDir(FSplicer->TargetFileName());
                done.FileName = FSplicer->FileName();
                // done.Notes: lines beneath, such as the parts the join rebuilt.
                return done;
            });
    });
}
