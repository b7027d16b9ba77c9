#pragma once

// The language cache files read at every sign-in completion, into the configuration model:
// the catalogue (all_lang.tsn), the current transcription languages (asr_curr_lang.tsn,
// created with the default language when missing, and rewritten with it when it holds no
// language) and the two suggestion lists (asr_reco_lang.tsn, trans_reco_lang.tsn), which
// replace the catalogue's only when they hold at least one language. GUI thread only.
namespace LoginLanguageFiles {

void readCatalogue();
void readCurrentAsrLanguages();
void readSuggestions();

} // namespace LoginLanguageFiles
