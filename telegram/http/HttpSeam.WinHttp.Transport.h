#pragma once
// The HTTP seam over WinHTTP, the transport of the Windows builds: the system's own HTTP stack, so
// requests use the machine's certificate store and the proxy settings its administrators made.
//
// One WinHTTP session per client keeps the connections alive between requests. Each request is
// synchronous on the caller's thread; a watcher thread closes the request's handle when its
// deadline passes, and CancelTransfers closes them all, which makes the blocked call return.
#include "HttpSeam.TransportBase.h"

#include <chrono>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TcuHttpTransportWinHttp : public TcuHttpTransportBase {
public:
    TcuHttpTransportWinHttp();
    ~TcuHttpTransportWinHttp() override;
    TcuHttpTransportWinHttp(const TcuHttpTransportWinHttp&) = delete;
    TcuHttpTransportWinHttp& operator=(const TcuHttpTransportWinHttp&) = delete;

    void CancelTransfers() override;

protected:
    std::shared_ptr<IcuHttpResponse> Perform(const TcuTransfer& ATransfer) override;

private:
    // A request in progress: its handle, closed at most once, by whoever gets there first.
    struct Active {
        void* Request = nullptr; // HINTERNET
        std::chrono::steady_clock::time_point Deadline;
        // WinHTTP's own receive limit does not hold everywhere (Wine), so the watcher keeps the
        // stall limit too, from the last time bytes moved.
        std::chrono::steady_clock::time_point LastProgress;
        std::chrono::milliseconds StallLimit{0};
        enum class Ending { None, Deadline, Stalled, Cancelled } EndedBy = Ending::None;
        bool Closed = false;
    };
    std::list<Active>::iterator Register(void* ARequest, const TcuTransferLimits& ALimits);
    void Progressed(std::list<Active>::iterator AActive);
    // The session for a proxy: the machine's settings without one, a session of its own with one.
    void* SessionFor(const TcuProxy& AProxy);
    // Takes the request off the list, closing its handle unless that was done already; tells how
    // it was ended.
    Active::Ending Unregister(std::list<Active>::iterator AActive);
    void Watch();

    void* FSession = nullptr; // HINTERNET
    void* FProxySession = nullptr;
    TcuProxy FProxySessionFor;
    std::vector<void*> FRetiredSessions; // closed with the client: requests may still use them
    std::mutex FLock;
    std::condition_variable FWake;
    std::list<Active> FActive;
    bool FStopping = false;
    std::thread FWatcher;
};
