// VarnelBotApi: the demo's local Bot API server.
//
//   VARNEL_BOT_TOKEN=<token> VarnelBotApi [--port N] [--port-file FILE]
//
// Listens on 127.0.0.1 only (a free port unless --port is given), prints its base address, and
// writes the port to FILE once it accepts connections, so a script can wait for it. The token is
// read from the environment, never from the command line, so it does not show in a process list.
// SIGINT or SIGTERM stops it (on Windows: Ctrl+C, Ctrl+Break or closing its console).
#include "DemoBotApi.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace {

#ifdef _WIN32
HANDLE paradaPedida = nullptr;

BOOL WINAPI aoControleConsole(DWORD)
{
    SetEvent(paradaPedida);
    return TRUE;
}
#endif

int uso()
{
    std::fprintf(stderr, "usage: VARNEL_BOT_TOKEN=<token> VarnelBotApi [--port N] [--port-file FILE]\n");
    return 2;
}

bool escreverPorta(const std::string& AArquivo, int APorta)
{
    // Written beside and renamed, so a reader never sees half a number.
    const std::string temporario = AArquivo + ".tmp";
    {
        std::ofstream saida(temporario, std::ios::trunc);
        saida << APorta << '\n';
        if (!saida)
            return false;
    }
    std::error_code erro;
    std::filesystem::rename(temporario, AArquivo, erro);
    return !erro;
}

} // namespace

int main(int argc, char* argv[])
{
    int porta = 0;
    std::string arquivoPorta;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            char* fim = nullptr;
            const long valor = std::strtol(argv[++i], &fim, 10);
            if (*fim != '\0' || valor <= 0 || valor > 65535)
                return uso();
            porta = static_cast<int>(valor);
        } else if (arg == "--port-file" && i + 1 < argc) {
            arquivoPorta = argv[++i];
        } else {
            return uso();
        }
    }
    const char* token = std::getenv("VARNEL_BOT_TOKEN");
    if (!token || !*token) {
        std::fprintf(stderr, "VarnelBotApi: set VARNEL_BOT_TOKEN to the token the bot uses.\n");
        return 2;
    }

#ifdef _WIN32
    // The console's events arrive on a thread of their own; the main thread waits for the first.
    paradaPedida = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(aoControleConsole, TRUE);
#else
    // The signals are taken by a thread of their own, so the server's threads never see them.
    sigset_t sinais;
    sigemptyset(&sinais);
    sigaddset(&sinais, SIGINT);
    sigaddset(&sinais, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &sinais, nullptr);
#endif

    try {
        demo::TDemoBotApi servidor(token, porta);
        if (!arquivoPorta.empty() && !escreverPorta(arquivoPorta, servidor.Port())) {
            std::fprintf(stderr, "VarnelBotApi: cannot write %s\n", arquivoPorta.c_str());
            return 1;
        }
        std::printf("VarnelBotApi: %s\n", servidor.BaseUrl().c_str());
        std::fflush(stdout);
#ifdef _WIN32
        WaitForSingleObject(paradaPedida, INFINITE);
#else
        int sinal = 0;
        sigwait(&sinais, &sinal);
#endif
        servidor.Stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "VarnelBotApi: %s\n", e.what());
        return 1;
    }
    return 0;
}
