/*
 * Builds the program's hidden file names and recognises them by the same constants, so that making
 * and matching stay in step. Recognition strips the frame of prefix and suffix, then checks the
 * length and letters of what is left. Changing a constant also changes which files already on disk
 * are taken for the program's own.
 */
#include "OwnFileNames.h"

#include <algorithm>
#include <mutex>
#include <random>
#include <string_view>

namespace {

constexpr std::string_view Prefix = ".fileslicer-";
constexpr std::string_view TemporarySuffix = ".tmp";
constexpr std::string_view LockSuffix = ".lock";
constexpr std::string_view Letters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t RandomLength = 6;

// True for an empty Text as well, so callers check the length too.
bool AllOf(std::string_view Text, std::string_view Allowed) {
    return std::all_of(Text.begin(), Text.end(),
                       [&](char c) { return Allowed.find(c) != std::string_view::npos; });
}

// The part of Name between the prefix and Suffix; false when Name is not so framed.
bool Middle(std::string_view Name, std::string_view Suffix, std::string_view& Rest) {
    // The size check keeps the unsigned subtraction below from wrapping round.
    if (!Name.starts_with(Prefix) || !Name.ends_with(Suffix) ||
        Name.size() < Prefix.size() + Suffix.size())
        return false;
    Rest = Name.substr(Prefix.size(), Name.size() - Prefix.size() - Suffix.size());
    return true;
}

} // namespace

std::string TemporaryNameTemplate(const std::string& Dir) {
    return Dir + std::string(Prefix) + std::string(RandomLength, 'X') +
           std::string(TemporarySuffix);
}

std::string RandomTemporaryName(const std::string& Dir) {
    static std::mutex guard;
    static std::mt19937_64 generator{std::random_device{}()};
    std::string random(RandomLength, ' ');
    {
        // Threads share one generator, and drawing from it changes its state, so the draws are
        // made under the lock.
        const std::lock_guard lock(guard);
        for (char& c : random)
            c = Letters[generator() % Letters.size()];
    }
    return Dir + std::string(Prefix) + random + std::string(TemporarySuffix);
}

bool IsOwnTemporaryName(const std::string& Name) {
    std::string_view middle;
    // A name ending in the suffix is settled here: ".fileslicer-Ab3dE9.tmp" leaves "Ab3dE9" and
    // passes, while ".fileslicer-Ab3.tmp" fails without trying the forms below.
    if (Middle(Name, TemporarySuffix, middle))
        return middle.size() == RandomLength && AllOf(middle, Letters);
    if (!Middle(Name, "", middle))
        return false;
    return (middle.size() == RandomLength && AllOf(middle, Letters)) ||
           (middle.size() == 16 && AllOf(middle, "0123456789abcdef"));
}

bool IsOwnLockName(const std::string& Name) {
    std::string_view middle;
    // NAME may hold any characters but must not be empty: ".fileslicer-.lock" is refused.
    return Middle(Name, LockSuffix, middle) && !middle.empty();
}
