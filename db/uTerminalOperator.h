#pragma once
// TTerminalOperator: the operator of the programs without a window, as "Label: text" lines on a
// file (standard output or error), one whole line at a time whatever thread writes.
#include "IOperator.h"

#include <cstdio>
#include <mutex>

class TTerminalOperator : public IOperator {
public:
    // How a message box reads.
    enum class TMensagens {
        Rotulada,    // "Mensagem: text"
        PorTipo,     // "[erro] text", "[aviso] text"...; a plain one as it is
        Simples,     // the text as it is
    };

    // AComHora: every line starts with the local time ("yyyy-MM-dd HH:mm:ss ") and a text's line
    // breaks become " | ", so that each entry of a log stays one line.
    TTerminalOperator(std::FILE* AFile, TMensagens AMensagens, bool AComHora = false);

    void Linha(const QString& AText);
    void Linha(const char* ALabel, const QString& AText);

    void ShowMessage(const QString& AText, TMessageKind AKind = TMessageKind::Plain) override;
    // "Erros: text" ("Erros: (vazio)" for an emptied box).
    void SetErrors(const QString& AText) override;
    // "Remetente: id".
    void ShowSender(const QString& AId) override;
    // "Status: Serviço ativado", "Status: Serviço Desativado", "Status: falha ao ativar"...
    void ShowStatus(TStatusBot AStatus) override;

private:
    std::mutex FLock;
    std::FILE* FFile;
    TMensagens FMensagens;
    bool FComHora;
};
