#pragma once
// The HTTP seam's implementation: the multipart form and response shared by every transport, and
// TcuHttpClientSysNet, the client the program uses. That is the WinHTTP transport on Windows (the
// system's certificate store and proxy settings apply) and the libcurl one elsewhere; the CMake
// option VARNEL_HTTP_TRANSPORT chooses.
//
// Limits of every request: 60 s to connect, 30 s without a byte moving, 120 s for the whole call
// (10 minutes when it carries a file), 64 MiB of reply; redirects are not followed.
#include "HttpSeam.SystemNet.ClientBase.h"
#include "HttpSeam.SystemNet.Forms.h"

#if defined(VARNEL_HTTP_WINHTTP)
#include "HttpSeam.WinHttp.HttpClient.h"
using TcuHttpClientTransport = TcuHttpClientWinHttp;
#else
#include "HttpSeam.Curl.HttpClient.h"
using TcuHttpClientTransport = TcuHttpClientCurl;
#endif

class TcuHttpClientSysNet : public TcuHttpClientTransport {
public:
    using TcuHttpClientTransport::TcuHttpClientTransport;
};
