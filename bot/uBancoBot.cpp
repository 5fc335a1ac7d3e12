/*
 * Opens the DV_Telegram connection from the access settings, creates or updates its tables through
 * the table manager, and reads the stored token from the first row of the token query.
 */
#include "uBancoBot.h"

#include "uBotSql.h"
#include "uConexao.h"
#include "uGerenciadorTabela.h"

#include <QFileInfo>
#include <QVariant>

namespace BancoBot {

std::shared_ptr<TConexao> Conectar(const TAcesso& AAcesso)
{
    TConexaoOptions options;
    options.Database = kBase;
    // Only a given connection file moves the base folder; empty fields leave the options' own
    // defaults.
    if (!AAcesso.ArquivoConexao.isEmpty())
        options.BaseFolder = QFileInfo(AAcesso.ArquivoConexao).absolutePath();
    if (!AAcesso.PastaDados.isEmpty())
        options.DataFolder = AAcesso.PastaDados;
    options.Operador = AAcesso.Operador;
    return TConexao::OpenOrCreate(AAcesso.Servidor, AAcesso.Usuario, AAcesso.Senha, options);
}

void PrepararTabelas(const std::shared_ptr<TConexao>& AConexao)
{
    TGerenciadorTabela(AConexao).CriarTabelas(kBase);
}

QString Token(TConexao& AConexao)
{
    QSqlQuery query = AConexao.Run(BotSql::Token(AConexao.Engine()));
    return query.next() && !query.value(0).isNull() ? query.value(0).toString() : QString();
}

} // namespace BancoBot
