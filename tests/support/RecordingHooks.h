#pragma once
// A recording implementation of the user hooks, for tests: installed while the object
// lives, it records every message, answers questions from a script (No when the script is
// empty).

#include "UserHooks.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

struct TRecordedMessage {
    std::string Text;
    TMessageKind Kind;
    bool operator==(const TRecordedMessage&) const = default;
};

class TRecordingHooks {
public:
    TRecordingHooks();
    ~TRecordingHooks();
    TRecordingHooks(const TRecordingHooks&) = delete;
    TRecordingHooks& operator=(const TRecordingHooks&) = delete;

    std::vector<TRecordedMessage> Messages;
    std::deque<bool> Answers; // answers to questions (both kinds), in order

private:
    TShowMessageHook FPreviousShow;
};
