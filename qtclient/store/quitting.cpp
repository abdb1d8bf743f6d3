/*
 * Definition of the quitting flag, which starts as false.
 */
#include "qtclient/store/quitting.h"

bool g_quitting = false;
