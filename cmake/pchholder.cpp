// Compiled only so that the precompiled headers of its target are built.
