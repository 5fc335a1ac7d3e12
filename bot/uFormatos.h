#pragma once
// Text conversions of the bot logic: the strict integer reading of what staff type, numbers and
// dates written the way the program always showed them (with the locale's separators and
// formats), and the escaping of values put into a Markdown reply.
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

// The strict 32-bit integer reading: blanks before, at most one sign, then decimal digits, or
// hexadecimal digits after "$", "x", "X", "0x" or "0X"; nothing may follow and the signed value
// must fit in 32 bits. None when the text is not such a number.
std::optional<qint32> TryStrToInt(const QString& AText);

// Numbers and dates under one locale (the program's default, see QLocale::setDefault, unless told
// otherwise).
class TFormatos {
public:
    TFormatos() : TFormatos(QLocale()) {}
    explicit TFormatos(QLocale ALocale);

    const QLocale& Locale() const { return FLocale; }

    // A number through a mask such as "R$ #,#00.00": the literal text around the digit
    // placeholders is kept; "0" is a digit always written, "#" one written when needed, "," asks
    // for thousands separators and "." places the decimal separator. Rounded half away from zero
    // on the value's 15 significant digits; a negative value is written with "-" in front.
    QString FormatFloat(const QString& AMask, double AValue) const;
    // The general number format: the shortest text with up to 15 significant digits, no
    // thousands separators, no trailing zeros (scientific form for very large or small values).
    QString FloatToStr(double AValue) const;
    // A date-time in the locale's short date and long time formats; at midnight the date alone;
    // an invalid date-time gives empty text.
    QString DateTimeToStr(const QDateTime& AValue) const;
    // A database value read as a date-time text: null gives empty text; a value that is no
    // date-time keeps its own text.
    QString DateTimeToStr(const QVariant& AValue) const;

private:
    QLocale FLocale;
    // The locale's short date format and long time format without its time zone, read once.
    QString FFormatoData;
    QString FFormatoHora;
};

// Escapes the characters that the Bot API's Markdown parse mode reads as markup ("_", "*", "`"
// and "["), so that a value shows as it is.
QString EscaparMarkdown(const QString& AValue);

// A payment received for a sale, one line of the reply's "RECEBIDO" list.
struct TRecebimento {
    QString Descricao;
    double Valor = 0;
};

// A sale's values as the lookup reads them; dates as the database gives them (null: none).
struct TVendaLida {
    QVariant RealizadaEm;
    QString Cliente;
    QVariant EntregaPrevista;
    double Valor = 0;
    double ReceberNaEntrega = 0;
    QVariant QuitadoEm;
};

// What the lookup of a found sale answers.
struct TRespostaVenda {
    QString Markdown;  // the reply to the staff member; empty when the payments were not read
    QString Resultado; // the plain-text answer stored in the request log
};

// Builds both texts of a found sale. With its payments read, what is still to collect is the
// sale's value less what was received; without them (ARecebimentos empty) the stored answer keeps
// the delivery amount and there is no reply. Values in the reply are escaped for Markdown; the
// stored answer is plain text.
TRespostaVenda RespostaVenda(const TFormatos& AFormatos, const TVendaLida& AVenda,
                             const std::optional<std::vector<TRecebimento>>& ARecebimentos);
