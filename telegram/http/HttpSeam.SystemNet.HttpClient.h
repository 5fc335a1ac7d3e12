#pragma once
// The HTTP seam's implementation: the multipart form and response shared by every transport, and
// TcuHttpClientSysNet, the client the program uses. That is TcuHttpTransport, the transport of the
// platform: WinHTTP on Windows (the system's certificate store and proxy settings apply) and
// libcurl elsewhere; the CMake option VARNEL_HTTP_TRANSPORT chooses. What the transports share
// lies below them, in TcuHttpTransportBase.
//
// Limits of every request: 60 s to connect, 30 s without a byte moving, 120 s for the whole call
// (10 minutes when it carries a file), 64 MiB of reply; redirects are not followed.
#include "HttpSeam.TransportBase.h"
#include "HttpSeam.SystemNet.Forms.h"

#include <memory>

#if defined(VARNEL_HTTP_WINHTTP)
#include "HttpSeam.WinHttp.Transport.h"
using TcuHttpTransport = TcuHttpTransportWinHttp;
#else
#include "HttpSeam.Curl.Transport.h"
using TcuHttpTransport = TcuHttpTransportCurl;
#endif

class TcuHttpClientSysNet : public TcuHttpTransport {
public:
    using TcuHttpTransport::TcuHttpTransport;

protected:
    std::shared_ptr<TcuHttpTransportBase> NewClient() const override
    {
        return std::make_shared<TcuHttpClientSysNet>();
    }
};
