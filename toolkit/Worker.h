#pragma once
// Running a long piece of work off the window thread while the window thread goes on
// handling its events (painting, a Cancel click).

#include <exception>
#include <functional>
#include <stop_token>
#include <utility>

// Runs Work on a worker thread and returns when it has ended, handling the window thread's
// events meanwhile. Work gets Stop as its stop token; Stop is requested, and the worker
// awaited without handling events, when the application quits while Work runs. An exception
// that leaves Work is raised again here, on the window thread.
void RunOnWorker(const std::function<void(std::stop_token)>& Work, std::stop_source Stop);

// RunOnWorker for work that returns a value.
template <class TResult>
TResult RunOnWorker(const std::function<TResult(std::stop_token)>& Work, std::stop_source Stop) {
    TResult result{};
    RunOnWorker([&](std::stop_token Token) { result = Work(std::move(Token)); }, std::move(Stop));
    return result;
}

// True on the thread the application's windows live on.
bool OnWindowThread();
