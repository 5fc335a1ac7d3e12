/*
 * Shared helpers for the service tests. App builds one QApplication for the whole process;
 * Gravador diverts the Dialogos hooks into lists guarded by FLock while it lives; Enviadas picks
 * the fake API's sendMessage requests whose text contains a piece; WaitFor polls a predicate while
 * Qt events keep flowing.
 */
#include "AppTestSupport.h"

#include "TestHelpers.h"

#include "uDialogos.h"

namespace harness {

QApplication& App()
{
    // Kept static because QApplication needs argc and argv to stay valid for its whole life.
    static int argc = 1;
    static char name[] = "tests";
    static char* argv[] = {name, nullptr};
    // Built once and never deleted; the offscreen platform is set before construction so no
    // display is needed, and closing the last window never makes the application quit.
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* a = new QApplication(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        return a;
    }();
    return *app;
}

// ------------------------------------------------------------------------------------ Gravador

Gravador::Gravador()
{
    Dialogos::SetInterceptador([this](const TDialogo& ADialogo) {
        std::lock_guard guard(FLock);
        FDialogos.push_back(ADialogo);
        return FResposta.load();
    });
    Dialogos::SetEncerrador([this] { ++FEncerramentos; });
    Dialogos::SetAbridorDeArquivo([this](const QString& APath) {
        std::lock_guard guard(FLock);
        FAbertos.append(APath);
    });
}

// Clearing the hooks keeps later dialogs from reaching a destroyed recorder.
Gravador::~Gravador()
{
    Dialogos::SetInterceptador(nullptr);
    Dialogos::SetEncerrador(nullptr);
    Dialogos::SetAbridorDeArquivo(nullptr);
}

std::vector<TDialogo> Gravador::Dialogos() const
{
    std::lock_guard guard(FLock);
    return FDialogos;
}

QStringList Gravador::Textos() const
{
    std::lock_guard guard(FLock);
    QStringList texts;
    for (const auto& d : FDialogos)
        texts.append(d.Texto);
    return texts;
}

QStringList Gravador::Abertos() const
{
    std::lock_guard guard(FLock);
    return FAbertos;
}

void Gravador::Limpar()
{
    std::lock_guard guard(FLock);
    FDialogos.clear();
    FAbertos.clear();
}

// ---------------------------------------------------------------------------------------------

std::vector<FakeRequest> Enviadas(const FakeBotApi& AApi, const std::string& APiece)
{
    std::vector<FakeRequest> found;
    for (const FakeRequest& r : AApi.RequestsFor("sendMessage"))
        if (r.Field("text").find(APiece) != std::string::npos)
            found.push_back(r);
    return found;
}

bool WaitFor(const std::function<bool()>& APredicate, int ATimeoutMs)
{
    return testsupport::WaitFor(APredicate, std::chrono::milliseconds(ATimeoutMs), [] {
        // Each poll runs pending events for up to 20 ms and then delivers queued deferred deletes.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
}

} // namespace harness
