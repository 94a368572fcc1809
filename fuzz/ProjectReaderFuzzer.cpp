// Feeds arbitrary bytes to the project reader. Besides crashes, hangs and sanitizer reports,
// it stops on a project the reader accepts that breaks what callers rely on: names that
// could not stand in a project file, a part outside the project's directory, more parts
// than the cap, or a text that, written back, reads as another project.

#include "Errors.h"
#include "ProjectFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

const std::string ProjectFileName = "/fuzz/p.spr";
const std::string Dir = "/fuzz/";

void Require(bool Condition, const char* What) {
    if (!Condition) {
        std::fprintf(stderr, "broken: %s\n", What);
        std::abort();
    }
}

// The project as the writer lays it out: CR LF after every line.
std::string ProjectText(const TProject& Project) {
    std::string text;
    for (const std::string& line :
         ProjectFileLines(Project.FileName, Project.FileSize, Project.PartNames))
        text += line + "\r\n";
    return text;
}

void CheckAccepted(const TProject& Project) {
    Require(!Project.FileName.empty(), "an empty original name");
    Require(ProjectNameFault(Project.FileName).empty(), "an original name a project cannot hold");
    Require(Project.FileSize >= 0, "a negative size");
    Require(Project.PartNames.size() <= MaxProjectParts, "more parts than the cap");
    for (const TFileName& part : Project.PartNames) {
        Require(part.compare(0, Dir.size(), Dir) == 0, "a part outside the project's directory");
        const std::string name = part.substr(Dir.size());
        Require(name.empty() || ProjectNameFault(name).empty(),
                "a part name a project cannot hold");
    }
    const std::string text = ProjectText(Project);
    if (text.size() > static_cast<std::size_t>(MaxProjectFileSize))
        return; // converted or given CR LF line ends, it may outgrow the cap
    const TProject again = ParseProject(text, ProjectFileName);
    Require(again.FileName == Project.FileName && again.FileSize == Project.FileSize &&
                again.PartNames == Project.PartNames,
            "a project that reads differently once written back");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
    TProject project;
    try {
        project = ParseProject(bytes, ProjectFileName);
    } catch (const EEngineError&) {
        return 0;
    } catch (const EInOutError&) {
        return 0;
    }
    CheckAccepted(project);
    return 0;
}
