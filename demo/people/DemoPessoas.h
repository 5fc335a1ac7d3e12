#pragma once
// The staff of the demo: who writes to the bot in the demo chat window. The demo's bot database
// is prepared so that the first two are authorised, the third is registered and waits for an
// administrator, and the fourth has never written (the bot registers them on their first message).
#include <cstdint>
#include <string>
#include <vector>

namespace demo {

enum class TSituacaoPessoa { Autorizada, Aguardando, Nova };

struct TPessoaDemo {
    std::int64_t Id;
    std::string Nome;
    std::string Sobrenome;
    TSituacaoPessoa Situacao;
};

inline const std::vector<TPessoaDemo>& PessoasDemo()
{
    static const std::vector<TPessoaDemo> pessoas = {
        {700001, "Ana", "Ribeiro", TSituacaoPessoa::Autorizada},
        {700002, "Bruno", "Tavares", TSituacaoPessoa::Autorizada},
        {700003, "Carla", "Mendes", TSituacaoPessoa::Aguardando},
        {700004, "Diego", "Fontes", TSituacaoPessoa::Nova},
    };
    return pessoas;
}

inline std::string TextoSituacao(TSituacaoPessoa ASituacao)
{
    switch (ASituacao) {
    case TSituacaoPessoa::Autorizada:
        return "autorizado";
    case TSituacaoPessoa::Aguardando:
        return "aguardando autorização";
    case TSituacaoPessoa::Nova:
        return "novo, nunca escreveu";
    }
    return {};
}

} // namespace demo
