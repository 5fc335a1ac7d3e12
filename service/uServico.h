#pragma once
// The headless service: the whole bot without windows.
//
// It picks the network by its description (or the only one listed), connects and prepares the
// bot's tables, activates the bot with the stored token, keeps the 30-second watchdog, and writes
// what the console would show (status, the memo's sender line, the error box, message boxes) to
// its output, one line each. SIGINT or SIGTERM stops the bot cleanly (the polling thread and the
// inactivity watcher end first) and ends with status 0. Without a stored token it says so and
// ends with status 3; without a usable network or database, with status 1. With --staff it
// manages the staff on the chosen network and ends instead (uFuncionariosCli.h).
//
// For the end-to-end tests only: VARNEL_TEST_CLOCK_SPEED=N (N > 1) runs the conversations' clock N
// times faster, so that a conversation idle for the console's 2 minutes closes after 120/N seconds,
// and writes a line for each conversation that closes or leaves the queue. VARNEL_TEST_WATCHDOG_MS=N
// (N > 0) runs the watchdog every N ms instead of every 30 s and writes "Verificação (teste)" at
// each tick. Unset, the service keeps the machine's clock and the 30-second watchdog.
#include <cstdio>

struct TOpcoes;

namespace Servico {

enum Codigo { Ok = 0, Falha = 1, SemToken = 3 };

// Runs until a stop signal (or RequestStop); needs a QCoreApplication.
int Rodar(const TOpcoes& AOpcoes, std::FILE* ASaida = stdout);

// Asks a running service to stop, as SIGINT does (tests; safe from any thread).
void RequestStop();

// Every text the programs print is UTF-8: on Windows the console is told so, since it would read
// it in its OEM code page otherwise. Does nothing elsewhere.
void PrepararConsole();

} // namespace Servico
