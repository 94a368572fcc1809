#pragma once
// A forked child process that runs a piece of the test and stops at chosen points until the
// test lets it go on or kills it: races are driven by pipes, never by sleeps.

#include <functional>
#include <sys/types.h>

class TChildProcess;

// What the child's code gets: the way to stop and wait for the test.
class TChildSide {
public:
    // Tells the test that the child has reached this point and waits until it is resumed
    // (or killed).
    void Pause();

private:
    friend class TChildProcess;
    int FToParent = -1;
    int FFromParent = -1;
};

class TChildProcess {
public:
    // Forks; the child runs Body and exits with 0, or with 1 when Body raised.
    explicit TChildProcess(const std::function<void(TChildSide&)>& Body);
    ~TChildProcess(); // kills a child still running
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    // Waits until the child pauses; false when it ended instead.
    bool WaitForPause();
    // Lets a paused child go on.
    void Resume();
    // Kills the child with SIGKILL and reaps it.
    void Kill();
    // Waits for the child to end; its exit status, or 128 + the signal that ended it.
    int Wait();

private:
    pid_t FPid = -1;
    int FFromChild = -1;
    int FToChild = -1;
};
