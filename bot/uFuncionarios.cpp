/*
 * Reads and changes staff authorisation rows through one shared connection, and notifies an
 * authorised sender through a bot. Each database method gets the connection through Conexao, runs
 * a statement BotSql builds for the connection's engine, and reads the rows. Autorizar and Revogar
 * first read every row of the identifier and only then decide whether an update is needed at all.
 */
#include "uFuncionarios.h"

#include "uBotSql.h"
#include "uConexao.h"
#include "uDbErrors.h"

#include "TTelegram.Bot.Impl.h"
#include "TTelegram.Errors.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QVariant>

namespace {

bool autorizado(const QVariant& AValue)
{
    // A null flag counts as not authorised.
    return !AValue.isNull() && AValue.toBool();
}

} // namespace

const QString TFuncionarios::kTextoAutorizado = QStringLiteral("Você foi autorizado. Digite uma sequência");

TFuncionarios::TFuncionarios(std::shared_ptr<TConexao> AConexao) : FConexao(std::move(AConexao)) {}

TConexao& TFuncionarios::Conexao()
{
    // An object built without a connection fails on every database call, not at construction.
    if (!FConexao)
        throw EDatabaseError(QStringLiteral("Sem conexão com o banco de dados."));
    return *FConexao;
}

std::vector<TFuncionario> TFuncionarios::Listar()
{
    auto& conexao = Conexao();
    QSqlQuery query = conexao.Run(BotSql::Funcionarios(conexao.Engine()));
    std::vector<TFuncionario> funcionarios;
    while (query.next()) {
        TFuncionario f;
        f.IdChat = query.value(QStringLiteral("IdChat")).toString();
        f.Nome = query.value(QStringLiteral("Nome")).toString();
        f.Autorizado = autorizado(query.value(QStringLiteral("Autorizado")));
        f.Cadastro = VariantToDateTime(query.value(QStringLiteral("Data_Hora")));
        // AutorizadoEm is read only for authorised rows, so a waiting row keeps an invalid time
        // even if the column holds a value.
        if (f.Autorizado)
            f.AutorizadoEm = VariantToDateTime(query.value(QStringLiteral("Data_Hora_Autorizado")));
        funcionarios.push_back(std::move(f));
    }
    return funcionarios;
}

int TFuncionarios::Aguardando()
{
    auto& conexao = Conexao();
    QSqlQuery query = conexao.Run(BotSql::AguardandoAutorizacao(conexao.Engine()));
    // With no row the count is 0; otherwise it is the first column of the first row.
    return query.next() ? query.value(0).toInt() : 0;
}

TResultadoFuncionario TFuncionarios::Autorizar(const QString& AId)
{
    auto& conexao = Conexao();
    // Every row of the identifier, to tell an unknown one from one already authorised.
    QSqlQuery linhas = conexao.Run(BotSql::Autorizacao(conexao.Engine(), AId));
    bool existe = false;
    bool aguardando = false;
    while (linhas.next()) {
        existe = true;
        // One waiting row is enough to run the update, which covers every row of the identifier.
        aguardando = aguardando || !autorizado(linhas.value(0));
    }
    if (!existe)
        return TResultadoFuncionario::Desconhecido;
    if (!aguardando)
        return TResultadoFuncionario::JaEstava;
    conexao.Run(BotSql::AutorizarId(conexao.Engine(), AId));
    return TResultadoFuncionario::Feito;
}

TResultadoFuncionario TFuncionarios::Revogar(const QString& AId)
{
    auto& conexao = Conexao();
    QSqlQuery linhas = conexao.Run(BotSql::Autorizacao(conexao.Engine(), AId));
    bool existe = false;
    bool algumAutorizado = false;
    while (linhas.next()) {
        existe = true;
        // One authorised row is enough to run the revocation.
        algumAutorizado = algumAutorizado || autorizado(linhas.value(0));
    }
    if (!existe)
        return TResultadoFuncionario::Desconhecido;
    if (!algumAutorizado)
        return TResultadoFuncionario::JaEstava;
    conexao.Run(BotSql::RevogarId(conexao.Engine(), AId));
    return TResultadoFuncionario::Feito;
}

bool TFuncionarios::IdentificadorValido(const QString& AId)
{
    static const QRegularExpression decimal(QStringLiteral("^-?[0-9]{1,19}$"));
    if (!decimal.match(AId).hasMatch())
        return false;
    bool ok = false;
    // The pattern allows 19 digits, which can exceed the 64-bit range; toLongLong rejects cases
    // such as "9999999999999999999".
    AId.toLongLong(&ok);
    return ok;
}

void TFuncionarios::Avisar(ITelegramBot& ABot, const QString& AId)
{
    bool ok = false;
    const qint64 id = AId.toLongLong(&ok);
    // Avisar is static and takes any text, so the identifier is parsed again here rather than
    // trusted to IdentificadorValido.
    if (!ok)
        throw Exception("Identificador inválido: " + AId.toStdString());
    ABot.SendMessage(TtdUserLink(std::int64_t(id)), kTextoAutorizado.toStdString(), TtdParseMode::Markdown, false,
                     false, 0, false, nullptr, false);
}
