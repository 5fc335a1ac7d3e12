/*
 * Turns a connection file's bytes into a list of networks. DecodificarTexto picks the encoding
 * from a byte-order mark, and DividirLinhas cuts the text into lines. LerRedesDoTexto then pulls
 * each tag's value out of every line with GetValidTextFromTo, keeps one running record and copies
 * it out at each closing line. LerRedes only adds the file read.
 */
#include "uArquivoConexao.h"

#include <QFile>
#include <QStringDecoder>

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; the five unassigned bytes map to the C1
// control characters of the same value, as the Windows conversion does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString decodeCp1252(const QByteArray& ABytes)
{
    QString result;
    result.reserve(ABytes.size());
    for (char c : ABytes) {
        const auto b = static_cast<unsigned char>(c);
        // Bytes outside 0x80..0x9F stand for the same code point as in Latin-1, so only that range
        // goes through the table, indexed by the byte less 0x80.
        result.append(b >= 0x80 && b <= 0x9F ? QChar(kCp1252High[b - 0x80]) : QChar(b));
    }
    return result;
}

QString decodeWith(QStringConverter::Encoding AEncoding, const QByteArray& ABytes)
{
    // A new stateless decoder per call decodes the whole array at once; no partial sequence is
    // carried between calls.
    QStringDecoder decoder(AEncoding, QStringConverter::Flag::Stateless);
    return decoder.decode(ABytes);
}

// Blanks and control characters, as the trimming of the product's reader sees them.
bool isBlank(QChar c)
{
    // Only code units up to 0x20 count, so a no-break space or any other Unicode blank is kept.
    return c.unicode() <= 0x20;
}

} // namespace

QString GetValidTextFromTo(const QString& str, const QString& strIni, const QString& strFin)
{
    // Positions counted from 1, 0 when absent.
    const qsizetype nIni = str.indexOf(strIni) + 1;
    const qsizetype nFin = str.indexOf(strFin) + 1;
    if (nFin == 0)
        return {};
    QString result;
    // For "<Tipo>ab</Tipo>" nIni is 1 and nFin is 9, so i runs 7..8 and picks "ab"; a closing tag
    // found before the opening one leaves the range empty.
    for (qsizetype i = nIni + strIni.size(); i <= nFin - 1; ++i) {
        if (i < 1)
            continue;
        const QChar c = str.at(i - 1);
        if (c == QChar(0) || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            continue;
        result.append(c);
    }
    qsizetype first = 0;
    qsizetype last = result.size();
    // Trimming runs after the dropped characters are gone, so " \tx" becomes " x" and then "x".
    while (first < last && isBlank(result.at(first)))
        ++first;
    while (last > first && isBlank(result.at(last - 1)))
        --last;
    return result.mid(first, last - first);
}

QString DecodificarTexto(const QByteArray& ABytes)
{
    if (ABytes.startsWith("\xEF\xBB\xBF"))
        return decodeWith(QStringConverter::Utf8, ABytes.mid(3));
    if (ABytes.startsWith("\xFF\xFE"))
        return decodeWith(QStringConverter::Utf16LE, ABytes.mid(2));
    if (ABytes.startsWith("\xFE\xFF"))
        return decodeWith(QStringConverter::Utf16BE, ABytes.mid(2));
    return decodeCp1252(ABytes);
}

QStringList DividirLinhas(const QString& AText)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = AText.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = AText.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(AText.mid(start, i - start));
        // A CR directly followed by LF is one break, so "a\r\nb" gives two lines, while "\n\n"
        // gives two empty ones.
        if (c == QLatin1Char('\r') && i + 1 < size && AText.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.append(AText.mid(start));
    return lines;
}

std::vector<TRede> LerRedesDoTexto(const QString& AText)
{
    std::vector<TRede> redes;
    TRede atual; // carried over from one network to the next
    struct Tag {
        QString Ini;
        QString Fin;
        QString TRede::*Campo;
    };
    static const Tag tags[] = {
        {QStringLiteral("<Tipo>"), QStringLiteral("</Tipo>"), &TRede::Tipo},
        {QStringLiteral("<Servidor>"), QStringLiteral("</Servidor>"), &TRede::Servidor},
        {QStringLiteral("<Usuario>"), QStringLiteral("</Usuario>"), &TRede::Usuario},
        {QStringLiteral("<Senha>"), QStringLiteral("</Senha>"), &TRede::Senha},
        {QStringLiteral("<Descricao>"), QStringLiteral("</Descricao>"), &TRede::Descricao},
    };
    const QString fechaConexao = QStringLiteral("</CONEXAO>");
    for (const QString& linha : DividirLinhas(AText)) {
        const bool fecha = linha.contains(fechaConexao);
        for (const Tag& tag : tags) {
            const QString valor = GetValidTextFromTo(linha, tag.Ini, tag.Fin);
            // An empty value, from a missing tag or one holding only blanks, leaves the carried
            // value in place.
            if (!valor.isEmpty())
                atual.*tag.Campo = valor;
        }
        // Tags read on the closing line itself count for the network it closes, since they are
        // applied before the copy.
        if (fecha)
            redes.push_back(atual);
    }
    return redes;
}

std::vector<TRede> LerRedes(const QString& APath)
{
    QFile file(APath);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return {};
    return LerRedesDoTexto(DecodificarTexto(file.readAll()));
}
