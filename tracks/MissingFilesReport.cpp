/*
 * Lays out one row per missing track, in the map's ascending key order, and draws the row
 * backgrounds and captions itself. Replacements live in the shared LocatedFiles, not in the rows,
 * so refresh rereads them after each change, whether it came from a button here or from elsewhere.
 * Each button carries its track number as its component ID, so one listener serves every row.
 * Locate asks for a file through the DialogClient and returns through a later callback.
 */
#include "tracks/MissingFilesReport.h"

#include "tracks/AudioFormats.h"
#include "ui/services/DialogService.h"

namespace korvix
{

namespace
{
std::unique_ptr<juce::Label> makeReportLabel (juce::Component& owner, int y)
{
    // Placed at x 110, to the right of the captions that paint draws from x 10 at the same
    // heights.
    auto label = std::make_unique<juce::Label>();
    label->setBounds (110, y, 800, 20);
    label->setColour (juce::Label::textColourId, juce::Colour (0xFF000000));
    label->setJustificationType (juce::Justification::centredLeft);
    owner.addAndMakeVisible (*label);
    return label;
}

// The folder part of a path: up to its last separator ("/" when that is the first character);
// the whole path without one. Paths may come from another platform's build.
juce::String reportFolderOf (const juce::String& path)
{
    // The later of the two separators wins, so "C:\a/b.wav" gives "C:\a"; "/x.wav" gives "/", and
    // "x.wav" comes back whole.
    const int slash = juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));
    if (slash < 0)
        return path;
    return slash == 0 ? path.substring (0, 1) : path.substring (0, slash);
}
} // namespace

MissingFilesReport::MissingFilesReport (const std::map<int, juce::String>& missingFiles, LocatedFiles& locatedFiles,
                                        DialogClient& dialogClient)
    : missing (missingFiles), located (locatedFiles), dialogs (dialogClient)
{
    // Starts at 9 and steps by rowHeight, so the labels of row i sit 9, 34 and 59 below 85 * i,
    // where paint puts the captions.
    int y = 9;
    for (const auto& [track, path] : missing)
    {
        Row row;
        row.track = track;
        row.path = path;
        row.folder = makeReportLabel (*this, y);
        row.file = makeReportLabel (*this, y + 25);
        row.replacement = makeReportLabel (*this, y + 50);

        row.locate = std::make_unique<juce::TextButton> ("Locate");
        row.locate->setBounds (920, y + 25, 65, 20);
        row.remove = std::make_unique<juce::TextButton> ("Remove");
        row.remove->setBounds (920, y + 50, 65, 20);
        for (auto* button : { row.locate.get(), row.remove.get() })
        {
            button->setComponentID (juce::String (track));
            button->addListener (this);
            addAndMakeVisible (*button);
        }

        // The labels and buttons live on the heap, so moving the row when the vector grows leaves
        // the added child components where they are.
        rows.push_back (std::move (row));
        y += rowHeight;
    }
    refresh();
}

MissingFilesReport::~MissingFilesReport()
{
    for (auto& row : rows)
    {
        row.locate->removeListener (this);
        row.remove->removeListener (this);
    }
}

void MissingFilesReport::refresh()
{
    for (auto& row : rows)
    {
        row.folder->setText (reportFolderOf (row.path), juce::dontSendNotification);
        row.file->setText (getPathFileName (row.path), juce::dontSendNotification);
        const auto replacement = located.find (row.track);
        row.replacement->setText (replacement.value_or (juce::String()), juce::dontSendNotification);
        // Remove shows only when the track has a replacement; with none, the replacement label is
        // emptied.
        row.remove->setVisible (replacement.has_value());
        row.locate->setComponentID (juce::String (row.track));
        row.remove->setComponentID (juce::String (row.track));
    }
    repaint();
}

void MissingFilesReport::locateFile (int track)
{
    const auto found = missing.find (track);
    if (found == missing.end())
        return;

    const auto start = juce::File::isAbsolutePath (found->second) ? juce::File (found->second) : juce::File();
    // The chooser opens at the old path only when that path is absolute. It answers later: the
    // SafePointer drops the answer if the report is gone, and a choice that is not an existing
    // file is ignored.
    dialogs.chooseFileToOpen ("Locate missing file", start, ReferenceFileTypes(),
                              [safe = SafePointer<MissingFilesReport> (this), track] (juce::File chosen) {
                                  if (safe == nullptr || ! chosen.existsAsFile())
                                      return;
                                  // A file found by the search or by hand before stays.
                                  safe->located.addIfAbsent (track, chosen.getFullPathName());
                                  safe->refresh();
                              });
}

void MissingFilesReport::buttonClicked (juce::Button* button)
{
    // The ID holds the track number and the text tells the kind. Any button other than Locate
    // counts as Remove, which drops the track's replacement.
    const int track = button->getComponentID().getIntValue();
    if (button->getButtonText() == "Locate")
    {
        locateFile (track);
        return;
    }

    located.erase (track);
    refresh();
}

void MissingFilesReport::paint (juce::Graphics& g)
{
    const auto grey = juce::Colour (0xFFD3D3D3);
    const auto shade = [] (juce::Colour c) {
        // Each shading scales the red, green and blue channels by one factor and keeps alpha. Even
        // rows take light grey shaded once and odd rows take it shaded twice, so the rows
        // alternate.
        const auto dim = [] (juce::uint8 v) { return (juce::uint8) (v * 0.71428573f); };
        return juce::Colour (dim (c.getRed()), dim (c.getGreen()), dim (c.getBlue()), c.getAlpha());
    };

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const int top = rowHeight * (int) i;
        const auto once = shade (grey);
        g.setColour (i % 2 == 0 ? once : shade (once));
        g.fillRect (0, top, getWidth(), rowHeight);

        g.setColour (juce::Colours::black);
        g.drawText ("Folder:", 10, top + 9, 90, 20, juce::Justification::centredLeft, true);
        g.drawText ("File:", 10, top + 34, 90, 20, juce::Justification::centredLeft, true);
        g.drawText ("Replacement:", 10, top + 59, 90, 20, juce::Justification::centredLeft, true);
    }
}

} // namespace korvix
