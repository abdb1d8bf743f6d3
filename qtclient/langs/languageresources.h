// The compiled translations, ":/langs/<language>.qm" (spanish, dutch,
// french, russian, polish, german, italian, estonian). They live in this
// static library, so the program registers them before it loads one.
#pragma once

// Registers the translations once; later calls do nothing.
void InitLanguageResources();
