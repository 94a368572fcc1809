#include "Commands.h"

#include "ConsoleIO.h"
#include "StopSignal.h"

std::optional<int> RefuseToReplace(const std::string& Question, bool Force,
                                   const TRunTexts& Texts) {
    if (Force || AskYesNo(Question))
        return std::nullopt;
    return StopRequested() ? StoppedBeforeStart(Texts) : ExitNotDone;
}

int ReportRunResult(TRunResult Result, const TRunTexts& Texts) {
    switch (Result) {
    case TRunResult::NotDone:
        WriteErr(Texts.Interrupted);
        return ExitNotDone;
    case TRunResult::Cancelled:
        WriteErr(Texts.Cancelled);
        return ExitStopped;
    case TRunResult::Done:
        WriteOut(Texts.Done);
        return ExitDone;
    }
    return ExitNotDone;
}

int StoppedBeforeStart(const TRunTexts& Texts) {
    WriteErr(Texts.Cancelled);
    return ExitStopped;
}
