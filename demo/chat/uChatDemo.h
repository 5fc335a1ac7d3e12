#pragma once
// TFrmChatDemo, "Chat de demonstração": the staff's side of the demo. One of the demo's people is
// picked, writes to the bot and reads its replies as Telegram shows them (bold, italics, code,
// line breaks) and presses their inline buttons. It speaks only to the user side of the local Bot
// API (/demo/...); the bot it talks to is the ordinary program, which knows nothing of it.
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVector>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QNetworkReply;
class QPushButton;
class QTextBrowser;
class QTimer;

// A Bot API message text with its entities as HTML: bold, italic, code, pre, links; line breaks
// kept. Offsets are UTF-16 units, as QString counts.
QString HtmlDaMensagem(const QString& ATexto, const QJsonArray& AEntidades);

class TFrmChatDemo : public QWidget {
    Q_OBJECT

public:
    // ABase: the local Bot API's address, "http://127.0.0.1:PORT".
    explicit TFrmChatDemo(const QUrl& ABase, QWidget* AParent = nullptr);
    ~TFrmChatDemo() override;

    // The demo's people once read from the server (empty until then).
    int QuantidadePessoas() const { return FPessoas.size(); }
    // Picks the person by Telegram identifier; false when not one of the demo's.
    bool SelecionarPessoa(qint64 AId);
    qint64 PessoaAtual() const;
    // Writes as the current person (what the send button does).
    void Enviar(const QString& ATexto);
    // The plain texts of the bot's replies to the current person, oldest first.
    QStringList TextosDoBot() const;
    // The plain texts of the answers to the current person's button presses.
    QStringList RespostasDeBotoes() const;

signals:
    // The people were read from the server.
    void PessoasCarregadas();
    // Something new arrived in the current person's chat.
    void ConversaMudou();

private:
    struct TPessoa {
        qint64 Id = 0;
        QString Nome;
        QString Situacao;
    };
    struct TConversa {
        qint64 UltimaSeq = 0;
        QVector<QJsonObject> Entradas;
    };

    void CarregarPessoas();
    void Consultar();
    void Pressionar(const QUrl& ALink);
    void Mostrar(const QString& AAviso);
    void Desenhar();
    QNetworkReply* Postar(const QString& ACaminho, const QJsonObject& ACorpo);
    QUrl Endereco(const QString& ACaminho) const;

    QUrl FBase;
    QNetworkAccessManager* FRede = nullptr;
    QTimer* FConsulta = nullptr;
    QNetworkReply* FConsultando = nullptr;
    QVector<TPessoa> FPessoas;
    QHash<qint64, TConversa> FConversas;
    // The inline buttons drawn: message and callback data.
    QVector<QPair<qint64, QString>> FBotoes;

    QComboBox* cbPessoa = nullptr;
    QTextBrowser* txtConversa = nullptr;
    QLineEdit* edtMensagem = nullptr;
    QPushButton* btnEnviar = nullptr;
    QLabel* lblAviso = nullptr;
};
