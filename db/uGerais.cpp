/*
 * Implements TGerais's engine-aware database work. Each database operation asks the connection for
 * its engine and dialect, runs the dialect's statement through TConexao::Run, and reads the first
 * row with firstText. Creation takes one of three paths (embedded file, SQL Server on this
 * machine, remote server) and returns a TResultadoBase, which Cria_Banco turns into an abort. The
 * validators and the scrambler touch no connection. Database failures are shown to the operator
 * where the code does so, and are otherwise rethrown as EDatabaseError carrying the driver's text.
 */
#include "uGerais.h"

#include "IOperator.h"
#include "uConexao.h"
#include "uDbErrors.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QSysInfo>
#include <QUrl>

#include <limits>

std::shared_ptr<TGerais> Gerais;

namespace {

// The scrambler's constants: the marker leads every scrambled text, every code unit moves by the
// addend (modulo 2^16, so any text comes back whole).
constexpr char16_t kScrambleMarker = u'~';
constexpr char16_t kScrambleAddend = 7;

// Passed to TConexao::PastaDados so the data folder path ends with this machine's separator, which
// is what a SQL Server running here expects.
QChar nativeSeparator()
{
#ifdef Q_OS_WIN
    return QLatin1Char('\\');
#else
    return QLatin1Char('/');
#endif
}

// Moves to the first row and reads AField from it; when the result names the column differently
// and indexOf gives -1, column 0 is read instead. With no row at all, AIfNoRow is returned, which
// is how callers choose "-1" or "1".
QString firstText(QSqlQuery& AQuery, const QString& AField, const QString& AIfNoRow)
{
    if (!AQuery.next())
        return AIfNoRow;
    const int index = AQuery.record().indexOf(AField);
    return AQuery.value(index < 0 ? 0 : index).toString();
}

} // namespace

TGerais::TGerais(std::shared_ptr<TConexao> Conexao) : FConexao(std::move(Conexao)) {}

bool TGerais::Existe_Base_SQLServer(const QString& Base)
{
    // The embedded engine keeps one file per database, so existence is a file check and no query
    // runs.
    if (FConexao->Engine() == TDbEngine::Sqlite)
        return QFileInfo::exists(FConexao->SqliteFile(Base));
    QSqlQuery query = FConexao->Run(FConexao->Dialect().ExisteBase(Base));
    // An empty result counts as absent, and only the exact text "S" counts as present.
    return query.next() && query.value(QStringLiteral("RESULTAO")).toString() == QLatin1String("S");
}

QString TGerais::Nome_Servidor()
{
    if (FConexao->Engine() == TDbEngine::Sqlite)
        return QSysInfo::machineHostName();
    QSqlQuery query = FConexao->Run(FConexao->Dialect().NomeServidor());
    return firstText(query, QStringLiteral("Servidor"), QString());
}

IOperator& TGerais::Operador() const
{
    return OperatorOr(FConexao->Options().Operador);
}

bool TGerais::ExecuteQry(const QString& strQry)
{
    return ExecuteQry(TSqlStatement{strQry, {}});
}

// The return value is only ever true; a failure leaves by exception.
bool TGerais::ExecuteQry(const TSqlStatement& AStatement)
{
    try {
        FConexao->Run(AStatement);
        return true;
    } catch (const EDatabaseError& e) {
        // The error is shown here and then thrown again as a new EDatabaseError with the same
        // text, so callers still have to catch it.
        Operador().ShowError(QStringLiteral("Erro: ") + e.Message());
        throw EDatabaseError(e.Message());
    }
}

void TGerais::Cria_Banco(bool Automatica, const QString& P, const QString& C, const QString& A)
{
    // Anexada aborts just as Falhou does; use Criar_Ou_Anexar_Base when an attach must not stop
    // the caller.
    switch (Criar_Ou_Anexar_Base(Automatica, P, C, A)) {
    case TResultadoBase::Anexada:
    case TResultadoBase::Falhou:
        throw EDatabaseAbort();
    case TResultadoBase::Criada:
    case TResultadoBase::Existente:
        break;
    }
}

TResultadoBase TGerais::Criar_Ou_Anexar_Base(bool Automatica, const QString& P, const QString& C, const QString& A)
{
    IOperator& messages = Operador();
    const QString falha = QStringLiteral("Erro ao criar ou base ") + A + QStringLiteral(" existente!");

    if (FConexao->Engine() == TDbEngine::Sqlite) {
        const QString file = FConexao->SqliteFile(A);
        if (QFileInfo::exists(file)) {
            if (!Automatica)
                messages.ShowInformation(QStringLiteral("Base ") + A + QStringLiteral(" existente!"));
            return TResultadoBase::Existente;
        }
        // The folder is made first, because SQLite creates a missing file but not a missing
        // directory.
        bool ok = QDir().mkpath(FConexao->SqliteFolder());
        if (ok) {
            // The connection name is unique to this object, because addDatabase with an existing
            // name would replace the program's own connection or another TGerais's.
            const QString name = QStringLiteral("varnel-db-create-%1").arg(reinterpret_cast<quintptr>(this));
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                // In a file URI, mode=rwc opens the file read-write and creates it when it is
                // missing. The URI form only takes effect because QSQLITE_OPEN_URI is set on the
                // next line, and FullyEncoded escapes spaces and other special characters in the
                // path.
                db.setDatabaseName(QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=rwc"));
                db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
                ok = db.open();
                if (ok) {
                    QSqlQuery query(db);
                    // WAL journal mode is stored in the database file, so setting it once at
                    // creation carries over to every later connection.
                    ok = query.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
                }
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        }
        if (!ok) {
            messages.ShowError(falha);
            return TResultadoBase::Falhou;
        }
        messages.ShowConfirmation(QStringLiteral("Base ") + A + QStringLiteral(" criada com sucesso!"));
        return TResultadoBase::Criada;
    }

    const TDialect& dialect = FConexao->Dialect();
    // Files in a folder of this machine only make sense to a server running on this machine.
    const bool local = TConexao::ServidorLocal(C);
    QString pasta;
    if (local) {
        pasta = TConexao::PastaDados(P, C, nativeSeparator());
        QDir().mkpath(pasta);
        // An attach needs all three conditions: the data file is present, the server does not yet
        // know A, and the call is automatic. A query failure in this existence check is not caught
        // here and passes to the caller.
        if (QFileInfo::exists(pasta + A + QStringLiteral(".mdf")) && !Existe_Base_SQLServer(A) && Automatica) {
            try {
                ExecuteQry(dialect.AnexarBase(pasta, A));
            } catch (const EDatabaseError& e) {
                messages.ShowError(QStringLiteral("Erro: ") + e.Message());
                return TResultadoBase::Falhou;
            }
            messages.ShowInformation(QStringLiteral("Base ") + pasta + A + QStringLiteral(" anexada!"));
            return TResultadoBase::Anexada;
        }
    }
    // Any database error in the existence check or in the creation ends as Falhou with the generic
    // message.
    try {
        if (!Existe_Base_SQLServer(A)) {
            // pasta is empty for a remote server, so that server is sent the statement without a
            // folder and uses its own default locations.
            FConexao->Run(local ? dialect.CriarBase(pasta, A) : dialect.CriarBasePadrao(A));
            messages.ShowConfirmation(QStringLiteral("Base ") + A + QStringLiteral(" criada com sucesso!"));
            return TResultadoBase::Criada;
        }
    } catch (const EDatabaseError&) {
        messages.ShowError(falha);
        return TResultadoBase::Falhou;
    }
    if (!Automatica)
        messages.ShowInformation(QStringLiteral("Base ") + A + QStringLiteral(" existente!"));
    return TResultadoBase::Existente;
}

// ----------------------------------------------------------------------------- query utilities

QString TGerais::Retorna_Valor(const QString& Tabela, const QString& Campo, const QString& Condicao,
                               const QString& Funcao)
{
    if (Tabela.isEmpty() || Campo.isEmpty() || Funcao.isEmpty()) {
        Operador().ShowMessage(QStringLiteral("Parâmetro(s) não informado!"));
        throw EDatabaseAbort();
    }
    static const QStringList funcoes = {QStringLiteral("SUM"), QStringLiteral("COUNT"), QStringLiteral("MAX"),
                                        QStringLiteral("MIN"), QStringLiteral("AVG")};
    // The check ignores case, so "sum" passes, but Funcao is passed to the dialect exactly as the
    // caller gave it.
    if (!funcoes.contains(Funcao.toUpper())) {
        Operador().ShowMessage(QStringLiteral("Função Inválida!"));
        throw EDatabaseAbort();
    }
    QSqlQuery query;
    try {
        query = FConexao->Run(FConexao->Dialect().RetornaValor(Tabela, Campo, Condicao, Funcao));
    } catch (const EDatabaseError& e) {
        throw EDatabaseError(e.Message());
    }
    const QString valor = firstText(query, QStringLiteral("Valor"), QString());
    // An SQL NULL, such as SUM over no matching rows, reads back as empty text and is reported as
    // "-1"; a real value of -1 looks the same.
    return valor.isEmpty() ? QStringLiteral("-1") : valor;
}

QString TGerais::Retorna_O_C_N(const QString& Tabela, const QString& Condicao, const QString& Retornar)
{
    QSqlQuery query;
    try {
        query = FConexao->Run(FConexao->Dialect().RetornaOCN(Tabela, Condicao, Retornar));
    } catch (const EDatabaseError& e) {
        throw EDatabaseError(e.Message());
    }
    return firstText(query, QStringLiteral("Campo"), QStringLiteral("-1"));
}

QString TGerais::Proximo_Codigo(const QString& Tabela, const QString& Somar)
{
    QSqlQuery query;
    try {
        query = FConexao->Run(FConexao->Dialect().ProximoCodigo(Tabela, Somar));
    } catch (const EDatabaseError& e) {
        throw EDatabaseError(e.Message());
    }
    // With no row at all, the first code offered is "1".
    return firstText(query, QStringLiteral("Prox"), QStringLiteral("1"));
}

QString TGerais::Busca_Base64(const QString& Tabela, const QString& Campo, const QString& Condicao)
{
    QSqlQuery query = FConexao->Run(FConexao->Dialect().BuscaBase64(Tabela, Campo, Condicao));
    // The column is read by Campo's own name, or column 0 is read when the result names it
    // differently.
    return firstText(query, Campo, QStringLiteral("-1"));
}

void TGerais::TrocarOrdenacao(QSqlTableModel& Dataset, int Linha1, int Linha2, const QString& Campo)
{
    // QSqlTableModel fetches lazily, so rowCount only counts fetched rows until everything is
    // pulled in; without this loop, a row far down would be rejected as out of range.
    while (Dataset.canFetchMore())
        Dataset.fetchMore();
    const int rows = Dataset.rowCount();
    // Rows count from 1: with 3 rows, 1 to 3 pass, and 0 or 4 abort.
    if (Linha1 <= 0 || Linha2 <= 0 || Linha1 > rows || Linha2 > rows)
        throw EDatabaseAbort();
    const int column = Dataset.fieldIndex(Campo);
    if (column < 0)
        throw EDatabaseError(QStringLiteral("Campo %1 não encontrado").arg(Campo));

    const QModelIndex first = Dataset.index(Linha1 - 1, column);
    const QModelIndex second = Dataset.index(Linha2 - 1, column);
    const int a = Dataset.data(first).toInt();
    const int b = Dataset.data(second).toInt();
    // The values are read with toInt, so a non-numeric text also reads as 0 and leaves both rows
    // unchanged.
    if (a == 0 || b == 0)
        return;

    // Row by row, as a dataset posts: the second row takes a, then the first takes b.
    auto post = [&](const QModelIndex& AIndex, int AValue) {
        // Under OnManualSubmit, setData only stores the change and submitAll writes it. On
        // failure, revertAll drops the pending change so the model matches the database again
        // before the error leaves.
        if (!Dataset.setData(AIndex, AValue) || !Dataset.submitAll()) {
            const QString text = Dataset.lastError().text();
            Dataset.revertAll();
            throw EDatabaseError(text);
        }
    };
    Dataset.setEditStrategy(QSqlTableModel::OnManualSubmit);
    // Example: Linha1 = 2 holds 3 and Linha2 = 5 holds 7; row 5 is saved with 3, then row 2 with
    // 7.
    post(second, a);
    // The index is taken again because a successful submitAll repopulates the model, which makes
    // indexes taken before it invalid.
    post(Dataset.index(Linha1 - 1, column), b);
    Dataset.select();
}

QString TGerais::Retorna_Extensao_Base64(const QString& Foto)
{
    QByteArray text = Foto.toLatin1();
    // MIME-style Base64 arrives broken into lines; removing blanks first lets the strict decode
    // below accept it.
    text.replace("\r", "").replace("\n", "").replace(" ", "").replace("\t", "");
    // Any other character outside the alphabet makes the decode fail, and the result is "-1".
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() < 10)
        return QStringLiteral("-1");
    QString header;
    // Only the first 10 decoded bytes are examined, and bytes outside 32 to 128 are dropped, so
    // signature letters embedded among binary bytes still appear in header.
    for (qsizetype i = 0; i < 10; ++i) {
        const auto value = static_cast<unsigned char>(decoded.decoded[i]);
        if (value >= 32 && value <= 128)
            header += QChar::fromLatin1(static_cast<char>(value));
    }
    QString result = QStringLiteral("-1");
    // Later checks override earlier ones: a header containing both PNG and BM reads as BMP.
    if (header.contains(QLatin1String("JFIF")) || header.contains(QLatin1Char('C')))
        result = QStringLiteral("JFIF");
    if (header.contains(QLatin1String("PNG")))
        result = QStringLiteral("PNG");
    if (header.contains(QLatin1String("BM")))
        result = QStringLiteral("BMP");
    return result;
}

bool TGerais::isCPF(const QString& CPF)
{
    if (CPF.size() != 11)
        return false;
    // Eleven equal digits would pass the check-digit arithmetic, so they are rejected here first.
    for (char digit = '0'; digit <= '9'; ++digit)
        if (CPF == QString(11, QLatin1Char(digit)))
            return false;
    int d[11];
    for (int i = 0; i < 11; ++i) {
        const char16_t c = CPF[i].unicode();
        // Only bare digits pass; a formatted number with dots or a dash has already failed the
        // size check.
        if (c < u'0' || c > u'9')
            return false;
        d[i] = c - u'0';
    }
    // The weights run from count + 1 down to 2 over the first count digits. A sum of 295 gives 295
    // % 11 = 9, so the digit is 11 - 9 = 2; a remainder of 0 or 1 gives 11 or 10, and both count
    // as 0.
    auto checkDigit = [&](int count) {
        int sum = 0;
        for (int i = 0; i < count; ++i)
            sum += d[i] * (count + 1 - i);
        const int r = 11 - sum % 11;
        return r >= 10 ? 0 : r;
    };
    return d[9] == checkDigit(9) && d[10] == checkDigit(10);
}

bool TGerais::IsNumeric(const QString& AText)
{
    qsizetype i = 0;
    const qsizetype n = AText.size();
    // Only leading blanks are skipped; a trailing blank fails in the digit loop.
    while (i < n && (AText[i] == QLatin1Char(' ') || AText[i] == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < n && (AText[i] == QLatin1Char('+') || AText[i] == QLatin1Char('-')))
        negative = AText[i++] == QLatin1Char('-');
    int base = 10;
    if (i < n && AText[i] == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i < n && (AText[i] == QLatin1Char('x') || AText[i] == QLatin1Char('X'))) {
        base = 16;
        ++i;
    } else if (i + 1 < n && AText[i] == QLatin1Char('0')
               && (AText[i + 1] == QLatin1Char('x') || AText[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    // An empty text, or a sign or prefix with no digits after it, is not a number.
    if (i >= n)
        return false;
    quint64 value = 0;
    // Decimal allows up to 2^63 - 1, or 2^63 when negative, so "-9223372036854775808" passes and
    // "9223372036854775808" fails. Hexadecimal allows the full 64 bits.
    const quint64 limit = base == 16 ? std::numeric_limits<quint64>::max()
                                     : static_cast<quint64>(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    for (; i < n; ++i) {
        int v;
        const char16_t c = AText[i].unicode();
        if (c >= u'0' && c <= u'9')
            v = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            v = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            v = c - u'A' + 10;
        else
            return false;
        // This check runs before multiplying, so value * base + v never exceeds limit and the
        // 64-bit arithmetic never wraps.
        if (value > (limit - static_cast<quint64>(v)) / static_cast<quint64>(base))
            return false;
        value = value * static_cast<quint64>(base) + static_cast<quint64>(v);
    }
    return true;
}

QString TGerais::Encript_Senha(const QString& S)
{
    // The result is one code unit longer than S: the marker, then one shifted unit for each unit
    // of S.
    QString result(1, QChar(kScrambleMarker));
    result.reserve(S.size() + 1);
    for (QChar c : S)
        result += QChar(static_cast<char16_t>(c.unicode() + kScrambleAddend));
    return result;
}

QString TGerais::Decript_Senha(const QString& S)
{
    QString result;
    result.reserve(S.size());
    // Starting at 1 skips the marker without checking it, so an empty or one-unit text gives an
    // empty result.
    for (qsizetype i = 1; i < S.size(); ++i)
        result += QChar(static_cast<char16_t>(S[i].unicode() - kScrambleAddend));
    return result;
}

QString TGerais::Inserir_Consulta(const QString&, const QString&, const QString&, const QString&, const QString&,
                                  const QString&, const QString&, const QString&, const QString&, const QString&,
                                  const QString&)
{
    return {};
}
