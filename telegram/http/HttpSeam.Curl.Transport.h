#pragma once
// The HTTP seam over libcurl, the transport of the Linux builds.
//
// A client keeps a few curl easy handles and lends one to each request, so a thread that makes
// many requests reuses its connection (keep-alive) and two threads never share a handle.
#include "HttpSeam.TransportBase.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class TcuHttpTransportCurl : public TcuHttpTransportBase {
public:
    TcuHttpTransportCurl();
    ~TcuHttpTransportCurl() override;
    TcuHttpTransportCurl(const TcuHttpTransportCurl&) = delete;
    TcuHttpTransportCurl& operator=(const TcuHttpTransportCurl&) = delete;

    void CancelTransfers() override;

protected:
    std::shared_ptr<IcuHttpResponse> Perform(const TcuTransfer& ATransfer) override;

private:
    class Handle;
    std::unique_ptr<Handle> Acquire();
    void Release(std::unique_ptr<Handle> AHandle);

    std::mutex FLock;
    std::vector<std::unique_ptr<Handle>> FIdle;
    // Raised by CancelTransfers; a transfer ends when it sees it differ from its start.
    std::atomic<std::uint64_t> FCancelled{0};
};
