#pragma once
// What the program's windows share: the network chosen and where things are. The program's data
// module (TDMRBuilder) is this state; the console and the headless service read it.
#include <QString>

#include <string>

struct TEstadoAplicacao {
    // The chosen network, as the connection file gives it.
    QString Servidor;
    QString Usuario_Banco;
    QString Senha_Banco; // held in memory only, never shown or written anywhere
    // The computer's name.
    QString Nome_Micro;

    // The connection file read at start (relative "sqlite:" folders are taken from its folder).
    QString ArquivoConexao;
    // The folder new databases are created under.
    QString PastaDados;
    // The base the bot facade appends "<token>/<method>" to.
    std::string UrlAPI;
    // The long-poll wait of getUpdates, in seconds; 0 polls without waiting, once a second.
    int LongPoll = 0;
};
