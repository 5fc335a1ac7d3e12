#pragma once
// The program's message boxes, questions and its end, behind one seam so that tests can answer
// them and so that threads other than the window thread never open a window themselves.
#include <QString>

#include <functional>

class QObject;
class QWidget;
enum class TMessageKind; // IOperator.h

// Confirmacao is a message with the question icon and one OK button; Pergunta asks Yes or No.
enum class TTipoDialogo { Mensagem, Informacao, Confirmacao, Aviso, Erro, Pergunta };

struct TDialogo {
    TTipoDialogo Tipo = TTipoDialogo::Mensagem;
    QString Titulo;
    QString Texto;
};

// The box that shows a message of the database layer, of the same kind.
TTipoDialogo TipoDialogo(TMessageKind AKind);

namespace Dialogos {

// Replaces every box: the function gets the box and answers a question (true = Yes). Tests use
// it; nullptr restores the real boxes.
using TInterceptador = std::function<bool(const TDialogo&)>;
void SetInterceptador(TInterceptador AInterceptador);

// A message box, modal, on the window thread.
void Mostrar(QWidget* AParent, const QString& ATexto, TTipoDialogo ATipo = TTipoDialogo::Mensagem,
             const QString& ATitulo = {});
// A message box from any thread: posted to AContext's thread and shown there without blocking
// anyone (dropped when AContext is gone first).
void MostrarPostado(QObject* AContext, const QString& ATexto, TTipoDialogo ATipo = TTipoDialogo::Mensagem);
// A question with Yes and No; true for Yes.
bool Perguntar(QWidget* AParent, const QString& ATitulo, const QString& ATexto);

// Ends the program (the application's quit by default).
void SetEncerrador(std::function<void()> AEncerrador);
void EncerrarAplicacao();

// Opens a file in the system's text editor (the desktop's handler by default).
void SetAbridorDeArquivo(std::function<void(const QString&)> AAbridor);
void AbrirNoEditor(const QString& ACaminho);

} // namespace Dialogos
