/*
 * Swaps a recording lambda into the message hook and hands the former hook back on destruction.
 */
#include "RecordingHooks.h"

#include <utility>

TRecordingHooks::TRecordingHooks() {
    FPreviousShow = SetShowMessageHook([this](const std::string& Text, TMessageKind Kind) {
        Messages.push_back({Text, Kind});
        const bool question =
            Kind == TMessageKind::Confirmation || Kind == TMessageKind::RiskyConfirmation;
        // Plain messages return before the queue is touched, so Answers lines up with questions
        // alone.
        if (!question || Answers.empty())
            return false;
        const bool answer = Answers.front();
        Answers.pop_front();
        return answer;
    });
}

TRecordingHooks::~TRecordingHooks() {
    SetShowMessageHook(std::move(FPreviousShow));
}
