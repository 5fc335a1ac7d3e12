#include "HttpSeam.HttpClient.h"
