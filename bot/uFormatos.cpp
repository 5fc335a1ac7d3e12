/*
 * Parses staff-typed integers strictly, writes numbers and date-times as text under one locale,
 * and builds the two answers for a found sale. FormatFloat and FloatToStr both start from digitos,
 * which turns a double into 15 significant decimal digits and a decimal-point position.
 * FormatFloat then rounds and pads those digits to fit the mask; FloatToStr trims them and chooses
 * plain or scientific form. RespostaVenda passes a sale's values through these formatters and
 * EscaparMarkdown. It builds the Markdown reply only when the payments were read, and always
 * builds the plain stored answer.
 */
#include "uFormatos.h"

#include "uDialect.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

std::optional<qint32> TryStrToInt(const QString& AText)
{
    // Only spaces are skipped; a tab, or any character after the digits, reaches the digit loop
    // and makes the result none.
    qsizetype i = 0;
    const qsizetype length = AText.size();
    while (i < length && AText[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < length && (AText[i] == QLatin1Char('+') || AText[i] == QLatin1Char('-'))) {
        negative = AText[i] == QLatin1Char('-');
        ++i;
    }
    // "$", "x" or "X" alone, or "0x"/"0X", switch to base 16. A lone "0" stays decimal because the
    // two-character test needs a second character.
    int base = 10;
    if (i < length && (AText[i] == QLatin1Char('$') || AText[i] == QLatin1Char('x') || AText[i] == QLatin1Char('X'))) {
        base = 16;
        ++i;
    } else if (i + 1 < length && AText[i] == QLatin1Char('0')
               && (AText[i + 1] == QLatin1Char('x') || AText[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    // A text holding only blanks, a sign or a prefix ("-", "$", "0x") has no digits and is
    // refused.
    if (i >= length)
        return std::nullopt;

    // The magnitude may reach 2147483648 for the negative end of the range.
    constexpr qint64 limit = qint64(std::numeric_limits<qint32>::max()) + 1;
    qint64 value = 0;
    for (; i < length; ++i) {
        const char16_t c = AText[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return std::nullopt;
        value = value * base + digit;
        // Checking after every digit keeps the 64-bit accumulator from overflowing on long input;
        // "$FFFFFFFF" reaches 4294967295 and stops here.
        if (value > limit)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    // "-2147483648" passes: its magnitude equals limit, and negation gives the 32-bit minimum.
    // "2147483648" also passes the loop check but is caught here, being above the maximum.
    if (value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(value);
}

namespace {

// The 15 significant decimal digits of |AValue| and how many of them stand before the decimal
// point (negative or zero when the value is below 1).
struct TDigitos {
    std::string Digits;
    int PointPos = 1;
    bool Zero = true;
};

TDigitos digitos(double AValue)
{
    char buffer[64];
    // "%.14e" gives one digit, a point, 14 digits and the exponent. For 123.45 it writes
    // "1.23450000000000e+02", so Digits is "123450000000000" and PointPos is 3.
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(AValue));
    TDigitos result;
    result.Digits.push_back(buffer[0]);
    // buffer + 2 skips the leading digit and the point after it.
    const char* p = buffer + 2;
    while (*p && *p != 'e')
        result.Digits.push_back(*p++);
    result.PointPos = (*p == 'e' ? std::atoi(p + 1) : 0) + 1;
    result.Zero = result.Digits.find_first_not_of('0') == std::string::npos;
    // Zero still carries an exponent in the text; fixing PointPos at 1 gives callers one form for
    // it.
    if (result.Zero)
        result.PointPos = 1;
    return result;
}

// Adds one unit in the last place of a digit string; true when it grew by a digit.
bool incrementar(std::string& ADigits)
{
    // Carries from the right: "199" becomes "200" and returns false; "99" becomes "00" in the
    // loop, then "100", and returns true.
    for (auto it = ADigits.rbegin(); it != ADigits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return false;
        }
        *it = '0';
    }
    ADigits.insert(ADigits.begin(), '1');
    return true;
}

bool isPlaceholder(QChar c)
{
    return c == QLatin1Char('#') || c == QLatin1Char('0');
}

} // namespace

QString TFormatos::FormatFloat(const QString& AMask, double AValue) const
{
    // first and last bound the placeholder run; non-placeholder characters between them, such as
    // "," and ".", are read as part of the pattern.
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < AMask.size(); ++i)
        if (isPlaceholder(AMask[i])) {
            if (first < 0)
                first = i;
            last = i;
        }
    // A mask with no "#" or "0" is returned unchanged and shows nothing of the value.
    if (first < 0)
        return AMask;
    const QString prefix = AMask.left(first);
    const QString suffix = AMask.mid(last + 1);
    const QString pattern = AMask.mid(first, last - first + 1);
    // A decimal point just after the last placeholder ("0.") still belongs to the pattern.
    const qsizetype dot = AMask.indexOf(QLatin1Char('.'), first);
    // With "R$ #,#00.00": first is 3, last is 10 and dot is 8. So intPattern is "#,#00" (minInt 2,
    // thousands on) and fracPattern is "00" (minFrac and maxFrac both 2).
    const QString intPattern = dot >= 0 && dot <= last ? AMask.mid(first, dot - first) : pattern;
    const QString fracPattern = dot >= 0 && dot <= last ? AMask.mid(dot + 1, last - dot) : QString();
    const int minInt = int(intPattern.count(QLatin1Char('0')));
    const bool thousands = intPattern.contains(QLatin1Char(','));
    const int minFrac = int(fracPattern.count(QLatin1Char('0')));
    const int maxFrac = minFrac + int(fracPattern.count(QLatin1Char('#')));

    const TDigitos d = digitos(AValue);
    std::string intDigits;
    std::string fracDigits;
    // The 15 digits are split at PointPos. Below 1, zeros go in front of the fraction: 0.05 has
    // PointPos -1, giving "0500…". Past the digits, the integer is padded with zeros. Otherwise
    // the string is cut in two.
    if (d.PointPos <= 0) {
        fracDigits = std::string(std::size_t(-d.PointPos), '0') + d.Digits;
    } else if (std::size_t(d.PointPos) >= d.Digits.size()) {
        intDigits = d.Digits + std::string(std::size_t(d.PointPos) - d.Digits.size(), '0');
    } else {
        intDigits = d.Digits.substr(0, std::size_t(d.PointPos));
        fracDigits = d.Digits.substr(std::size_t(d.PointPos));
    }
    // Rounding looks only at the first dropped digit. For 1234.567 with two decimals, '7' sends
    // "123456" up to "123457", which gives 1234 and 57.
    if (fracDigits.size() > std::size_t(maxFrac)) {
        const bool up = fracDigits[std::size_t(maxFrac)] >= '5';
        fracDigits.resize(std::size_t(maxFrac));
        if (up) {
            std::string all = intDigits + fracDigits;
            // A carry can run into the integer part and lengthen it: 9.999 gives "999", then
            // "1000" with grew set, so the integer is "10" and the fraction "00".
            const bool grew = incrementar(all);
            const std::size_t intLength = intDigits.size() + (grew ? 1 : 0);
            intDigits = all.substr(0, intLength);
            fracDigits = all.substr(intLength);
        }
    } else {
        fracDigits.resize(std::size_t(maxFrac), '0');
    }
    // Zeros beyond the mask's count of "0" are trimmed, so "#" places show only significant
    // digits.
    while (fracDigits.size() > std::size_t(minFrac) && fracDigits.back() == '0')
        fracDigits.pop_back();
    // Leading zeros are stripped, then the mask's count is restored by padding: with "#,#00", 5
    // comes out as "05".
    const auto firstNonZero = intDigits.find_first_not_of('0');
    intDigits = firstNonZero == std::string::npos ? std::string() : intDigits.substr(firstNonZero);
    if (intDigits.size() < std::size_t(minInt))
        intDigits.insert(0, std::size_t(minInt) - intDigits.size(), '0');
    // When the mask asks for no digit and the value rounds to nothing, a single "0" is still
    // written.
    if (intDigits.empty() && fracDigits.empty())
        intDigits = "0";

    // A negative value that rounds to all zeros, such as -0.001 with two decimals, gets no "-".
    const bool anyDigit = (intDigits + fracDigits).find_first_not_of('0') != std::string::npos;
    QString integer = QString::fromStdString(intDigits);
    // The locale's group separator goes in every three digits from the right of the integer
    // string, padding zeros included: "1234567" becomes 1, 234, 567.
    if (thousands)
        for (qsizetype i = integer.size() - 3; i > 0; i -= 3)
            integer.insert(i, FLocale.groupSeparator());
    QString result;
    // The sign goes before the mask's prefix, so a negative amount reads "-R$ …".
    if (AValue < 0 && anyDigit)
        result += QLatin1Char('-');
    result += prefix + integer;
    if (!fracDigits.empty())
        result += FLocale.decimalPoint() + QString::fromStdString(fracDigits);
    return result + suffix;
}

QString TFormatos::FloatToStr(double AValue) const
{
    // Not-a-number and infinities are handled first, because their printf text has no digits for
    // digitos to read.
    if (std::isnan(AValue))
        return QStringLiteral("NAN");
    if (std::isinf(AValue))
        return AValue > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    TDigitos d = digitos(AValue);
    if (d.Zero)
        return QStringLiteral("0");
    // Trailing zeros are dropped, but at least one digit is always kept.
    while (d.Digits.size() > 1 && d.Digits.back() == '0')
        d.Digits.pop_back();
    const int exponent = d.PointPos - 1;
    const QString sign = AValue < 0 ? QStringLiteral("-") : QString();
    const QString point = FLocale.decimalPoint();
    const QString digits = QString::fromStdString(d.Digits);
    // Exponents of 15 and up, or below -4, use scientific form: 1e20 gives "1E20" and 0.000015
    // gives "1.5E-5", with the locale's point. 0.00012 has exponent -4 and stays plain.
    if (exponent >= 15 || exponent < -4) {
        QString mantissa = digits.left(1);
        if (digits.size() > 1)
            mantissa += point + digits.mid(1);
        return sign + mantissa + QLatin1Char('E') + QString::number(exponent);
    }
    // Below 1, as with 0.00012 (PointPos -3), the text is "0", the point, three zeros and then
    // "12".
    if (d.PointPos <= 0)
        return sign + QLatin1Char('0') + point + QString(-d.PointPos, QLatin1Char('0')) + digits;
    // Whole numbers are padded: 1200 has digits "12" and PointPos 4, giving "1200". Otherwise the
    // point goes inside the digits, as in 12.5.
    if (d.PointPos >= digits.size())
        return sign + digits + QString(d.PointPos - digits.size(), QLatin1Char('0'));
    return sign + digits.left(d.PointPos) + point + digits.mid(d.PointPos);
}

// FFormatoData can read FLocale in the initializer list only because FLocale is declared first and
// so is built before it.
TFormatos::TFormatos(QLocale ALocale)
    : FLocale(std::move(ALocale)), FFormatoData(FLocale.dateFormat(QLocale::ShortFormat))
{
    // The long time format without its time zone, which the program never showed.
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b"));
    FFormatoHora = FLocale.timeFormat(QLocale::LongFormat);
    // A long format such as "HH:mm:ss t" becomes "HH:mm:ss": the whitespace before the "t" word is
    // removed with it, and trimmed covers a zone at the start.
    FFormatoHora.remove(zone);
    FFormatoHora = FFormatoHora.trimmed();
}

QString TFormatos::DateTimeToStr(const QDateTime& AValue) const
{
    if (!AValue.isValid())
        return {};
    const QString date = FLocale.toString(AValue.date(), FFormatoData);
    // Only exact midnight drops the time; the QTime comparison includes seconds and milliseconds.
    if (AValue.time() == QTime(0, 0))
        return date;
    return date + QLatin1Char(' ') + FLocale.toString(AValue.time(), FFormatoHora);
}

QString TFormatos::DateTimeToStr(const QVariant& AValue) const
{
    if (AValue.isNull() || !AValue.isValid())
        return {};
    // VariantToDateTime decides what counts as a date-time; when its result is invalid, the
    // variant's own text is shown instead.
    const QDateTime value = VariantToDateTime(AValue);
    return value.isValid() ? DateTimeToStr(value) : AValue.toString();
}

QString EscaparMarkdown(const QString& AValue)
{
    QString result;
    result.reserve(AValue.size());
    for (const QChar c : AValue) {
        // Each of the four characters gets a backslash in front: "a_b" becomes "a\_b". Every other
        // character, "]" included, passes as it is.
        if (c == QLatin1Char('_') || c == QLatin1Char('*') || c == QLatin1Char('`') || c == QLatin1Char('['))
            result += QLatin1Char('\\');
        result += c;
    }
    return result;
}

namespace {

const QString kQuebra = QStringLiteral("\r\n");
// kMascaraValor writes at least two integer digits (5 gives "R$ 05" and two decimals);
// kMascaraReceber writes at least one (5 gives "R$ 5" and two decimals).
const QString kMascaraValor = QStringLiteral("R$ #,#00.00");
const QString kMascaraReceber = QStringLiteral("R$ ###,###,##0.00");

} // namespace

TRespostaVenda RespostaVenda(const TFormatos& AFormatos, const TVendaLida& AVenda,
                             const std::optional<std::vector<TRecebimento>>& ARecebimentos)
{
    const QString dataVenda = AFormatos.DateTimeToStr(AVenda.RealizadaEm);
    const QString previsao = AFormatos.DateTimeToStr(AVenda.EntregaPrevista);
    const QString quitadoEm = AFormatos.DateTimeToStr(AVenda.QuitadoEm);
    const QString valor = AFormatos.FormatFloat(kMascaraValor, AVenda.Valor);

    TRespostaVenda resposta;
    // Without the payments, the amount still to collect is the sale's own ReceberNaEntrega.
    double aReceber = AVenda.ReceberNaEntrega;
    if (ARecebimentos) {
        double recebido = 0;
        QString detalhe;
        for (const TRecebimento& r : *ARecebimentos) {
            recebido += r.Valor;
            detalhe += EscaparMarkdown(r.Descricao) + QStringLiteral(": ")
                       + EscaparMarkdown(AFormatos.FormatFloat(kMascaraValor, r.Valor)) + kQuebra;
        }
        // With payments the amount is derived instead: a sale of 100 with payments of 30 and 20
        // leaves 50, and an empty list leaves the whole 100.
        aReceber = AVenda.Valor - recebido;
        resposta.Markdown = QStringLiteral("*DATA DA VENDA*: ") + EscaparMarkdown(dataVenda) + kQuebra
                            + QStringLiteral("*CLIENTE*: ") + EscaparMarkdown(AVenda.Cliente) + kQuebra
                            + QStringLiteral("*PREVISÃO DE ENTREGA*: ") + EscaparMarkdown(previsao) + kQuebra
                            + QStringLiteral("*VALOR DA VENDA*: ") + EscaparMarkdown(valor) + kQuebra + kQuebra
                            + QStringLiteral("*RECEBIDO*") + kQuebra + detalhe + kQuebra + kQuebra
                            + QStringLiteral("*RECEBER NA ENTREGA:* ")
                            + EscaparMarkdown(AFormatos.FormatFloat(kMascaraReceber, aReceber)) + kQuebra
                            + QStringLiteral("*RECEBIDO EM:* ") + EscaparMarkdown(quitadoEm);
    }
    // The stored answer writes the amount through FloatToStr (50 as "50", with no currency or
    // fixed decimals), unlike the masked amounts in the reply.
    resposta.Resultado = QStringLiteral("DATA DA VENDA: ") + dataVenda + kQuebra
                         + QStringLiteral("CLIENTE : ") + AVenda.Cliente + kQuebra
                         + QStringLiteral("PREVISÃO DE ENTREGA : ") + previsao + kQuebra
                         + QStringLiteral("VALOR DA VENDA : ") + valor + kQuebra
                         + QStringLiteral("RECEBER NA ENTREGA : ") + AFormatos.FloatToStr(aReceber) + kQuebra
                         + QStringLiteral("ENT. PAGA EM : ") + quitadoEm;
    return resposta;
}
