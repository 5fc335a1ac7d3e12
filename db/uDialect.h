#pragma once
// The statements of the database layer, one text per engine. SQL Server texts are kept character
// for character as shops' servers know them (the tests hold them); SQLite texts say the same over
// SQLite's catalogue and bind their values as parameters. Everything else in the layer asks the
// dialect of its connection for a statement instead of writing SQL of its own.
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <vector>

enum class TDbEngine { SqlServer, Sqlite };

// A statement and its named bindings (":Name" in the text).
struct TSqlStatement {
    QString Text;
    QList<QPair<QString, QVariant>> Params;

    bool IsEmpty() const { return Text.isEmpty(); }
};

// Encloses a value in single quotes, doubling every single quote inside.
QString QuotedStr(const QString& AValue);

// Lines of a multi-line statement are joined by CR LF, as the program always sent them.
inline constexpr const char* kSqlLineBreak = "\r\n";

// Date-times of the embedded engine are text "YYYY-MM-DD HH:MM:SS" in local time; SQL Server hands
// out real date-times. Reads either; null or unreadable gives an invalid QDateTime.
QDateTime VariantToDateTime(const QVariant& AValue);
// A date-time as a driver writes it in text, with or without time, seconds and a fraction of up to
// nine digits; invalid when it is none.
QDateTime DriverTextToDateTime(const QString& AText);
// The text the embedded engine stores for a date-time.
QString DateTimeToSqliteText(const QDateTime& AValue);

class TDialect {
public:
    virtual ~TDialect() = default;
    virtual TDbEngine Engine() const = 0;

    // --- database bootstrap (SQL Server only; the embedded engine works on files) ---
    // One row, field "RESULTAO": 'S' when the database exists.
    virtual TSqlStatement ExisteBase(const QString& Base) const = 0;
    // One row, field "Servidor": the server's machine name.
    virtual TSqlStatement NomeServidor() const = 0;
    // Attach data and log files found in AFolder (a folder path ending in its separator).
    virtual TSqlStatement AnexarBase(const QString& AFolder, const QString& A) const = 0;
    // Create the database with its files in AFolder.
    virtual TSqlStatement CriarBase(const QString& AFolder, const QString& A) const = 0;
    // Create the database in the server's default file locations.
    virtual TSqlStatement CriarBasePadrao(const QString& A) const = 0;

    // --- schema builder ---
    // Rows when a user table of that name exists.
    virtual TSqlStatement TabelaExiste(const QString& PTableName) const = 0;
    virtual TSqlStatement CriarTabela(const QString& PTableName) const = 0;
    // Rows when the table has a column of that name.
    virtual TSqlStatement CampoExiste(const QString& PTableName, const QString& PField) const = 0;
    // PFieldType is a SQL Server type text, defaults included ("datetime default getdate()").
    virtual TSqlStatement AdicionarCampo(const QString& PTableName, const QString& PField,
                                         const QString& PFieldType) const = 0;
    // Code 1 refreshes the table's update record, 2 inserts one, anything else does nothing.
    virtual TSqlStatement AtualizarRegistro(int PCodeFlag, const QString& PTableName) const = 0;
    // Field "Data_Hora" of the table's update record.
    virtual TSqlStatement DataAtualizacao(const QString& PTableName) const = 0;
    // The repository tables of the report designer, created only where missing.
    virtual std::vector<TSqlStatement> TabelasReportBuild() const = 0;

    // --- query utilities: the arguments are SQL fragments of the caller, joined unchanged ---
    virtual TSqlStatement RetornaValor(const QString& Tabela, const QString& Campo,
                                       const QString& Condicao, const QString& Funcao) const = 0;
    virtual TSqlStatement RetornaOCN(const QString& Tabela, const QString& Condicao,
                                     const QString& Retornar) const = 0;
    virtual TSqlStatement ProximoCodigo(const QString& Tabela, const QString& Somar) const = 0;
    virtual TSqlStatement BuscaBase64(const QString& Tabela, const QString& Campo,
                                      const QString& Condicao) const = 0;
    // The picture's Base64 text is a value: quoted on SQL Server, bound on SQLite.
    virtual TSqlStatement GravarFoto(const QString& Tabela, const QString& Campo,
                                     const QString& Texto, const QString& Ordem) const = 0;
};

class TSqlServerDialect final : public TDialect {
public:
    TDbEngine Engine() const override { return TDbEngine::SqlServer; }
    TSqlStatement ExisteBase(const QString& Base) const override;
    TSqlStatement NomeServidor() const override;
    TSqlStatement AnexarBase(const QString& AFolder, const QString& A) const override;
    TSqlStatement CriarBase(const QString& AFolder, const QString& A) const override;
    TSqlStatement CriarBasePadrao(const QString& A) const override;
    TSqlStatement TabelaExiste(const QString& PTableName) const override;
    TSqlStatement CriarTabela(const QString& PTableName) const override;
    TSqlStatement CampoExiste(const QString& PTableName, const QString& PField) const override;
    TSqlStatement AdicionarCampo(const QString& PTableName, const QString& PField,
                                 const QString& PFieldType) const override;
    TSqlStatement AtualizarRegistro(int PCodeFlag, const QString& PTableName) const override;
    TSqlStatement DataAtualizacao(const QString& PTableName) const override;
    std::vector<TSqlStatement> TabelasReportBuild() const override;
    TSqlStatement RetornaValor(const QString& Tabela, const QString& Campo, const QString& Condicao,
                               const QString& Funcao) const override;
    TSqlStatement RetornaOCN(const QString& Tabela, const QString& Condicao,
                             const QString& Retornar) const override;
    TSqlStatement ProximoCodigo(const QString& Tabela, const QString& Somar) const override;
    TSqlStatement BuscaBase64(const QString& Tabela, const QString& Campo,
                              const QString& Condicao) const override;
    TSqlStatement GravarFoto(const QString& Tabela, const QString& Campo, const QString& Texto,
                             const QString& Ordem) const override;
};

class TSqliteDialect final : public TDialect {
public:
    TDbEngine Engine() const override { return TDbEngine::Sqlite; }
    // The database bootstrap has no SQLite statements (the engine works on files): these throw.
    TSqlStatement ExisteBase(const QString& Base) const override;
    TSqlStatement NomeServidor() const override;
    TSqlStatement AnexarBase(const QString& AFolder, const QString& A) const override;
    TSqlStatement CriarBase(const QString& AFolder, const QString& A) const override;
    TSqlStatement CriarBasePadrao(const QString& A) const override;
    TSqlStatement TabelaExiste(const QString& PTableName) const override;
    TSqlStatement CriarTabela(const QString& PTableName) const override;
    TSqlStatement CampoExiste(const QString& PTableName, const QString& PField) const override;
    TSqlStatement AdicionarCampo(const QString& PTableName, const QString& PField,
                                 const QString& PFieldType) const override;
    TSqlStatement AtualizarRegistro(int PCodeFlag, const QString& PTableName) const override;
    TSqlStatement DataAtualizacao(const QString& PTableName) const override;
    std::vector<TSqlStatement> TabelasReportBuild() const override;
    TSqlStatement RetornaValor(const QString& Tabela, const QString& Campo, const QString& Condicao,
                               const QString& Funcao) const override;
    TSqlStatement RetornaOCN(const QString& Tabela, const QString& Condicao,
                             const QString& Retornar) const override;
    TSqlStatement ProximoCodigo(const QString& Tabela, const QString& Somar) const override;
    TSqlStatement BuscaBase64(const QString& Tabela, const QString& Campo,
                              const QString& Condicao) const override;
    TSqlStatement GravarFoto(const QString& Tabela, const QString& Campo, const QString& Texto,
                             const QString& Ordem) const override;

    // The SQLite column definition for a SQL Server type text: varchar/char/text -> TEXT,
    // int/bit -> INTEGER, datetime -> TEXT (local "YYYY-MM-DD HH:MM:SS"), float/money/decimal ->
    // REAL, varbinary/image -> BLOB; "default getdate()" becomes the local time of the insert.
    static QString ColumnType(const QString& PFieldType);
    // Whether the column's default is an expression, which SQLite cannot add to a table with rows
    // by ALTER TABLE (the table is then rebuilt with the column).
    static bool HasExpressionDefault(const QString& PFieldType);
};
