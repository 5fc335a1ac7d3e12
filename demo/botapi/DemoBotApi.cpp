#include "DemoBotApi.h"

#include "DemoMarkdown.h"
#include "DemoPessoas.h"
#include "FilaUpdates.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <stdexcept>
#include <thread>

namespace demo {

using json = nlohmann::json;

namespace {

// Limit on a person's message in UTF-16 code units, checked in Enviar.
constexpr int kMaxTexto = 4096;
constexpr int kMaxEspera = 50; // seconds a poll may be held

// A Bot API answer: the HTTP status and the envelope.
struct TResposta {
    int Status = 200;
    json Corpo;
};

// Every answer carries the service's envelope, {"ok":true,"result":...} or
// {"ok":false,"error_code":N,"description":...}. On an error the HTTP status equals the error
// code.
TResposta Ok(json AResultado)
{
    return {200, json{{"ok", true}, {"result", std::move(AResultado)}}};
}

TResposta Erro(int ACodigo, const std::string& ADescricao)
{
    return {ACodigo, json{{"ok", false}, {"error_code", ACodigo}, {"description", ADescricao}}};
}

// Lowercases ASCII characters only. ChamarBot uses it so that "SendMessage" and "sendmessage"
// reach the same handler.
std::string Minusculas(std::string ATexto)
{
    std::transform(ATexto.begin(), ATexto.end(), ATexto.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ATexto;
}

// Parses the whole string or nothing: "12" gives 12, while "12x", "", " 12", "+12" and values
// beyond int64 give none.
std::optional<std::int64_t> Inteiro(const std::string& ATexto)
{
    std::int64_t valor = 0;
    const char* fim = ATexto.data() + ATexto.size();
    const auto [ptr, ec] = std::from_chars(ATexto.data(), fim, valor);
    if (ec != std::errc() || ptr != fim || ATexto.empty())
        return std::nullopt;
    return valor;
}

using TParametros = std::map<std::string, std::string>;

// Every way the Bot API takes parameters: the query, a URL-encoded or multipart form, a JSON body.
TParametros LerParametros(const httplib::Request& ARequest)
{
    // Later sources overwrite earlier ones: query and form fields first, then multipart parts,
    // then JSON fields. Among repeated query or form names, emplace keeps the first.
    TParametros parametros;
    for (const auto& [nome, valor] : ARequest.params)
        parametros.emplace(nome, valor);
    for (const auto& [nome, parte] : ARequest.files)
        parametros[nome] = parte.content;
    // Only a JSON content type counts. An unparsable body yields a discarded value and adds
    // nothing.
    if (ARequest.get_header_value("Content-Type").rfind("application/json", 0) == 0 && !ARequest.body.empty()) {
        const json corpo = json::parse(ARequest.body, nullptr, false);
        if (corpo.is_object())
            for (const auto& [nome, valor] : corpo.items())
                parametros[nome] = valor.is_string() ? valor.get<std::string>() : valor.dump();
    }
    return parametros;
}

json CorpoJson(const httplib::Request& ARequest)
{
    // A malformed or non-object body becomes {}, which the demo handlers then reject for its
    // missing fields.
    const json corpo = json::parse(ARequest.body, nullptr, false);
    return corpo.is_object() ? corpo : json::object();
}

const TPessoaDemo* PessoaPorId(std::int64_t AId)
{
    for (const TPessoaDemo& pessoa : PessoasDemo())
        if (pessoa.Id == AId)
            return &pessoa;
    return nullptr;
}

json UsuarioJson(const TPessoaDemo& APessoa)
{
    return {{"id", APessoa.Id},
            {"is_bot", false},
            {"first_name", APessoa.Nome},
            {"last_name", APessoa.Sobrenome},
            {"language_code", "pt-br"}};
}

json ChatJson(const TPessoaDemo& APessoa)
{
    return {{"id", APessoa.Id}, {"first_name", APessoa.Nome}, {"last_name", APessoa.Sobrenome}, {"type", "private"}};
}

// The entities the service finds by itself in what a person writes: commands, links, e-mail
// addresses, hashtags and mentions.
json EntidadesDoTexto(const std::string& ATexto)
{
    static const std::regex padrao(
        R"((^/[A-Za-z0-9_]{1,32}(@[A-Za-z0-9_]+)?)|(https?://[^\s]+)|([A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,})|(#[A-Za-z0-9_]+)|(@[A-Za-z0-9_]{5,}))");
    json entidades = json::array();
    // Offsets and lengths are counted in UTF-16 units by measuring the text before each match. For
    // example, "/start@Bot oi #tag" gives a bot_command at offset 0 with length 10, and a hashtag
    // at offset 14 with length 4.
    for (auto it = std::sregex_iterator(ATexto.begin(), ATexto.end(), padrao); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        // Group 2 is the command's @ suffix inside group 1. The chain therefore tests groups 1, 3,
        // 4 and 5, and what is left is the mention alternative.
        const char* tipo = m[1].matched   ? "bot_command"
                           : m[3].matched ? "url"
                           : m[4].matched ? "email"
                           : m[5].matched ? "hashtag"
                                          : "mention";
        entidades.push_back({{"type", tipo},
                             {"offset", TamanhoUtf16(ATexto.substr(0, static_cast<std::size_t>(m.position(0))))},
                             {"length", TamanhoUtf16(m.str(0))}});
    }
    return entidades;
}

// The inline keyboard of a reply_markup, checked as the service checks it; none when the markup
// carries no inline keyboard.
std::optional<json> TecladoEmLinha(const json& AMarcacao, std::string& AErro)
{
    // Markup without inline_keyboard, such as a reply keyboard, gives none and leaves AErro empty.
    // The caller tells this case from an error by looking at AErro.
    const auto teclado = AMarcacao.find("inline_keyboard");
    if (teclado == AMarcacao.end())
        return std::nullopt;
    if (!teclado->is_array()) {
        AErro = "Bad Request: field \"inline_keyboard\" of the InlineKeyboardMarkup should be an Array of Arrays";
        return std::nullopt;
    }
    for (const json& linha : *teclado) {
        if (!linha.is_array()) {
            AErro = "Bad Request: field \"inline_keyboard\" of the InlineKeyboardMarkup should be an Array of Arrays";
            return std::nullopt;
        }
        for (const json& botao : linha) {
            if (!botao.is_object() || !botao.contains("text") || !botao["text"].is_string()) {
                AErro = "Bad Request: can't parse inline keyboard button: Text buttons are unallowed in the inline keyboard";
                return std::nullopt;
            }
            // A button needs either callback_data of 1 to 64 bytes or a url; a button with neither
            // fails.
            if (botao.contains("callback_data")) {
                const json& dado = botao["callback_data"];
                if (!dado.is_string() || dado.get<std::string>().empty() || dado.get<std::string>().size() > 64) {
                    AErro = "Bad Request: BUTTON_DATA_INVALID";
                    return std::nullopt;
                }
            } else if (!botao.contains("url")) {
                AErro = "Bad Request: can't parse inline keyboard button: Text buttons are unallowed in the inline keyboard";
                return std::nullopt;
            }
        }
    }
    return *teclado;
}

bool ComandoValido(const json& AComando)
{
    if (!AComando.is_object() || !AComando.contains("command") || !AComando.contains("description")
        || !AComando["command"].is_string() || !AComando["description"].is_string())
        return false;
    const std::string comando = AComando["command"].get<std::string>();
    const std::int64_t descricao = TamanhoUtf16(AComando["description"].get<std::string>());
    // The two fields use different units: the command is counted in bytes (1 to 32) and the
    // description in UTF-16 units (1 to 256). In the command, only lowercase letters, digits and
    // '_' pass.
    if (comando.empty() || comando.size() > 32 || descricao < 1 || descricao > 256)
        return false;
    return std::all_of(comando.begin(), comando.end(), [](unsigned char c) {
        return std::islower(c) || std::isdigit(c) || c == '_';
    });
}

} // namespace

struct TDemoBotApi::Impl {
    std::string Token;
    // Comes from the token's digits before ':', and stays 1 when those do not parse.
    std::int64_t BotId = 1;
    httplib::Server Servidor;
    std::thread Escuta;
    int Porta = 0;

    mutable std::mutex Trava;
    std::condition_variable Mudou;
    // Set only by Stop. It ends every waiting poll and Wait.
    bool Parando = false;

    // Updates waiting for the bot, keyed by update_id.
    TFilaUpdates<json> Pendentes;
    std::int64_t ProximoUpdate = 1;
    std::set<std::string> Permitidos; // empty: every kind
    // Each getUpdates bumps this counter. A poll still waiting that sees a value other than its
    // own knows a newer poll replaced it.
    std::uint64_t GeracaoPoll = 0;

    // What each person's chat shows, in order: {"seq", "kind", ...}.
    std::map<std::int64_t, std::vector<json>> Conversas;
    // Per-person counters starting at 1: message_id for messages from both sides, and seq for chat
    // entries.
    std::map<std::int64_t, std::int64_t> ProximaMensagem;
    std::map<std::int64_t, std::int64_t> ProximaSeq;
    std::map<std::string, std::pair<std::int64_t, bool>> Callbacks; // id -> (person, answered)
    std::uint64_t ProximoCallback = 1;
    std::map<std::string, json> Comandos; // scope and language -> commands
    // The raw text of every accepted sendMessage, in order, returned by TextosEnviados.
    std::vector<std::string> Enviados;

    json BotJson() const
    {
        return {{"id", BotId},
                {"is_bot", true},
                {"first_name", "Varnel Demo"},
                {"username", "VarnelDemoBot"},
                {"can_join_groups", true},
                {"can_read_all_group_messages", false},
                {"supports_inline_queries", false}};
    }

    // --- under Trava
    void Registrar(std::int64_t APessoa, json AEntrada)
    {
        // seq numbers each person's entries 1, 2, 3 and so on, so /demo/messages can fetch what
        // follows a given seq.
        AEntrada["seq"] = ++ProximaSeq[APessoa];
        Conversas[APessoa].push_back(std::move(AEntrada));
        Mudou.notify_all();
    }

    std::int64_t NovaMensagem(std::int64_t APessoa) { return ++ProximaMensagem[APessoa]; }

    void NovoUpdate(const std::string& ATipo, json AConteudo)
    {
        // Update kinds the bot did not ask for are dropped, and a dropped update uses no id.
        if (!Permitidos.empty() && !Permitidos.count(ATipo))
            return;
        const std::int64_t id = ProximoUpdate++;
        Pendentes.Acrescentar(id, json{{"update_id", id}, {ATipo, std::move(AConteudo)}});
        Mudou.notify_all();
    }

    // --- bot side
    TResposta ChamarBot(const std::string& AMetodo, const TParametros& AParametros)
    {
        const std::string metodo = Minusculas(AMetodo);
        // getUpdates takes the lock itself because it waits on Mudou. Every other method runs
        // wholly under Trava, taken just below.
        if (metodo == "getupdates")
            return GetUpdates(AParametros);
        std::lock_guard trava(Trava);
        if (metodo == "sendmessage")
            return SendMessage(AParametros);
        if (metodo == "answercallbackquery")
            return AnswerCallbackQuery(AParametros);
        if (metodo == "setmycommands")
            return SetMyCommands(AParametros);
        if (metodo == "deletemycommands") {
            Comandos.erase(ChaveComandos(AParametros));
            return Ok(true);
        }
        if (metodo == "getmycommands") {
            const auto it = Comandos.find(ChaveComandos(AParametros));
            return Ok(it == Comandos.end() ? json::array() : it->second);
        }
        if (metodo == "getme")
            return Ok(BotJson());
        if (metodo == "getfile") {
            // A missing or empty file_id gets its own error before the general refusal.
            if (!AParametros.count("file_id") || AParametros.at("file_id").empty())
                return Erro(400, "Bad Request: file_id not specified");
            // The chat window sends text only, so there is never a file to give out.
            return Erro(400, "Bad Request: invalid file_id");
        }
        if (metodo == "deletewebhook" || metodo == "logout")
            return Ok(true);
        // An unknown method answers 404, as the service does.
        return Erro(404, "Not Found");
    }

    TResposta GetUpdates(const TParametros& AParametros)
    {
        // Absent or empty parameters keep their defaults (offset 0, limit 100, timeout 0); a
        // non-integer one fails the call.
        std::int64_t offset = 0, limite = 100, espera = 0;
        for (auto [nome, destino] : {std::pair{"offset", &offset}, {"limit", &limite}, {"timeout", &espera}}) {
            const auto it = AParametros.find(nome);
            if (it == AParametros.end() || it->second.empty())
                continue;
            const auto valor = Inteiro(it->second);
            if (!valor)
                return Erro(400, std::string("Bad Request: invalid ") + nome + " specified");
            *destino = *valor;
        }
        // The timeout is clamped to 0..50 s: timeout=120 waits at most 50 s, and -5 does not wait
        // at all.
        espera = std::clamp<std::int64_t>(espera, 0, kMaxEspera);

        std::unique_lock trava(Trava);
        if (const auto it = AParametros.find("allowed_updates"); it != AParametros.end() && !it->second.empty()) {
            const json tipos = json::parse(it->second, nullptr, false);
            if (!tipos.is_array())
                return Erro(400, "Bad Request: can't parse allowed updates");
            // An empty list keeps the previous filter. A non-empty list replaces it, and
            // non-string entries in it are ignored.
            if (!tipos.empty()) {
                Permitidos.clear();
                for (const json& tipo : tipos)
                    if (tipo.is_string())
                        Permitidos.insert(tipo.get<std::string>());
            }
        }
        // The offset goes to the queue before the wait. A poll that later ends in a conflict has
        // therefore still confirmed what it named.
        Pendentes.Confirmar(offset);
        const std::uint64_t geracao = ++GeracaoPoll;
        Mudou.notify_all(); // a poll still waiting is ended by this one
        const auto prazo = std::chrono::steady_clock::now() + std::chrono::seconds(espera);
        // Waits while nothing is pending, Stop has not been called, no newer poll began and the
        // deadline has not passed. Each notification rechecks all four conditions.
        while (Pendentes.Vazia() && !Parando && GeracaoPoll == geracao
               && Mudou.wait_until(trava, prazo) != std::cv_status::timeout) {
        }
        // A newer getUpdates bumped GeracaoPoll, so this poll answers 409 with nothing returned,
        // as the service does for concurrent polls.
        if (GeracaoPoll != geracao)
            return Erro(409, "Conflict: terminated by other getUpdates request; make sure that only one bot "
                             "instance is running");
        json resultado = json::array();
        for (auto& [id, update] : Pendentes.Lote(limite))
            resultado.push_back(std::move(update));
        return Ok(std::move(resultado));
    }

    TResposta SendMessage(const TParametros& AParametros)
    {
        // chat_id must name a demo person; text that is not an integer also ends in "chat not
        // found".
        const auto chat = AParametros.find("chat_id");
        if (chat == AParametros.end() || chat->second.empty())
            return Erro(400, "Bad Request: chat_id is empty");
        const auto idChat = Inteiro(chat->second);
        const TPessoaDemo* pessoa = idChat ? PessoaPorId(*idChat) : nullptr;
        // The bot can only write to someone who has written to it.
        if (!pessoa || !Conversas.count(pessoa->Id))
            return Erro(400, "Bad Request: chat not found");

        const auto campoTexto = AParametros.find("text");
        const std::string texto = campoTexto == AParametros.end() ? std::string() : campoTexto->second;
        const auto modo = AParametros.find("parse_mode");
        // The text is read according to parse_mode. When Formatado is unset the text was rejected,
        // and the call fails with the message in Erro.
        TResultadoMarkdown lido = LerTextoEnviado(texto, modo == AParametros.end() ? std::string() : modo->second);
        if (!lido.Formatado)
            return Erro(400, lido.Erro);
        TTextoFormatado formatado = std::move(*lido.Formatado);

        // The id comes from the same per-person counter as the person's own messages, so ids
        // within a chat never repeat.
        json mensagem{{"message_id", NovaMensagem(pessoa->Id)},
                      {"from", BotJson()},
                      {"chat", ChatJson(*pessoa)},
                      {"date", static_cast<std::int64_t>(std::time(nullptr))},
                      {"text", formatado.Texto}};
        if (!formatado.Entidades.empty()) {
            json entidades = json::array();
            for (const TEntidade& e : formatado.Entidades) {
                json entidade{{"type", e.Tipo}, {"offset", e.Offset}, {"length", e.Length}};
                if (!e.Url.empty())
                    entidade["url"] = e.Url;
                if (!e.Linguagem.empty())
                    entidade["language"] = e.Linguagem;
                entidades.push_back(std::move(entidade));
            }
            mensagem["entities"] = std::move(entidades);
        }
        if (const auto marcacao = AParametros.find("reply_markup");
            marcacao != AParametros.end() && !marcacao->second.empty()) {
            // reply_markup arrives as JSON text, or as the dump of a JSON body field, and must
            // parse to an object.
            const json lida = json::parse(marcacao->second, nullptr, false);
            if (!lida.is_object())
                return Erro(400, "Bad Request: can't parse reply keyboard markup JSON object");
            std::string erro;
            const auto teclado = TecladoEmLinha(lida, erro);
            if (!erro.empty())
                return Erro(400, erro);
            // Only an inline keyboard is kept on the message; other markup passes the checks and
            // is then dropped.
            if (teclado)
                mensagem["reply_markup"] = json{{"inline_keyboard", *teclado}};
        }
        // Recording happens after every check, so a rejected call leaves both Enviados and the
        // chat unchanged.
        Enviados.push_back(texto);
        Registrar(pessoa->Id, json{{"kind", "message"}, {"message", mensagem}});
        return Ok(std::move(mensagem));
    }

    TResposta AnswerCallbackQuery(const TParametros& AParametros)
    {
        const auto id = AParametros.find("callback_query_id");
        if (id == AParametros.end() || id->second.empty())
            return Erro(400, "Bad Request: query_id is empty");
        const auto it = Callbacks.find(id->second);
        // Each callback id can be answered once. A second answer or an unknown id gets the
        // service's timeout error.
        if (it == Callbacks.end() || it->second.second)
            return Erro(400, "Bad Request: query is too old and response timeout expired or query ID is invalid");
        const auto texto = AParametros.find("text");
        // The answer text must be valid UTF-8 of at most 200 UTF-16 units. This check comes before
        // the query is marked answered, so a rejected answer can be retried.
        if (texto != AParametros.end() && (!Utf8Valido(texto->second) || TamanhoUtf16(texto->second) > 200))
            return Erro(400, "Bad Request: MESSAGE_TOO_LONG");
        it->second.second = true;
        // Only a non-empty text appears in the person's chat. show_alert counts as set only when
        // it is the literal "true".
        if (texto != AParametros.end() && !texto->second.empty()) {
            const auto alerta = AParametros.find("show_alert");
            Registrar(it->second.first, json{{"kind", "callback_answer"},
                                             {"text", texto->second},
                                             {"show_alert", alerta != AParametros.end() && alerta->second == "true"}});
        }
        return Ok(true);
    }

    static std::string ChaveComandos(const TParametros& AParametros)
    {
        // The key is the scope's JSON dump, then '|', then the language, e.g.
        // {"type":"default"}|pt. Object keys dump in sorted order, so the same scope written in
        // another key order maps to the same key. An absent or unparsable scope is the default
        // scope.
        json escopo{{"type", "default"}};
        if (const auto it = AParametros.find("scope"); it != AParametros.end() && !it->second.empty()) {
            const json lido = json::parse(it->second, nullptr, false);
            if (lido.is_object())
                escopo = lido;
        }
        const auto lingua = AParametros.find("language_code");
        return escopo.dump() + "|" + (lingua == AParametros.end() ? std::string() : lingua->second);
    }

    TResposta SetMyCommands(const TParametros& AParametros)
    {
        const auto it = AParametros.find("commands");
        if (it == AParametros.end())
            return Erro(400, "Bad Request: parameter \"commands\" is required");
        const json comandos = json::parse(it->second, nullptr, false);
        if (!comandos.is_array())
            return Erro(400, "Bad Request: can't parse commands JSON object");
        // More than 100 commands fails. One invalid command fails the whole list, and nothing is
        // stored.
        if (comandos.size() > 100)
            return Erro(400, "Bad Request: too many commands specified");
        json guardados = json::array();
        for (const json& comando : comandos) {
            if (!ComandoValido(comando))
                return Erro(400, "Bad Request: BOT_COMMAND_INVALID");
            guardados.push_back({{"command", comando["command"]}, {"description", comando["description"]}});
        }
        // An empty list clears that scope's commands, just as deleteMyCommands does.
        if (guardados.empty())
            Comandos.erase(ChaveComandos(AParametros));
        else
            Comandos[ChaveComandos(AParametros)] = std::move(guardados);
        return Ok(true);
    }

    // --- user side
    TResposta Pessoas() const
    {
        json pessoas = json::array();
        // Lists every demo person with a readable status, for the chat window to choose from.
        for (const TPessoaDemo& p : PessoasDemo())
            pessoas.push_back({{"id", p.Id},
                               {"first_name", p.Nome},
                               {"last_name", p.Sobrenome},
                               {"status", TextoSituacao(p.Situacao)}});
        return Ok(std::move(pessoas));
    }

    static const TPessoaDemo* PessoaDoCorpo(const json& ACorpo)
    {
        const auto id = ACorpo.find("user_id");
        // user_id must be a JSON integer; a string such as "42" is not accepted here.
        if (id == ACorpo.end() || !id->is_number_integer())
            return nullptr;
        return PessoaPorId(id->get<std::int64_t>());
    }

    TResposta Enviar(const json& ACorpo)
    {
        const TPessoaDemo* pessoa = PessoaDoCorpo(ACorpo);
        if (!pessoa)
            return Erro(404, "Not Found: not one of the demo's people");
        const auto campo = ACorpo.find("text");
        const std::string texto = campo != ACorpo.end() && campo->is_string() ? campo->get<std::string>() : "";
        // A text made only of spaces, tabs or line breaks counts as empty. Length is counted in
        // UTF-16 units, so 4097 units is too long.
        if (texto.find_first_not_of(" \t\r\n") == std::string::npos)
            return Erro(400, "Bad Request: message text is empty");
        if (TamanhoUtf16(texto) > kMaxTexto)
            return Erro(400, "Bad Request: message is too long");

        std::lock_guard trava(Trava);
        json mensagem{{"message_id", NovaMensagem(pessoa->Id)},
                      {"from", UsuarioJson(*pessoa)},
                      {"chat", ChatJson(*pessoa)},
                      {"date", static_cast<std::int64_t>(std::time(nullptr))},
                      {"text", texto}};
        if (json entidades = EntidadesDoTexto(texto); !entidades.empty())
            mensagem["entities"] = std::move(entidades);
        // The person's own message goes into their chat, and also to the bot as a message update
        // unless the bot's filter drops that kind.
        Registrar(pessoa->Id, json{{"kind", "message"}, {"message", mensagem}});
        NovoUpdate("message", mensagem);
        return Ok(std::move(mensagem));
    }

    TResposta Pressionar(const json& ACorpo)
    {
        const TPessoaDemo* pessoa = PessoaDoCorpo(ACorpo);
        if (!pessoa)
            return Erro(404, "Not Found: not one of the demo's people");
        const auto idMensagem = ACorpo.find("message_id");
        const auto dado = ACorpo.find("data");
        if (idMensagem == ACorpo.end() || !idMensagem->is_number_integer() || dado == ACorpo.end()
            || !dado->is_string())
            return Erro(400, "Bad Request: message_id and data are required");

        std::lock_guard trava(Trava);
        const auto conversa = Conversas.find(pessoa->Id);
        // Looks in this person's chat for a message with that id and a keyboard button whose
        // callback_data equals data; the first match wins.
        for (const json& entrada : conversa == Conversas.end() ? std::vector<json>() : conversa->second) {
            if (entrada["kind"] != "message")
                continue;
            const json& mensagem = entrada["message"];
            if (mensagem["message_id"] != *idMensagem || !mensagem.contains("reply_markup"))
                continue;
            for (const json& linha : mensagem["reply_markup"]["inline_keyboard"])
                for (const json& botao : linha)
                    if (botao.value("callback_data", std::string()) == dado->get<std::string>()) {
                        // Callback ids read as "<person>-<n>", where n rises for the life of the
                        // server, e.g. "7-3".
                        const std::string id = std::to_string(pessoa->Id) + "-" + std::to_string(ProximoCallback++);
                        Callbacks[id] = {pessoa->Id, false};
                        // The update carries the message as recorded, keyboard included, so the
                        // bot sees which message was pressed.
                        NovoUpdate("callback_query", json{{"id", id},
                                                          {"from", UsuarioJson(*pessoa)},
                                                          {"message", mensagem},
                                                          {"chat_instance", std::to_string(pessoa->Id)},
                                                          {"data", *dado}});
                        // Pressing a button adds nothing to the chat; only the bot's
                        // answerCallbackQuery text does.
                        return Ok(json{{"callback_query_id", id}});
                    }
        }
        return Erro(400, "Bad Request: no such button in the chat");
    }

    TResposta Mensagens(const httplib::Request& ARequest)
    {
        const auto pessoaId = Inteiro(ARequest.get_param_value("user_id"));
        const TPessoaDemo* pessoa = pessoaId ? PessoaPorId(*pessoaId) : nullptr;
        if (!pessoa)
            return Erro(404, "Not Found: not one of the demo's people");
        // after and timeout are 0 when absent or not integers, and the timeout is clamped to 0..50
        // s.
        const std::int64_t depois = Inteiro(ARequest.get_param_value("after")).value_or(0);
        const std::int64_t espera =
            std::clamp<std::int64_t>(Inteiro(ARequest.get_param_value("timeout")).value_or(0), 0, kMaxEspera);

        std::unique_lock trava(Trava);
        const auto novas = [&] {
            json resultado = json::array();
            const auto conversa = Conversas.find(pessoa->Id);
            if (conversa == Conversas.end())
                return resultado;
            // Returns the entries with seq above after, in chat order, so a caller passes the last
            // seq it saw.
            for (const json& entrada : conversa->second)
                if (entrada["seq"].get<std::int64_t>() > depois)
                    resultado.push_back(entrada);
            return resultado;
        };
        const auto prazo = std::chrono::steady_clock::now() + std::chrono::seconds(espera);
        json resultado = novas();
        // Every notification on Mudou triggers a recheck, including changes in other people's
        // chats. The loop ends when something new arrives, Stop is called or the deadline passes.
        while (resultado.empty() && !Parando && Mudou.wait_until(trava, prazo) != std::cv_status::timeout)
            resultado = novas();
        return Ok(std::move(resultado));
    }
};

// Throws when the token is empty or the port cannot be bound.
TDemoBotApi::TDemoBotApi(std::string AToken, int APorta) : FImpl(std::make_unique<Impl>())
{
    Impl& impl = *FImpl;
    impl.Token = std::move(AToken);
    if (impl.Token.empty())
        throw std::runtime_error("the token is empty");
    // Token "123:abc" gives bot id 123; a token without ':' is parsed whole.
    impl.BotId = Inteiro(impl.Token.substr(0, impl.Token.find(':'))).value_or(1);
    // Update identifiers go on rising across restarts of the server, as the service's do, so a
    // program that kept its offset never skips a new update.
    impl.ProximoUpdate = static_cast<std::int64_t>(std::time(nullptr));

    // Polls are held open, so leave room for them beside the ordinary calls.
    impl.Servidor.new_task_queue = [] { return new httplib::ThreadPool(16); };
    impl.Servidor.set_keep_alive_timeout(5);

    const auto responder = [](httplib::Response& ARes, const TResposta& AResposta) {
        ARes.status = AResposta.Status;
        // Text the server did not check (a field of some later method) must never make it fail.
        ARes.set_content(AResposta.Corpo.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
    };
    const auto bot = [this, responder](const httplib::Request& req, httplib::Response& res) {
        // matches[1] is the token part of the path and matches[2] the method name. A wrong token
        // answers 401 without reaching the handlers.
        if (req.matches[1] != FImpl->Token) {
            responder(res, Erro(401, "Unauthorized"));
            return;
        }
        responder(res, FImpl->ChamarBot(req.matches[2], LerParametros(req)));
    };
    impl.Servidor.Get(R"(/bot([^/]+)/([A-Za-z]+))", bot);
    impl.Servidor.Post(R"(/bot([^/]+)/([A-Za-z]+))", bot);
    impl.Servidor.Get("/demo/people", [this, responder](const httplib::Request&, httplib::Response& res) {
        responder(res, FImpl->Pessoas());
    });
    impl.Servidor.Post("/demo/send", [this, responder](const httplib::Request& req, httplib::Response& res) {
        responder(res, FImpl->Enviar(CorpoJson(req)));
    });
    impl.Servidor.Post("/demo/press", [this, responder](const httplib::Request& req, httplib::Response& res) {
        responder(res, FImpl->Pressionar(CorpoJson(req)));
    });
    impl.Servidor.Get("/demo/messages", [this, responder](const httplib::Request& req, httplib::Response& res) {
        responder(res, FImpl->Mensagens(req));
    });
    // Fills only bodies that are still empty, so the JSON errors set by the handlers pass through.
    // Other statuses keep their code.
    impl.Servidor.set_error_handler([responder](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty())
            responder(res, Erro(res.status == 0 ? 404 : res.status, "Not Found"));
    });

    // Port 0 asks for any free port and records the one chosen. A failed bind leaves 0 or below,
    // and the constructor throws.
    impl.Porta = APorta == 0 ? impl.Servidor.bind_to_any_port("127.0.0.1")
                             : (impl.Servidor.bind_to_port("127.0.0.1", APorta) ? APorta : -1);
    if (impl.Porta <= 0)
        throw std::runtime_error("cannot listen on 127.0.0.1" + (APorta ? ":" + std::to_string(APorta) : std::string()));
    // Listening runs on its own thread. The constructor returns only once the server runs, so
    // BaseUrl can be used at once.
    impl.Escuta = std::thread([&impl] { impl.Servidor.listen_after_bind(); });
    while (!impl.Servidor.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TDemoBotApi::~TDemoBotApi()
{
    // Stop comes first: the listener thread ends once the server stops, and only then can join
    // return.
    Stop();
    if (FImpl->Escuta.joinable())
        FImpl->Escuta.join();
}

int TDemoBotApi::Port() const
{
    return FImpl->Porta;
}

std::string TDemoBotApi::BaseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(FImpl->Porta);
}

void TDemoBotApi::Stop()
{
    {
        std::lock_guard trava(FImpl->Trava);
        // Parando is set under Trava, so a waiter cannot miss it between its check and its wait.
        FImpl->Parando = true;
    }
    FImpl->Mudou.notify_all();
    FImpl->Servidor.stop();
}

void TDemoBotApi::Wait()
{
    std::unique_lock trava(FImpl->Trava);
    // Blocks until Stop. Mudou is notified on every change, and the predicate lets only Parando
    // through.
    FImpl->Mudou.wait(trava, [this] { return FImpl->Parando; });
}

std::vector<std::string> TDemoBotApi::TextosEnviados() const
{
    std::lock_guard trava(FImpl->Trava);
    // Returns a copy taken under the lock, so the caller can read it while the server keeps
    // recording.
    return FImpl->Enviados;
}

} // namespace demo
