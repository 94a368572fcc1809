#pragma once
// What a run and the steps around it say to the user, the same in both programs: the kind of
// box and its text. Each program presents a message its own way (a box, a line on a console).

#include "EngineTypes.h"
#include "UserHooks.h"

#include <functional>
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
// The lines a join adds to its result for the parts it rebuilt from the recovery data
// (Rebuilt, full paths) and each part it took from another name (Found: listed path, where it
// was found); "" when there are none.
std::string RepairedPartsText(const TFileNameList& Rebuilt,
                              const std::vector<std::pair<std::string, std::string>>& Found);

// Message with Line beneath its text; Message itself when Line is empty.
TUserMessage WithLine(TUserMessage Message, const std::string& Line);
// Message with a line beneath its text naming the read-only file Path that stopped it.
TUserMessage NamingReadOnlyFile(TUserMessage Message, const std::string& Path);
// The error shown for a source that cannot be opened: What names it and gives the reason.
TUserMessage CannotOpenFileMessage(const std::string& What);
// The error shown for a project file P that cannot be read or is malformed.
TUserMessage ProjectReadErrorMessage(const std::string& P);
// The error shown for a part file Part of a loaded project that is not there.
TUserMessage MissingPartMessage(const std::string& Part);
// Why a run cannot lock project P, or file F, that another run holds.
std::string ProjectInUseText(const std::string& P);
std::string FileInUseText(const std::string& F);

// Runs an engine check made before anything is asked or written (CheckOutputIsNotSource,
// CheckTargetIsNotInProject): true when it passes. A refusal (EEngineError) is shown as an
// error with its reason alone and gives false; any other error is raised.
bool PassesCheck(const std::function<void()>& Check);
