#pragma once
// What a run and the steps around it say to the user, the same in both programs: the kind of
// box and its text. Each program presents a message its own way (a box, a line on a console).

#include "EngineTypes.h"
#include "Errors.h"
#include "UserHooks.h"

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct TPartsVerdict;

// A message for the user: which kind of box, and its text.
struct TUserMessage {
    TMessageKind Kind{};
    std::string Text;
    bool operator==(const TUserMessage&) const = default;
};

// Shows Message through the engine's message hook; true only when a Confirmation was
// answered Yes.
bool ShowUserMessage(const TUserMessage& Message);

// The two kinds of run that copy a file while progress is shown.
enum class TRunKind { Slice, Splice };

// What the progress display says while a run of Kind goes on ("Разделение файла").
std::string RunLabel(TRunKind Kind);
// The message for a finished run of Kind: NotDone an error ("… прервано"), Cancelled a
// warning ("… прервано пользователем"), Done information ("… успешно завершено").
TUserMessage RunResultMessage(TRunKind Kind, TRunResult Result);
// The error shown when a run of Kind raised, before the error's own text ("… прервано").
TUserMessage RunInterruptedMessage(TRunKind Kind);

// What the progress display says while a project's parts are checked ("Проверка частей").
std::string PartsCheckLabel();
// The warning shown when the user stopped a check of the parts.
TUserMessage PartsCheckStoppedMessage();
// The box that sums up a check of the parts PartNames (full paths) as Verdict found them:
// what is sound, damaged, missing or found under another name, and what to do: join; join, which
// rebuilds the rebuildable parts; or copy the named parts again (with how many recovery files it
// would have taken, when the project has some). Information when every part is sound, a warning
// when the join can go ahead all the same or the parts could not be checked, an error else.
TUserMessage PartsCheckMessage(const TPartsVerdict& Verdict, const TFileNameList& PartNames);
// The one box for a check of the parts that Error stopped: "Проверка частей прервана" with the
// reason and advice (WithFailureReason).
TUserMessage PartsCheckFailedMessage(const std::exception& Error);
// The warning shown when the user stopped a repair of a project's files in place.
TUserMessage RepairStoppedMessage();
// The one message for a repair in place that Error stopped: "Восстановление проекта прервано"
// with the reason and advice (WithFailureReason).
TUserMessage RepairFailedMessage(const std::exception& Error);
// The lines a join adds to its result (TRunDone::Notes): each part it took from another name
// (Found: listed path, where it was found), then the parts it rebuilt from the recovery data
// (Rebuilt, full paths); none when there are none.
std::vector<std::string>
RepairedPartsNotes(const TFileNameList& Rebuilt,
                   const std::vector<std::pair<std::string, std::string>>& Found);
// Where the result of a run that finished went, for its message.
struct TRunDone {
    std::string Folder;             // the folder the project or the joined file is in
    std::string FileName;           // a join: the joined file's name, without its folder
    int PartsCount = 0;             // a slice: how many parts it wrote
    std::vector<std::string> Notes; // further lines, shown beneath in order
};
// The message for a run of Kind that finished: "… успешно завершено", then, each on a line of
// its own, "Частей: N" for a slice, "Файл: NAME" for a join, "Папка: FOLDER", and the Notes.
TUserMessage RunDoneMessage(TRunKind Kind, const TRunDone& Done);

// Message with Error's own text on a line beneath it, and beneath that what the user can do
// about Error when there is something, for a run of Kind (none: deleting a project). The
// advice is chosen by the error's kind (EInOutError's system error, EEngineError's kind),
// never by its text.
TUserMessage WithFailureReason(TUserMessage Message, const std::exception& Error,
                               std::optional<TRunKind> Kind);
// The one box for a run of Kind that Error stopped: WithFailureReason on
// RunInterruptedMessage.
TUserMessage RunFailedMessage(TRunKind Kind, const std::exception& Error);

// The errors a run raises when the source Source changed while it was sliced, and when the
// part Part does not match its checksum.
EEngineError SourceChangedError(const std::string& Source);
EEngineError DamagedPartError(const std::string& Part);

// Message with a line beneath its text naming the read-only file Path that stopped it.
TUserMessage NamingReadOnlyFile(TUserMessage Message, const std::string& Path);
// The error shown for a source that cannot be opened: What names it and gives the reason.
TUserMessage CannotOpenFileMessage(const std::string& What);
// The error shown for a project file P that cannot be read or is malformed.
TUserMessage ProjectReadErrorMessage(const std::string& P);
// The error shown for a part file Part of a loaded project that is not there.
TUserMessage MissingPartMessage(const std::string& Part);
// Why a run fails: the file File rebuilt from the recovery data does not match its checksum.
std::string NotRebuiltText(const std::string& File);
// Why a repair fails: the file File, read once already, reads differently now.
std::string ChangedDuringRepairText(const std::string& File);
// Why a run cannot lock project P, or file F, that another run holds.
std::string ProjectInUseText(const std::string& P);
std::string FileInUseText(const std::string& F);

// Runs an engine check made before a run of Kind asks or writes anything
// (CheckOutputIsNotSource, CheckTargetIsNotInProject): true when it passes. A refusal
// (EEngineError) is shown as an error with its reason, and what to do about it beneath when
// there is something (a name too long), and gives false; any other error is raised.
bool PassesCheck(TRunKind Kind, const std::function<void()>& Check);
// PassesCheck for a check of what stands at the run's paths (CheckOutputsArePlainFiles,
// CheckTargetIsPlainFile): its EInOutError too is a refusal, shown with its text.
bool PassesFileCheck(TRunKind Kind, const std::function<void()>& Check);
