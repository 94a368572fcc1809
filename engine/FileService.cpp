#include "FileService.h"
bool FileExists(const std::string&) { return false; }
bool FileIsReadOnly(const std::string&) { return false; }
bool DeleteFile(const std::string&) { return false; }
