// What the rest of the program sees of the bs_ functions besides their registration (declared in
// script_context.h): their names, and the interface language that bs_lang reports.
#pragma once

namespace neet {

// The bs_ globals every script state gets.
constexpr int kScriptFunctionCount = 76;
// Name of registered function index (registration order), null outside 0..count - 1.
const char* GetScriptFunctionName(int index);

// The interface language code ("ja", ...) that bs_lang returns; null or "" gives "en" again.
// Set at start-up from the chosen interface language.
void SetScriptLanguageCode(const char* code);
// The code bs_lang returns now ("en" when none is set).
const char* GetScriptLanguageCode();

}  // namespace neet
