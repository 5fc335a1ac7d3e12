// The seam is interfaces only; this unit keeps its header compiling on its own.
#include "HttpSeam.HttpClient.h"
