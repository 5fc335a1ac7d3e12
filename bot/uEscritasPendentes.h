#pragma once
// TEscritasPendentes: the request-log writes the database refused for now, oldest first, kept until
// it takes them. Journalled in a file when one is given ("....pendentes.json"), so that a restart
// makes them too; each change rewrites the whole journal.
#include <QDateTime>
#include <QString>

#include <cstddef>
#include <deque>
#include <optional>

// A write of the request log: opening a request, or storing an answer in the sender's open
// requests (of one sale when Sequencia is given), at the time it happened.
struct TEscritaLog {
    bool Abertura = false;
    QString Id;
    std::optional<qint32> Sequencia;
    QString Resultado;
    QDateTime Quando; // taken in UTC, written in local time
};

class TConexao;

class TEscritasPendentes {
public:
    // The journal of the database ABase on that connection: beside it on the embedded engine; in
    // the data folder (created here) for a SQL Server, one file per server.
    static QString Arquivo(const TConexao& AConexao, const QString& ABase);

    // The journal's file (empty: kept in memory only). Writes found in it are taken in ahead of
    // any kept since; an entry that cannot be made (a request without its sale, no time) is left
    // out.
    void SetArquivo(const QString& APath);

    bool Vazia() const { return FEscritas.empty(); }
    std::size_t Tamanho() const { return FEscritas.size(); }
    const TEscritaLog& Primeira() const { return FEscritas.front(); }

    // Each returns the journal's failure to be saved (empty when saved or none kept on file).
    QString Guardar(TEscritaLog AEscrita);
    // Drops the oldest; ASalvar false leaves the journal to a later Salvar (several at once).
    QString Descartar(bool ASalvar = true);
    QString Salvar() const;

private:
    std::deque<TEscritaLog> FEscritas;
    QString FArquivo;
};
