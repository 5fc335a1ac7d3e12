#pragma once
// The legacy Markdown of the Bot API ("parse_mode":"Markdown"), read as the service reads it:
// *bold*, _italic_, `code`, ```pre```, [text](url); a backslash before _ * ` [ keeps that character
// as text; entities do not nest. An entity that never ends is refused, with the service's own
// words, so a reply that Telegram would refuse is refused here too.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace demo {

struct TEntidade {
    std::string Tipo;       // "bold", "italic", "code", "pre", "text_link"
    std::int64_t Offset{};  // in UTF-16 code units, as the Bot API counts
    std::int64_t Length{};  // in UTF-16 code units
    std::string Url;        // text_link only
    std::string Linguagem;  // pre only, when given
};

struct TTextoFormatado {
    std::string Texto; // without the markup
    std::vector<TEntidade> Entidades;
};

struct TResultadoMarkdown {
    std::optional<TTextoFormatado> Formatado;
    // "Can't find end of the entity starting at byte offset N" when Formatado is empty.
    std::string Erro;
};

TResultadoMarkdown LerMarkdown(const std::string& ATexto);

// The text of a sendMessage as the Bot API takes it: valid UTF-8, read as legacy Markdown when
// AParseMode says so (no other mode is read here), not blank, at most 4096 UTF-16 units once read.
// When refused, Erro is the Bot API's whole description ("Bad Request: ...").
TResultadoMarkdown LerTextoEnviado(const std::string& ATexto, const std::string& AParseMode);

// Length of a valid UTF-8 text in UTF-16 code units.
std::int64_t TamanhoUtf16(const std::string& ATexto);
bool Utf8Valido(const std::string& ATexto);

} // namespace demo
