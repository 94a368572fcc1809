/*
 * Turns the end of a run into a message and an exit status, whether it finished, was held back
 * before starting or threw an exception.
 */
#include "Commands.h"

#include <exception>

int ReportRunResult(TRunKind Kind, TRunResult Result) {
    ShowUserMessage(RunResultMessage(Kind, Result));
    switch (Result) {
    case TRunResult::Done:
        return ExitDone;
    case TRunResult::Cancelled:
        return StoppedExitStatus();
    case TRunResult::NotDone:
        break;
    }
    return ExitNotDone;
}

int NotStartedStatus(TRunKind Kind, TRunStart Start) {
    // A stop signal while the question waited answers it No.
    if (Start == TRunStart::Declined && StopRequested())
        return ReportRunResult(Kind, TRunResult::Cancelled);
    // Nothing is shown on this path, unlike the stop above, which goes through ReportRunResult for
    // its message.
    return ExitNotDone;
}

TFailureMessage RunFailure(TRunKind Kind) {
    // Kind is captured by value, so the returned function stays valid after this call ends.
    return [Kind](const std::exception& Error) {
        return RunFailedMessage(Kind, Error);
    };
}

int ReportingErrors(const TFailureMessage& Failure, const std::function<int()>& Steps) {
    try {
        return Steps();
    } catch (const std::exception& error) {
        ShowUserMessage(Failure(error));
        return ExitNotDone;
    }
}
