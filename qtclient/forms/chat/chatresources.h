// The chat windows' own icons (notes, walls, the log viewer's arrows, the
// flag of an unknown country), registered explicitly as the library is static.
#pragma once

// Registers the icons once; later calls do nothing.
void InitChatResources();
