// The icons the client's windows name by resource path (":/icons/online_icon"
// and the like). They live in this static library, so they are registered
// explicitly; the tool bars do it themselves, and a program may do it early.
#pragma once

// Registers the icons once; later calls do nothing.
void InitUiKitResources();
