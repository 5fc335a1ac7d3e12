/*
 * Reads the command line of both executables and supplies the fixed paths, the usage text, the
 * program's locale and the Bot API base. LerOpcoes reads the arguments once, in order, taking
 * "--name value" and "--name=value" alike and checking each value on the spot. It returns either
 * the options, the usage text with status 0, or an error followed by the usage text with status 2.
 * The rules that tie options together (--network and --staff need the service) are checked only
 * once every argument has been read. UrlApiDoBot turns an --api-url that LerOpcoes has accepted
 * into the base the bot facade uses.
 */
#include "uOpcoes.h"

#include "TTelegram.Bot.Impl.h"
#include "uConexao.h"
#include "uFuncionarios.h"

#include <QDir>
#include <QUrl>

// Windows uses a fixed drive path; other systems put the same folder and file under the user's
// home, for example /home/u/Morven5/ArqID5.txt.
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
    // Taken from the connection layer's default, so the console, the service and the staff
    // commands all create databases under the same folder.
    return TConexaoOptions::DefaultDataFolder();
}

namespace {

// "C", "POSIX", "C.UTF-8": the names of no regional settings at all.
bool SemRegiao(const QString& ANome)
{
    // Only the part before the first dot counts: "C.UTF-8" gives "C" and "POSIX" stays "POSIX",
    // while "pt_BR.UTF-8" gives "pt_BR", which is not a name without a region.
    const QString base = ANome.section(QLatin1Char('.'), 0, 0);
    return base == QLatin1String("C") || base == QLatin1String("POSIX");
}

// A name Qt knows: an unknown one reads as the C locale.
bool LocaleConhecido(const QString& ANome)
{
    // Since an unknown name reads as the C locale, a language of C means the name is unknown
    // unless the name is itself C or POSIX; an empty name never passes.
    return !ANome.isEmpty() && (SemRegiao(ANome) || QLocale(ANome).language() != QLocale::C);
}

} // namespace

// A name given wins, and C or POSIX names give the C locale itself. Without a name, a system
// locale whose language is C is replaced by pt_BR, and any other system locale is used as it is.
QLocale LocaleDoPrograma(const QString& AName, const QLocale& ASistema)
{
    if (!AName.isEmpty())
        return SemRegiao(AName) ? QLocale::c() : QLocale(AName);
    if (ASistema.language() == QLocale::C)
        return QLocale(QLocale::Portuguese, QLocale::Brazil);
    return ASistema;
}

// The two executables share the locale, long-poll and staff paragraphs and differ in the usage
// line and the service options; the placeholders take ArquivoConexaoPadrao and kLongPollMaximo, so
// the text shows the current default and limit.
QString TextoAjuda(TPrograma APrograma)
{
    const QString local = QStringLiteral(
        "  --locale NOME            formato de datas e valores, por exemplo pt_BR ou en_US (padrão: o do\n"
        "                           sistema; pt_BR quando o sistema não tem um, como C ou POSIX)\n");
    const QString longPoll = QStringLiteral(
        "  --long-poll SEGUNDOS     a Bot API segura cada consulta de atualizações até SEGUNDOS (1 a %1) e\n"
        "                           responde assim que chega uma mensagem (padrão: 0, consulta uma vez por segundo)\n")
                                 .arg(kLongPollMaximo);
    const QString staff = QStringLiteral(
        "  --staff list             lista os funcionários cadastrados no bot, os que aguardam primeiro\n"
        "  --staff authorise ID     autoriza o funcionário e o avisa pelo bot com o token guardado\n"
        "  --staff revoke ID        revoga a autorização do funcionário\n"
        "  --help                   mostra este texto\n");
    if (APrograma == TPrograma::Servico)
        return QStringLiteral(
                   "Uso: VarnelTelegramService [--connection-file PATH] [--api-url BASE] [--locale NOME]\n"
                   "                           [--long-poll SEGUNDOS] [--network DESCRICAO]\n"
                   "                           [--staff list | --staff authorise ID | --staff revoke ID]\n"
                   "\n"
                   "Roda o bot sem janelas, escrevendo no terminal o que o console mostra; termina com SIGINT ou\n"
                   "SIGTERM.\n"
                   "\n"
                   "  --connection-file PATH   arquivo de conexão com as redes (padrão: %1)\n"
                   "  --api-url BASE           endereço da Bot API, por exemplo http://127.0.0.1:9200\n"
                   "                           (padrão: o servidor da Bot API por HTTPS)\n")
                   .arg(ArquivoConexaoPadrao())
               + local + longPoll
               + QStringLiteral("  --network DESCRICAO      a rede do serviço, pela descrição (padrão: a única do arquivo)\n")
               + staff;
    return QStringLiteral(
               "Uso: VarnelTelegram [--connection-file PATH] [--api-url BASE] [--locale NOME] [--long-poll SEGUNDOS]\n"
               "                     [--activate] [--service [--network DESCRICAO]\n"
               "                     [--staff list | --staff authorise ID | --staff revoke ID]]\n"
               "\n"
               "  --connection-file PATH   arquivo de conexão com as redes (padrão: %1)\n"
               "  --api-url BASE           endereço da Bot API, por exemplo http://127.0.0.1:9200\n"
               "                           (padrão: o servidor da Bot API por HTTPS)\n")
               .arg(ArquivoConexaoPadrao())
           + local + longPoll
           + QStringLiteral(
               "  --activate               o console ativa o bot sozinho assim que conecta ao banco\n"
               "  --service                roda o bot sem janelas, escrevendo no terminal o que o console mostra;\n"
               "                           termina com SIGINT ou SIGTERM\n"
               "  --network DESCRICAO      a rede do serviço, pela descrição (padrão: a única do arquivo)\n")
           + staff;
}

TResultadoOpcoes LerOpcoes(const QStringList& AArgs, TPrograma APrograma)
{
    // Starts from the defaults, so an empty argument list yields them unchanged.
    TOpcoes opcoes;
    opcoes.ArquivoConexao = ArquivoConexaoPadrao();
    // The service executable always runs the service ("--service" is accepted and changes nothing).
    opcoes.Servico = APrograma == TPrograma::Servico;
    bool redeDada = false;
    // Parsing stops at the first problem: the result carries the message, a blank line and the
    // full usage text, with status 2 and no options.
    auto erro = [APrograma](const QString& ATexto) {
        TResultadoOpcoes r;
        r.Texto = ATexto + QStringLiteral("\n\n") + TextoAjuda(APrograma);
        r.Codigo = 2;
        return r;
    };
    for (qsizetype i = 0; i < AArgs.size(); ++i) {
        const QString& arg = AArgs.at(i);
        // "--name value" and "--name=value" both work.
        QString nome = arg;
        std::optional<QString> valor;
        // Only an argument starting with "--" is split, at its first '=': "--long-poll=30" gives
        // the name --long-poll and the value 30, and everything after that first '=' stays in the
        // value.
        if (arg.startsWith(QLatin1String("--")) && arg.contains(QLatin1Char('='))) {
            nome = arg.left(arg.indexOf(QLatin1Char('=')));
            valor = arg.mid(arg.indexOf(QLatin1Char('=')) + 1);
        }
        // Takes the inline value when there is one, otherwise consumes the next argument by
        // advancing i, whatever it is: in "--network --activate", "--activate" becomes the
        // network. It is empty only at the end of the list.
        auto pegarValor = [&]() -> std::optional<QString> {
            if (valor)
                return valor;
            if (i + 1 < AArgs.size())
                return AArgs.at(++i);
            return std::nullopt;
        };
        // Help returns at once with status 0 and no options, so any argument after it is never
        // checked.
        if (nome == QLatin1String("--help") || nome == QLatin1String("-h")) {
            TResultadoOpcoes r;
            r.Texto = TextoAjuda(APrograma);
            return r;
        }
        // A flag given with "=value" falls through to the unknown-option error, so "--service=yes"
        // is rejected.
        if (nome == QLatin1String("--service") && !valor) {
            opcoes.Servico = true;
        } else if (nome == QLatin1String("--activate") && !valor) {
            opcoes.Ativar = true;
        } else if (nome == QLatin1String("--connection-file")) {
            const auto v = pegarValor();
            if (!v || v->isEmpty())
                return erro(QStringLiteral("--connection-file pede o caminho do arquivo."));
            // Native separators are turned into '/', so a Windows path written with backslashes is
            // stored with slashes.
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
        } else if (nome == QLatin1String("--locale")) {
            const auto v = pegarValor();
            if (!v || !LocaleConhecido(*v))
                return erro(QStringLiteral("--locale pede o nome de um locale, por exemplo pt_BR ou en_US."));
            opcoes.Locale = *v;
        } else if (nome == QLatin1String("--long-poll")) {
            const auto v = pegarValor();
            bool numero = false;
            // A missing value or one that is not a whole number ("30s") leaves numero false; the
            // range is inclusive, so 600 passes and 601 fails.
            const int segundos = v ? v->toInt(&numero) : 0;
            if (!numero || segundos < 0 || segundos > kLongPollMaximo)
                return erro(QStringLiteral("--long-poll pede os segundos de espera, de 0 a %1.").arg(kLongPollMaximo));
            opcoes.LongPoll = segundos;
        } else if (nome == QLatin1String("--network")) {
            const auto v = pegarValor();
            if (!v)
                return erro(QStringLiteral("--network pede a descrição da rede."));
            // Surrounding spaces are dropped; an empty value is accepted here and later means the
            // only network listed, yet it still counts as given for the --service check.
            opcoes.Rede = v->trimmed();
            redeDada = true;
        } else if (nome == QLatin1String("--staff")) {
            // A missing action reads as empty and gets the --staff error; "authorize" is taken as
            // "authorise". The identifier is always the next argument, even after
            // --staff=authorise, because it is not read through pegarValor.
            const QString acao = pegarValor().value_or(QString());
            if (acao == QLatin1String("list")) {
                opcoes.Staff = TOpcoes::TStaff::Listar;
            } else if (acao == QLatin1String("authorise") || acao == QLatin1String("authorize")
                       || acao == QLatin1String("revoke")) {
                opcoes.Staff = acao == QLatin1String("revoke") ? TOpcoes::TStaff::Revogar : TOpcoes::TStaff::Autorizar;
                if (i + 1 >= AArgs.size())
                    return erro(QStringLiteral("--staff %1 pede o identificador do funcionário.").arg(acao));
                opcoes.StaffId = AArgs.at(++i).trimmed();
                if (!TFuncionarios::IdentificadorValido(opcoes.StaffId))
                    return erro(QStringLiteral("Identificador inválido: %1 (o número do remetente no Telegram).")
                                    .arg(opcoes.StaffId));
            } else {
                return erro(QStringLiteral("--staff pede list, authorise ID ou revoke ID."));
            }
        } else {
            return erro(QStringLiteral("Opção desconhecida: %1").arg(arg));
        }
    }
    // Checked only after the loop, so the order of the arguments does not matter: "--network X
    // --service" is valid.
    if (redeDada && !opcoes.Servico)
        return erro(QStringLiteral("--network só vale com --service."));
    if (opcoes.Staff != TOpcoes::TStaff::Nenhum && !opcoes.Servico)
        return erro(QStringLiteral("--staff só vale com --service."));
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
