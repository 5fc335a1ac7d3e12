#include "HttpSeam.Redact.h"

#include <algorithm>
#include <cctype>

namespace {

// How many bytes at AText[AAt] spell a token's separator: ":" (1), "%3A" or "%3a" (3), else 0.
std::size_t SeparatorAt(std::string_view AText, std::size_t AAt)
{
    if (AAt < AText.size() && AText[AAt] == ':')
        return 1;
    if (AAt + 2 < AText.size() && AText[AAt] == '%' && AText[AAt + 1] == '3' &&
        (AText[AAt + 2] == 'A' || AText[AAt + 2] == 'a'))
        return 3;
    return 0;
}

// AText with each separator (whichever way it is spelled) written as ASeparator.
std::string WithSeparator(std::string_view AText, std::string_view ASeparator)
{
    std::string result;
    for (std::size_t i = 0; i < AText.size();) {
        if (const std::size_t length = SeparatorAt(AText, i)) {
            result.append(ASeparator);
            i += length;
        } else {
            result.push_back(AText[i++]);
        }
    }
    return result;
}

} // namespace

// A URL carries the token percent-encoded as often as not ("123%3AABC"), so each spelling of its
// ':' is looked for: the plain one and both encoded ones.
std::string RedactToken(std::string_view AText, std::string_view AToken)
{
    if (AToken.empty())
        return std::string(AText);
    const std::string spellings[] = {WithSeparator(AToken, "%3A"), WithSeparator(AToken, "%3a"),
                                     WithSeparator(AToken, ":"), std::string(AToken)};
    // Every spelling begins with the token's bytes before its first separator: only where those
    // stand can one of them start.
    std::size_t headLength = 0;
    while (headLength < AToken.size() && SeparatorAt(AToken, headLength) == 0)
        ++headLength;
    const std::string_view head = AToken.substr(0, headLength);
    // One pass, so a replacement is never searched again.
    std::string result;
    result.reserve(AText.size());
    std::size_t i = 0;
    while (i < AText.size()) {
        const std::size_t at = AText.find(head, i);
        if (at == std::string_view::npos)
            break;
        result.append(AText.substr(i, at - i));
        i = at;
        bool matched = false;
        for (const std::string& spelling : spellings) {
            if (!spelling.empty() && AText.compare(i, spelling.size(), spelling) == 0) {
                result.append(kRedactedToken);
                i += spelling.size();
                matched = true;
                break;
            }
        }
        if (!matched)
            result.push_back(AText[i++]);
    }
    result.append(AText.substr(std::min(i, AText.size())));
    return result;
}

std::string TokenOfUrl(std::string_view AUrl)
{
    const std::size_t at = AUrl.find("/bot");
    if (at == std::string_view::npos)
        return {};
    const std::size_t start = at + 4;
    const std::size_t end = AUrl.find_first_of("/?#", start);
    return std::string(AUrl.substr(start, end == std::string_view::npos ? end : end - start));
}

std::string RedactUrlToken(std::string_view AText, std::string_view AUrl)
{
    return RedactBotTokens(RedactToken(AText, TokenOfUrl(AUrl)));
}

std::string RedactBotTokens(std::string_view AText)
{
    const auto isTokenChar = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
    };
    std::string result;
    result.reserve(AText.size());
    std::size_t i = 0;
    while (i < AText.size()) {
        if (AText.compare(i, 3, "bot") == 0) {
            std::size_t j = i + 3;
            while (j < AText.size() && std::isdigit(static_cast<unsigned char>(AText[j])))
                ++j;
            const std::size_t separator = j > i + 3 ? SeparatorAt(AText, j) : 0;
            if (separator > 0) {
                std::size_t k = j + separator;
                while (k < AText.size() && isTokenChar(AText[k]))
                    ++k;
                if (k > j + separator) {
                    result.append("bot");
                    result.append(kRedactedToken);
                    i = k;
                    continue;
                }
            }
        }
        result.push_back(AText[i]);
        ++i;
    }
    return result;
}
