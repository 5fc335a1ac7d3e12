#include "LoopbackSocket.h"

#include <stdexcept>
#include <utility>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
using Native = SOCKET;
using Length = int;

void closeNative(Native ASocket)
{
    closesocket(ASocket);
}
#else
using Native = int;
using Length = socklen_t;

void closeNative(Native ASocket)
{
    close(ASocket);
}
#endif

// On Windows SOCKET is unsigned, so the stored kInvalid (-1) converts back to INVALID_SOCKET.
Native native(std::intptr_t AHandle)
{
    return static_cast<Native>(AHandle);
}

} // namespace

LoopbackSocket::LoopbackSocket()
{
#ifdef _WIN32
    // A function-local static runs WSAStartup once per process; its result is kept, so after a
    // failure each later constructor throws without trying again.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started)
        throw std::runtime_error("WSAStartup() failed");
    const Native fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd == INVALID_SOCKET)
        throw std::runtime_error("socket() failed");
#else
    const Native fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        throw std::runtime_error("socket() failed");
#endif
    // Kept before bind, yet on failure the socket is closed by hand below, since a constructor
    // that throws never runs the destructor.
    FHandle = static_cast<std::intptr_t>(fd);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname then reads the chosen one into
    // address.
    address.sin_port = 0;
    Length length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        closeNative(fd);
        throw std::runtime_error("cannot find a free loopback port");
    }
    // The port comes back in network byte order.
    FPort = ntohs(address.sin_port);
}

LoopbackSocket::~LoopbackSocket()
{
    if (Valid())
        closeNative(native(FHandle));
}

LoopbackSocket::LoopbackSocket(LoopbackSocket&& AOther) noexcept
    : FHandle(std::exchange(AOther.FHandle, kInvalid)), FPort(AOther.FPort)
{
}

bool LoopbackSocket::Listen(int ABacklog)
{
    return listen(native(FHandle), ABacklog) == 0;
}

bool LoopbackSocket::WaitReadable(std::chrono::milliseconds ATimeout) const
{
#ifdef _WIN32
    WSAPOLLFD waiting{native(FHandle), POLLRDNORM, 0};
    // True only when exactly one socket is ready; a time-out returns 0 and an error -1, both
    // false.
    return WSAPoll(&waiting, 1, int(ATimeout.count())) == 1;
#else
    pollfd waiting{native(FHandle), POLLIN, 0};
    return poll(&waiting, 1, int(ATimeout.count())) == 1;
#endif
}

LoopbackSocket LoopbackSocket::Accept() const
{
    // Blocks while no connection is pending, so WaitReadable is the way to wait with a limit.
    const Native client = accept(native(FHandle), nullptr, nullptr);
#ifdef _WIN32
    return LoopbackSocket(client == INVALID_SOCKET ? kInvalid : static_cast<std::intptr_t>(client));
#else
    return LoopbackSocket(client < 0 ? kInvalid : static_cast<std::intptr_t>(client));
#endif
}

bool LoopbackSocket::Drain() const
{
    char buffer[512];
    // recv returns 0 once the peer has closed and a negative value on error, both false; at most
    // 512 bytes go per call, so draining more takes repeated calls.
    return recv(native(FHandle), buffer, sizeof buffer, 0) > 0;
}
