/*
 * Writes each console report as a labelled UTF-8 line on standard error, one line at a time.
 */
#include "uBotConsole.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex terminalLock;

void writeLine(const char* ALabel, const QString& AText)
{
    const QByteArray text = AText.toUtf8();
    // The lock stops lines from concurrent threads interleaving; the conversion happens before
    // taking it.
    std::lock_guard lock(terminalLock);
    std::fprintf(stderr, "%s: %s\n", ALabel, text.constData());
    std::fflush(stderr);
}

} // namespace

void TTerminalBotConsole::ShowSender(const QString& AId)
{
    writeLine("Remetente", AId);
}

void TTerminalBotConsole::SetErrors(const QString& AText)
{
    writeLine("Erros", AText);
}

void TTerminalBotConsole::ShowMessage(const QString& AText)
{
    writeLine("Mensagem", AText);
}
