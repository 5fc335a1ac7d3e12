#include "AppTestSupport.h"

#include "TestHelpers.h"

#include "uBaseDemo.h"
#include "uDialogos.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QThread>

#include <stdexcept>

namespace apptest {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* a = new QApplication(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        return a;
    }();
    return *app;
}

// ------------------------------------------------------------------------------------ Gravador

Gravador::Gravador()
{
    Dialogos::SetInterceptador([this](const TDialogo& ADialogo) {
        std::lock_guard guard(FLock);
        FDialogos.push_back(ADialogo);
        return FResposta.load();
    });
    Dialogos::SetEncerrador([this] { ++FEncerramentos; });
    Dialogos::SetAbridorDeArquivo([this](const QString& APath) {
        std::lock_guard guard(FLock);
        FAbertos.append(APath);
    });
}

Gravador::~Gravador()
{
    Dialogos::SetInterceptador(nullptr);
    Dialogos::SetEncerrador(nullptr);
    Dialogos::SetAbridorDeArquivo(nullptr);
}

std::vector<TDialogo> Gravador::Dialogos() const
{
    std::lock_guard guard(FLock);
    return FDialogos;
}

QStringList Gravador::Textos() const
{
    std::lock_guard guard(FLock);
    QStringList texts;
    for (const auto& d : FDialogos)
        texts.append(d.Texto);
    return texts;
}

QStringList Gravador::Abertos() const
{
    std::lock_guard guard(FLock);
    return FAbertos;
}

void Gravador::Limpar()
{
    std::lock_guard guard(FLock);
    FDialogos.clear();
    FAbertos.clear();
}

// ----------------------------------------------------------------------------------- PastaDemo

PastaDemo::PastaDemo(const QString& ATokenBot, bool APrepararBot)
{
    BaseDemo::TOpcoes opcoes;
    opcoes.Vendas = 30;
    BaseDemo::Gerar(QDir(Pasta()).absoluteFilePath(QStringLiteral("M5_Real.sqlite")), opcoes);
    if (APrepararBot)
        BaseDemo::PrepararBaseBot(Pasta(), ATokenBot);
    static std::atomic<int> serial{0};
    FConnection = QStringLiteral("apptest_%1").arg(++serial);
}

QString PastaDemo::Pasta() const
{
    return QString::fromStdString(FDir.path().string());
}

QString PastaDemo::ArquivoConexao(const QStringList& ADescricoes) const
{
    QString text;
    for (const QString& d : ADescricoes)
        text += QStringLiteral("<CONEXAO>\r\n<Tipo>SQLITE</Tipo>\r\n<Servidor>%1</Servidor>\r\n<Usuario></Usuario>\r\n"
                               "<Senha></Senha>\r\n<Descricao>%2</Descricao>\r\n</CONEXAO>\r\n")
                    .arg(Servidor(), d);
    const QString path = QDir(Pasta()).absoluteFilePath(QStringLiteral("ArqID5.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the connection file");
    file.write(text.toUtf8().prepend("\xEF\xBB\xBF"));
    return path;
}

QSqlQuery PastaDemo::Sql(const QString& AText, const QVariantList& AValues) const
{
    QSqlDatabase db = QSqlDatabase::contains(FConnection) ? QSqlDatabase::database(FConnection)
                                                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FConnection);
    if (!db.isOpen()) {
        db.setDatabaseName(QDir(Pasta()).absoluteFilePath(QStringLiteral("DV_Telegram.sqlite")));
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        if (!db.open())
            throw std::runtime_error(db.lastError().text().toStdString());
    }
    QSqlQuery query(db);
    query.prepare(AText);
    for (const QVariant& v : AValues)
        query.addBindValue(v);
    if (!query.exec())
        throw std::runtime_error(query.lastError().text().toStdString());
    return query;
}

QVariant PastaDemo::Valor(const QString& AText, const QVariantList& AValues) const
{
    QSqlQuery query = Sql(AText, AValues);
    return query.next() ? query.value(0) : QVariant();
}

// -------------------------------------------------------------------------------------- updates

std::string UpdateTexto(std::int64_t AUpdateId, std::int64_t AUserId, const std::string& AFirstName,
                        std::int64_t AMessageId, const std::string& AText)
{
    const std::string id = std::to_string(AUserId);
    return R"({"update_id":)" + std::to_string(AUpdateId) + R"(,"message":{"message_id":)" +
           std::to_string(AMessageId) + R"(,"from":{"id":)" + id + R"(,"is_bot":false,"first_name":")" + AFirstName +
           R"("},"chat":{"id":)" + id + R"(,"type":"private","first_name":")" + AFirstName +
           R"("},"date":1700000000,"text":")" + AText + R"("}})";
}

Updates::Updates(FakeBotApi& AApi)
{
    AApi.SetHandler([this](const FakeRequest& ARequest) -> std::optional<FakeAnswer> {
        if (ARequest.BotMethod != "getUpdates")
            return std::nullopt;
        std::lock_guard guard(FLock);
        if (FFalha) {
            FakeAnswer falha = *FFalha;
            FFalha.reset();
            return falha;
        }
        const std::string offsetText = ARequest.Field("offset");
        const std::int64_t offset = offsetText.empty() ? 0 : std::stoll(offsetText);
        std::string result = "[";
        for (const auto& [id, json] : FPendentes) {
            if (id < offset)
                continue;
            if (result.size() > 1)
                result += ",";
            result += json;
        }
        return FakeAnswer::Ok(result + "]");
    });
}

void Updates::Adicionar(const std::string& AUpdateJson, std::int64_t AUpdateId)
{
    std::lock_guard guard(FLock);
    FPendentes.emplace_back(AUpdateId, AUpdateJson);
}

void Updates::FalharUmaVez(int ACode, const std::string& ADescription)
{
    std::lock_guard guard(FLock);
    FFalha = FakeAnswer::Error(ACode, ADescription);
}

std::vector<FakeRequest> Enviadas(const FakeBotApi& AApi, const std::string& APiece)
{
    std::vector<FakeRequest> found;
    for (const FakeRequest& r : AApi.RequestsFor("sendMessage"))
        if (r.Field("text").find(APiece) != std::string::npos)
            found.push_back(r);
    return found;
}

bool WaitFor(const std::function<bool()>& APredicate, int ATimeoutMs)
{
    return testsupport::WaitFor(APredicate, std::chrono::milliseconds(ATimeoutMs), [] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
}

} // namespace apptest
