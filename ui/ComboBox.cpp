#include "ui/ComboBox.h"

#include "ui/ImageTable.h"

namespace korvix
{

ComboBox::ComboBox (ParameterDelegate* delegate) : juce::ComboBox (juce::String()), binding (delegate)
{
    setJustificationType (juce::Justification::centred);
    addListener (this);
    binding.setListener (this);
}

ComboBox::~ComboBox()
{
    removeListener (this);
    setLookAndFeel (nullptr);
    backgroundImage = {};
    binding.unbind();
}

void ComboBox::setParameter (ParameterAddress address)
{
    binding.bind (address);
    refreshItems();
}

void ComboBox::refreshItems()
{
    if (! binding.isBound())
        return;

    const auto spec = binding.getSpec();
    if (spec.getChoices().empty())
        return;

    clear (juce::sendNotificationAsync);
    int id = 1;
    for (const auto& choice : spec.getChoices())
        addItem (juce::String::fromUTF8 (choice.c_str()), id++);
    setSelectedId (1, juce::sendNotificationAsync);

    // Every user-interface listener of the parameter, this box included, is told the value; the
    // pending notice then writes the item that stands back.
    binding.setValue (binding.getValue(), 1);
}

void ComboBox::setImage (juce::Image image)
{
    if (image.isValid())
    {
        const int divisor = isHighResolutionImage (image) ? 2 : 1;
        setSize (image.getWidth() / divisor, image.getHeight() / divisor);
    }
    backgroundImage = std::move (image);
    repaint();
}

void ComboBox::setPositionAndImage (int x, int y, juce::Image image)
{
    setTopLeftPosition (x, y);
    setImage (std::move (image));
}

void ComboBox::parameterChanged (ParameterAddress, double value)
{
    // An item index as the value: ids run from 1; a value with no item selects none.
    const bool hasItem = value > -1.0 && value < (double) getNumItems();
    setSelectedId (hasItem ? getItemId ((int) value) : 0, juce::dontSendNotification);
}

void ComboBox::comboBoxChanged (juce::ComboBox*)
{
    if (! binding.isBound())
        return;

    // With nothing selected the index is -1, which is no choice to write.
    const int index = getSelectedItemIndex();
    if (index < 0 || index > (int) binding.getSpec().max)
        return;

    binding.setValue ((double) index, 0);
}

} // namespace korvix
