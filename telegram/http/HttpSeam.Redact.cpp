#include "HttpSeam.Redact.h"

#include <cctype>

std::string RedactToken(std::string_view AText, std::string_view AToken)
{
    std::string result;
    if (AToken.empty())
        return std::string(AText);
    result.reserve(AText.size());
    std::size_t from = 0;
    for (std::size_t at = AText.find(AToken); at != std::string_view::npos;
         at = AText.find(AToken, from)) {
        result.append(AText.substr(from, at - from));
        result.append(kRedactedToken);
        from = at + AToken.size();
    }
    result.append(AText.substr(from));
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
            if (j > i + 3 && j < AText.size() && AText[j] == ':') {
                std::size_t k = j + 1;
                while (k < AText.size() && isTokenChar(AText[k]))
                    ++k;
                if (k > j + 1) {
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
