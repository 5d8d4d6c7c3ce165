#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace korvix
{

// One playlist row: shows a track's name, takes audio files dropped from the system, can be
// dragged onto another row, reports clicks, and scrolls a name too long for it while the mouse
// rests on it.
class FileDrop : public juce::Component,
                 public juce::FileDragAndDropTarget,
                 public juce::DragAndDropContainer,
                 public juce::DragAndDropTarget,
                 public juce::SettableTooltipClient,
                 public juce::MultiTimer
{
public:
    static constexpr const char* moveDescription = "FileDropMove";
    static constexpr const char* dropPrompt = "Drop audio files here...";
    static constexpr int hoverDelayTimer = 1, scrollTimer = 2;
    static constexpr int hoverDelayMilliseconds = 600, scrollStepMilliseconds = 40;
    static constexpr float scrollStep = 0.05f;
    // Room at the right end of the row that the text keeps free (the menu button sits there).
    static constexpr int reservedWidth = 22;
    static constexpr int dragThreshold = 5;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void filesDropped (FileDrop& /*row*/, juce::StringArray /*files*/) {}
        virtual void rowClicked (FileDrop& /*row*/, bool /*shift*/) {}
        virtual void rowDropped (FileDrop& /*target*/, juce::Component* /*source*/) {}
    };

    FileDrop();
    ~FileDrop() override;

    // Null and duplicates are ignored.
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    void setText (const juce::String& text);
    const juce::String& getText() const noexcept { return text; }
    void setHighlighted (bool highlighted);
    bool isHighlighted() const noexcept { return highlighted; }
    // False draws the text in italics: an empty track or a missing file.
    void setRegularStyle (bool regular);
    bool isRegularStyle() const noexcept { return regularStyle; }

    float getScrollAmount() const noexcept { return scrollAmount; }
    bool doesTextOverflow() const noexcept { return textOverflows; }

    // juce::FileDragAndDropTarget
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // juce::DragAndDropTarget
    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    void timerCallback (int timerId) override;
    void paint (juce::Graphics&) override;

private:
    void showPrompt();
    void restoreText();
    // Calls each listener, last added first, while the row still exists.
    template <typename Call>
    void callListeners (Call&& call);

    std::vector<Listener*> listeners;
    juce::String text;
    juce::String savedText;
    float scrollAmount = 0.0f;
    bool highlighted = false;
    bool regularStyle = true;
    bool textOverflows = false;
    bool mouseIsOver = false;
    // A release that ends a drag of this row is no click.
    bool draggedSincePress = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileDrop)
};

} // namespace korvix
