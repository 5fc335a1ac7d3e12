/*
 * Turns the command line into TOpcoes and supplies the default connection file, data folder and
 * usage text. LerOpcoes walks the arguments once. A help flag returns the usage text with status
 * 0. An unknown option or a bad value returns that error plus the usage text with status 2. Only a
 * clean pass returns filled Opcoes, which main runs with; UrlApiDoBot then turns the --api-url
 * base into the address prefix the bot uses.
 */
#include "uOpcoes.h"

#include "TTelegram.Bot.Impl.h"
#include "uConexao.h"

#include <QDir>
#include <QUrl>

QString ArquivoConexaoPadrao()
{
#ifdef Q_OS_WIN
    return QStringLiteral("C:\\Morven5\\ArqID5.txt");
#else
    return QDir::homePath() + QStringLiteral("/Morven5/ArqID5.txt");
#endif
}

QString PastaDadosPadrao()
{
    return TConexaoOptions::DefaultDataFolder();
}

QString TextoAjuda()
{
    return QStringLiteral(
               "Uso: VarnelTelegram [--connection-file PATH] [--api-url BASE] [--activate] [--service [--network DESCRICAO]]\n"
               "\n"
               "  --connection-file PATH   arquivo de conexão com as redes (padrão: %1)\n"
               "  --api-url BASE           endereço da Bot API, por exemplo http://127.0.0.1:9200\n"
               "                           (padrão: o servidor da Bot API por HTTPS)\n"
               "  --activate               o console ativa o bot sozinho assim que conecta ao banco\n"
               "  --service                roda o bot sem janelas, escrevendo no terminal o que o console mostra;\n"
               "                           termina com SIGINT ou SIGTERM\n"
               "  --network DESCRICAO      a rede do serviço, pela descrição (padrão: a única do arquivo)\n"
               "  --help                   mostra este texto\n")
        .arg(ArquivoConexaoPadrao());
}

TResultadoOpcoes LerOpcoes(const QStringList& AArgs)
{
    TOpcoes opcoes;
    opcoes.ArquivoConexao = ArquivoConexaoPadrao();
    bool redeDada = false;
    // Every error result has no Opcoes and Codigo 2, so main prints it on stderr and exits with 2.
    auto erro = [](const QString& ATexto) {
        TResultadoOpcoes r;
        r.Texto = ATexto + QStringLiteral("\n\n") + TextoAjuda();
        r.Codigo = 2;
        return r;
    };
    for (qsizetype i = 0; i < AArgs.size(); ++i) {
        const QString& arg = AArgs.at(i);
        // "--name value" and "--name=value" both work.
        QString nome = arg;
        std::optional<QString> valor;
        // Only "--" arguments are split, at the first '=': "--network=a=b" gives the name
        // "--network" and the value "a=b".
        if (arg.startsWith(QLatin1String("--")) && arg.contains(QLatin1Char('='))) {
            nome = arg.left(arg.indexOf(QLatin1Char('=')));
            valor = arg.mid(arg.indexOf(QLatin1Char('=')) + 1);
        }
        // An inline value wins; otherwise the next argument is consumed by advancing i, so
        // "--network --service" takes "--service" as the description.
        auto pegarValor = [&]() -> std::optional<QString> {
            if (valor)
                return valor;
            if (i + 1 < AArgs.size())
                return AArgs.at(++i);
            return std::nullopt;
        };
        // Help returns at once, with Codigo 0 so main prints it on stdout; arguments after it are
        // never checked.
        if (nome == QLatin1String("--help") || nome == QLatin1String("-h")) {
            TResultadoOpcoes r;
            r.Texto = TextoAjuda();
            return r;
        }
        // A flag written with a value, such as "--service=1", fails these tests and ends as an
        // unknown option.
        if (nome == QLatin1String("--service") && !valor) {
            opcoes.Servico = true;
        } else if (nome == QLatin1String("--activate") && !valor) {
            opcoes.Ativar = true;
        } else if (nome == QLatin1String("--connection-file")) {
            const auto v = pegarValor();
            if (!v || v->isEmpty())
                return erro(QStringLiteral("--connection-file pede o caminho do arquivo."));
            opcoes.ArquivoConexao = QDir::fromNativeSeparators(*v);
        } else if (nome == QLatin1String("--api-url")) {
            const auto v = pegarValor();
            const QUrl url(v.value_or(QString()), QUrl::StrictMode);
            if (!v || !url.isValid() || url.host().isEmpty()
                || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
                || url.hasQuery() || url.hasFragment())
                return erro(QStringLiteral("--api-url pede um endereço http:// ou https://, por exemplo "
                                           "http://127.0.0.1:9200."));
            opcoes.ApiUrl = *v;
        } else if (nome == QLatin1String("--network")) {
            const auto v = pegarValor();
            if (!v)
                return erro(QStringLiteral("--network pede a descrição da rede."));
            // An empty description is kept, and redeDada is still set, so "--network=" also needs
            // --service.
            opcoes.Rede = v->trimmed();
            redeDada = true;
        } else {
            return erro(QStringLiteral("Opção desconhecida: %1").arg(arg));
        }
    }
    // Checked after the loop, so --network may come before --service.
    if (redeDada && !opcoes.Servico)
        return erro(QStringLiteral("--network só vale com --service."));
    TResultadoOpcoes r;
    r.Opcoes = opcoes;
    return r;
}

std::string UrlApiDoBot(const QString& AApiUrl)
{
    if (AApiUrl.isEmpty())
        return TTelegramBot::DefaultUrlAPI();
    QString base = AApiUrl;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return (base + QStringLiteral("/bot")).toStdString();
}
