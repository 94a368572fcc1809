#pragma once
// SIGTERM and SIGHUP (a kill, the session ending) stop the window program the way "Отмена"
// stops a run: the running run is cancelled (the engine removes what it wrote and its lock
// files), no box waits for an answer any more, and the program leaves its event loops with
// the exit status 128 + the signal's number. A signal ignored at start (nohup) stays ignored.
// The handler only writes the signal's number to a socket; the rest happens on the window
// thread when the event loop reads it.

#include <QObject>
#include <QSocketNotifier>

#include <memory>

class TStopSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; at most one object at a time.
    explicit TStopSignals(QObject* Parent = nullptr);
    // Puts the default actions back for the signals it caught.
    ~TStopSignals() override;

private:
    void Arrived();

    int FSockets[2] = {-1, -1};
    bool FCaught[2] = {false, false}; // SIGTERM, SIGHUP
    std::unique_ptr<QSocketNotifier> FNotifier;
};

// True once a stop signal reached the window program: a run's progress handler then asks the
// engine to stop, and message boxes are no longer shown (each is answered No).
bool StopSignalArrived();
