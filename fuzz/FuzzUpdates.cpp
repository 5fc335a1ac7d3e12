// libFuzzer target: the input is the body of a getUpdates reply, taken through the facade, the
// conversation manager and the bot logic on the demo database (see UpdateDispatch.h).
//
// Besides what the sanitizers catch, a run is a finding when an exception other than the silent
// abort leaves the dispatch (it would end the polling thread), when the bot logic reports an
// unexpected failure, when a request log row stays without its answer, or when the token shows in
// anything the operator sees.
#include "UpdateDispatch.h"

#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

TUpdateDispatch& Dispatch()
{
    static QTemporaryDir folder;
    static TUpdateDispatch dispatch(folder.path());
    return dispatch;
}

[[noreturn]] void Finding(const char* AWhat, const QString& ADetail = {})
{
    std::fprintf(stderr, "FINDING: %s %s\n", AWhat, ADetail.toLocal8Bit().constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Dispatch();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize)
{
    const TFuzzResult result = Dispatch().Run(std::string_view(reinterpret_cast<const char*>(AData), ASize));
    for (const QString& text : result.Errors + result.Messages + result.Logged) {
        if (text.contains(QLatin1String(kFuzzToken)))
            Finding("token shown to the operator:", text);
        if (text.startsWith(QLatin1String("Erro Inesperado")))
            Finding("unexpected failure in the bot logic:", text);
    }
    if (result.RequestsUnanswered > 0)
        Finding("request log rows left without an answer");
    return 0;
}
