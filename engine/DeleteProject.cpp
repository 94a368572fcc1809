#include "DeleteProject.h"

#include "FileService.h"
#include "ProjectFile.h"

#include <algorithm>

TDeleteResult DeleteProject(const std::string& ProjectFileName) {
    if (!FileExists(ProjectFileName))
        return TDeleteResult::NotFound;
    if (FileIsReadOnly(ProjectFileName))
        return TDeleteResult::ReadOnly;

    const TFileNameList parts = ReadProject(ProjectFileName).PartNames;
    const auto readOnly = [](const TFileName& part) {
        return FileExists(part) && FileIsReadOnly(part);
    };
    if (std::any_of(parts.begin(), parts.end(), readOnly))
        return TDeleteResult::ReadOnly;

    for (const TFileName& part : parts)
        if (FileExists(part) && !DeleteFile(part))
            return TDeleteResult::Failed;
    return DeleteFile(ProjectFileName) ? TDeleteResult::Deleted : TDeleteResult::Failed;
}
