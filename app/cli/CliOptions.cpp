/*
 * Parses the command line in two stages. ParseCommandLine deals with help, the version and the
 * command word, then TArgumentReader walks the remaining arguments and fills the same TCliOptions
 * through a reference. The command has to be set before the reader runs, because it decides which
 * options are accepted. Wrong usage leaves as EUsageError, so the caller never gets half-filled
 * options.
 */
#include "CliOptions.h"

#include "PartSize.h"
#include "ProjectConstants.h"
#include "RecoveryLayout.h"

#include <charconv>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

// The match is exact and case-sensitive. The command has to come first, so in "-f slice" it is
// "-f" that ends up in the throw.
TCliCommand CommandByName(const std::string& Name) {
    if (Name == "slice")
        return TCliCommand::Slice;
    if (Name == "splice")
        return TCliCommand::Splice;
    if (Name == "delete")
        return TCliCommand::Delete;
    if (Name == "info")
        return TCliCommand::Info;
    if (Name == "verify")
        return TCliCommand::Verify;
    if (Name == "repair")
        return TCliCommand::Repair;
    throw EUsageError("неизвестная команда «" + Name + "»");
}

int ParsePartsCount(const std::string& Text) {
    int value = 0;
    const char* end = Text.data() + Text.size();
    auto [ptr, ec] = std::from_chars(Text.data(), end, value);
    // from_chars stops at the first character that does not fit, so ptr != end is what refuses
    // "12x". It skips no leading space and takes no "+", and a number too large for int is
    // reported through ec.
    if (Text.empty() || ec != std::errc{} || ptr != end || value < MinPartsCount ||
        value > MaxPartsCount)
        throw EUsageError("число частей должно быть целым от " + std::to_string(MinPartsCount) +
                          " до " + std::to_string(MaxPartsCount) + ", а не «" + Text + "»");
    return value;
}

int ParseRecoveryCount(const std::string& Text) {
    int value = 0;
    const char* end = Text.data() + Text.size();
    auto [ptr, ec] = std::from_chars(Text.data(), end, value);
    // Zero is accepted here and equals the default. "-1" does parse as a number, so it takes the
    // value < 0 test to refuse it.
    if (Text.empty() || ec != std::errc{} || ptr != end || value < 0 || value > MaxRecoveryCount)
        throw EUsageError("число файлов восстановления должно быть целым от 0 до " +
                          std::to_string(MaxRecoveryCount) + ", а не «" + Text + "»");
    return value;
}

// What opens the error message: it is either a plain noun or the option name in the form the user
// typed, "-p" or "--project". Only emptiness is tested, not whether the path exists.
std::string NonEmpty(const std::string& Value, const std::string& What) {
    if (Value.empty())
        throw EUsageError(What + ": пустой путь");
    return Value;
}

// Walks the arguments of one command, splitting "--name=value" and "-nVALUE".
class TArgumentReader {
public:
    // Both arguments are kept as references and must outlive the reader. Options.Command must
    // already hold the command, since ReadOption and the missing-path message depend on it.
    TArgumentReader(const std::vector<std::string>& Args, TCliOptions& Options)
        : FArgs(Args)
        , FOptions(Options) {}

    void ReadAll() {
        // Starts at 1 because argument 0 is the command word. The index is a member so that
        // TakeValue can step over an option's value, which this loop then does not read again as
        // an argument.
        for (FIndex = 1; FIndex < FArgs.size(); ++FIndex) {
            const std::string& arg = FArgs[FIndex];
            // Once "--" has been seen, even "-x" is a path. A lone "-" is a path at any point.
            if (FOptionsEnded || arg == "-" || !arg.starts_with('-'))
                AddPositional(arg);
            else if (arg == "--")
                FOptionsEnded = true;
            else
                ReadOption(arg);
        }
        // Checked after the loop so that the order of -n and -s does not matter. PartsCount cannot
        // serve for the test, because its default of 2 looks the same as an explicit "-n 2".
        if (FPartsGiven && FOptions.PartSize)
            throw EUsageError("число частей (-n) и размер части (-s) не задаются вместе");
        if (!FHavePath)
            throw EUsageError(FOptions.Command == TCliCommand::Slice ? "не указан файл"
                                                                     : "не указан файл проекта");
    }

private:
    void AddPositional(const std::string& Arg) {
        // One path per command: a second positional argument is an error and does not replace the
        // first.
        if (FHavePath)
            throw EUsageError("лишний аргумент «" + Arg + "»");
        FOptions.Path = NonEmpty(Arg, "файл");
        FHavePath = true;
    }

    void ReadOption(const std::string& Arg) {
        std::string name = Arg;
        std::optional<std::string> value;
        if (Arg.starts_with("--")) {
            // Only the first "=" splits, so "--project=a=b.spr" gives the value "a=b.spr".
            // "--project=" gives a value that is present but empty, so the next argument is not
            // consumed and NonEmpty refuses it.
            if (auto eq = Arg.find('='); eq != std::string::npos) {
                name = Arg.substr(0, eq);
                value = Arg.substr(eq + 1);
            }
        } else if (Arg.size() > 2) {
            // "-n5" becomes "-n" with the value "5". Short flags cannot be joined: "-fn" becomes
            // "-f" with the value "n", and a flag with a value is refused below.
            name = Arg.substr(0, 2);
            value = Arg.substr(2);
        }
        // Each branch tests the command along with the name, so an option of another command falls
        // through to the final else and is reported as unknown. Flags also require that no value
        // is attached, which refuses "--force=yes" the same way. A repeated option overwrites the
        // earlier value, except --parts-dir, which collects its directories in order.
        const TCliCommand command = FOptions.Command;
        if ((name == "-n" || name == "--parts") && command == TCliCommand::Slice)
            SetPartsCount(TakeValue(name, value));
        else if ((name == "-s" || name == "--part-size") && command == TCliCommand::Slice)
            FOptions.PartSize = ParsePartSize(TakeValue(name, value));
        else if ((name == "-p" || name == "--project") && command == TCliCommand::Slice)
            FOptions.ProjectFileName = NonEmpty(TakeValue(name, value), name);
        else if ((name == "-o" || name == "--output-dir") && command == TCliCommand::Splice)
            FOptions.OutputDir = NonEmpty(TakeValue(name, value), name);
        else if ((name == "-f" || name == "--force") && !value &&
                 (command == TCliCommand::Slice || command == TCliCommand::Splice))
            FOptions.Force = true;
        else if (name == "--no-verify" && !value && command == TCliCommand::Splice)
            FOptions.Verify = false;
        else if (name == "--trash" && !value && command == TCliCommand::Delete)
            FOptions.Trash = true;
        else if ((name == "-r" || name == "--recovery") && command == TCliCommand::Slice)
            FOptions.RecoveryCount = ParseRecoveryCount(TakeValue(name, value));
        else if (name == "--parts-dir" &&
                 (command == TCliCommand::Splice || command == TCliCommand::Verify ||
                  command == TCliCommand::Repair))
            FOptions.PartsDirs.push_back(NonEmpty(TakeValue(name, value), name));
        else
            throw EUsageError("неизвестный параметр «" + Arg + "»");
    }

    // Records that -n was given as well as its value; ReadAll needs the flag to detect a clash
    // with -s.
    void SetPartsCount(const std::string& Text) {
        FOptions.PartsCount = ParsePartsCount(Text);
        FPartsGiven = true;
    }

    // An attached value wins, even an empty one. Otherwise the next argument is taken whatever it
    // looks like: in "-p --force" the project is named "--force" and Force stays false.
    std::string TakeValue(const std::string& Name, const std::optional<std::string>& Attached) {
        if (Attached)
            return *Attached;
        if (FIndex + 1 >= FArgs.size())
            throw EUsageError("параметр " + Name + " требует значения");
        // Moving the index here marks the value as consumed. Without it the value would be read
        // again as a path or an option.
        return FArgs[++FIndex];
    }

    const std::vector<std::string>& FArgs;
    TCliOptions& FOptions;
    std::size_t FIndex = 1;
    bool FOptionsEnded = false;
    bool FHavePath = false;
    bool FPartsGiven = false;
};

} // namespace

TCliOptions ParseCommandLine(const std::vector<std::string>& Args) {
    TCliOptions options;
    if (Args.empty())
        throw EUsageError("не указана команда");
    // Help is looked for before anything is validated, so "slice --bad -h" shows the help and not
    // an error. The scan knows nothing of option values, so "-h" counts even right after "-p". The
    // returned options still hold the default command, Help.
    for (const std::string& arg : Args) {
        if (arg == "--")
            break;
        if (arg == "-h" || arg == "--help")
            return options; // Help
    }
    // --version is recognised only as the first argument and must stand alone. After a command, as
    // in "info --version", it reaches ReadOption and is refused as unknown.
    if (Args[0] == "--version") {
        if (Args.size() > 1)
            throw EUsageError("лишний аргумент «" + Args[1] + "»");
        options.Command = TCliCommand::Version;
        return options;
    }
    options.Command = CommandByName(Args[0]);
    TArgumentReader(Args, options).ReadAll();
    return options;
}

std::string UsageText() {
    return "Использование:\n"
           "  fileslicer-cli slice SOURCE [-n|--parts N] [-s|--part-size SIZE]\n"
           "                 [-p|--project PROJECT] [-r|--recovery N] [-f|--force]\n"
           "  fileslicer-cli splice PROJECT [-o|--output-dir DIR] [-f|--force] [--no-verify]\n"
           "                 [--parts-dir DIR]...\n"
           "  fileslicer-cli verify PROJECT [--parts-dir DIR]...\n"
           "  fileslicer-cli repair PROJECT [--parts-dir DIR]...\n"
           "  fileslicer-cli delete PROJECT [--trash]\n"
           "  fileslicer-cli info PROJECT\n"
           "  fileslicer-cli --help | --version\n";
}

std::string HelpText() {
    // Adjacent literals join before any + is applied, and UsageText() supplies the std::string
    // that makes the rest of the chain concatenate. The limits come from the constants the parsing
    // code checks, so the text follows when they change.
    return "fileslicer-cli: разделение файла на равные части и склеивание их обратно.\n\n" +
           UsageText() +
           "\n"
           "Команды:\n"
           "  slice   разделить файл SOURCE на N частей (от " +
           std::to_string(MinPartsCount) + " до " + std::to_string(MaxPartsCount) +
           ", по умолчанию 2)\n"
           "          или на части не больше SIZE байт (частей от 2 до " +
           std::to_string(MaxPartsBySize) +
           ");\n"
           "          рядом с проектом PROJECT (*.spr) создаются части (*.spt).\n"
           "          По умолчанию проект называется по файлу: Documents.zip -> DocumentsZip.spr.\n"
           "  splice  склеить файл проекта PROJECT в директорию DIR\n"
           "          (по умолчанию: директория проекта); недостающие и повреждённые\n"
           "          части восстанавливаются по файлам восстановления, проект не меняется.\n"
           "  verify  проверить части проекта по его контрольным суммам (PROJECT.sha256):\n"
           "          [x] цела, [ ] недостаёт, [!] повреждена; без файла контрольных сумм\n"
           "          проверяется только наличие частей.\n"
           "  repair  восстановить недостающие и повреждённые части проекта (и файлы\n"
           "          восстановления) на их местах по файлам восстановления PROJECT.recN.\n"
           "  delete  удалить проект: все его части, файлы восстановления, файл контрольных сумм\n"
           "          и файл проекта; с --trash переместить их в корзину рабочего стола.\n"
           "  info    показать проект, есть ли у него контрольные суммы, и отметить\n"
           "          найденные части ([x]) и недостающие ([ ]).\n"
           "\n"
           "Параметры:\n"
           "  -s, --part-size SIZE  наибольший размер части (slice): число байтов, можно\n"
           "                        с суффиксом K, M, G или T (степени 1024, как у split -b);\n"
           "                        вместе с -n не задаётся. Например, для флешки с FAT32:\n"
           "                        fileslicer-cli slice film.mkv -s 4095M\n"
           "  -r, --recovery N      записать N файлов восстановления (slice, от 0 до " +
           std::to_string(MaxRecoveryCount) +
           ",\n"
           "                        по умолчанию 0): любые N частей можно потерять или\n"
           "                        повредить, и файл всё равно склеится.\n"
           "  --parts-dir DIR       искать переименованные части и в директории DIR\n"
           "                        (splice, verify, repair; можно несколько раз).\n"
           "  -f, --force           заменить существующий проект или файл без вопроса\n"
           "                        (без терминала на вопрос отвечается «нет»).\n"
           "  --no-verify           не проверять контрольные суммы (splice)\n"
           "  --trash               переместить файлы проекта в корзину (delete), откуда\n"
           "                        их можно восстановить; только на том же томе, что корзина\n"
           "\n"
           "Код завершения: 0 выполнено (у verify: все части целы), 1 не выполнено\n"
           "(у verify: часть повреждена или недостаёт), 2 неверный вызов,\n"
           "129 остановлено закрытием терминала (SIGHUP), 130 остановлено (Ctrl-C или SIGTERM);\n"
           "всё записанное при этом удаляется.\n";
}
