#pragma once
// Reading the retail product's connection file: the networks (database servers) the operator can
// choose from.
//
// The file is text with a byte-order mark choosing UTF-8 or UTF-16 (either byte order); without
// one it is Windows-1252, as the product writes it. Lines end in CR LF, CR or LF. Each value sits
// on one line between its tags ("<Servidor>...</Servidor>"); a line holding "</CONEXAO>" closes the
// network described so far. Values are carried over: a network that lacks a tag keeps the value of
// the network before it. Nothing is cut to a column width.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

struct TRede {
    QString Tipo;
    QString Servidor;
    QString Usuario;
    QString Senha;
    QString Descricao;

    bool operator==(const TRede&) const = default;
};

// The text between strIni and strFin on one line, as the product's own reader finds it: positions
// of the first occurrences; no closing tag gives ""; without an opening tag the walk starts at
// the position equal to the opening tag's length (so "123456789</Tipo>" gives "6789"); NUL, tab,
// CR and LF are dropped and blanks and control characters trimmed from both ends.
QString GetValidTextFromTo(const QString& str, const QString& strIni, const QString& strFin);

// The bytes of a text file as text: UTF-8 or UTF-16 after their byte-order mark, Windows-1252
// otherwise.
QString DecodificarTexto(const QByteArray& ABytes);
// Lines split at CR LF, CR or LF; a final line break does not add an empty line.
QStringList DividirLinhas(const QString& AText);

// The networks of a connection file's text, in file order.
std::vector<TRede> LerRedesDoTexto(const QString& AText);
// The networks of the file at APath; a missing or unreadable file gives none.
std::vector<TRede> LerRedes(const QString& APath);
