#pragma once
// What deleting a project says to the user, the same in both programs, and the refusal of a
// file that is not a project's main file.

#include "DeleteProject.h"
#include "RunMessages.h"

#include <exception>
#include <optional>
#include <string>

// True when Path names a project's main file (its extension is exactly ".spr"); otherwise
// shows NotProjectFileRefusal(Path) and gives false.
bool CheckProjectFileName(const std::string& Path);
// The refusal of a chosen file Path that is not a project's main file.
TUserMessage NotProjectFileRefusal(const std::string& Path);

// The message for DeleteProject's Result on project P; nothing for NotFound.
std::optional<TUserMessage> DeletionMessage(TDeleteResult Result, const std::string& P);
// The box for DeleteProject's Result on P with its Reason: DeletionMessage(Result, P), naming
// the read-only file after ReadOnly, with the system's Reason (DeleteProject's FailureReason)
// on a line beneath after Failed, and saying the files are in the trash after Deleted in the
// Trash mode; nothing for NotFound.
std::optional<TUserMessage> DeletionOutcome(TDeleteResult Result, const std::string& P,
                                            const std::string& Reason);
// Shows DeletionOutcome(Result, P, Reason), when there is one.
void ShowDeletionOutcome(TDeleteResult Result, const std::string& P, const std::string& Reason);
// The error shown when DeleteProject raised on P, before the error's own text.
TUserMessage DeletionFailedMessage(const std::string& P);
// The one box for deleting P that Error stopped: DeletionFailedMessage with the error's own
// text and what to do about it beneath (WithFailureReason).
TUserMessage DeletionErrorMessage(const std::string& P, const std::exception& Error);
