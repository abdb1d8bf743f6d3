#include "quitting.h"

bool g_quitting = false;
