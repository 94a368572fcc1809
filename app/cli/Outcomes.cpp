#include "Commands.h"

#include "ConsoleIO.h"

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
    return ExitNotDone;
}

int ReportingErrors(const TUserMessage& Failure, const std::function<int()>& Steps) {
    try {
        return Steps();
    } catch (const std::exception& error) {
        ShowUserMessage(Failure);
        WriteErr(error.what());
        return ExitNotDone;
    }
}
