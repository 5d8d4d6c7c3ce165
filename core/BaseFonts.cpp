#include "core/BaseFonts.h"

#include <KorvidanFonts.h>

namespace korvix
{

namespace
{
juce::Font makeFont (const char* data, int size)
{
    return juce::Font (juce::Typeface::createSystemTypefaceFor (data, (size_t) size));
}

// Released when the framework shuts down (with the last instance), not when the library is
// unloaded, after the framework's own font machinery has gone.
class BaseFontSet : private juce::DeletedAtShutdown
{
public:
    BaseFontSet()
        : regular (makeFont (KorvidanFonts::LatoRegular_ttf, KorvidanFonts::LatoRegular_ttfSize)),
          italic (makeFont (KorvidanFonts::LatoItalic_ttf, KorvidanFonts::LatoItalic_ttfSize)),
          medium (makeFont (KorvidanFonts::LatoMedium_ttf, KorvidanFonts::LatoMedium_ttfSize)),
          monospaced (makeFont (KorvidanFonts::FiraCodeMedium_ttf, KorvidanFonts::FiraCodeMedium_ttfSize))
    {
    }

    ~BaseFontSet() override { clearSingletonInstance(); }

    const juce::Font regular, italic, medium, monospaced;

    JUCE_DECLARE_SINGLETON (BaseFontSet, false)
};

JUCE_IMPLEMENT_SINGLETON (BaseFontSet)
}

juce::Font regularBaseFont() { return BaseFontSet::getInstance()->regular; }
juce::Font italicBaseFont() { return BaseFontSet::getInstance()->italic; }
juce::Font mediumBaseFont() { return BaseFontSet::getInstance()->medium; }
juce::Font monospacedBaseFont() { return BaseFontSet::getInstance()->monospaced; }

} // namespace korvix
