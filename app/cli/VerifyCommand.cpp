/*
 * Checks a project's parts, then prints a marked line for each and a summary. During the check,
 * the progress callback updates the bar and passes a stop signal on to CheckProject through an
 * atomic flag. The results are printed only after the bar has ended. If some part is not sound,
 * the chances of a repair follow, but the status stays ExitNotDone.
 */
#include "Commands.h"

#include "ChecksumFile.h"
#include "ConsoleIO.h"
#include "Paths.h"
#include "ProjectCheck.h"

#include <atomic>

namespace {

const char* Mark(TPartState State) {
    // There is no default, so a compiler can warn when a new state is not handled; damaged and
    // unreadable parts share the last mark.
    switch (State) {
    case TPartState::Sound:
        return "[x] ";
    case TPartState::Missing:
        return "[ ] ";
    case TPartState::Damaged:
    case TPartState::Unreadable:
        break;
    }
    return "[!] ";
}

// Says, before the list, when the parts cannot be compared with checksums, and why.
void SayWhatIsChecked(const TPartChecksums& Checksums, const std::string& Project) {
    // Absent checksums are an ordinary case and go to standard output; an unusable checksum file
    // is an error and goes to standard error.
    if (Checksums.State == TChecksumState::Absent)
        WriteOut("Контрольных сумм нет: проверяется только наличие частей");
    else if (Checksums.State != TChecksumState::Present)
        WriteErr(UncheckablePartsText(ChecksumFileProblem(Checksums, ChecksumFileName(Project))));
}

std::string Summary(const TProjectCheck& Check) {
    const bool compared = Check.Checksums.State == TChecksumState::Present;
    const std::string total = std::to_string(Check.Parts.size());
    const std::string sound = std::to_string(Check.Count(TPartState::Sound));
    if (Check.AllSound())
        return compared
                   ? "Все части целы: " + sound + " из " + total
                   : "Все части на месте: " + sound + " из " + total + ", целостность не проверена";
    std::string text = (compared ? "Целы: " : "На месте: ") + sound + " из " + total;
    // Replaces the whole text, so it must come before the counts are appended.
    if (Check.Uncheckable())
        text = "Части не проверены; на месте: " + sound + " из " + total;
    const auto add = [&](const char* What, TPartState State) {
        // Zero counts are left out: of five compared parts with three sound, one missing and one
        // damaged, the text is "Целы: 3 из 5; недостаёт: 1; повреждены: 1".
        if (const int count = Check.Count(State))
            text += std::string("; ") + What + ": " + std::to_string(count);
    };
    add("недостаёт", TPartState::Missing);
    add("повреждены", TPartState::Damaged);
    add("не прочитаны", TPartState::Unreadable);
    return text;
}

} // namespace

int RunVerify(const TCliOptions& Options) {
    const std::string project = AbsolutePath(Options.Path);
    const std::optional<TProject> contents = ReadNamedProject(project);
    if (!contents)
        return ExitNotDone;

    // Starts from the current flag, so a signal that came while the project was being read already
    // counts. The callback only raises it and never clears it.
    std::atomic<bool> stop{StopRequested()};
    TRunMonitor monitor(contents->FileSize);
    const TProjectCheck check = CheckProject(
        project, contents->PartNames,
        [&](int Percent) {
            if (monitor.Progress(Percent))
                stop = true;
        },
        stop);
    monitor.Finish();
    // A stopped check returns before the list, so partial results are not shown as a verdict.
    if (check.Stopped) {
        WriteErr("Проверка проекта прервана пользователем");
        return StoppedExitStatus();
    }

    SayWhatIsChecked(check.Checksums, project);
    // Parts and PartNames are matched by index.
    for (std::size_t i = 0; i < check.Parts.size(); ++i) {
        WriteOut(Mark(check.Parts[i].State) + ExtractFileName(contents->PartNames[i]));
        if (!check.Parts[i].Reason.empty())
            WriteErr(check.Parts[i].Reason);
    }
    WriteOut(Summary(check));
    if (check.AllSound())
        return ExitDone;
    ReportRepairChances(project, Options);
    return ExitNotDone;
}
