#pragma once
// TFuncionarios: the staff registered in DV_Telegram_IDS, as the person running the bot manages
// them: who wrote to the bot, who waits, authorising and revoking. Used by the staff window and by
// the command line (no widgets here), on the console's connection or one of its own.
//
// Authorising sets Autorizado and Data_Hora_Autorizado on every row of the identifier (a sender
// registered twice is authorised once for all); revoking clears Autorizado only. The bot reads
// Autorizado at every message, so either takes effect with the sender's next message.
#include <QDateTime>
#include <QString>

#include <memory>
#include <vector>

class ITelegramBot;
class TConexao;

struct TFuncionario {
    QString IdChat;
    QString Nome;
    bool Autorizado = false;
    QDateTime Cadastro;    // when they first wrote (invalid when unknown)
    QDateTime AutorizadoEm; // invalid while waiting
};

enum class TResultadoFuncionario {
    Feito,       // the rows changed
    JaEstava,    // already authorised (or already waiting): nothing changed
    Desconhecido // no registration row has that identifier
};

class TFuncionarios {
public:
    // The one message a person gets when authorised.
    static const QString kTextoAutorizado;

    explicit TFuncionarios(std::shared_ptr<TConexao> AConexao);

    // Each throws EDatabaseError with the driver's text.
    std::vector<TFuncionario> Listar();
    int Aguardando();
    TResultadoFuncionario Autorizar(const QString& AId);
    TResultadoFuncionario Revogar(const QString& AId);

    // Whether a text is a sender identifier as the bot stores it (a decimal 64-bit integer).
    static bool IdentificadorValido(const QString& AId);
    // Sends kTextoAutorizado to the sender through ABot. The facade reports a failed send to its
    // logger: a raising logger's failure comes out of here, a returning one has been told.
    static void Avisar(ITelegramBot& ABot, const QString& AId);

private:
    TConexao& Conexao();

    std::shared_ptr<TConexao> FConexao;
};
