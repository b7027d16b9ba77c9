// Compiled only to build the precompiled headers.
