// Draws the editor's raster images and writes its vector icons: every picture the plug-in embeds
// from resources/images and resources/icons comes from here, drawn from code (flat art, so each
// PNG stays small). Run it after changing a picture and commit what it writes:
//   korvidan_imagegen <source folder>/resources
// Needs no display: images are drawn in software and the lettering comes from the embedded fonts.

#include "core/BaseFonts.h"

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <iostream>

namespace
{

// The editor's palette.
const juce::Colour textColour (0xffaeb7ca);
const juce::Colour panelGrey (0xff32353a);
const juce::Colour buttonFill (0xff25252b);
const juce::Colour deepFill (0xff202125);
const juce::Colour frameLine (0xff121212);
const juce::Colour streamA (0xff78acd8);
const juce::Colour streamB (0xffd18952);
const juce::Colour unlitGrey (0xff5c636f);

using Painter = std::function<void (juce::Graphics&)>;

// Draws at the file's pixel size a picture designed in logical units: the double-resolution files
// are not all exact doubles (2174 x 1719 holds a 913 x 722 layout), so each axis gets its own scale.
juce::Image render (int width, int height, float logicalWidth, float logicalHeight, const Painter& paint)
{
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale ((float) width / logicalWidth, (float) height / logicalHeight));
    paint (g);
    return image;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    const bool ok = out.openedOk() && png.writeImageToStream (image, out);
    std::cout << (ok ? "wrote " : "FAILED ") << file.getFullPathName() << " (" << image.getWidth() << " x "
              << image.getHeight() << ")" << std::endl;
    return ok;
}

// A sunken panel: dark fill, shadowed upper-left edge, faint light lower-right edge.
void drawRecess (juce::Graphics& g, juce::Rectangle<float> r, float corner = 6.0f)
{
    g.setColour (buttonFill);
    g.fillRoundedRectangle (r, corner);

    juce::Path upperLeft;
    upperLeft.startNewSubPath (r.getX() + 1.0f, r.getBottom() - corner);
    upperLeft.lineTo (r.getX() + 1.0f, r.getY() + 1.0f);
    upperLeft.lineTo (r.getRight() - corner, r.getY() + 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.strokePath (upperLeft.createPathWithRoundedCorners (corner), juce::PathStrokeType (1.5f));

    juce::Path lowerRight;
    lowerRight.startNewSubPath (r.getX() + corner, r.getBottom() - 0.5f);
    lowerRight.lineTo (r.getRight() - 0.5f, r.getBottom() - 0.5f);
    lowerRight.lineTo (r.getRight() - 0.5f, r.getY() + corner);
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    g.strokePath (lowerRight.createPathWithRoundedCorners (corner), juce::PathStrokeType (1.0f));

    g.setColour (frameLine.withAlpha (0.8f));
    g.drawRoundedRectangle (r.reduced (0.5f), corner, 1.0f);
}

void fillBase (juce::Graphics& g, float width, float height)
{
    g.setColour (panelGrey);
    g.fillRect (0.0f, 0.0f, width, height);
    // A faint rule along the top edge lifts the panel off the host's window frame.
    g.setColour (juce::Colours::white.withAlpha (0.05f));
    g.fillRect (0.0f, 0.0f, width, 1.0f);
}

// The main area right of the left column (913 x 722 units, at x 287 of the editor): tab row,
// graph page, the strip below the graphs and the playlist.
void paintMainBackground (juce::Graphics& g)
{
    fillBase (g, 913.0f, 722.0f);
    drawRecess (g, { 10.0f, 9.0f, 893.0f, 82.0f });
    drawRecess (g, { 10.0f, 97.0f, 893.0f, 398.0f });
    drawRecess (g, { 10.0f, 501.0f, 893.0f, 109.0f });
    drawRecess (g, { 4.0f, 616.0f, 905.0f, 104.0f }, 4.0f);
    // The seam to the left column.
    g.setColour (frameLine);
    g.fillRect (0.0f, 0.0f, 1.0f, 722.0f);
}

// The left column (287 x 722 units): preset strip, meters, monitor buttons, the A/B switch and
// the track name with the logo or the mini-mode grid.
void paintLeftBackground (juce::Graphics& g)
{
    fillBase (g, 287.0f, 722.0f);
    drawRecess (g, { 10.0f, 10.0f, 267.0f, 42.0f });
    drawRecess (g, { 10.0f, 54.0f, 267.0f, 305.0f });
    drawRecess (g, { 10.0f, 361.0f, 267.0f, 30.0f }, 4.0f);
    drawRecess (g, { 10.0f, 397.0f, 267.0f, 198.0f });
    drawRecess (g, { 10.0f, 598.0f, 267.0f, 115.0f });
}

// The wordmark on a transparent ground (180 x 55 units).
void paintLogo (juce::Graphics& g)
{
    const auto brand = korvix::mediumBaseFont().withHeight (15.0f).withExtraKerningFactor (0.35f);
    const auto product = korvix::regularBaseFont().withHeight (27.0f);

    g.setColour (textColour);
    g.setFont (brand);
    // The kerning also follows the last letter: shift by half of it to centre the word.
    g.drawText ("ZARVO", juce::Rectangle<float> (2.6f, 2.0f, 180.0f, 16.0f), juce::Justification::centred, false);
    g.setFont (product);
    g.drawText ("Korvidan", juce::Rectangle<float> (0.0f, 18.0f, 180.0f, 30.0f), juce::Justification::centred, false);

    g.setColour (textColour.withAlpha (0.5f));
    g.fillRect (40.0f, 51.0f, 100.0f, 1.0f);
}

// A column of rounded slots in 43 x 113 units, transparent around it: the workspace lays the
// picture across the edges of its neighbouring panes and under the advanced-settings button,
// which leave only the units from 15 to 25 clear.
void paintOrnament (juce::Graphics& g)
{
    for (int row = 0; row < 9; ++row)
    {
        const juce::Rectangle<float> slot (16.5f, 6.0f + 11.5f * (float) row, 8.0f, 8.0f);
        g.setColour (deepFill);
        g.fillRoundedRectangle (slot, 2.0f);
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.drawRoundedRectangle (slot.reduced (0.5f), 2.0f, 1.0f);
        g.setColour (juce::Colours::white.withAlpha (0.08f));
        g.fillRect (slot.getX() + 2.0f, slot.getBottom(), slot.getWidth() - 4.0f, 0.75f);
    }
}

// Background of the number and combo boxes: a dark rounded box with an inner shadow at the top.
Painter boxPainter (float width)
{
    return [width] (juce::Graphics& g) {
        const juce::Rectangle<float> r (0.0f, 0.0f, width, 24.0f);
        g.setColour (deepFill);
        g.fillRoundedRectangle (r, 3.0f);
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.fillRoundedRectangle (r.withHeight (3.0f).reduced (1.5f, 0.0f).translated (0.0f, 1.0f), 1.0f);
    };
}

// The A/B switch, two states of 186 x 186 units: off (stream A) above, on (stream B) below.
void paintSwitchState (juce::Graphics& g, float top, bool streamBSelected)
{
    const juce::Rectangle<float> plate (8.0f, top + 8.0f, 170.0f, 170.0f);
    g.setColour (deepFill);
    g.fillRoundedRectangle (plate, 14.0f);
    g.setColour (frameLine);
    g.drawRoundedRectangle (plate.reduced (0.5f), 14.0f, 1.0f);

    // The slot the lever runs in, and the lever at the selected end.
    const juce::Rectangle<float> slot (113.0f, top + 34.0f, 20.0f, 118.0f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillRoundedRectangle (slot, 10.0f);

    const auto lit = streamBSelected ? streamB : streamA;
    const juce::Rectangle<float> lever (98.0f, top + (streamBSelected ? 104.0f : 30.0f), 50.0f, 52.0f);
    g.setColour (panelGrey.brighter (0.25f));
    g.fillRoundedRectangle (lever, 8.0f);
    g.setColour (lit);
    g.fillRoundedRectangle (lever.withSizeKeepingCentre (30.0f, 4.0f), 2.0f);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawRoundedRectangle (lever.reduced (0.5f), 8.0f, 1.0f);

    const auto letters = korvix::mediumBaseFont().withHeight (34.0f);
    g.setFont (letters);
    g.setColour (streamBSelected ? unlitGrey : streamA);
    g.drawText ("A", juce::Rectangle<float> (34.0f, top + 36.0f, 44.0f, 40.0f), juce::Justification::centred, false);
    g.setColour (streamBSelected ? streamB : unlitGrey);
    g.drawText ("B", juce::Rectangle<float> (34.0f, top + 110.0f, 44.0f, 40.0f), juce::Justification::centred, false);
}

void paintABSwitch (juce::Graphics& g)
{
    paintSwitchState (g, 0.0f, false);
    paintSwitchState (g, 186.0f, true);
}

struct ImageFile
{
    const char* name;
    int width, height;
    float logicalWidth, logicalHeight;
    Painter paint;
};

// One file per distinct picture; the image table in ui/services/ImageTable.cpp says which ids share one.
std::vector<ImageFile> imageFiles()
{
    return {
        { "main_913x722.png", 913, 722, 913.0f, 722.0f, paintMainBackground },
        { "main_1826x1444.png", 1826, 1444, 913.0f, 722.0f, paintMainBackground },
        { "main_2174x1719.png", 2174, 1719, 913.0f, 722.0f, paintMainBackground },
        { "left_287x722.png", 287, 722, 287.0f, 722.0f, paintLeftBackground },
        { "left_574x1444.png", 574, 1444, 287.0f, 722.0f, paintLeftBackground },
        { "left_681x1719.png", 681, 1719, 287.0f, 722.0f, paintLeftBackground },
        { "logo_180x55.png", 180, 55, 180.0f, 55.0f, paintLogo },
        { "logo_360x109.png", 360, 109, 180.0f, 55.0f, paintLogo },
        { "logo_921x294.png", 921, 294, 180.0f, 55.0f, paintLogo },
        { "ornament_43x113.png", 43, 113, 43.0f, 113.0f, paintOrnament },
        { "ornament_85x226.png", 85, 226, 43.0f, 113.0f, paintOrnament },
        { "box_61x24.png", 61, 24, 61.0f, 24.0f, boxPainter (61.0f) },
        { "box_120x46.png", 120, 46, 61.0f, 24.0f, boxPainter (61.0f) },
        { "box_87x24.png", 87, 24, 87.0f, 24.0f, boxPainter (87.0f) },
        { "box_172x46.png", 172, 46, 87.0f, 24.0f, boxPainter (87.0f) },
        { "box_107x24.png", 107, 24, 107.0f, 24.0f, boxPainter (107.0f) },
        { "box_214x46.png", 214, 46, 107.0f, 24.0f, boxPainter (107.0f) },
        { "abswitch_186x372.png", 186, 372, 186.0f, 372.0f, paintABSwitch },
        { "abswitch_372x744.png", 372, 744, 186.0f, 372.0f, paintABSwitch },
        { "abswitch_558x1116.png", 558, 1116, 186.0f, 372.0f, paintABSwitch },
    };
}

//==============================================================================
// Icons: SVG documents of filled outlines (the buttons fill them in their own colours).

juce::String number (float v)
{
    auto s = juce::String (v, 3);
    if (s.containsChar ('.'))
        s = s.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return s == "-0" ? juce::String ("0") : s;
}

// SVG path data of a JUCE path, in absolute commands.
juce::String svgPathData (const juce::Path& path)
{
    juce::StringArray parts;
    juce::Path::Iterator it (path);
    while (it.next())
    {
        using E = juce::Path::Iterator::PathElementType;
        switch (it.elementType)
        {
            case E::startNewSubPath: parts.add ("M" + number (it.x1) + "," + number (it.y1)); break;
            case E::lineTo: parts.add ("L" + number (it.x1) + "," + number (it.y1)); break;
            case E::quadraticTo:
                parts.add ("Q" + number (it.x1) + "," + number (it.y1) + " " + number (it.x2) + "," + number (it.y2));
                break;
            case E::cubicTo:
                parts.add ("C" + number (it.x1) + "," + number (it.y1) + " " + number (it.x2) + "," + number (it.y2)
                           + " " + number (it.x3) + "," + number (it.y3));
                break;
            case E::closePath: parts.add ("Z"); break;
            default: break;
        }
    }
    return parts.joinIntoString (" ");
}

// The same outline traced the other way round. Buttons fill an icon's outline as the framework
// returns it, which forgets the document's even-odd rule and fills by winding: holes are traced
// against their outline, so both rules give the same picture.
juce::Path reversed (const juce::Path& path)
{
    struct Segment
    {
        juce::Path::Iterator::PathElementType type;
        juce::Point<float> c1, c2, end;
    };

    juce::Path result;
    std::vector<Segment> segments;
    juce::Point<float> start;

    auto flush = [&] (bool closed) {
        if (segments.empty())
            return;
        auto current = segments.back().end;
        result.startNewSubPath (current);
        for (auto it = segments.rbegin(); it != segments.rend(); ++it)
        {
            const auto previousEnd = (it + 1 == segments.rend()) ? start : (it + 1)->end;
            using E = juce::Path::Iterator::PathElementType;
            if (it->type == E::cubicTo)
                result.cubicTo (it->c2, it->c1, previousEnd);
            else if (it->type == E::quadraticTo)
                result.quadraticTo (it->c1, previousEnd);
            else
                result.lineTo (previousEnd);
            current = previousEnd;
        }
        if (closed)
            result.closeSubPath();
        segments.clear();
    };

    juce::Path::Iterator it (path);
    while (it.next())
    {
        using E = juce::Path::Iterator::PathElementType;
        switch (it.elementType)
        {
            case E::startNewSubPath:
                flush (false);
                start = { it.x1, it.y1 };
                break;
            case E::lineTo: segments.push_back ({ it.elementType, {}, {}, { it.x1, it.y1 } }); break;
            case E::quadraticTo: segments.push_back ({ it.elementType, { it.x1, it.y1 }, {}, { it.x2, it.y2 } }); break;
            case E::cubicTo:
                segments.push_back ({ it.elementType, { it.x1, it.y1 }, { it.x2, it.y2 }, { it.x3, it.y3 } });
                break;
            case E::closePath: flush (true); break;
            default: break;
        }
    }
    flush (false);
    return result;
}

juce::Path ellipse (float cx, float cy, float radius)
{
    juce::Path p;
    p.addEllipse (cx - radius, cy - radius, radius * 2.0f, radius * 2.0f);
    return p;
}

juce::String hexColour (juce::Colour c)
{
    return "#" + c.toDisplayString (false);
}

struct SvgShape
{
    juce::String data;       // path data
    juce::Colour fill;       // transparent: no fill
    juce::String extra = {}; // further attributes, written verbatim
};

juce::String svgDocument (const juce::String& width, const juce::String& height, const std::vector<SvgShape>& shapes)
{
    juce::String text;
    text << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
         << "\" viewBox=\"0 0 " << width << " " << height << "\">\n";
    for (const auto& s : shapes)
    {
        text << "  <path";
        if (s.extra.isNotEmpty())
            text << " " << s.extra;
        text << " fill=\"" << (s.fill.isTransparent() ? juce::String ("none") : hexColour (s.fill)) << "\""
             << " d=\"" << s.data << "\"/>\n";
    }
    return text << "</svg>\n";
}

juce::String filledIcon (int width, int height, const juce::Path& path, juce::Colour fill = textColour)
{
    return svgDocument (juce::String (width), juce::String (height),
                        { { svgPathData (path), fill, "fill-rule=\"evenodd\"" } });
}

juce::Path strokeOutline (const juce::Path& path, float thickness)
{
    juce::Path outline;
    juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (outline, path);
    return outline;
}

// An arc between two angles (clockwise from twelve o'clock, radians) as a band of the given
// radii, ending in an arrow head that points on along the arc.
juce::Path arrowArc (juce::Point<float> centre, float radius, float width, float from, float to, float headSize)
{
    // One contour round band and head, so no part overlaps another.
    juce::Path band;
    band.addCentredArc (centre.x, centre.y, radius + width / 2, radius + width / 2, 0.0f, from, to, true);
    band.lineTo (centre.getPointOnCircumference (radius + headSize * 0.8f, to));
    band.lineTo (centre.getPointOnCircumference (radius, to + headSize / radius));
    band.lineTo (centre.getPointOnCircumference (radius - headSize * 0.8f, to));
    band.addCentredArc (centre.x, centre.y, radius - width / 2, radius - width / 2, 0.0f, to, from, false);
    band.closeSubPath();
    return band;
}

// Two opposing corner arrows inside a frame with curved corners (28 x 28 units).
juce::String miniModeIcon()
{
    juce::Path frame;
    frame.addRoundedRectangle (1.0f, 1.0f, 26.0f, 26.0f, 5.0f);
    juce::Path inner;
    inner.addRoundedRectangle (3.5f, 3.5f, 21.0f, 21.0f, 3.0f);
    frame.addPath (reversed (inner));

    juce::Path arrows;
    const juce::Point<float> corner (21.0f, 7.0f);
    auto arrow = [] (juce::Point<float> tip, float dx, float dy) {
        // Head with its sides along the axes, shaft along the diagonal towards the centre.
        juce::Path p;
        p.startNewSubPath (tip);
        p.lineTo (tip.x, tip.y + 6.0f * dy);
        p.lineTo (tip.x - 2.23f * dx, tip.y + 3.78f * dy);
        p.lineTo (tip.x - 5.16f * dx, tip.y + 6.72f * dy);
        p.lineTo (tip.x - 6.72f * dx, tip.y + 5.16f * dy);
        p.lineTo (tip.x - 3.78f * dx, tip.y + 2.23f * dy);
        p.lineTo (tip.x - 6.0f * dx, tip.y);
        p.closeSubPath();
        return p;
    };
    arrows.addPath (arrow (corner, 1.0f, 1.0f));
    arrows.addPath (arrow ({ 28.0f - corner.x, 28.0f - corner.y }, -1.0f, -1.0f));

    return svgDocument ("28", "28", { { svgPathData (frame), textColour, "fill-rule=\"evenodd\"" }, { svgPathData (arrows), textColour, "fill-rule=\"evenodd\"" } });
}

// A cog of ten teeth with a round hole (416 x 428 units).
juce::String gearIcon()
{
    const juce::Point<float> centre (208.0f, 214.0f);
    const int teeth = 10;
    const float outer = 200.0f, root = 158.0f, hole = 72.0f;
    const float step = juce::MathConstants<float>::twoPi / (float) teeth;

    juce::Path cog;
    for (int i = 0; i < teeth; ++i)
    {
        const float a = step * (float) i;
        // Tapered tooth: wider at the root than at the tip.
        const juce::Point<float> points[] = {
            centre.getPointOnCircumference (root, a - step * 0.30f),
            centre.getPointOnCircumference (outer, a - step * 0.17f),
            centre.getPointOnCircumference (outer, a + step * 0.17f),
            centre.getPointOnCircumference (root, a + step * 0.30f),
        };
        if (i == 0)
            cog.startNewSubPath (points[0]);
        else
            cog.lineTo (points[0]);
        for (int k = 1; k < 4; ++k)
            cog.lineTo (points[k]);
        // The root between two teeth follows the circle.
        cog.addCentredArc (centre.x, centre.y, root, root, 0.0f, a + step * 0.30f, a + step * 0.70f);
    }
    cog.closeSubPath();
    cog.addPath (reversed (ellipse (centre.x, centre.y, hole)));
    return filledIcon (416, 428, cog);
}

juce::String dotIcon()
{
    juce::Path p;
    p.addEllipse (0.0f, 0.0f, 10.0f, 10.0f);
    return filledIcon (10, 10, p);
}

juce::String playIcon()
{
    return svgDocument ("18", "20", { { "M1.5,1.2 L17,10 L1.5,18.8 Z", textColour, "id=\"Icon_Play\" fill-rule=\"evenodd\"" } });
}

// An almost closed circle with an arrow head at its top end (21 x 24 units).
juce::String restartIcon()
{
    const auto pi = juce::MathConstants<float>::pi;
    auto p = arrowArc ({ 10.5f, 13.5f }, 7.6f, 2.3f, pi * 0.25f, pi * 1.95f, 3.4f);
    return filledIcon (21, 24, p);
}

// Two arrows chasing each other round a circle (26 x 24 units).
juce::String cycleIcon()
{
    const auto pi = juce::MathConstants<float>::pi;
    juce::Path p;
    p.addPath (arrowArc ({ 13.0f, 12.0f }, 8.0f, 2.3f, pi * 0.08f, pi * 0.75f, 3.4f));
    p.addPath (arrowArc ({ 13.0f, 12.0f }, 8.0f, 2.3f, pi * 1.08f, pi * 1.75f, 3.4f));
    return filledIcon (26, 24, p);
}

// Large frame, double-headed arrow, small frame (39 x 11 units).
juce::String uiSizeIcon()
{
    const juce::Colour c (181, 189, 207);
    juce::Path frames;
    frames.addRoundedRectangle (0.75f, 0.75f, 13.5f, 9.5f, 2.0f);
    frames.addRoundedRectangle (30.75f, 2.75f, 7.5f, 5.5f, 1.5f);

    juce::Path arrow;
    arrow.addArrow ({ 22.0f, 5.5f, 27.5f, 5.5f }, 1.2f, 4.0f, 2.5f);
    arrow.addArrow ({ 22.0f, 5.5f, 16.5f, 5.5f }, 1.2f, 4.0f, 2.5f);

    return svgDocument ("39", "11", { { svgPathData (frames), juce::Colours::transparentBlack, "stroke=\"" + hexColour (c) + "\" stroke-width=\"1.5\"" }, { svgPathData (arrow), c, "" } });
}

// Two brackets facing each other, each with a stub pointing inward (133 x 58 units).
juce::String lockFrameIcon()
{
    auto bracket = [] (bool mirrored) {
        juce::Path p;
        p.startNewSubPath (20.0f, 0.0f);
        p.lineTo (7.0f, 0.0f);
        p.quadraticTo (0.0f, 0.0f, 0.0f, 7.0f);
        p.lineTo (0.0f, 51.0f);
        p.quadraticTo (0.0f, 58.0f, 7.0f, 58.0f);
        p.lineTo (20.0f, 58.0f);
        p.lineTo (20.0f, 53.0f);
        p.lineTo (9.0f, 53.0f);
        p.quadraticTo (5.0f, 53.0f, 5.0f, 49.0f);
        p.lineTo (5.0f, 9.0f);
        p.quadraticTo (5.0f, 5.0f, 9.0f, 5.0f);
        p.lineTo (20.0f, 5.0f);
        p.closeSubPath();
        if (mirrored)
            p.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f).translated (133.0f, 0.0f));
        return p;
    };
    juce::Path brackets (bracket (false));
    brackets.addPath (bracket (true));

    juce::Path stubs;
    stubs.addRectangle (23.0f, 28.0f, 10.0f, 2.0f);
    stubs.addRectangle (100.0f, 28.0f, 10.0f, 2.0f);

    return svgDocument ("133", "58", { { svgPathData (brackets), juce::Colour (0xffabb5cc), "" }, { svgPathData (stubs), juce::Colour (0xff6d7382), "" } });
}

// Two overlapping rounded links (49 x 17 units).
juce::String lockLinkIcon()
{
    auto link = [] (float x) {
        juce::Path p, hole;
        p.addRoundedRectangle (x, 0.5f, 31.0f, 16.0f, 8.0f);
        hole.addRoundedRectangle (x + 3.0f, 3.5f, 25.0f, 10.0f, 5.0f);
        p.addPath (reversed (hole));
        return SvgShape { svgPathData (p), juce::Colour (0xffabb5cc), "fill-rule=\"evenodd\"" };
    };
    return svgDocument ("49", "17", { link (0.0f), link (17.0f) });
}

// The loudspeaker of the match button: a rounded box with a small driver and a ring cut out.
juce::Path loudspeaker (float x)
{
    juce::Path p;
    p.addRoundedRectangle (x, 0.0f, 25.0f, 33.0f, 4.0f);
    p.addPath (reversed (ellipse (x + 12.5f, 8.5f, 4.5f)));
    p.addPath (reversed (ellipse (x + 12.5f, 22.5f, 6.5f)));
    p.addPath (ellipse (x + 12.5f, 22.5f, 3.5f));
    return p;
}

const juce::Colour speakerColour (147, 157, 174);

juce::String matchIcon()
{
    return filledIcon (25, 33, loudspeaker (0.0f), speakerColour);
}

juce::String matchAllIcon()
{
    auto p = loudspeaker (0.0f);
    p.addPath (loudspeaker (43.0f));
    p.addRoundedRectangle (29.5f, 14.0f, 9.0f, 3.0f, 1.0f);
    p.addRoundedRectangle (29.5f, 18.0f, 9.0f, 3.0f, 1.0f);
    return filledIcon (68, 33, p, speakerColour);
}

// The listening filter's three mode curves, path data as the filter pane gives them.
juce::String filterModeIcon (const char* width, const char* height, const char* data, const char* translation)
{
    return svgDocument (width, height,
                        { { data, juce::Colours::transparentBlack,
                            juce::String ("transform=\"translate(") + translation
                                + ")\" stroke=\"#FF0000\" stroke-width=\"2.437\" fill-rule=\"evenodd\"" } });
}

//==============================================================================
// Page tabs: a pictogram above the page's name. Each tab is drawn into its own area of the
// workspace (stretched, proportions not kept), so the art is designed at the area's size and then
// scaled to the 176 x 130 document, and looks undistorted where it is shown.

struct TabSpec
{
    const char* file;
    const char* caption;
    float width, height; // the area the tab shows it in
    std::function<juce::Path (juce::Rectangle<float>)> pictogram;
};

juce::Path waveformPictogram (juce::Rectangle<float> r)
{
    juce::Path line;
    const int steps = 64;
    for (int i = 0; i <= steps; ++i)
    {
        const float t = (float) i / (float) steps;
        const float envelope = 0.35f + 0.65f * std::sin (t * juce::MathConstants<float>::pi);
        const float y = r.getCentreY() - r.getHeight() * 0.42f * envelope * std::sin (t * 6.0f * juce::MathConstants<float>::twoPi);
        const juce::Point<float> p (r.getX() + t * r.getWidth(), y);
        if (i == 0)
            line.startNewSubPath (p);
        else
            line.lineTo (p);
    }
    return strokeOutline (line, 1.6f);
}

juce::Path barsPictogram (juce::Rectangle<float> r)
{
    const float heights[] = { 0.45f, 0.7f, 0.95f, 0.8f, 0.6f, 0.75f, 0.5f, 0.35f, 0.25f };
    const int n = (int) std::size (heights);
    const float slot = r.getWidth() / (float) n;
    juce::Path p;
    for (int i = 0; i < n; ++i)
    {
        const float h = r.getHeight() * heights[i];
        p.addRoundedRectangle (r.getX() + slot * (float) i + slot * 0.18f, r.getBottom() - h, slot * 0.64f, h, 1.0f);
    }
    return p;
}

juce::Path twoBarsPictogram (juce::Rectangle<float> r)
{
    juce::Path p;
    const float barHeight = r.getHeight() * 0.2f;
    // Two correlation bars, each with its value marker, over a centre line.
    for (int i = 0; i < 2; ++i)
    {
        const float y = r.getY() + r.getHeight() * (i == 0 ? 0.2f : 0.6f);
        juce::Path frame;
        frame.addRoundedRectangle (r.getX(), y, r.getWidth(), barHeight, 2.0f);
        p.addPath (strokeOutline (frame, 1.2f));
        const float filled = r.getWidth() * (i == 0 ? 0.35f : 0.22f);
        p.addRectangle (r.getCentreX(), y + 2.0f, filled, barHeight - 4.0f);
    }
    p.addRectangle (r.getCentreX() - 0.6f, r.getY(), 1.2f, r.getHeight());
    return p;
}

juce::Path stereoFieldPictogram (juce::Rectangle<float> r)
{
    const auto pi = juce::MathConstants<float>::pi;
    const juce::Point<float> origin (r.getCentreX(), r.getBottom());
    const float radius = juce::jmin (r.getWidth() / 2.0f, r.getHeight());
    juce::Path outline;
    for (float f : { 1.0f, 0.62f })
    {
        juce::Path arc;
        arc.addCentredArc (origin.x, origin.y, radius * f - 1.0f, radius * f - 1.0f, 0.0f, -pi / 2.0f, pi / 2.0f, true);
        outline.addPath (strokeOutline (arc, 1.2f));
    }
    // The stereo image: a lobe leaning right of the centre.
    juce::Path lobe;
    lobe.startNewSubPath (origin);
    lobe.cubicTo (origin.x - radius * 0.55f, origin.y - radius * 0.55f, origin.x - radius * 0.2f, origin.y - radius * 0.95f,
                  origin.x + radius * 0.05f, origin.y - radius * 0.85f);
    lobe.cubicTo (origin.x + radius * 0.45f, origin.y - radius * 0.75f, origin.x + radius * 0.6f, origin.y - radius * 0.35f,
                  origin.x, origin.y);
    lobe.closeSubPath();
    outline.addPath (lobe);
    return outline;
}

juce::Path dynamicsPictogram (juce::Rectangle<float> r)
{
    juce::Path p;
    // The hatched band: short slanted strokes in a row along the lower part.
    const auto band = r.withTrimmedTop (r.getHeight() * 0.55f);
    juce::Path hatch;
    for (float x = band.getX(); x + band.getHeight() * 0.6f <= band.getRight(); x += 4.0f)
    {
        hatch.startNewSubPath (x, band.getBottom());
        hatch.lineTo (x + band.getHeight() * 0.6f, band.getY());
    }
    p.addPath (strokeOutline (hatch, 1.0f));
    // The wave over it.
    p.addPath (waveformPictogram (r.withTrimmedBottom (r.getHeight() * 0.5f)));
    return p;
}

juce::Path meterPictogram (juce::Rectangle<float> r)
{
    const auto pi = juce::MathConstants<float>::pi;
    juce::Path p;
    const float barWidth = r.getWidth() * 0.16f;
    juce::Path frame;
    frame.addRoundedRectangle (r.getCentreX() - barWidth / 2.0f, r.getY() + 1.0f, barWidth, r.getHeight() - 2.0f, 2.0f);
    p.addPath (strokeOutline (frame, 1.2f));
    p.addRectangle (r.getCentreX() - barWidth / 2.0f + 2.0f, r.getY() + r.getHeight() * 0.4f, barWidth - 4.0f,
                    r.getHeight() * 0.6f - 3.0f);
    // An arc on each side, opening away from the meter.
    for (int side : { -1, 1 })
    {
        juce::Path arc;
        const float radius = r.getHeight() * 0.5f;
        const float cx = r.getCentreX() - (float) side * (radius * 0.35f);
        arc.addCentredArc (cx, r.getCentreY(), radius, radius * 0.9f, 0.0f,
                           (float) side * pi * 0.5f - pi * 0.22f, (float) side * pi * 0.5f + pi * 0.22f, true);
        p.addPath (strokeOutline (arc, 1.4f));
    }
    return p;
}

juce::String tabIcon (const TabSpec& tab)
{
    const juce::Rectangle<float> area (0.0f, 0.0f, tab.width, tab.height);
    const float captionHeight = 14.0f;
    const auto pictureArea = area.withTrimmedBottom (captionHeight + 4.0f).reduced (3.0f, 2.0f);

    juce::Path path = tab.pictogram (pictureArea);

    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (korvix::mediumBaseFont().withHeight (12.0f), tab.caption, 0.0f, tab.height - captionHeight,
                          tab.width, captionHeight, juce::Justification::centred, 1, 0.7f);
    juce::Path caption;
    glyphs.createPath (caption);
    path.addPath (caption);

    path.applyTransform (juce::AffineTransform::scale (176.0f / tab.width, 130.0f / tab.height));
    // Stroked outlines overlap where lines cross; the nonzero rule keeps the crossings filled.
    return svgDocument ("176", "130", { { svgPathData (path), textColour, "" } });
}

std::vector<TabSpec> tabs()
{
    return {
        { "tab_playback.svg", "Playback", 58.0f, 61.0f, waveformPictogram },
        { "tab_spectrum.svg", "Spectrum", 61.0f, 52.0f, barsPictogram },
        { "tab_correlation.svg", "Correlation", 72.0f, 52.0f, twoBarsPictogram },
        { "tab_stereo_image.svg", "Stereo Image", 86.0f, 54.0f, stereoFieldPictogram },
        { "tab_dynamics.svg", "Dynamics", 63.0f, 53.0f, dynamicsPictogram },
        { "tab_loudness.svg", "Loudness", 63.0f, 55.0f, meterPictogram },
    };
}

bool writeText (const juce::String& text, const juce::File& file)
{
    const bool ok = file.replaceWithText (text, false, false, "\n");
    std::cout << (ok ? "wrote " : "FAILED ") << file.getFullPathName() << std::endl;
    return ok;
}

} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: korvidan_imagegen <resources folder>" << std::endl;
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;

    const juce::File resources (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const auto imageFolder = resources.getChildFile ("images");
    const auto iconFolder = resources.getChildFile ("icons");
    imageFolder.createDirectory();
    iconFolder.createDirectory();

    bool ok = true;
    for (const auto& f : imageFiles())
        ok = writePng (render (f.width, f.height, f.logicalWidth, f.logicalHeight, f.paint), imageFolder.getChildFile (f.name)) && ok;

    const std::pair<const char*, juce::String> icons[] = {
        { "mini_mode.svg", miniModeIcon() },
        { "gear.svg", gearIcon() },
        { "dot.svg", dotIcon() },
        { "play.svg", playIcon() },
        { "restart.svg", restartIcon() },
        { "cycle.svg", cycleIcon() },
        { "ui_size.svg", uiSizeIcon() },
        { "lock_frame.svg", lockFrameIcon() },
        { "lock_link.svg", lockLinkIcon() },
        { "match.svg", matchIcon() },
        { "match_all.svg", matchAllIcon() },
        { "filter_low.svg", filterModeIcon ("26.531", "19.5", "M65.8,32.875L58.489,18.25H43.867", "-43.867,-17.063") },
        { "filter_inside.svg", filterModeIcon ("36.061", "19.5", "M177.122,32.875L169.811,18.25H155.189l-7.311,14.625",
                                               "-144.469,-17.063") },
        { "filter_high.svg", filterModeIcon ("26.812", "19.437", "M258.763,31.656l8.53-15.844h15.84", "-257.531,-14.594") },
    };
    for (const auto& [name, text] : icons)
        ok = writeText (text, iconFolder.getChildFile (name)) && ok;

    for (const auto& tab : tabs())
        ok = writeText (tabIcon (tab), iconFolder.getChildFile (tab.file)) && ok;

    return ok ? 0 : 1;
}
