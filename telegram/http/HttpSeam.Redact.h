#pragma once
// Keeping the bot token out of what people read. The token is part of every request URL
// ("/bot<token>/<method>", "/file/bot<token>/<path>"), so any text that may carry a URL (error
// messages, log lines, traces) goes through one of these before anyone sees it. The token is
// replaced by "<redacted>", so a URL reads ".../bot<redacted>/sendMessage".
#include <string>
#include <string_view>

inline constexpr std::string_view kRedactedToken = "<redacted>";

// Every occurrence of AToken in AText replaced, with its ":" written plain or percent-encoded
// ("%3A", "%3a"); AText unchanged when AToken is empty.
std::string RedactToken(std::string_view AText, std::string_view AToken);
// The secret of a Bot API URL: what follows the first "/bot" up to the next "/" (or the end);
// empty when the URL has no such segment.
std::string TokenOfUrl(std::string_view AUrl);
// AText with the token of AUrl redacted.
std::string RedactUrlToken(std::string_view AText, std::string_view AUrl);
// Anything shaped like a bot token ("bot" + digits + ":" or "%3A" + letters, digits, '_' or '-') replaced,
// for texts whose token is not known.
std::string RedactBotTokens(std::string_view AText);
