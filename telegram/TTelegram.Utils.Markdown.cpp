#include "TTelegram.Utils.Markdown.h"

std::string EscapeMarkdown(const std::string& AValue)
{
    std::string result;
    result.reserve(AValue.size());
    // The four are ASCII, so no byte of a multi-byte UTF-8 character is ever taken for one.
    for (const char c : AValue) {
        if (c == '_' || c == '*' || c == '`' || c == '[')
            result += '\\';
        result += c;
    }
    return result;
}
