/*
 * Turns the text of a sendMessage into plain text plus formatting entities, the way the Bot API
 * does. LerTextoEnviado first checks UTF-8 with Utf8Valido, then, for parse mode markdown, runs
 * LerMarkdown and rejects blank or overlong results. LerMarkdown walks the bytes once and copies
 * everything except markup. While copying it keeps a running UTF-16 count, so each entity's offset
 * is that count when its content begins. The helpers in the anonymous namespace count UTF-16 units
 * from each leading byte.
 */
#include "DemoMarkdown.h"

#include <algorithm>
#include <cctype>

namespace demo {

namespace {

// Continuation bytes have the top bits 10, so counting only the other bytes counts each character
// once.
bool inicioDeCaractere(unsigned char c)
{
    return (c & 0xC0) != 0x80;
}

// UTF-16 units the character starting with this byte takes.
int unidadesUtf16(unsigned char c)
{
    // Lead bytes from 0xF0 start four-byte characters outside the BMP, which take a surrogate
    // pair. For example, "é" (C3 A9) counts 1 and a character led by F0 counts 2.
    return c >= 0xF0 ? 2 : 1;
}

bool espaco(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool linkAceito(const std::string& AUrl)
{
    // The service turns only real links into text links; anything else stays plain text.
    for (const char* esquema : {"http://", "https://", "tg://", "mailto:", "ftp://"})
        if (AUrl.rfind(esquema, 0) == 0 && AUrl.size() > std::string(esquema).size())
            return true;
    return false;
}

} // namespace

bool Utf8Valido(const std::string& ATexto)
{
    std::size_t i = 0;
    while (i < ATexto.size()) {
        const auto c = static_cast<unsigned char>(ATexto[i]);
        // seguintes is how many continuation bytes the lead byte needs. The lead bytes C0, C1 and
        // F5 and above, and any stray continuation byte, are refused.
        int seguintes = 0;
        if (c < 0x80)
            seguintes = 0;
        else if (c >= 0xC2 && c <= 0xDF)
            seguintes = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            seguintes = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            seguintes = 3;
        else
            return false;
        // Refuses a character cut short by the end of the text. For example, in a two-byte text
        // with C3 at index 1, 1+1 >= 2, so it is refused.
        if (i + seguintes >= ATexto.size() && seguintes > 0)
            return false;
        for (int k = 1; k <= seguintes; ++k)
            if ((static_cast<unsigned char>(ATexto[i + k]) & 0xC0) != 0x80)
                return false;
        // Overlong forms, surrogates and code points past U+10FFFF.
        const auto segundo = seguintes > 0 ? static_cast<unsigned char>(ATexto[i + 1]) : 0;
        // E0 needs A0 or above and F0 needs 90 or above, or the form is overlong. ED below A0
        // keeps out surrogates, and F4 below 90 stays within U+10FFFF.
        if ((c == 0xE0 && segundo < 0xA0) || (c == 0xED && segundo >= 0xA0) || (c == 0xF0 && segundo < 0x90)
            || (c == 0xF4 && segundo >= 0x90))
            return false;
        i += seguintes + 1;
    }
    return true;
}

std::int64_t TamanhoUtf16(const std::string& ATexto)
{
    std::int64_t n = 0;
    for (const char ch : ATexto) {
        const auto c = static_cast<unsigned char>(ch);
        if (inicioDeCaractere(c))
            n += unidadesUtf16(c);
    }
    return n;
}

TResultadoMarkdown LerMarkdown(const std::string& ATexto)
{
    const std::size_t tamanho = ATexto.size();
    // Reads past the end as '\0', as the service's reader does.
    const auto em = [&](std::size_t i) -> char { return i < tamanho ? ATexto[i] : '\0'; };

    TTextoFormatado saida;
    std::int64_t utf16 = 0;
    // Keeps utf16 equal to the UTF-16 length of saida.Texto, so entity offsets need no second
    // pass.
    const auto acrescentar = [&](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        if (inicioDeCaractere(c))
            utf16 += unidadesUtf16(c);
        saida.Texto.push_back(ch);
    };

    for (std::size_t i = 0; i < tamanho; ++i) {
        const char c = ATexto[i];
        const char proximo = em(i + 1);
        // The backslash is dropped and the next character is copied as text. A backslash before
        // any other character stays as it is.
        if (c == '\\' && (proximo == '_' || proximo == '*' || proximo == '`' || proximo == '[')) {
            ++i;
            acrescentar(ATexto[i]);
            continue;
        }
        if (c != '_' && c != '*' && c != '`' && c != '[') {
            acrescentar(c);
            continue;
        }

        const std::size_t inicio = i;
        const char fim = c == '[' ? ']' : c;
        bool pre = false;
        std::string linguagem;
        ++i;
        // The word after the three backticks is the language only when whitespace follows it. For
        // example, "```cpp\nx```" gives language "cpp", the newline is skipped, and the content is
        // "x".
        if (c == '`' && em(i) == '`' && em(i + 1) == '`') {
            i += 2;
            pre = true;
            std::size_t fimLinguagem = i;
            while (fimLinguagem < tamanho && !espaco(ATexto[fimLinguagem]) && ATexto[fimLinguagem] != '`')
                ++fimLinguagem;
            if (i != fimLinguagem && fimLinguagem < tamanho && ATexto[fimLinguagem] != '`') {
                linguagem = ATexto.substr(i, fimLinguagem - i);
                i = fimLinguagem;
            }
            while (em(i) == '\n' || em(i) == '\r')
                ++i;
        }

        const std::int64_t offset = utf16;
        // Inside pre, only three backticks in a row end the entity. Other markers in any entity
        // are copied literally, so entities never nest.
        while (i < tamanho && (ATexto[i] != fim || (pre && !(em(i + 1) == '`' && em(i + 2) == '`'))))
            acrescentar(ATexto[i++]);
        // inicio is the opening marker's byte index in the input. For example, "a *b" reports
        // offset 2.
        if (i >= tamanho) {
            TResultadoMarkdown erro;
            erro.Erro = "Can't find end of the entity starting at byte offset " + std::to_string(inicio);
            return erro;
        }

        // An entity with no content, such as "**", adds nothing; its markers just disappear.
        if (utf16 != offset) {
            TEntidade entidade;
            entidade.Offset = offset;
            entidade.Length = utf16 - offset;
            bool guardar = true;
            switch (c) {
            case '_':
                entidade.Tipo = "italic";
                break;
            case '*':
                entidade.Tipo = "bold";
                break;
            case '`':
                entidade.Tipo = pre ? "pre" : "code";
                entidade.Linguagem = linguagem;
                break;
            case '[': {
                std::string url;
                // "[text]" without "(" after it uses its own text as the URL. Otherwise the URL
                // runs up to ")", and the loop's ++i steps past it.
                if (em(i + 1) != '(') {
                    url = ATexto.substr(inicio + 1, i - inicio - 1);
                } else {
                    i += 2;
                    while (i < tamanho && ATexto[i] != ')')
                        url += ATexto[i++];
                }
                // A refused link keeps its text but gets no entity.
                guardar = linkAceito(url);
                entidade.Tipo = "text_link";
                entidade.Url = url;
                break;
            }
            default:
                guardar = false;
            }
            if (guardar)
                saida.Entidades.push_back(std::move(entidade));
        }
        // i is on the first closing backtick; this skips two, and the loop's ++i skips the third.
        if (pre)
            i += 2;
    }

    TResultadoMarkdown r;
    r.Formatado = std::move(saida);
    return r;
}

TResultadoMarkdown LerTextoEnviado(const std::string& ATexto, const std::string& AParseMode)
{
    constexpr std::int64_t kMaxTexto = 4096;
    const auto recusa = [](const std::string& AErro) {
        TResultadoMarkdown r;
        r.Erro = AErro;
        return r;
    };
    if (!Utf8Valido(ATexto))
        return recusa("Bad Request: text must be encoded in UTF-8");

    std::string modo = AParseMode;
    // parse_mode is compared case-insensitively, so "Markdown" matches.
    std::transform(modo.begin(), modo.end(), modo.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    TResultadoMarkdown lido;
    if (modo == "markdown") {
        lido = LerMarkdown(ATexto);
        if (!lido.Formatado)
            return recusa("Bad Request: can't parse entities: " + lido.Erro);
    } else if (modo.empty()) {
        lido.Formatado = TTextoFormatado{ATexto, {}};
    } else {
        // Only the legacy Markdown the program sends is read here.
        return recusa("Bad Request: unsupported parse_mode");
    }
    // Checked after the markup is removed, so "**" alone is refused as empty.
    if (lido.Formatado->Texto.find_first_not_of(" \t\r\n") == std::string::npos)
        return recusa("Bad Request: message text is empty");
    // The limit counts the text without markup, in UTF-16 units.
    if (TamanhoUtf16(lido.Formatado->Texto) > kMaxTexto)
        return recusa("Bad Request: message is too long");
    return lido;
}

} // namespace demo
