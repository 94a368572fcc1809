/*
 * Works out an output's permission bits by masking: the inputs' modes are first reduced to the
 * bits they share, then a new or a replacing output takes its group and other access from these.
 */
#include "OutputMode.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr unsigned OwnerReadWrite = S_IRUSR | S_IWUSR;
constexpr unsigned GroupOtherReadWrite = S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;
constexpr unsigned PermissionBits = 0777;

unsigned CurrentUmask() {
    // umask() tells the old mask only while setting a new one, so the second call puts it back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

unsigned SharedMode(const TFileNameList& Paths) {
    unsigned shared = PermissionBits;
    for (const TFileName& path : Paths) {
        struct stat st {};
        // Modes 0644 and 0600 leave 0600; one failed stat leaves 0 for the whole list.
        shared &= ::stat(path.c_str(), &st) == 0 ? st.st_mode : 0;
    }
    return shared & PermissionBits;
}

unsigned NewOutputMode(unsigned InputsMode) {
    // Inputs sharing 0664 under a umask of 022 give 0644.
    return OwnerReadWrite | (InputsMode & GroupOtherReadWrite & ~CurrentUmask());
}

unsigned ReplacingOutputMode(const TFileStamp& Existing, unsigned InputsMode) {
    const unsigned bits = Existing.Mode & PermissionBits;
    // The owner's bits are set and execute bits dropped whatever the inputs; only the group's
    // and others' access can be wider.
    const bool wider = (bits & GroupOtherReadWrite & ~InputsMode) != 0;
    // An existing 0640 over inputs sharing 0600 is wider and is not kept; an existing 0600 over
    // 0644 stays 0600.
    if (Existing.Owner != ::geteuid() || wider)
        return NewOutputMode(InputsMode);
    return OwnerReadWrite | (bits & GroupOtherReadWrite);
}
