// The GUI application the text tests need for fonts (offscreen when no display is set).
#pragma once

namespace neet {
void EnsureTextTestApplication();
}
