#pragma once
// What a run and the steps around it say to the user, the same in both programs: the kind of
// box and its text. Each program presents a message its own way (a box, a line on a console).

#include "EngineTypes.h"
#include "UserHooks.h"

#include <functional>
#include <string>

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

// Message with a line beneath its text naming the read-only file Path that stopped it.
TUserMessage NamingReadOnlyFile(TUserMessage Message, const std::string& Path);
// The error shown for a source that cannot be opened: What names it and gives the reason.
TUserMessage CannotOpenFileMessage(const std::string& What);
// The error shown for a project file P that cannot be read or is malformed.
TUserMessage ProjectReadErrorMessage(const std::string& P);
// The error shown for a part file Part of a loaded project that is not there.
TUserMessage MissingPartMessage(const std::string& Part);
// Why a run fails: the source Source changed while it was sliced; the part Part does not
// match its checksum; the file File rebuilt from the recovery data does not match its checksum.
std::string SourceChangedText(const std::string& Source);
std::string PartDamagedText(const std::string& Part);
std::string NotRebuiltText(const std::string& File);
// Why a run cannot lock project P, or file F, that another run holds.
std::string ProjectInUseText(const std::string& P);
std::string FileInUseText(const std::string& F);

// Runs an engine check made before anything is asked or written (CheckOutputIsNotSource,
// CheckTargetIsNotInProject): true when it passes. A refusal (EEngineError) is shown as an
// error with its reason alone and gives false; any other error is raised.
bool PassesCheck(const std::function<void()>& Check);
// PassesCheck for a check of what stands at the run's paths (CheckOutputsArePlainFiles,
// CheckTargetIsPlainFile): its EInOutError too is a refusal, shown with its text alone.
bool PassesFileCheck(const std::function<void()>& Check);
