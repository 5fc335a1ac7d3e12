/*
 * Binds a loopback socket to port 0, returns its port, closes it.
 */
#include "FreePort.h"

#include "LoopbackSocket.h"

int FreeLoopbackPort()
{
    return LoopbackSocket().Port();
}
