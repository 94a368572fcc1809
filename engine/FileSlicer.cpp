#include "FileSlicer.h"
#include <stdexcept>
// Implementation in progress.
void TFileSlicer::SetFileName(const std::string&) {}
void TFileSlicer::SetProjectFileName(const std::string&) {}
void TFileSlicer::SetPartsCount(int) {}
void TFileSlicer::CheckOutputIsNotSource() const {}
TRunResult TFileSlicer::SliceFile() { throw std::logic_error("not implemented"); }
