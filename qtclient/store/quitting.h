// The program-wide quitting flag.
//
// False for the whole run; the main window's destructor sets it right after the
// final save. While it is set, server sends, saves and tool-bar reactions
// return at once, so the teardown that follows cannot reach a deleted object
// or write a store that is being dismantled.
#ifndef MARLPINE_QTCLIENT_STORE_QUITTING_H
#define MARLPINE_QTCLIENT_STORE_QUITTING_H

extern bool g_quitting;

#endif
