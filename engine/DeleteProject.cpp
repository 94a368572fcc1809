#include "DeleteProject.h"
#include <stdexcept>
TDeleteResult DeleteProject(const std::string&) { throw std::logic_error("not implemented"); }
