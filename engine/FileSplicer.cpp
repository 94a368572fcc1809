#include "FileSplicer.h"
#include <stdexcept>
// Implementation in progress.
void TFileSplicer::SetProjectFileName(const std::string&) {}
void TFileSplicer::SetOutputDir(const std::string&) {}
TRunResult TFileSplicer::SpliceFile() { throw std::logic_error("not implemented"); }
