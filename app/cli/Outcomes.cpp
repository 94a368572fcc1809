#include "Commands.h"

#include "ConsoleIO.h"
#include "StopSignal.h"

TReplaceAnswer ConfirmReplace(const std::string& Question, bool Force) {
    if (Force)
        return TReplaceAnswer::Replace;
    if (AskYesNo(Question))
        return TReplaceAnswer::Replace;
    return StopRequested() ? TReplaceAnswer::Stopped : TReplaceAnswer::Refused;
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
