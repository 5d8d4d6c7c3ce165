/*
 * Opens a hosted plug-in's editor as a top-level native window on the X display, runs the message
 * loop so it can paint, and copies the window's pixels into a juce::Image, which can then be
 * written as PNG. open is the only way to construct a snapshot, and it returns one only when the
 * editor exists. The destructor removes the window before deleting the editor and then pumps
 * briefly so pending messages can run.
 */
#include "tools/host/EditorSnapshot.h"

#include "tools/host/X11Support.h"

#include <cstring>

namespace korvix::host
{
std::unique_ptr<EditorSnapshot> EditorSnapshot::open (HostedPlugin& plugin, juce::String& error)
{
    // The display is checked before any editor is created.
    if (! isDisplayAvailable())
    {
        error = "no X display (run under xvfb-run)";
        return nullptr;
    }
    if (! plugin.getInstance().hasEditor())
    {
        error = "the plug-in has no editor";
        return nullptr;
    }

    std::unique_ptr<EditorSnapshot> snapshot (new EditorSnapshot());
    // The snapshot holds the editor in its unique_ptr, so the destructor deletes it.
    snapshot->editor.reset (plugin.getInstance().createEditorIfNeeded());
    if (snapshot->editor == nullptr)
    {
        error = "the plug-in did not create its editor";
        return nullptr;
    }

    snapshot->editor->setTopLeftPosition (0, 0);
    snapshot->editor->setVisible (true);
    // Style flags of 0 give a plain native window. grab needs this window's peer to find the X
    // window to read.
    snapshot->editor->addToDesktop (0);
    snapshot->editor->toFront (false);
    return snapshot;
}

EditorSnapshot::~EditorSnapshot()
{
    if (editor != nullptr)
    {
        editor->removeFromDesktop();
        editor.reset();
        // Running the loop after deletion lets messages queued by the teardown be handled before
        // the snapshot is gone.
        pump (0.1);
    }
}

void EditorSnapshot::pump (double seconds)
{
    // Converts the time to milliseconds with a floor of 1, so 0.0004 seconds still runs the loop
    // for 1 ms.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (juce::jmax (1, juce::roundToInt (seconds * 1000.0)));
}

juce::Image EditorSnapshot::grab (juce::String& error, juce::Rectangle<int> area)
{
    auto* peer = editor->getPeer();
    if (peer == nullptr)
    {
        error = "the editor has no window";
        return {};
    }

    WindowPixels pixels;
    std::string grabError;
    std::optional<WindowArea> part;
    if (! area.isEmpty())
        part = WindowArea { area.getX(), area.getY(), area.getWidth(), area.getHeight() };
    if (! grabWindow ((unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle(), pixels, grabError, part))
    {
        error = grabError;
        return {};
    }

    // The image is not cleared because the loop writes every pixel. The source holds one 32-bit
    // word per pixel in row-major order, width words per row.
    juce::Image image (juce::Image::ARGB, pixels.width, pixels.height, false);
    juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < pixels.height; ++y)
    {
        auto* line = bitmap.getLinePointer (y);
        const auto* source = pixels.argb.data() + (size_t) y * (size_t) pixels.width;
        for (int x = 0; x < pixels.width; ++x)
            reinterpret_cast<juce::PixelARGB*> (line + x * bitmap.pixelStride)
                ->setARGB (0xff, (juce::uint8) (source[x] >> 16), (juce::uint8) (source[x] >> 8), (juce::uint8) source[x]);
    }
    return image;
}

bool EditorSnapshot::writePng (const juce::Image& image, const juce::File& file, juce::String& error)
{
    // The old file is deleted first because FileOutputStream writes at the end of an existing file
    // rather than replacing it.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }
    return true;
}
} // namespace korvix::host
