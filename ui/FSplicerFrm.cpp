/*
 * Loads a project, shows the state of its parts and joins them back into the original file,
 * repairing from recovery data where it can. FVerdict is the centre: loading, a completed check
 * and an unsuccessful join each update it, and ShowMarks then derives the tooltips, the legend and
 * the join button from it, while the list's painter reads it row by row. Row i of the list and
 * FVerdict.Parts[i] describe the same part, so the two have to be replaced together. Runs put
 * their findings in local objects, which are copied into FVerdict after the run has ended.
 */
#include "FSplicerFrm.h"

#include "Application.h"
#include "FSUtils.h"
#include "FileDrops.h"
#include "Forms.h"
#include "GlyphLegend.h"
#include "HelpFrm.h"
#include "OwnerDrawList.h"
#include "ProcessStateFrm.h"
#include "ProgressPercent.h"
#include "ProjectFile.h"
#include "RecoverySet.h"
#include "Remembered.h"
#include "RepairJoin.h"
#include "SpliceRun.h"
#include "Text.h"
#include "ToolTips.h"
#include "ui_FSplicerFrm.h"

#include <QColor>
#include <QImage>
#include <QPushButton>
#include <QScopeGuard>

#include <memory>

TFSplicerForm* FSplicerForm = nullptr;

namespace {

// Height of a row in pixels: the 11 pixel glyph with an indent of 2 above it leaves 2 below.
constexpr int ListItemHeight = 15;
constexpr int GlyphSize = 11;
constexpr int GlyphIndent = 2;
constexpr int TextGap = 5;

// The marks, drawn from (2, 2) inside the box.
using TMark = std::array<const char*, 7>;
// Each string is a row of seven pixels, where # is painted and anything else leaves the white box
// showing. Placed at 2, a mark covers pixels 2 to 8, which leaves one white pixel between it and
// the border at 0 and 10.
constexpr TMark CheckMark{
    "......#", //
    ".....##", //
    "#...###", //
    "##.###.", //
    "#####..", //
    ".###...", //
    "..#....", //
};
constexpr TMark RebuildMark{
    ".####..", //
    "#....#.", //
    "#...###", //
    "#....#.", //
    "#......", //
    "#....#.", //
    ".####..", //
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
    // RGB32 has no alpha channel, so the box stays white on a highlighted row too.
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

QPixmap MakeRebuildBoxGlyph() {
    return MakeGlyph(&RebuildMark, qRgb(0, 84, 204));
}

QString ElidedPartName(const QString& Name, const QFontMetrics& Metrics, int Width) {
    if (Metrics.horizontalAdvance(Name) <= Width)
        return Name;
    // The last match is taken, because the original file's name may itself contain the same text.
    const qsizetype ending = Name.lastIndexOf(QStringLiteral("(part "));
    // The ending gets its pixels first and the head the rest: with a Width of 200 and an ending of
    // 80, the head has 120. A name without the ending, or one that starts with it, has no head to
    // shorten and gets 0, which leads to the branch below.
    const int headWidth = ending > 0 ? Width - Metrics.horizontalAdvance(Name.mid(ending)) : 0;
    // The head must have room for at least one character and the ellipsis, otherwise the whole
    // name is elided: at its start when there is an ending, which keeps the part number in view
    // longest, else in the middle.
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
    // This order is the index used by the painter and by the legend in ShowMarks; change all three
    // together.
    ImgListLstBox = {MakeBoxGlyph(false), MakeBoxGlyph(true), MakeCrossedBoxGlyph(),
                     MakeRebuildBoxGlyph()};
    // The legend stays hidden until ShowMarks has rows to explain.
    FUi->LblPartMarks->hide();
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
    connect(FUi->BtnCheckParts, &QPushButton::clicked, this,
            ReportingErrors(this, &TFSplicerForm::BtnCheckPartsClick));
    connect(FUi->BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // IsProjectFileName filters the drops, and an accepted file takes the same path as one picked
    // in the dialog.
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
    // A project that does not load stops here, so it neither enters the recent list nor changes
    // what is shown.
    if (!LoadSpliceProject(*FSplicer, FileName))
        return;
    AddRecentProject(FSplicer->ProjectFileName());
    ShowProject();
}

TProject TFSplicerForm::LoadedProject() const {
    return {FSplicer->FileName(), FSplicer->FileSize(), FSplicer->PartNames()};
}

void TFSplicerForm::ShowProject() {
    // The verdict is replaced before the list is refilled, so that ShowMarks finds the new
    // project's parts on both sides. At this point it rests on which files were found, not on a
    // comparison of their contents.
    FVerdict = PresenceVerdict(FSplicer->ProjectFileName(), LoadedProject(), FSplicer->FilesFound(),
                               FSplicer->ChecksumProblem());
    // Off while the fields change; ShowMarks at the end decides whether this project can be
    // joined.
    FUi->BtnSpliceFile->setEnabled(false);
    FUi->LEdtProjectFName->setText(ToQt(FSplicer->ProjectFileName()));
    FUi->LstBoxFNameList->clear();
    for (const std::string& part : FSplicer->PartNames())
        FUi->LstBoxFNameList->addItem(ToQt(ExtractFileName(part)));
    FUi->LEdtFileName->setText(ToQt(FSplicer->FileName()));
    FUi->LEdtOrgFDir->setText(ToQt(FSplicer->OutputDir()));
    FUi->LEdtFileSize->setText(ToQt(FileSizeToStr(FSplicer->FileSize())));
    FUi->BtnCheckParts->setEnabled(true);
    ShowMarks();
}

// Shows FVerdict: the marks, each part's state in its tooltip, the legend; the join is offered
// while no part is missing beyond repair (a damaged part is named by the join itself).
void TFSplicerForm::ShowMarks() {
    // The loop stops at the shorter of the two, so a verdict with fewer parts than the list has
    // rows is not read past its end. The tooltip is rebuilt from the item's text, hence repeated
    // calls do not pile up states.
    QListWidget* list = FUi->LstBoxFNameList;
    for (int i = 0; i < list->count() && std::size_t(i) < FVerdict.Parts.size(); ++i)
        list->item(i)->setToolTip(
            ToolTipWithinScreen(list->item(i)->text() + '\n' + MarkText(FVerdict.Parts[i]), list));
    FUi->LblPartMarks->SetEntries({{ImgListLstBox[1], SoundText()},
                                   {ImgListLstBox[2], QStringLiteral("повреждена")},
                                   {ImgListLstBox[0], QStringLiteral("не найдена")},
                                   {ImgListLstBox[3], QStringLiteral("будет восстановлена")}});
    FUi->LblPartMarks->setVisible(list->count() > 0);
    // Only Missing blocks the join. With one Rebuildable and one Damaged part the count is 0 and
    // the button is enabled; one part marked Missing disables it.
    const bool joinable = FVerdict.Count(TPartMark::Missing) == 0;
    if (joinable)
        FUi->BtnBrowseDir->setEnabled(true);
    FUi->BtnSpliceFile->setEnabled(joinable);
    // The marks live in FVerdict and not in the items, so changing them alone would not make the
    // list repaint.
    list->viewport()->update();
}

// What the tick says: a sound part once compared, else only a part that is there.
QString TFSplicerForm::SoundText() const {
    return FVerdict.Compared ? QStringLiteral("цела") : QStringLiteral("на месте");
}

QString TFSplicerForm::MarkText(const TPartVerdict& Part) const {
    // Tested before the mark, as the other name is what the user needs to know even about a sound
    // part.
    if (!Part.FoundAs.empty())
        return "найдена под именем " + ToQt(Part.FoundAs);
    switch (Part.Mark) {
    case TPartMark::Sound:
        return SoundText();
    case TPartMark::Missing:
        return "не найдена";
    case TPartMark::Damaged:
        return Part.Reason.empty() ? "повреждена" : "не читается: " + ToQt(Part.Reason);
    case TPartMark::Rebuildable:
        break;
    }
    // Reached for Rebuildable only. Present tells a damaged file from an absent one, a difference
    // the glyph does not show.
    return QString(Part.Present ? "повреждена" : "не найдена") +
           ", «Склеить файл» восстановит её по данным восстановления";
}

void TFSplicerForm::LstBoxFNameListDrawItem(QPainter* Canvas, int Index, const QRect& Rect,
                                            bool Selected) {
    const QPalette& palette = FUi->LstBoxFNameList->palette();
    Canvas->fillRect(Rect, Selected ? palette.highlight() : palette.base());
    // A row with no entry in the verdict is drawn as missing, with the empty box, instead of
    // reading past the end.
    const TPartMark mark = Index >= 0 && std::size_t(Index) < FVerdict.Parts.size()
                               ? FVerdict.Parts[Index].Mark
                               : TPartMark::Missing;
    Canvas->drawPixmap(Rect.left() + GlyphIndent, Rect.top() + GlyphIndent,
                       ImgListLstBox[mark == TPartMark::Sound         ? 1
                                     : mark == TPartMark::Damaged     ? 2
                                     : mark == TPartMark::Rebuildable ? 3
                                                                      : 0]);
    const QListWidgetItem* item = FUi->LstBoxFNameList->item(Index);
    if (!item)
        return;
    Canvas->setPen(Selected ? palette.highlightedText().color() : palette.text().color());
    const int textLeft = Rect.left() + GlyphSize + TextGap;
    // QRect::right() is the last pixel inside, hence the 1. In a row from 0 to 199 the text starts
    // at 16 and has 199 - 16 + 1 = 184 pixels.
    const int textWidth = Rect.right() - textLeft + 1;
    Canvas->drawText(QRect(textLeft, Rect.top(), textWidth, Rect.height()),
                     Qt::AlignLeft | Qt::AlignTop,
                     ElidedPartName(item->text(), Canvas->fontMetrics(), textWidth));
}

void TFSplicerForm::BtnBrowseDirClick() {
    // A copy that the directory dialog changes; the output directory itself is set only after the
    // choice is confirmed.
    std::string directory = FSplicer->OutputDir();
    if (!SelectDirectory("Выберите директорию", directory, this))
        return;
    FSplicer->SetOutputDir(directory);
    FUi->LEdtOrgFDir->setText(ToQt(FSplicer->OutputDir()));
}

void TFSplicerForm::BtnHelpClick() {
    ShowModalForm(SplicerHelpForm, std::make_unique<THelpForm>(this, THelpTopic::Splicer));
}

// A run that fails or is stopped leaves the dialog open; after a damaged part, the part is
// crossed in the list, so the user sees which one to fetch again. Parts that are missing or
// damaged but rebuildable are rebuilt from the recovery data into the joined file, and the
// result names them.
void TFSplicerForm::BtnSpliceFileClick() {
    ReportInterruption(TRunKind::Splice, [this] {
        // A Yes to joining unchecked holds for this run only.
        const auto verifyAgain = qScopeGuard([this] { FSplicer->SetVerify(true); });
        if (PrepareSpliceRun(*FSplicer) != TRunStart::Go)
            return;
        // Decided here and captured by value, so the run's thread does not read FVerdict.
        const bool repairing = FVerdict.NeedsRepairingJoin();
        TJoinOutcome outcome;
        // Runs when this scope is left in whatever way, by an exception too, so a failed join
        // still updates the marks. It is declared after outcome and therefore destroyed before it,
        // while the reference is still valid.
        const auto showMarks = qScopeGuard([this, &outcome] { ShowJoinMarks(outcome); });
        RunWithProgressWindow(
            this, TRunKind::Splice,
            [this, repairing, &outcome](const TRunProgress& OnProgress, std::stop_token Stop) {
                return JoinParts(OnProgress, std::move(Stop), repairing, outcome);
            },
            [this, &outcome] {
                TRunDone done;
                done.Folder = ExtractFileDir(FSplicer->TargetFileName());
                done.FileName = FSplicer->FileName();
                done.Notes = RepairedPartsNotes(outcome.Rebuilt, outcome.Found);
                return done;
            });
    });
}

// On the run's thread: the plain join, or the repairing one when Repairing or when the plain
// join found a damaged part and the project has recovery data.
TRunResult TFSplicerForm::JoinParts(const TRunProgress& OnProgress, std::stop_token Stop,
                                    bool Repairing, TJoinOutcome& Outcome) {
    const std::string target = FSplicer->TargetFileName();
    if (!Repairing) {
        FSplicer->SetOnProgress([&OnProgress, &target](TFileSplicer& Sender) {
            OnProgress({Sender.Progress(), Sender.Copied(), Sender.FileSize(), target});
        });
        // The callback refers to OnProgress and to the local target, so it is removed before
        // either goes away. The guard's scope ends before JoinRepairingParts is called, so the
        // second join starts without it.
        const auto forget = qScopeGuard([this] { FSplicer->SetOnProgress({}); });
        try {
            const TRunResult result = FSplicer->SpliceFile(Stop);
            // Set only for a completed join; after a stop or an exception Done stays false and
            // ShowJoinMarks does its work.
            Outcome.Done = result == TRunResult::Done;
            return result;
        } catch (const EEngineError&) {
            const TProject project = LoadedProject();
            // Both conditions are needed to go on: the failure must come from a particular damaged
            // part, and a recovery set must be found for this number of parts and this file size.
            // A failure for another reason, such as one with no damaged part named, is thrown on
            // unchanged.
            if (!FSplicer->DamagedPart() ||
                !LoadRecoverySet(FSplicer->ProjectFileName(),
                                 static_cast<int>(project.PartNames.size()), project.FileSize)
                     .Found)
                throw;
        }
    }
    return JoinRepairingParts(OnProgress, Stop, Outcome);
}

TRunResult TFSplicerForm::JoinRepairingParts(const TRunProgress& OnProgress,
                                             const std::stop_token& Stop, TJoinOutcome& Outcome) {
    // Each stage (mapping the damage, rebuilding, joining) counts its own bytes.
    const std::string target = FSplicer->TargetFileName();
    // Returning false is how a stop request reaches the assessment and the join, which are not
    // given the stop token. The percentage can go back to the start when a new stage begins.
    const auto progress = [&](std::int64_t Done, std::int64_t Total) {
        OnProgress({ProgressPercent(Done, Total), Done, Total, target});
        return !Stop.stop_requested();
    };
    const std::optional<TProjectDamage> damage =
        AssessProject(FSplicer->ProjectFileName(), {}, progress);
    // An empty result means the assessment was stopped, so there is no verdict to pass on and the
    // marks stay as they are.
    if (!damage)
        return TRunResult::Cancelled;
    // Stored before the join starts, so that if the join throws or is stopped, the dialog can
    // still show the damage that was mapped.
    Outcome.Verdict = DamageVerdict(*damage);
    std::vector<int> rebuilt;
    const TRunResult result = JoinRepairing(*damage, target, rebuilt, progress);
    Outcome.Done = result == TRunResult::Done;
    // The join reports part numbers; the names for the closing notes are looked up here, while the
    // damage map still exists.
    for (const int part : rebuilt)
        Outcome.Rebuilt.push_back(damage->FileName(part));
    for (std::size_t i = 0; i < damage->Parts.size(); ++i)
        if (damage->Parts[i].Renamed)
            Outcome.Found.emplace_back(damage->Project.PartNames[i], damage->Parts[i].Path);
    return result;
}

// After a join that did not end well: the marks say what it found of the parts.
void TFSplicerForm::ShowJoinMarks(const TJoinOutcome& Outcome) {
    if (Outcome.Done)
        return;
    // A verdict from the repairing join covers the whole project and replaces the old one.
    // Otherwise only the part the plain join stopped at is known, so one mark changes and the
    // others keep what loading or a check found. With neither, as after a plain join stopped by
    // the user, nothing is redrawn.
    if (Outcome.Verdict)
        FVerdict = *Outcome.Verdict;
    else if (const auto damaged = FSplicer->DamagedPart();
             damaged && *damaged < FVerdict.Parts.size())
        FVerdict.Parts[*damaged].Mark = TPartMark::Damaged;
    else
        return;
    ShowMarks(); // the join stays offered while every part is there: put right, it may join
}

// Checks every part under the progress window; the dialog stays open with the marks of what the
// check found, and a box says what to do. A stopped check leaves the marks as they were.
void TFSplicerForm::BtnCheckPartsClick() {
    // The run's thread works on this project and on the local verdict, both captured by reference,
    // so they have to live until the run has ended.
    const TProject project = LoadedProject();
    TPartsVerdict verdict;
    RunCheckWithProgressWindow(
        this, PartsCheckLabel(),
        [this, &project, &verdict](const TRunProgress& OnProgress, std::stop_token Stop) {
            const std::string projectFile = FSplicer->ProjectFileName();
            const auto onPercent = [&](int Percent) {
                // The check reports percentages only, so a byte count is derived for the progress
                // window. Multiplying first keeps the precision: 40 percent of 250 bytes gives
                // 100, whereas dividing first would give 2 * 40 = 80.
                OnProgress(
                    {Percent, project.FileSize * Percent / 100, project.FileSize, projectFile});
            };
            verdict = CheckParts(projectFile, project, onPercent, std::move(Stop));
            return verdict.Stopped ? TRunResult::Cancelled : TRunResult::Done;
        },
        [this, &project, &verdict](TRunResult Result) {
            if (Result != TRunResult::Done)
                return PartsCheckStoppedMessage();
            // Copied only after a completed check, so the partial verdict of a stopped one does
            // not reach the list.
            FVerdict = verdict;
            ShowMarks();
            return PartsCheckMessage(verdict, project.PartNames);
        },
        PartsCheckFailedMessage);
}
