#pragma once
// TFilaUpdates: the updates the Bot API keeps for a bot until they are confirmed, with the rule of
// getUpdates. An offset confirms every update below it (a negative one keeps only the last -offset);
// a poll gets the oldest pending ones, at most its limit (1..100). The demo's server keeps its
// updates as JSON objects, the tests' fake as JSON text it may have written broken on purpose.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

namespace demo {

template <class TUpdate>
class TFilaUpdates {
public:
    void Acrescentar(std::int64_t AId, TUpdate AUpdate) { FPendentes.emplace_back(AId, std::move(AUpdate)); }

    void Confirmar(std::int64_t AOffset)
    {
        if (AOffset > 0) {
            while (!FPendentes.empty() && FPendentes.front().first < AOffset)
                FPendentes.pop_front();
        } else if (AOffset < 0) {
            while (static_cast<std::int64_t>(FPendentes.size()) > -AOffset)
                FPendentes.pop_front();
        }
    }

    // What a poll with this limit gets, oldest first.
    std::vector<std::pair<std::int64_t, TUpdate>> Lote(std::int64_t ALimite) const
    {
        const auto n = std::min<std::size_t>(FPendentes.size(), static_cast<std::size_t>(std::clamp<std::int64_t>(ALimite, 1, 100)));
        return {FPendentes.begin(), FPendentes.begin() + static_cast<std::ptrdiff_t>(n)};
    }

    bool Vazia() const { return FPendentes.empty(); }
    std::size_t Tamanho() const { return FPendentes.size(); }
    // The newest update, to be written over before it is given out.
    TUpdate& Ultimo() { return FPendentes.back().second; }

private:
    std::deque<std::pair<std::int64_t, TUpdate>> FPendentes;
};

} // namespace demo
