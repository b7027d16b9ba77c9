#pragma once

// Maps the transcript's four language families ("MiSans Thai Normal", "MiSans Arabic
// Normal", "MiSans Latin Normal", "MiSans Normal") to the families of the shipped resource
// fonts, so a label asking for one draws the shipped face. Once per process, after the
// resource fonts were registered; later calls change nothing. GUI thread only.
void registerTranscriptFontSubstitutes();
