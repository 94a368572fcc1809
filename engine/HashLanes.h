#pragma once
// The SHA-256 of several streams at once, worked out on lanes of their own while the thread
// that reads them goes on: a row-major pass over a project's files hands each file's block to
// its stream and never waits for the hashing unless that stream's lane is a whole queue behind.

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class THashLanes {
public:
    // Streams streams (0 .. Streams - 1), each fed blocks of at most BlockSize bytes; stream s
    // is hashed on lane s % Lanes, so a stream's bytes are hashed in the order they came.
    THashLanes(int Streams, std::size_t BlockSize, int Lanes);
    // Stops the lanes, what they had not hashed dropped.
    ~THashLanes();
    THashLanes(const THashLanes&) = delete;
    THashLanes& operator=(const THashLanes&) = delete;

    // Copies Length bytes of Data as the next bytes of stream Stream, BlockSize at a time; waits
    // while the stream's lane has no free buffer.
    void Update(int Stream, const void* Data, std::size_t Length);
    // The same without the copy: a buffer of BlockSize bytes for stream Stream's next bytes,
    // from the stream's lane (waits while it has none free), handed back filled with Give.
    std::unique_ptr<unsigned char[]> Take(int Stream);
    // Hashes the first Length (at most BlockSize) bytes of Buffer, which Take(Stream) gave, as
    // the next bytes of stream Stream.
    void Give(int Stream, std::unique_ptr<unsigned char[]> Buffer, std::size_t Length);
    // Waits until every block handed in is hashed; the digest of each stream, stream 0 first,
    // 64 lowercase hexadecimal digits each.
    std::vector<std::string> Finish();

private:
    class TLane;
    TLane& Lane(int Stream);

    std::vector<std::unique_ptr<TLane>> FLanes;
    int FStreams;
    std::size_t FBlockSize;
};
