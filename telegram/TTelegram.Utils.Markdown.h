#pragma once
// Values put into a text sent with the Markdown parse mode.
#include <string>

// Escapes the characters the Bot API's Markdown parse mode reads as markup ("_", "*", "`" and
// "[") with a backslash, so that a value (a person's name...) shows as it is and cannot leave an
// entity open, which makes the Bot API refuse the whole message.
std::string EscapeMarkdown(const std::string& AValue);
