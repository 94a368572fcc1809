#include "RecordingHooks.h"

#include <utility>

TRecordingHooks::TRecordingHooks() {
    FPreviousShow = SetShowMessageHook([this](const std::string& Text, TMessageKind Kind) {
        Messages.push_back({Text, Kind});
        if (Kind != TMessageKind::Confirmation || Answers.empty())
            return false;
        const bool answer = Answers.front();
        Answers.pop_front();
        return answer;
    });
}

TRecordingHooks::~TRecordingHooks() {
    SetShowMessageHook(std::move(FPreviousShow));
}
