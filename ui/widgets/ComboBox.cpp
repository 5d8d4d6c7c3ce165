#include "ui/widgets/ComboBox.h"

#include "ui/services/ImageTable.h"

namespace korvix
{

ComboBox::ComboBox (ParameterDelegate* delegate) : juce::ComboBox (juce::String()), binding (delegate)
{
    setJustificationType (juce::Justification::centred);
    // Clicked, it keeps no keys: Return would open its menu and the arrows change its choice unseen
    // (the editor draws no focus).
    setWantsKeyboardFocus (false);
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
    // The value's own item, not the first: a host may build the editor on its own thread while
    // holding the message manager's lock (the framework's Linux VST3 wrapper does). There the
    // write-back below reaches this box only with the next flush, and the pending notice would
    // write the first item as the parameter's value.
    setSelectedId (itemIdFor (binding.getValue()), juce::sendNotificationAsync);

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

int ComboBox::itemIdFor (double value) const
{
    // An item index as the value: ids run from 1; a value with no item selects none.
    const bool hasItem = value > -1.0 && value < (double) getNumItems();
    return hasItem ? getItemId ((int) value) : 0;
}

void ComboBox::parameterChanged (ParameterAddress, double value)
{
    setSelectedId (itemIdFor (value), juce::dontSendNotification);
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
