/*
 * Routes every message box, question, program end and file opening through three replaceable
 * functions. One mutex guards them: an interceptor, an ender and a file opener. Each reader copies
 * its function under the lock and calls the copy after releasing it, so a callback may call the
 * setters without blocking on the mutex again. Mostrar and Perguntar show modal boxes on the
 * calling thread. MostrarPostado instead queues a lambda to the context object's thread and shows
 * a non-modal box there. Each of the three checks the interceptor first and, when one is set,
 * never shows a box.
 */
#include "uDialogos.h"

#include "IOperator.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QUrl>

#include <mutex>

namespace {

// One mutex guards all three functions below. It is never held while any of them runs.
std::mutex lock;
Dialogos::TInterceptador interceptador;
std::function<void()> encerrador;
std::function<void(const QString&)> abridor;

// Returns a copy, so the interceptor runs without the lock and may itself call SetInterceptador.
Dialogos::TInterceptador currentInterceptador()
{
    std::lock_guard guard(lock);
    return interceptador;
}

// Confirmacao and Pergunta share the question icon, while Mensagem has none.
QMessageBox::Icon iconOf(TTipoDialogo ATipo)
{
    switch (ATipo) {
    case TTipoDialogo::Informacao:
        return QMessageBox::Information;
    case TTipoDialogo::Aviso:
        return QMessageBox::Warning;
    case TTipoDialogo::Erro:
        return QMessageBox::Critical;
    case TTipoDialogo::Confirmacao:
    case TTipoDialogo::Pergunta:
        return QMessageBox::Question;
    case TTipoDialogo::Mensagem:
        break;
    }
    return QMessageBox::NoIcon;
}

QString titleOf(const QString& ATitulo)
{
    // An empty title falls back to the application's display name.
    return ATitulo.isEmpty() ? QApplication::applicationDisplayName() : ATitulo;
}

} // namespace

// Plain, and any other kind the switch does not list, falls through to Mensagem.
TTipoDialogo TipoDialogo(TMessageKind AKind)
{
    switch (AKind) {
    case TMessageKind::Information:
        return TTipoDialogo::Informacao;
    case TMessageKind::Confirmation:
        return TTipoDialogo::Confirmacao;
    case TMessageKind::Warning:
        return TTipoDialogo::Aviso;
    case TMessageKind::Error:
        return TTipoDialogo::Erro;
    case TMessageKind::Plain:
        break;
    }
    return TTipoDialogo::Mensagem;
}

namespace Dialogos {

void SetInterceptador(TInterceptador AInterceptador)
{
    std::lock_guard guard(lock);
    interceptador = std::move(AInterceptador);
}

void Mostrar(QWidget* AParent, const QString& ATexto, TTipoDialogo ATipo, const QString& ATitulo)
{
    if (auto intercept = currentInterceptador()) {
        intercept(TDialogo{ATipo, ATitulo, ATexto});
        return;
    }
    // exec blocks the caller until OK, so this is for the window thread only.
    QMessageBox box(iconOf(ATipo), titleOf(ATitulo), ATexto, QMessageBox::Ok, AParent);
    box.exec();
}

void MostrarPostado(QObject* AContext, const QString& ATexto, TTipoDialogo ATipo)
{
    // The call is queued to AContext's thread and runs from its event loop. Qt skips it if
    // AContext has already been destroyed.
    QMetaObject::invokeMethod(
        AContext,
        [ATexto, ATipo, context = QPointer<QObject>(AContext)] {
            // The interceptor is read when the lambda runs, not when it is posted. Posted boxes
            // have an empty title.
            if (auto intercept = currentInterceptador()) {
                intercept(TDialogo{ATipo, {}, ATexto});
                return;
            }
            // Not modal: the window thread goes on serving the bot while the box is open.
            auto* box = new QMessageBox(iconOf(ATipo), titleOf({}), ATexto, QMessageBox::Ok,
                                        qobject_cast<QWidget*>(context.data()));
            // The box frees itself once closed, because nothing else holds it.
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setWindowModality(Qt::NonModal);
            box->show();
        },
        Qt::QueuedConnection);
}

bool Perguntar(QWidget* AParent, const QString& ATitulo, const QString& ATexto)
{
    // The interceptor's return value is the answer: true means Yes.
    if (auto intercept = currentInterceptador())
        return intercept(TDialogo{TTipoDialogo::Pergunta, ATitulo, ATexto});
    QMessageBox box(QMessageBox::Question, titleOf(ATitulo), ATexto, QMessageBox::Yes | QMessageBox::No, AParent);
    // No is the default button, so pressing Enter answers No.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void SetEncerrador(std::function<void()> AEncerrador)
{
    std::lock_guard guard(lock);
    encerrador = std::move(AEncerrador);
}

void EncerrarAplicacao()
{
    std::function<void()> f;
    {
        std::lock_guard guard(lock);
        // Copied under the lock and called outside it, as with the interceptor.
        f = encerrador;
    }
    if (f)
        f();
    else
        QCoreApplication::quit();
}

void SetAbridorDeArquivo(std::function<void(const QString&)> AAbridor)
{
    std::lock_guard guard(lock);
    abridor = std::move(AAbridor);
}

void AbrirNoEditor(const QString& ACaminho)
{
    std::function<void(const QString&)> f;
    {
        std::lock_guard guard(lock);
        f = abridor;
    }
    if (f)
        f(ACaminho);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(ACaminho));
}

} // namespace Dialogos
