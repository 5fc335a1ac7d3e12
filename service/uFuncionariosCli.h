#pragma once
// --staff list | authorise ID | revoke ID: the staff managed from a terminal, on the chosen
// network's bot database, for a shop that runs the service on a server without windows.
//
// It connects and brings the bot's tables up to date as the service does, acts, writes what it did
// (one plain line each) and ends: status 0, or 1 when the database cannot be used or the
// identifier is not registered. "authorise" also sends the person the notice with the stored token
// (to --api-url when given); a send that fails is reported and the authorisation stays. The token
// never appears in the output.
#include <cstdio>

struct TOpcoes;
struct TRede;

namespace FuncionariosCli {

int Rodar(const TOpcoes& AOpcoes, const TRede& ARede, std::FILE* ASaida);

} // namespace FuncionariosCli
