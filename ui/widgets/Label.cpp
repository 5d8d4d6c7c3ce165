/*
 * Sets the editor's label font in both constructors and passes each mouse release to the click
 * listeners, with a checker that ends the calls if a listener deletes the label.
 */
#include "ui/widgets/Label.h"

#include "ui/services/Fonts.h"

namespace korvix
{

Label::Label()
{
    Fonts::applyLabelFont (*this);
}

Label::Label (const juce::String& text) : juce::Label (text, text)
{
    Fonts::applyLabelFont (*this);
}

Label::~Label()
{
    setLookAndFeel (nullptr);
    clickListeners.clear();
}

void Label::mouseUp (const juce::MouseEvent&)
{
    juce::Component::BailOutChecker checker (this);
    clickListeners.callChecked (checker, [this] (ClickListener& l) { l.labelClicked (*this); });
}

} // namespace korvix
