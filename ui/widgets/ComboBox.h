#pragma once

#include "core/ParameterBinding.h"
#include "ui/services/LookAndFeels.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvix
{

// The choice selector of the editor, bound to one choice parameter: its items are the
// parameter's choice texts (item id = plain value + 1). An optional background image is drawn
// behind the arrows by the default look-and-feel.
class ComboBox : public ParameterListener,
                 public juce::ComboBox,
                 public juce::ComboBox::Listener,
                 public ComboBoxBackground
{
public:
    explicit ComboBox (ParameterDelegate* delegate);
    ~ComboBox() override;

    // Binds the box (dropping an earlier address); it shows the value at once, then takes the
    // parameter's choices as its items.
    void setParameter (ParameterAddress address);

    // Rebuilds the items from the bound parameter's choices and selects its value. A parameter
    // without choices keeps the items there are. Leaves one asynchronous change notice pending.
    void refreshItems();

    // Keeps the position and takes the image's size (halved for a "2xResolution" image).
    void setImage (juce::Image image);
    void setPositionAndImage (int x, int y, juce::Image image);

    ParameterBinding& getBinding() noexcept { return binding; }
    juce::Image getBackgroundImage() const override { return backgroundImage; }

    void parameterChanged (ParameterAddress address, double value) override;
    void comboBoxChanged (juce::ComboBox*) override;

private:
    int itemIdFor (double value) const;

    ParameterBinding binding;
    juce::Image backgroundImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboBox)
};

} // namespace korvix
