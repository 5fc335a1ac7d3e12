/*
 * Renders the local Bot API's demo conversations in a Qt widget. A chosen demo person can write to
 * the bot, read its replies and press its inline buttons. The constructor builds the widgets and
 * calls CarregarPessoas. That call retries every second until /demo/people answers, then fills the
 * combo box and only then starts the 250 ms polling timer. Consultar fetches the entries after the
 * last sequence number seen for the current person and appends them to that person's TConversa in
 * FConversas. Desenhar rebuilds the whole page from those entries and refills FBotoes so that
 * "botao:N" links resolve in Pressionar. Enviar and Pressionar post JSON and only report failures;
 * what they cause shows up through the next poll.
 */
#include "uChatDemo.h"

#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTimer>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace {

// Polling period of Consultar; because FConsultando allows one request at a time, a slow reply
// delays the next poll rather than stacking requests.
constexpr int kIntervaloConsultaMs = 250;
// Delay before CarregarPessoas asks again after a failed or non-array reply.
constexpr int kEsperaPessoasMs = 1000;

// Escapes one character for HTML text or a double-quoted attribute; callers loop over a string and
// append each result.
QString Escapar(QChar AChar)
{
    switch (AChar.unicode()) {
    case '<':
        return QStringLiteral("&lt;");
    case '>':
        return QStringLiteral("&gt;");
    case '&':
        return QStringLiteral("&amp;");
    case '"':
        return QStringLiteral("&quot;");
    default:
        return QString(AChar);
    }
}

// The envelope's "result", or none with the description when the call failed.
QJsonValue Resultado(QNetworkReply* AResposta, QString& AErro)
{
    // A body that is not a JSON object yields an empty object, so "ok" reads false and, lacking a
    // description, the error falls back to the reply's own error string, for example a refused
    // connection.
    const QJsonDocument doc = QJsonDocument::fromJson(AResposta->readAll());
    const QJsonObject envelope = doc.object();
    if (envelope.value(QStringLiteral("ok")).toBool())
        return envelope.value(QStringLiteral("result"));
    AErro = envelope.contains(QStringLiteral("description")) ? envelope.value(QStringLiteral("description")).toString()
                                                             : AResposta->errorString();
    // An undefined QJsonValue, which callers detect with isUndefined or isArray.
    return {};
}

} // namespace

// Gathers each entity's opening tag at its offset and its closing tag at offset plus length. It
// then walks the text once, emitting the closings, then the openings, then the escaped character
// at each position.
QString HtmlDaMensagem(const QString& ATexto, const QJsonArray& AEntidades)
{
    // Where each entity's tags open and close, by position in the text.
    std::multimap<int, QString> abre;
    std::multimap<int, QString> fecha;
    for (const QJsonValue& valor : AEntidades) {
        const QJsonObject e = valor.toObject();
        // A missing offset reads as -1 and a missing length as 0, so both fail the range check;
        // offset 3 with length 4 on a 10-unit text opens before unit 3 and closes before unit 7.
        const int inicio = e.value(QStringLiteral("offset")).toInt(-1);
        const int fim = inicio + e.value(QStringLiteral("length")).toInt(0);
        if (inicio < 0 || fim <= inicio || fim > ATexto.size())
            continue;
        const QString tipo = e.value(QStringLiteral("type")).toString();
        QString abertura;
        QString fechamento;
        if (tipo == QLatin1String("bold")) {
            abertura = QStringLiteral("<b>");
            fechamento = QStringLiteral("</b>");
        } else if (tipo == QLatin1String("italic")) {
            abertura = QStringLiteral("<i>");
            fechamento = QStringLiteral("</i>");
        } else if (tipo == QLatin1String("code") || tipo == QLatin1String("pre")) {
            abertura = QStringLiteral("<code>");
            fechamento = QStringLiteral("</code>");
        } else if (tipo == QLatin1String("text_link")) {
            QString url;
            for (const QChar c : e.value(QStringLiteral("url")).toString())
                url += Escapar(c);
            abertura = QStringLiteral("<a href=\"%1\">").arg(url);
            fechamento = QStringLiteral("</a>");
        } else {
            // Any other entity type adds no tags; its text is still written as plain escaped text.
            continue;
        }
        // A multimap keeps equal keys in insertion order, so tags at the same position come out in
        // entity order.
        abre.emplace(inicio, abertura);
        fecha.emplace(fim, fechamento);
    }

    QString html;
    // Runs up to size() inclusive so entities ending at the last character still get closed; at i
    // == size() the loop stops before reading a character.
    for (int i = 0; i <= ATexto.size(); ++i) {
        // Closings are written before openings at the same index, so one entity ending where
        // another starts gives "</b><i>" rather than tags nested across each other.
        for (auto [a, b] = fecha.equal_range(i); a != b; ++a)
            html += a->second;
        if (i == ATexto.size())
            break;
        for (auto [a, b] = abre.equal_range(i); a != b; ++a)
            html += a->second;
        const QChar c = ATexto.at(i);
        // Carriage returns are dropped so "\r\n" produces a single <br>.
        if (c == QLatin1Char('\r'))
            continue;
        html += c == QLatin1Char('\n') ? QStringLiteral("<br>") : Escapar(c);
    }
    return html;
}

TFrmChatDemo::TFrmChatDemo(const QUrl& ABase, QWidget* AParent) : QWidget(AParent), FBase(ABase)
{
    setObjectName(QStringLiteral("FrmChatDemo"));
    setWindowTitle(QStringLiteral("Chat de demonstração"));
    resize(420, 560);

    cbPessoa = new QComboBox(this);
    cbPessoa->setObjectName(QStringLiteral("cbPessoa"));
    txtConversa = new QTextBrowser(this);
    txtConversa->setObjectName(QStringLiteral("txtConversa"));
    // The browser follows no links itself; anchorClicked goes to Pressionar, which acts only on
    // "botao:" links.
    txtConversa->setOpenLinks(false);
    // The bot's white bubbles on a tinted background, as Telegram draws a chat.
    txtConversa->setStyleSheet(QStringLiteral("QTextBrowser { background-color: #dfe7ec; }"));
    edtMensagem = new QLineEdit(this);
    edtMensagem->setObjectName(QStringLiteral("edtMensagem"));
    edtMensagem->setPlaceholderText(QStringLiteral("Mensagem"));
    btnEnviar = new QPushButton(QStringLiteral("Enviar"), this);
    btnEnviar->setObjectName(QStringLiteral("btnEnviar"));
    lblAviso = new QLabel(this);
    lblAviso->setObjectName(QStringLiteral("lblAviso"));
    lblAviso->setWordWrap(true);

    auto* linha = new QHBoxLayout;
    linha->addWidget(edtMensagem, 1);
    linha->addWidget(btnEnviar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Escrevendo como:"), this));
    layout->addWidget(cbPessoa);
    layout->addWidget(txtConversa, 1);
    layout->addWidget(lblAviso);
    layout->addLayout(linha);

    FRede = new QNetworkAccessManager(this);
    // Created stopped; CarregarPessoas starts it once the people have been read.
    FConsulta = new QTimer(this);
    FConsulta->setInterval(kIntervaloConsultaMs);
    connect(FConsulta, &QTimer::timeout, this, &TFrmChatDemo::Consultar);

    connect(btnEnviar, &QPushButton::clicked, this, [this] { Enviar(edtMensagem->text()); });
    connect(edtMensagem, &QLineEdit::returnPressed, this, [this] { Enviar(edtMensagem->text()); });
    // Switching person clears any notice and redraws from the cached conversation; the next timer
    // tick fetches that person's newer entries.
    connect(cbPessoa, &QComboBox::currentIndexChanged, this, [this] {
        Mostrar({});
        Desenhar();
    });
    connect(txtConversa, &QTextBrowser::anchorClicked, this, &TFrmChatDemo::Pressionar);

    // Asynchronous: the combo box stays empty until the reply arrives.
    CarregarPessoas();
}

TFrmChatDemo::~TFrmChatDemo() = default;

QUrl TFrmChatDemo::Endereco(const QString& ACaminho) const
{
    QUrl url = FBase;
    QString caminho = url.path();
    while (caminho.endsWith(QLatin1Char('/')))
        caminho.chop(1);
    url.setPath(caminho + ACaminho);
    return url;
}

QNetworkReply* TFrmChatDemo::Postar(const QString& ACaminho, const QJsonObject& ACorpo)
{
    QNetworkRequest pedido(Endereco(ACaminho));
    pedido.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // The returned reply is read and released by the caller's finished handler.
    return FRede->post(pedido, QJsonDocument(ACorpo).toJson(QJsonDocument::Compact));
}

void TFrmChatDemo::CarregarPessoas()
{
    QNetworkReply* resposta = FRede->get(QNetworkRequest(Endereco(QStringLiteral("/demo/people"))));
    connect(resposta, &QNetworkReply::finished, this, [this, resposta] {
        // deleteLater keeps the reply readable for the rest of this handler.
        resposta->deleteLater();
        QString erro;
        const QJsonValue pessoas = Resultado(resposta, erro);
        if (!pessoas.isArray()) {
            // The server may still be starting: try again shortly.
            Mostrar(QStringLiteral("Sem contato com a Bot API local (%1): tentando de novo.").arg(erro));
            // Retries continue without limit until the server answers with an array.
            QTimer::singleShot(kEsperaPessoasMs, this, &TFrmChatDemo::CarregarPessoas);
            return;
        }
        // Clears the "no contact" notice left by earlier retries.
        Mostrar({});
        for (const QJsonValue& valor : pessoas.toArray()) {
            const QJsonObject p = valor.toObject();
            TPessoa pessoa;
            pessoa.Id = p.value(QStringLiteral("id")).toInteger();
            // A missing last name leaves a trailing space that trimmed() removes, e.g. "Ana" + " "
            // + "" gives "Ana".
            pessoa.Nome = (p.value(QStringLiteral("first_name")).toString() + QLatin1Char(' ')
                           + p.value(QStringLiteral("last_name")).toString())
                              .trimmed();
            pessoa.Situacao = p.value(QStringLiteral("status")).toString();
            // FPessoas and the combo box are only appended to; this branch runs once, since
            // success schedules no further retry.
            FPessoas.append(pessoa);
            // The id is stored as item data so SelecionarPessoa and PessoaAtual can find it with
            // findData and currentData.
            cbPessoa->addItem(QStringLiteral("%1 (%2)").arg(pessoa.Nome, pessoa.Situacao), pessoa.Id);
        }
        // Adding the first item made it current, which already triggered a redraw; polling now
        // starts for that person.
        FConsulta->start();
        emit PessoasCarregadas();
    });
}

bool TFrmChatDemo::SelecionarPessoa(qint64 AId)
{
    const int indice = cbPessoa->findData(AId);
    if (indice < 0)
        return false;
    cbPessoa->setCurrentIndex(indice);
    return true;
}

qint64 TFrmChatDemo::PessoaAtual() const
{
    // 0 means no person chosen; Enviar and Consultar stop on it.
    return cbPessoa->currentIndex() < 0 ? 0 : cbPessoa->currentData().toLongLong();
}

void TFrmChatDemo::Enviar(const QString& ATexto)
{
    const qint64 pessoa = PessoaAtual();
    // Blank or whitespace-only text is ignored and stays in the edit box.
    if (!pessoa || ATexto.trimmed().isEmpty())
        return;
    // Cleared at once so the next message can be typed; the handler keeps its own copy of ATexto
    // to restore on failure.
    edtMensagem->clear();
    QNetworkReply* resposta = Postar(QStringLiteral("/demo/send"),
                                     QJsonObject{{QStringLiteral("user_id"), pessoa}, {QStringLiteral("text"), ATexto}});
    connect(resposta, &QNetworkReply::finished, this, [this, resposta, ATexto] {
        resposta->deleteLater();
        QString erro;
        if (Resultado(resposta, erro).isUndefined()) {
            // Nothing was sent: give the text back so it is not lost.
            if (edtMensagem->text().isEmpty())
                edtMensagem->setText(ATexto);
            Mostrar(QStringLiteral("Não enviada: %1").arg(erro));
        }
    });
}

void TFrmChatDemo::Pressionar(const QUrl& ALink)
{
    // Buttons are links "botao:N", N indexing the buttons of the conversation as drawn.
    if (ALink.scheme() != QLatin1String("botao"))
        return;
    bool ok = false;
    // A link "botao:3" has scheme "botao" and path "3"; non-numeric or out-of-range indexes are
    // ignored.
    const int indice = ALink.path().toInt(&ok);
    if (!ok || indice < 0 || indice >= FBotoes.size())
        return;
    // FBotoes is rebuilt by each Desenhar, so the index refers to the buttons of the last drawing.
    const auto [mensagem, dado] = FBotoes.at(indice);
    QNetworkReply* resposta = Postar(QStringLiteral("/demo/press"), QJsonObject{{QStringLiteral("user_id"), PessoaAtual()},
                                                                               {QStringLiteral("message_id"), mensagem},
                                                                               {QStringLiteral("data"), dado}});
    connect(resposta, &QNetworkReply::finished, this, [this, resposta] {
        resposta->deleteLater();
        QString erro;
        if (Resultado(resposta, erro).isUndefined())
            Mostrar(QStringLiteral("Botão não pressionado: %1").arg(erro));
    });
}

void TFrmChatDemo::Consultar()
{
    const qint64 pessoa = PessoaAtual();
    // Only one poll is in flight at a time, and none runs without a person.
    if (FConsultando || !pessoa)
        return;
    QUrl url = Endereco(QStringLiteral("/demo/messages"));
    url.setQuery(QUrlQuery{{QStringLiteral("user_id"), QString::number(pessoa)},
                           {QStringLiteral("after"), QString::number(FConversas[pessoa].UltimaSeq)}});
    FConsultando = FRede->get(QNetworkRequest(url));
    // pessoa is captured so the entries are stored under the person they were asked for, even if
    // the selection has changed meanwhile.
    connect(FConsultando, &QNetworkReply::finished, this, [this, pessoa] {
        QNetworkReply* resposta = FConsultando;
        // Cleared before handling so the next tick can poll again, also after an error.
        FConsultando = nullptr;
        resposta->deleteLater();
        QString erro;
        const QJsonValue entradas = Resultado(resposta, erro);
        if (!entradas.isArray()) {
            Mostrar(QStringLiteral("Sem contato com a Bot API local: %1").arg(erro));
            return;
        }
        // Nothing new: the drawing and any notice stay as they are.
        if (entradas.toArray().isEmpty())
            return;
        TConversa& conversa = FConversas[pessoa];
        for (const QJsonValue& valor : entradas.toArray()) {
            const QJsonObject entrada = valor.toObject();
            const qint64 seq = entrada.value(QStringLiteral("seq")).toInteger();
            // Skips entries already seen, so an overlapping reply adds no duplicates; with
            // UltimaSeq 5 and seqs 5, 6, 7 it appends 6 and 7 and leaves UltimaSeq at 7.
            if (seq <= conversa.UltimaSeq)
                continue;
            conversa.UltimaSeq = seq;
            conversa.Entradas.append(entrada);
        }
        // Entries for a person not on screen are only cached and get drawn when that person is
        // picked.
        if (pessoa == PessoaAtual()) {
            Mostrar({});
            Desenhar();
            emit ConversaMudou();
        }
    });
}

void TFrmChatDemo::Mostrar(const QString& AAviso)
{
    lblAviso->setText(AAviso);
    // An empty notice hides the label, so Mostrar({}) clears it.
    lblAviso->setVisible(!AAviso.isEmpty());
}

void TFrmChatDemo::Desenhar()
{
    const qint64 pessoa = PessoaAtual();
    // Buttons are numbered from 0 on every drawing, matching the "botao:N" links written below.
    FBotoes.clear();
    QString html = QStringLiteral("<html><body style=\"font-family: sans-serif;\">");
    // value() gives an empty conversation for a person not yet polled, leaving an empty page.
    for (const QJsonObject& entrada : FConversas.value(pessoa).Entradas) {
        // Answers to button presses are drawn as centred italic lines instead of bubbles.
        if (entrada.value(QStringLiteral("kind")).toString() == QLatin1String("callback_answer")) {
            QString texto;
            for (const QChar c : entrada.value(QStringLiteral("text")).toString())
                texto += Escapar(c);
            html += QStringLiteral("<p align=\"center\"><i>%1</i></p>").arg(texto);
            continue;
        }
        const QJsonObject mensagem = entrada.value(QStringLiteral("message")).toObject();
        // Bot messages go on the left in white, the person's own on the right in green.
        const bool doBot = mensagem.value(QStringLiteral("from")).toObject().value(QStringLiteral("is_bot")).toBool();
        const QString hora = QDateTime::fromSecsSinceEpoch(mensagem.value(QStringLiteral("date")).toInteger())
                                 .toString(QStringLiteral("HH:mm"));
        QString corpo = HtmlDaMensagem(mensagem.value(QStringLiteral("text")).toString(),
                                       mensagem.value(QStringLiteral("entities")).toArray());
        // Inline buttons under the message, one table row per keyboard row.
        const QJsonArray teclado = mensagem.value(QStringLiteral("reply_markup"))
                                       .toObject()
                                       .value(QStringLiteral("inline_keyboard"))
                                       .toArray();
        for (const QJsonValue& linha : teclado) {
            corpo += QStringLiteral("<br>");
            for (const QJsonValue& valorBotao : linha.toArray()) {
                const QJsonObject botao = valorBotao.toObject();
                QString rotulo;
                for (const QChar c : botao.value(QStringLiteral("text")).toString())
                    rotulo += Escapar(c);
                QString alvo;
                if (botao.contains(QStringLiteral("callback_data"))) {
                    // Callback buttons get their index into FBotoes; URL buttons link to their
                    // url, which Pressionar ignores because the scheme is not "botao".
                    alvo = QStringLiteral("botao:%1").arg(FBotoes.size());
                    FBotoes.append({mensagem.value(QStringLiteral("message_id")).toInteger(),
                                    botao.value(QStringLiteral("callback_data")).toString()});
                } else {
                    alvo = botao.value(QStringLiteral("url")).toString();
                }
                QString alvoEscapado;
                for (const QChar c : alvo)
                    alvoEscapado += Escapar(c);
                corpo += QStringLiteral("&nbsp;[<a href=\"%1\">%2</a>]&nbsp;").arg(alvoEscapado, rotulo);
            }
        }
        html += QStringLiteral("<table width=\"100%\" cellspacing=\"4\"><tr><td align=\"%1\">"
                               "<table cellpadding=\"7\" bgcolor=\"%2\"><tr><td>%3"
                               "<br><span style=\"color:#8a8a8a; font-size:small;\">%4</span></td></tr></table>"
                               "</td></tr></table>")
                    .arg(doBot ? QStringLiteral("left") : QStringLiteral("right"),
                         doBot ? QStringLiteral("#ffffff") : QStringLiteral("#e1ffc7"), corpo, hora);
    }
    html += QStringLiteral("</body></html>");
    txtConversa->setHtml(html);
    // Scrolls to the newest entry after each redraw.
    txtConversa->verticalScrollBar()->setValue(txtConversa->verticalScrollBar()->maximum());
}

// Callback answers carry no "message" object and the person's own messages are not from a bot, so
// both are left out.
QStringList TFrmChatDemo::TextosDoBot() const
{
    QStringList textos;
    for (const QJsonObject& entrada : FConversas.value(PessoaAtual()).Entradas) {
        const QJsonObject mensagem = entrada.value(QStringLiteral("message")).toObject();
        if (mensagem.value(QStringLiteral("from")).toObject().value(QStringLiteral("is_bot")).toBool())
            textos.append(mensagem.value(QStringLiteral("text")).toString());
    }
    return textos;
}

QStringList TFrmChatDemo::RespostasDeBotoes() const
{
    // Entries are cached in arrival order, so the list is oldest first.
    QStringList textos;
    for (const QJsonObject& entrada : FConversas.value(PessoaAtual()).Entradas)
        if (entrada.value(QStringLiteral("kind")).toString() == QLatin1String("callback_answer"))
            textos.append(entrada.value(QStringLiteral("text")).toString());
    return textos;
}
