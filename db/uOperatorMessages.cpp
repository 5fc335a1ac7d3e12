/*
 * Keeps the process-wide message target behind messagesMutex and creates a stderr writer lazily on
 * first use. Stderr lines carry a bracketed kind label, and Plain messages carry none.
 */
#include "uOperatorMessages.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex messagesMutex;
std::shared_ptr<IOperatorMessages> currentMessages;

const char* kindLabel(TMessageKind AKind)
{
    switch (AKind) {
    case TMessageKind::Information: return "[informação] ";
    case TMessageKind::Confirmation: return "[confirmação] ";
    case TMessageKind::Warning: return "[aviso] ";
    case TMessageKind::Error: return "[erro] ";
    case TMessageKind::Plain: break;
    }
    return "";
}

} // namespace

void TStderrOperatorMessages::ShowMessage(const QString& AText, TMessageKind AKind)
{
    static std::mutex writeMutex;
    // The whole line is built before locking. Each message is then one write under writeMutex, so
    // lines written through this class do not mix.
    const QByteArray line = QByteArray(kindLabel(AKind)) + AText.toUtf8() + '\n';
    std::lock_guard lock(writeMutex);
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
}

void SetOperatorMessages(std::shared_ptr<IOperatorMessages> AMessages)
{
    std::lock_guard lock(messagesMutex);
    currentMessages = std::move(AMessages);
}

std::shared_ptr<IOperatorMessages> OperatorMessages()
{
    std::lock_guard lock(messagesMutex);
    // This also covers a target reset with nullptr: the next call installs a fresh stderr writer.
    if (!currentMessages)
        currentMessages = std::make_shared<TStderrOperatorMessages>();
    return currentMessages;
}
