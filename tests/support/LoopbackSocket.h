#pragma once
// A TCP socket on 127.0.0.1, on Linux and Windows alike, for the tests that play a server the
// program connects to (one that holds the connection silently, one that closes it at once).
#include <chrono>
#include <cstdint>

class LoopbackSocket {
public:
    // Bound to a free loopback port and not yet listening, so connections to it are refused;
    // throws when no port can be had.
    LoopbackSocket();
    ~LoopbackSocket();
    LoopbackSocket(LoopbackSocket&& AOther) noexcept;
    LoopbackSocket& operator=(LoopbackSocket&&) = delete;
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;

    int Port() const { return FPort; }
    bool Valid() const { return FHandle != kInvalid; }
    bool Listen(int ABacklog);
    // Waits up to ATimeout for something to read (a connection, on a listening socket).
    bool WaitReadable(std::chrono::milliseconds ATimeout) const;
    // The next connection; an invalid socket when there is none.
    LoopbackSocket Accept() const;
    // Reads and drops what has arrived; false once the peer has closed its end.
    bool Drain() const;

private:
    static constexpr std::intptr_t kInvalid = -1;
    explicit LoopbackSocket(std::intptr_t AHandle) : FHandle(AHandle) {}
    std::intptr_t FHandle = kInvalid;
    int FPort = 0;
};
