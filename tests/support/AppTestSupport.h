#pragma once
// Helpers of the program's tests: the one QApplication (offscreen), recorded message boxes and
// program ends, the replies a fake Bot API was sent, and waits that keep the window's events
// moving. The demo folder is DemoFolder.h; pending updates FakeUpdates.h.
#include "FakeBotApi.h"

#include <QApplication>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct TDialogo;

namespace harness {

// The application every test of the program needs (its SQL drivers, its windows); made once, on
// the main thread, before anything else of Qt.
QApplication& App();

// Records every message box, question, program end and file opened in the editor while it lives.
class Gravador {
public:
    Gravador();
    ~Gravador();
    Gravador(const Gravador&) = delete;
    Gravador& operator=(const Gravador&) = delete;

    // Answer to questions (Yes by default).
    void Responder(bool AYes) { FResposta = AYes; }
    std::vector<TDialogo> Dialogos() const;
    QStringList Textos() const;
    int Encerramentos() const { return FEncerramentos.load(); }
    QStringList Abertos() const;
    void Limpar();

private:
    mutable std::mutex FLock;
    std::vector<TDialogo> FDialogos;
    QStringList FAbertos;
    std::atomic<int> FEncerramentos{0};
    std::atomic<bool> FResposta{true};
};

// sendMessage requests whose text contains APiece.
std::vector<FakeRequest> Enviadas(const FakeBotApi& AApi, const std::string& APiece = {});

// testsupport::WaitFor with this thread's events handled between checks, so that windows and
// calls posted to them move while the test waits.
bool WaitFor(const std::function<bool()>& APredicate, int ATimeoutMs = 10000);

} // namespace harness
