/*
 * The program's one data module, empty until something creates it.
 */
#include "uDM.h"

std::unique_ptr<TDMRBuilder> DMRBuilder;
