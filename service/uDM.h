#pragma once
// TDMRBuilder: the program's data module, created before any window and alive until the process
// ends. It holds what the windows share: the chosen network's server, login and password, and the
// computer's name (see TEstadoAplicacao; the console fills in the name when it is created).
#include "uEstadoAplicacao.h"

#include <memory>

class TDMRBuilder : public TEstadoAplicacao {
public:
    TDMRBuilder() = default;
};

// The one instance, made by the program's start.
extern std::unique_ptr<TDMRBuilder> DMRBuilder;
